/*
 * Decodes a PCX file held in memory into a single-frame picture. read_pcx validates the header,
 * checks the size against the limits, unpacks the pixel data into one flat buffer of plane lines,
 * and then turns that buffer into palette indices or 32-bit pixels. PcxHeader carries the geometry
 * between these steps. The later steps index rows without bounds checks, relying on read_header
 * having refused layouts and line lengths that do not fit.
 */
#include "platform/image/PcxReader.h"

#include "platform/ByteReader.h"
#include "platform/image/PictureBuild.h"

#include <string>

namespace platform::image {
namespace {

constexpr std::size_t kHeaderSize = 128;
constexpr std::size_t kHeaderPaletteOffset = 16;
constexpr std::size_t kPlanesOffset = 65;
// An 8-bit picture's palette: a 12 byte, then 256 RGB triples, at the end of the file.
constexpr std::size_t kEndPaletteSize = 769;
constexpr std::uint8_t kEndPaletteMarker = 12;

// The header, in file order: manufacturer (1, 10), version (1), encoding (1, 1 = run-length), bits
// per pixel and plane (1), x min, y min, x max, y max (2 each), resolution (4), 16-colour palette
// (48), reserved (1), planes (1), bytes per plane line (2), then fillers up to 128 bytes.
struct PcxHeader
{
    unsigned encoding { 0 };
    unsigned bits { 0 };
    unsigned width { 0 };
    unsigned height { 0 };
    unsigned planes { 0 };
    // May be larger than the width needs, so rows are stepped by this value and not by the width.
    unsigned line_bytes { 0 };
};

// Returns the reason for a refusal, or an empty string when h is filled and its layout is one
// build_pixels can handle.
std::string read_header(std::span<const std::uint8_t> bytes, PcxHeader& h)
{
    ByteReader in(bytes);
    const std::uint8_t maker = in.u8();
    in.skip(1);
    h.encoding = in.u8();
    h.bits = in.u8();
    // The initialisers of one declaration run from left to right, so the four reads follow the
    // file order.
    const int x_min = in.u16(), y_min = in.u16(), x_max = in.u16(), y_max = in.u16();
    in.seek(kPlanesOffset);
    h.planes = in.u8();
    h.line_bytes = in.u16();
    // One test covers all the reads above. The size test also guarantees the 48 palette bytes that
    // palette_of reads straight from the header.
    if (!in.ok() || bytes.size() < kHeaderSize || maker != 10)
        return "not a PCX file";
    if (x_max < x_min || y_max < y_min)
        return "PCX picture of negative size";
    // Both corners are inclusive: x from 0 to 319 is a width of 320.
    h.width = static_cast<unsigned>(x_max - x_min + 1);
    h.height = static_cast<unsigned>(y_max - y_min + 1);
    // These depths all divide 8, which build_pixels needs for its whole number of pixels per byte.
    const bool indexed = h.planes == 1 && (h.bits == 1 || h.bits == 2 || h.bits == 4 || h.bits == 8);
    const bool planar16 = h.planes == 4 && h.bits == 1;
    const bool colour = (h.planes == 3 || h.planes == 4) && h.bits == 8;
    if (!indexed && !planar16 && !colour)
        return "unsupported PCX layout (" + std::to_string(h.planes) + " planes of " +
               std::to_string(h.bits) + " bits)";
    if (h.encoding > 1)
        return "unknown PCX encoding";
    // Compared in bits: a 1-bit line of 10 pixels needs 2 bytes, as 1 * 8 is less than 10. This
    // keeps every column inside its plane line.
    if (std::size_t { h.line_bytes } * 8 < std::size_t { h.width } * h.bits)
        return "PCX line shorter than its width";
    return {};
}

std::string read_planes(const PcxHeader& h, ByteReader& in, std::vector<std::uint8_t>& out)
{
    const std::size_t total = std::size_t { h.height } * h.planes * h.line_bytes;
    if (h.encoding == 0) {
        const auto data = in.take(total);
        if (!in.ok())
            return "PCX pixel data truncated";
        out.assign(data.begin(), data.end());
        return {};
    }
    // A two-byte packet gives at most 63 bytes.
    if (total / 63 > in.remaining())
        return "PCX run-length data too short for its size";
    // The test above ties the size to the input left, so a tiny file cannot claim a huge
    // reservation.
    out.clear();
    out.reserve(total);
    while (out.size() < total) {
        const std::uint8_t byte = in.u8();
        std::size_t count = 1;
        std::uint8_t value = byte;
        // Two set top bits mark a run: c5 07 gives five bytes of 7. A literal of c0 or above
        // therefore needs a run of one. A count of 0 adds nothing but still uses up input, so the
        // loop ends.
        if ((byte & 0xc0) == 0xc0) {
            count = byte & 0x3f;
            value = in.u8();
        }
        if (!in.ok())
            return "PCX run-length data truncated";
        // Runs may cross line and plane ends, since the data is one stream; only a run past the
        // last byte is cut.
        out.insert(out.end(), std::min(count, total - out.size()), value);
    }
    return {};
}

std::vector<PaletteEntry> palette_of(const PcxHeader& h, std::span<const std::uint8_t> bytes)
{
    std::vector<PaletteEntry> palette;
    if (h.bits == 8) {
        // The size test comes first so that the subtraction in the index cannot wrap. With no
        // marker in that place the picture gets 256 grays.
        if (bytes.size() < kHeaderSize + kEndPaletteSize ||
            bytes[bytes.size() - kEndPaletteSize] != kEndPaletteMarker)
            return gray_palette(256);
        const auto* rgb = bytes.data() + bytes.size() - kEndPaletteSize + 1;
        // The file stores red, green, blue; PaletteEntry takes blue, green, red, alpha.
        for (int i = 0; i < 256; ++i)
            palette.push_back(PaletteEntry { rgb[i * 3 + 2], rgb[i * 3 + 1], rgb[i * 3], 255 });
        return palette;
    }
    if (h.bits == 1 && h.planes == 1)
        return gray_palette(2);
    // Reached for 2-bit and 4-bit single planes and for four 1-bit planes, whose indices all stay
    // below 16.
    const auto* rgb = bytes.data() + kHeaderPaletteOffset;
    for (int i = 0; i < 16; ++i)
        palette.push_back(PaletteEntry { rgb[i * 3 + 2], rgb[i * 3 + 1], rgb[i * 3], 255 });
    return palette;
}

void build_pixels(const PcxHeader& h, const std::vector<std::uint8_t>& planes, DecodedImage& picture)
{
    auto& pixels = picture.frames.front().pixels;
    // One picture row is the lines of all its planes, one after another.
    const std::size_t line = std::size_t { h.planes } * h.line_bytes;
    for (std::size_t y = 0; y < h.height; ++y) {
        const std::uint8_t* row = planes.data() + y * line;
        for (std::size_t x = 0; x < h.width; ++x) {
            if (picture.kind == PixelKind::Bgra32) {
                std::uint8_t* out = pixels.data() + (y * h.width + x) * 4;
                out[2] = row[x];
                out[1] = row[h.line_bytes + x];
                out[0] = row[2 * h.line_bytes + x];
                out[3] = h.planes == 4 ? row[3 * h.line_bytes + x] : 255;
            } else if (h.planes == 4) {
                unsigned index = 0;
                // Each plane gives one bit, the first plane the lowest, with the leftmost pixel in
                // the top bit of a byte. Set bits in planes 0 and 2 give index 5.
                for (unsigned p = 0; p < 4; ++p)
                    index |= ((row[p * h.line_bytes + x / 8] >> (7 - x % 8)) & 1u) << p;
                pixels[y * h.width + x] = static_cast<std::uint8_t>(index);
            } else {
                const unsigned per_byte = 8 / h.bits;
                // The leftmost pixel sits in the highest bits. With 2 bits and x = 5, the byte is
                // 1 and the shift is 8 - 2 * 2 = 4.
                const unsigned shift = 8 - h.bits * (x % per_byte + 1);
                pixels[y * h.width + x] =
                    static_cast<std::uint8_t>((row[x / per_byte] >> shift) & ((1u << h.bits) - 1));
            }
        }
    }
}

} // namespace

DecodeResult read_pcx(std::span<const std::uint8_t> bytes, const DecodeLimits& limits)
{
    PcxHeader header;
    if (auto why = read_header(bytes, header); !why.empty())
        return DecodeResult::refusal(why);
    // Must come before read_planes, which takes memory in proportion to the size.
    if (auto why = check_picture_size(header.width, header.height, 1, limits); !why.empty())
        return DecodeResult::refusal(why);
    ByteReader in(bytes);
    in.seek(kHeaderSize);
    std::vector<std::uint8_t> planes;
    if (auto why = read_planes(header, in, planes); !why.empty())
        return DecodeResult::refusal(why);
    const bool colour = header.bits == 8 && header.planes >= 3;
    DecodedImage picture =
        single_frame_picture(header.width, header.height, colour ? PixelKind::Bgra32 : PixelKind::Indexed8);
    if (!colour)
        picture.palette = palette_of(header, bytes);
    picture.has_alpha = colour && header.planes == 4;
    build_pixels(header, planes, picture);
    cover_used_indices(picture);
    // A four-plane picture whose fourth plane is all zero would otherwise be invisible.
    treat_all_zero_alpha_as_opaque(picture);
    return DecodeResult::success(std::move(picture));
}

} // namespace platform::image
