#pragma once
// A decoded picture, shared by the resource manager, the picture readers, the blitters and every
// picture user. Frames lie one below the other: frame n starts at source y = n × height, so the
// pixels of an image of n frames are width × (n × height) pixels of the pixel format below.
//
// Pixel formats, by flags: truecolour (neither kNamedPalette nor kIndexed) is 4 bytes per pixel,
// blue, green, red, alpha; indexed without kAlpha is 1 byte (the palette index); indexed with
// kAlpha is 2 bytes {index, alpha}. Palettes are 3-byte entries red, green, blue.
//
// ImageRes owns what it holds, except a named palette, which belongs to the resource manager's
// palette table. ImageView is the borrowed form that the blitters take (the display list also
// makes one over a text canvas).

#include "engine/pixels/Colour.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine {

namespace image_flag {
inline constexpr std::uint32_t kTransparent = 0x1;  // transparent colour or index in force
inline constexpr std::uint32_t kNamedPalette = 0x2; // palette taken from the palette table by name
inline constexpr std::uint32_t kIndexed = 0x4;      // indexed with a palette of its own
inline constexpr std::uint32_t kAlpha = 0x8;        // per-pixel alpha (channel or second byte)
inline constexpr std::uint32_t kFrames = 0x10;      // the picture has frames (durations may follow)
inline constexpr std::uint32_t kExtras = 0x20;      // the two extra values are present
} // namespace image_flag

// Bytes per pixel of a picture with these flags.
constexpr int BytesPerPixel(std::uint32_t flags)
{
    if (flags & (image_flag::kNamedPalette | image_flag::kIndexed))
        return (flags & image_flag::kAlpha) ? 2 : 1;
    return 4;
}

struct ImageView
{
    std::uint16_t width { 0 };
    std::uint16_t height { 0 }; // of one frame
    const std::uint8_t* pixels { nullptr };
    std::size_t data_size { 0 }; // bytes at pixels
    std::uint32_t transparent { kKeyColour };
    std::uint16_t frame_count { 1 };
    std::uint32_t flags { 0 };
    const std::uint8_t* palette { nullptr }; // RGB triples
    std::uint16_t palette_count { 0 };

    bool is_palette() const { return (flags & (image_flag::kNamedPalette | image_flag::kIndexed)) != 0; }
    bool has_alpha() const { return (flags & image_flag::kAlpha) != 0; }
    int bytes_per_pixel() const { return BytesPerPixel(flags); }
};

struct ImageRes
{
    std::int32_t id { 0 };
    std::uint16_t width { 0 };
    std::uint16_t height { 0 };       // of one frame
    std::vector<std::uint8_t> pixels; // all frames; its size is the data size
    // Truecolour: the transparent colour as 0x00BBGGRR; indexed: the transparent palette index.
    std::uint32_t transparent { kKeyColour };
    std::uint16_t frame_count { 1 };
    std::uint32_t flags { 0 };
    // The picture's own palette (kIndexed), RGB triples.
    std::vector<std::uint8_t> palette;
    // With kNamedPalette: the palette's name until the resource manager resolves it, then the
    // entries of that palette (not owned).
    std::array<char, 32> palette_name {};
    const std::uint8_t* shared_palette { nullptr };
    std::uint16_t palette_count { 0 };
    std::vector<std::int32_t> durations; // ms per frame, with kFrames
    std::uint16_t extra_first { 0 };     // with kExtras
    std::uint16_t extra_second { 0 };

    std::int32_t data_size() const { return static_cast<std::int32_t>(pixels.size()); }
    const std::uint8_t* palette_entries() const
    {
        if (shared_palette)
            return shared_palette;
        return palette.empty() ? nullptr : palette.data();
    }
    ImageView view() const
    {
        return ImageView { width,       height, pixels.data(),     pixels.size(), transparent,
                           frame_count, flags,  palette_entries(), palette_count };
    }
};

} // namespace engine
