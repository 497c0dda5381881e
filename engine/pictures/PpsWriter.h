#pragma once
// Writes ".pps" pictures (the stand-in assets are made with it) and stored palettes (".quad").
// The picture is given decoded, in the layout LoadPps produces: frames one below the other,
// 4 bytes per pixel for truecolour, 1 (index) or 2 (index, alpha) for palette pictures. Reading
// the written bytes back gives the same picture; truecolour alpha is kept only when the picture's
// flags carry image_flag::kAlpha (otherwise it reads back as 255).

#include "engine/pictures/PpsFormat.h"
#include "engine/pixels/ImageRes.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace engine {

struct PpsWriteOptions
{
    pps::Method method { pps::Method::Rle };
    // Method 6: the first plane of every frame as zlib data (else run-length).
    bool zlib_first_plane { true };
};

// The file bytes, or empty when the picture is inconsistent (no frames, a size of 0, pixel bytes
// that do not match its size). A picture with image_flag::kNamedPalette stores palette_name;
// one with image_flag::kIndexed its palette (palette_count entries).
std::vector<std::uint8_t> WritePps(const ImageRes& image, const PpsWriteOptions& options = {});

// A stored palette: name, 16-bit count, count × 3 bytes red, green, blue.
std::vector<std::uint8_t> WriteStoredPalette(std::string_view name, const std::uint8_t* rgb, int count);

// One plane's encoders, the inverses of the reader's.
std::vector<std::uint8_t> PackRunLength(const std::uint8_t* data, std::size_t size);
std::vector<std::uint8_t> PackRunLengthTriplets(const std::uint8_t* data, std::size_t size);
std::vector<std::uint8_t> PackZlib(const std::uint8_t* data, std::size_t size);

} // namespace engine
