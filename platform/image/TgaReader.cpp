/*
 * Decodes a Targa file held in memory into a single-frame picture. read_tga reads the header
 * fields in order, checks them, steps over the id, takes the colour map, and unpacks the pixels to
 * a flat buffer in file order. build_picture then moves each pixel to its place, since the file
 * may start at any corner. The ByteReader is passed through these steps in file order, so each one
 * must consume exactly its own part. Colour-mapped and 8-bit gray pictures stay indexed, the rest
 * become 32-bit.
 */
#include "platform/image/TgaReader.h"

#include "platform/ByteReader.h"
#include "platform/image/PictureBuild.h"

#include <algorithm>
#include <string>

namespace platform::image {
namespace {

// The 18-byte header, in file order: id length (1), colour map type (1), image type (1), colour map
// first entry (2), colour map length (2), colour map entry bits (1), x and y origin (2 + 2), width
// (2), height (2), pixel depth (1), descriptor (1: bits 0-3 alpha bits, bit 4 right-to-left, bit
// 5 top-to-bottom).
struct TgaHeader
{
    unsigned id_length { 0 };
    unsigned map_type { 0 };
    unsigned image_type { 0 };
    // Index that the first stored map entry stands for; lower indices have no colour in the file.
    unsigned map_first { 0 };
    unsigned map_length { 0 };
    unsigned map_bits { 0 };
    unsigned width { 0 };
    unsigned height { 0 };
    unsigned depth { 0 };
    unsigned descriptor { 0 };

