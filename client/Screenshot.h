#pragma once
// Screenshots: the application's main window (the whole screen before there is one) written as a
// JPEG.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace client {

// 1 when written. A file that cannot be opened is reported in a message box.
int WriteRgbToJpegFile(const std::string& file, const std::uint8_t* pixels, int width, int height,
                       int quality);

// Screen bits (rows bottom first, `stride` bytes each) to width × height × 3 RGB bytes, rows
// bottom first: 32 bits per pixel as blue, green, red, spare; 16 bits as 5-5-5 (a 5-bit value v
// becomes 0, 8v + 8 or 255 for 31). Any other depth: nullopt.
std::optional<std::vector<std::uint8_t>>
ConvertScreenBits(int bits_per_pixel, std::span<const std::uint8_t> bits, int width, int height, int stride);

// Captures the application's main window, whatever window is active, or the whole screen without
// one, and writes it; 1 when written.
int SaveDesktopToJpeg(const std::string& file, int quality);

} // namespace client
