#pragma once
// Writes RGB pixels as a baseline JPEG with libjpeg. The pixels are `height` rows of width × 3
// bytes (red, green, blue) without padding, the bottom row first; the file gets the top row first.

#include <cstdint>
#include <span>
#include <string>

namespace client {

enum class JpegResult
{
    Written,
    NoPixels,   // null or too few pixels for the size, or an empty size
    CannotOpen, // the file cannot be opened for writing
    Failed,     // the library reported an error; the partial file is removed
};

JpegResult WriteRgbJpeg(const std::string& file, std::span<const std::uint8_t> pixels, int width, int height,
                        int quality);

// "JpegFile :\nCan't open %s\n" with the file name.
std::string JpegOpenFailureText(const std::string& file);

} // namespace client