    // Types 9, 10 and 11 are the run-length forms of 1, 2 and 3, so kind() gets the base type by
    // masking: 10 & 7 is 2. Both rely on check_header having refused other types.
    bool run_length() const { return image_type >= 9; }
    unsigned kind() const { return image_type & 7; } // 1 colour-mapped, 2 true colour, 3 gray
    // Rounded up, so a depth of 15 takes 2 bytes.
    unsigned pixel_bytes() const { return (depth + 7) / 8; }
    unsigned alpha_bits() const { return descriptor & 0x0f; }
    bool right_to_left() const { return descriptor & 0x10; }
    bool top_down() const { return descriptor & 0x20; }
};

// Does not test for truncation itself; the caller must ask in.ok() before using the result.
TgaHeader read_header(ByteReader& in)
{
    TgaHeader h;
    h.id_length = in.u8();
    h.map_type = in.u8();
    h.image_type = in.u8();
    h.map_first = in.u16();
    h.map_length = in.u16();
    h.map_bits = in.u8();
    // Steps over the x and y origin, which plays no part in the placement of pixels.
    in.skip(4);
    h.width = in.u16();
    h.height = in.u16();
    h.depth = in.u8();
    h.descriptor = in.u8();
    return h;
}

std::string check_header(const TgaHeader& h)
{
    if (h.image_type != 1 && h.image_type != 2 && h.image_type != 3 && h.image_type != 9 &&
        h.image_type != 10 && h.image_type != 11)
        return "unsupported Targa image type " + std::to_string(h.image_type);
    if (h.map_type > 1)
        return "bad Targa colour map type";
    const unsigned kind = h.kind();
    if (kind == 1 && (h.map_type != 1 || h.depth != 8))
        return "Targa colour-mapped picture without an 8-bit index and a colour map";
    if (kind == 2 && h.depth != 15 && h.depth != 16 && h.depth != 24 && h.depth != 32)
        return "unsupported Targa depth " + std::to_string(h.depth);
    if (kind == 3 && h.depth != 8 && h.depth != 16)
        return "unsupported Targa gray depth " + std::to_string(h.depth);
    // Tested for every kind, since a true colour or gray file may also carry a map whose length
    // read_tga must know to reach the pixels.
    if (h.map_type == 1 && h.map_bits != 15 && h.map_bits != 16 && h.map_bits != 24 && h.map_bits != 32)
        return "unsupported Targa colour map entry size";
    return {};
}

// Serves map entries and pixels alike. The fourth byte is read only for 32 bits, so p needs no
// more bytes than the depth takes.
PaletteEntry colour_of(const std::uint8_t* p, unsigned bits)
{
    if (bits == 15 || bits == 16) {
        // Little-endian, with blue in the low five bits, then green, red and one alpha bit.
        const unsigned v = p[0] | (p[1] << 8);
        // Rounds 0..31 onto 0..255: 31 gives 255 and 16 gives 132.
        const auto scale = [](unsigned five) { return static_cast<std::uint8_t>((five * 255 + 15) / 31); };
        return PaletteEntry { scale(v & 31), scale((v >> 5) & 31), scale((v >> 10) & 31),
                              static_cast<std::uint8_t>((v & 0x8000) ? 255 : 0) };
    }
    return PaletteEntry { p[0], p[1], p[2], bits == 32 ? p[3] : std::uint8_t { 255 } };
}

std::vector<PaletteEntry> read_colour_map(const TgaHeader& h, std::span<const std::uint8_t> map)
{
    const unsigned entry_bytes = (h.map_bits + 7) / 8;
    // Sized by index, not by stored count: first 10 and length 5 give 15 entries, filled from 10
    // on. Entries past 255 are dropped because a pixel index is one byte.
    std::vector<PaletteEntry> palette(std::min(256u, h.map_first + h.map_length));
    bool any_alpha = false;
    for (unsigned i = h.map_first; i < palette.size(); ++i) {
        palette[i] = colour_of(map.data() + std::size_t { i - h.map_first } * entry_bytes, h.map_bits);
        any_alpha = any_alpha || palette[i].alpha != 0;
    }
    // 16 and 32-bit maps whose alpha is zero throughout do not use it.
    if (!any_alpha || h.map_bits < 32 || h.alpha_bits() == 0) {
        // Map alpha survives only with 32-bit entries, a nonzero alpha bit count in the descriptor
        // and at least one nonzero alpha. Maps of 15 and 16 bits therefore always end up opaque.
        for (auto& entry : palette)
            entry.alpha = 255;
    }
    return palette;
}

// The pixels in file order, uncompressed.
std::string read_pixels(const TgaHeader& h, ByteReader& in, std::vector<std::uint8_t>& out)
{
    const std::size_t pixel_bytes = h.pixel_bytes();
    const std::size_t count = std::size_t { h.width } * h.height;
    if (!h.run_length()) {
        const auto data = in.take(count * pixel_bytes);
        if (!in.ok())
            return "Targa pixel data truncated";
        out.assign(data.begin(), data.end());
        return {};
    }
    // A packet of two bytes or more gives at most 128 pixels.
    if (count / 128 > in.remaining())
        return "Targa run-length data too short for its size";
    // Allocated only after the test above has tied the pixel count to the input left.
    out.resize(count * pixel_bytes);
    std::size_t done = 0;
    while (done < count) {
        const std::uint8_t packet = in.u8();
        // The low seven bits hold the length less one, so 83 is a run of 4 pixels and 03 is 4
        // literal ones. A length is at least 1, so the loop advances, and a packet past the last
        // pixel is cut.
        const std::size_t length = std::min<std::size_t>((packet & 0x7f) + 1u, count - done);
        const bool run = packet & 0x80;
        // A run stores one pixel, which the loop below repeats; a literal packet stores each of
        // them.
        const auto values = in.take(run ? pixel_bytes : length * pixel_bytes);
        if (!in.ok())
            return "Targa run-length data truncated";
        for (std::size_t i = 0; i < length; ++i)
            std::copy_n(values.data() + (run ? 0 : i * pixel_bytes), pixel_bytes,
                        out.data() + (done + i) * pixel_bytes);
        done += length;
    }
    return {};
}

DecodedImage build_picture(const TgaHeader& h, const std::vector<std::uint8_t>& raw,
                           std::vector<PaletteEntry> palette)
{
    const bool indexed = h.kind() == 1 || (h.kind() == 3 && h.depth == 8);
    DecodedImage picture =
        single_frame_picture(h.width, h.height, indexed ? PixelKind::Indexed8 : PixelKind::Bgra32);
    picture.palette = h.kind() == 1 ? std::move(palette)
                      : indexed     ? gray_palette(256)
                                    : std::vector<PaletteEntry> {};
    // 32-bit pixels count as having alpha whatever the descriptor says, and read_tga withdraws
    // that if every alpha is zero. 16-bit colour needs the descriptor to claim alpha bits, and
    // 16-bit gray keeps alpha in its second byte.
    picture.has_alpha = (h.kind() == 2 && (h.depth == 32 || (h.depth == 16 && h.alpha_bits() > 0))) ||
                        (h.kind() == 3 && h.depth == 16);
    auto& pixels = picture.frames.front().pixels;
    const std::size_t pixel_bytes = h.pixel_bytes();
    for (std::size_t row = 0; row < h.height; ++row) {
        // Rows run bottom to top unless the descriptor says otherwise: at height 3 the first row
        // in the file goes to y = 2.
        const std::size_t y = h.top_down() ? row : h.height - 1 - row;
        for (std::size_t col = 0; col < h.width; ++col) {
            const std::size_t x = h.right_to_left() ? h.width - 1 - col : col;
            const std::uint8_t* p = raw.data() + (row * h.width + col) * pixel_bytes;
            const std::size_t at = y * h.width + x;
            if (indexed) {
                pixels[at] = p[0];
                continue;
            }
            PaletteEntry c = h.kind() == 3 ? PaletteEntry { p[0], p[0], p[0], p[1] } : colour_of(p, h.depth);
            // Needed for 15 and 16-bit colour, where colour_of returns alpha 0 for a clear top bit
            // although that bit carries no meaning here.
            if (!picture.has_alpha)
                c.alpha = 255;
            pixels[at * 4 + 0] = c.blue;
            pixels[at * 4 + 1] = c.green;
            pixels[at * 4 + 2] = c.red;
            pixels[at * 4 + 3] = c.alpha;
        }
    }
    return picture;
}

} // namespace

DecodeResult read_tga(std::span<const std::uint8_t> bytes, const DecodeLimits& limits)
{
    ByteReader in(bytes);
    const TgaHeader header = read_header(in);
    if (!in.ok())
        return DecodeResult::refusal("Targa header truncated");
    if (auto why = check_header(header); !why.empty())
        return DecodeResult::refusal(why);
    // Comes before read_pixels and build_picture, which both take memory for the whole picture.
    if (auto why = check_picture_size(header.width, header.height, 1, limits); !why.empty())
        return DecodeResult::refusal(why);
    in.skip(header.id_length);
    std::span<const std::uint8_t> map;
    // Taken even when the pixels do not use it, or the reader would stand at the map instead of
    // the pixels.
    if (header.map_type == 1)
        map = in.take(std::size_t { header.map_length } * ((header.map_bits + 7) / 8));
    // Also catches a file that ends inside the id skipped above.
    if (!in.ok())
        return DecodeResult::refusal("Targa colour map truncated");
    std::vector<std::uint8_t> raw;
    if (auto why = read_pixels(header, in, raw); !why.empty())
        return DecodeResult::refusal(why);
    DecodedImage picture = build_picture(
        header, raw, header.map_type == 1 ? read_colour_map(header, map) : std::vector<PaletteEntry> {});
    // The first two calls act on indexed pictures and the third on 32-bit ones. Padding precedes
    // the palette alpha step because pixels may name entries the map lacks.
    cover_used_indices(picture);
    apply_palette_alpha(picture);
    treat_all_zero_alpha_as_opaque(picture);
    return DecodeResult::success(std::move(picture));
}

} // namespace platform::image
