#pragma once
// A picture decoded from a file, in this layer's own terms (nothing here knows the engine's
// records). Pictures whose file stores palette indices stay indexed; every other picture becomes
// 32-bit BGRA in the byte order of QImage::Format_ARGB32 on a little-endian machine (bytes blue,
// green, red, alpha). Rows run top-down without gaps in every format, whatever the file's order.
//
// Animated pictures (GIF) and multi-page files (TIFF) give several frames. Every frame covers the
// whole width x height: the decoder has already composed a GIF frame onto what the previous frames
// left, so a frame can be shown on its own.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace platform::image {

enum class PixelKind
{
    Indexed8, // one byte per pixel: an index into the palette
    Bgra32,   // four bytes per pixel: blue, green, red, alpha
};

// What the file asks to happen to a frame's area before the next frame is drawn (GIF). Recorded for
// the caller's information: the following frames are already composed with it applied.
enum class Disposal
{
    Unspecified, // the file says nothing (and every non-GIF frame)
    Keep,        // leave the frame in place
    Background,  // clear the frame's area to transparent (or the background) afterwards
    Previous,    // restore what was there before the frame
};

struct PaletteEntry
{
    std::uint8_t blue { 0 };
    std::uint8_t green { 0 };
    std::uint8_t red { 0 };
    // The entry's own opacity as the file gives it: 255 unless a PNG tRNS chunk, a TGA 32-bit
    // colour map or a GIF transparent index says otherwise.
    std::uint8_t alpha { 255 };
    bool operator==(const PaletteEntry&) const = default;
};

// The part of the picture a frame's own data covered, in pixels of the whole picture (clipped to
// it). The whole picture for single-frame files and TIFF pages.
struct FrameArea
{
    std::uint32_t left { 0 };
    std::uint32_t top { 0 };
    std::uint32_t width { 0 };
    std::uint32_t height { 0 };
};

struct Frame
{
    // Indexed8: width x height indices, each < palette.size().
    // Bgra32: width x height x 4 bytes; alpha is 255 everywhere when the image has no alpha.
    std::vector<std::uint8_t> pixels;
    // Indexed8 with has_alpha: width x height alpha bytes, 0 = transparent .. 255 = opaque, the
    // final per-pixel opacity (the palette entry's alpha and any mask already applied). Empty
    // otherwise.
    std::vector<std::uint8_t> alpha;
    // How long the frame stays, in milliseconds, when the file says (GIF: hundredths x 10, also
    // when that is 0); empty when the file gives no delay.
    std::optional<std::uint32_t> delay_ms;
    Disposal disposal { Disposal::Unspecified };
    FrameArea area;
};

struct DecodedImage
{
    std::uint32_t width { 0 };  // >= 1
    std::uint32_t height { 0 }; // >= 1
    PixelKind kind { PixelKind::Bgra32 };
    // Indexed8 only: 1 to 256 entries, enough for every index any frame uses. Empty for Bgra32.
    std::vector<PaletteEntry> palette;
    // Indexed8 only: the palette index the file names as transparent (GIF transparency, a PNG
    // palette with a single fully transparent entry, a gray PNG's tRNS level). Pixels with this
    // index are transparent. Empty when the file names none.
    std::optional<std::uint8_t> transparent_index;
    // Bgra32: the alpha bytes carry the picture's opacity (an alpha channel, a mask or transparent
    // areas). Indexed8: every frame has an alpha plane.
    bool has_alpha { false };
    std::vector<Frame> frames; // at least one

    std::size_t bytes_per_pixel() const { return kind == PixelKind::Bgra32 ? 4 : 1; }
    std::size_t pixel_count() const { return std::size_t { width } * height; }
};

} // namespace platform::image
