/*
 * Decodes Windows bitmaps, either whole files or the form without a file header found in icons,
 * into a single-frame picture. Both entries follow one path: read the header, check its layout and
 * size, read the palette, confirm that the pixel bytes are present, and only then allocate and
 * decode. One header record carries the findings from step to step, and later steps lean on limits
 * set by earlier ones, so the order matters. Refusals travel back as text, an empty string meaning
 * success. Icons then take transparency from the mask behind the colours if they have no alpha of
 * their own.
 */
#include "platform/image/BmpReader.h"

#include "platform/ByteReader.h"
#include "platform/image/PictureBuild.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <string>

namespace platform::image {
namespace {

// Offsets in the 14-byte file header.
constexpr std::size_t kFileHeaderSize = 14;
constexpr std::size_t kPixelOffsetField = 10;

constexpr std::uint32_t kCoreHeaderSize = 12;
constexpr std::uint32_t kInfoHeaderSize = 40;
constexpr std::uint32_t kMaxHeaderSize = 124;

enum Compression : std::uint32_t
{
    kRgb = 0,
    kRle8 = 1,
    kRle4 = 2,
    kBitFields = 3,
    kAlphaBitFields = 6,
};

// The header as the later steps need it. Once read_header succeeds the height is positive, with
// the direction moved to top_down; the defaults suit a core header, which has no compression or
// palette count field.
struct DibHeader
{
    std::uint32_t header_size { 0 };
    std::uint32_t width { 0 };
    std::uint32_t height { 0 }; // rows of the picture (half the field for icons)
    bool top_down { false };
    unsigned bits { 0 };
    std::uint32_t compression { kRgb };
    std::uint32_t palette_entries { 0 }; // entries stored in the file
    unsigned palette_entry_size { 4 };
    std::array<std::uint32_t, 4> masks {}; // red, green, blue, alpha
    bool masks_given { false };
};

// One colour channel described by a bit mask, scaled to 0..255.
struct Channel
{
    std::uint32_t mask { 0 };
    unsigned shift { 0 };
    std::uint64_t max { 0 };

    explicit Channel(std::uint32_t m) : mask(m)
    {
        // countr_zero of 0 is 32, a shift too wide for a 32-bit value, so an absent channel keeps
        // shift and max at 0; value() returns before dividing by that max.
        if (mask != 0) {
            shift = static_cast<unsigned>(std::countr_zero(mask));
            max = mask >> shift;
        }
    }
    std::uint8_t value(std::uint32_t pixel, std::uint8_t absent) const
    {
        if (mask == 0)
            return absent;
        const std::uint64_t v = (pixel & mask) >> shift;
        if (max == 255)
            return static_cast<std::uint8_t>(v); // what the scaling below gives for 8 bits
        // Rounds to nearest: for mask 0x7c00 max is 31, so 16 becomes (4080 + 15) / 31 = 132 and
        // 31 becomes 255. The 64-bit arithmetic keeps v * 255 from overflowing with wide masks.
        return static_cast<std::uint8_t>((v * 255 + max / 2) / max);
    }
    // Whether the channel is the whole byte `index` of a little-endian 32-bit pixel.
    bool is_byte(unsigned index) const { return mask == 0xffu << (8 * index); }
};

// On success the reader stands just past the header and any masks that follow it, where the
// palette begins.
std::string read_header(ByteReader& in, bool icon, DibHeader& header)
{
    const std::size_t start = in.offset();
    header.header_size = in.u32();
    if (!in.ok())
        return "bitmap header truncated";
    // Wider than the file's fields, so that negating the lowest 32-bit height cannot overflow.
    std::int64_t width = 0;
    std::int64_t height = 0;
    unsigned planes = 0;
    if (header.header_size == kCoreHeaderSize) {
        width = in.u16();
        height = in.u16();
        planes = in.u16();
        header.bits = in.u16();
        header.palette_entry_size = 3;
    } else if (header.header_size >= kInfoHeaderSize && header.header_size <= kMaxHeaderSize) {
        width = in.i32();
        height = in.i32();
        planes = in.u16();
        header.bits = in.u16();
        header.compression = in.u32();
        in.skip(12); // image size, resolution
        header.palette_entries = in.u32();
        in.skip(4); // important colours
        // Headers of 52 bytes and up hold the colour masks themselves, and those of 56 and up the
        // alpha mask too.
        if (header.header_size >= 52) {
            for (int i = 0; i < (header.header_size >= 56 ? 4 : 3); ++i)
                header.masks[i] = in.u32();
            header.masks_given = true;
        }
    } else {
        return "unknown bitmap header size " + std::to_string(header.header_size);
    }
    // The size counts from its own field, so this steps over whatever part of a longer header was
    // not read.
    if (!in.ok() || !in.seek(start + header.header_size))
        return "bitmap header truncated";
    if (planes != 1)
        return "bitmap plane count is not 1";
    // With a 40-byte header the masks come after it, not inside, so they are read after the seek;
    // the alpha mask is among them only for kAlphaBitFields.
    if (header.header_size == kInfoHeaderSize &&
        (header.compression == kBitFields || header.compression == kAlphaBitFields)) {
        const int count = header.compression == kAlphaBitFields ? 4 : 3;
        for (int i = 0; i < count; ++i)
            header.masks[i] = in.u32();
        header.masks_given = true;
        if (!in.ok())
            return "bitmap bit fields truncated";
    }
    if (height < 0) {
        header.top_down = true;
        height = -height;
    }
    // The field counts colour and mask rows together: 64 means a 32-row icon. A field of 1 becomes
    // 0 and is refused below.
    if (icon)
        height /= 2;
    if (width <= 0 || height <= 0)
        return "bitmap has a zero or negative width or height";
    if (width > UINT32_MAX || height > UINT32_MAX)
        return "bitmap size out of range";
    header.width = static_cast<std::uint32_t>(width);
    header.height = static_cast<std::uint32_t>(height);
    return {};
}

// Admits just the pairs of depth and compression that the decoders handle. Later code relies on
// this, for instance when unpack_indices divides 8 by a depth of 1, 4 or 8.
std::string check_layout(const DibHeader& h)
{
    switch (h.bits) {
    case 1:
    case 4:
    case 8:
        if (h.compression == kRgb)
            break;
        if ((h.compression == kRle8 && h.bits == 8) || (h.compression == kRle4 && h.bits == 4)) {
            if (h.top_down)
                return "run-length bitmap stored top-down";
            break;
        }
        return "unsupported bitmap compression " + std::to_string(h.compression);
    case 16:
    case 24:
    case 32:
        if (h.compression == kRgb)
            break;
        // 24-bit pixels are read as three plain bytes in unpack_colours, without a look at the
        // masks, so bit fields are refused for them.
        if ((h.compression == kBitFields || h.compression == kAlphaBitFields) && h.bits != 24 &&
            h.masks_given)
            break;
        return "unsupported bitmap compression " + std::to_string(h.compression);
    default:
        return "unsupported bitmap depth " + std::to_string(h.bits);
    }
    if (h.palette_entries > 256)
        return "bitmap palette too long";
    return {};
}

// The stored palette; for palette pictures it is padded to cover every index of the depth.
std::string read_palette(ByteReader& in, DibHeader& h, DecodedImage& picture)
{
    std::uint32_t stored = h.palette_entries;
    // A count of 0 means a full table, 16 entries at 4 bits; a core header has no count, so its
    // table is full too.
    if (h.bits <= 8 && (stored == 0 || h.header_size == kCoreHeaderSize))
        stored = 1u << h.bits;
    // Taken for deeper pictures as well, though their table is not kept, so that the reader ends
    // where the pixels may start.
    const auto bytes = in.take(std::size_t { stored } * h.palette_entry_size);
    if (!in.ok())
        return "bitmap palette truncated";
    h.palette_entries = stored;
    if (h.bits > 8)
        return {};
    // A table longer than the depth can address, such as 20 entries at 4 bits, is cut to 16,
    // though all 20 were consumed above.
    for (std::uint32_t i = 0; i < stored && i < (1u << h.bits); ++i) {
        const auto* entry = bytes.data() + std::size_t { i } * h.palette_entry_size;
        picture.palette.push_back(PaletteEntry { entry[0], entry[1], entry[2], 255 });
    }
    return {};
}

std::size_t row_stride(const DibHeader& h)
{
    // Rows are padded to whole 4-byte units: 3 pixels of 24 bits are 72 bits, giving 103 / 32 = 3
    // units, or 12 bytes.
    return ((std::size_t { h.width } * h.bits + 31) / 32) * 4;
}

std::size_t picture_row(const DibHeader& h, std::size_t file_row)
{
    return h.top_down ? file_row : h.height - 1 - file_row;
}

void unpack_indices(const DibHeader& h, std::span<const std::uint8_t> row, std::uint8_t* out)
{
    if (h.bits == 8) {
        std::memcpy(out, row.data(), h.width);
        return;
    }
    const unsigned per_byte = 8 / h.bits;
    const unsigned value_mask = (1u << h.bits) - 1;
    for (std::uint32_t x = 0; x < h.width; ++x) {
        const std::uint8_t byte = row[x / per_byte];
        // The leftmost pixel sits in the highest bits: at 4 bits, x = 0 shifts by 4 and x = 1 by
        // 0.
        const unsigned shift = 8 - h.bits * (x % per_byte + 1);
        out[x] = static_cast<std::uint8_t>((byte >> shift) & value_mask);
    }
}

// 32-bit pixels stored as blue, green, red and a fourth byte: copied, the fourth byte becoming
// the alpha when it is one, else 255.
void copy_bgr_bytes(std::uint32_t width, bool fourth_is_alpha, const std::uint8_t* in, std::uint8_t* out)
{
    if (fourth_is_alpha) {
        std::memcpy(out, in, std::size_t { width } * 4);
        return;
    }
    for (std::uint32_t x = 0; x < width; ++x, in += 4, out += 4) {
        const std::uint8_t pixel[4] = { in[0], in[1], in[2], 255 };
        std::memcpy(out, pixel, 4);
    }
}

void unpack_colours(const DibHeader& h, std::span<const std::uint8_t> row, std::uint8_t* out)
{
    if (h.bits == 24) {
        const std::uint8_t* in = row.data();
        for (std::uint32_t x = 0; x < h.width; ++x, in += 3, out += 4) {
            const std::uint8_t pixel[4] = { in[0], in[1], in[2], 255 };
            std::memcpy(out, pixel, 4);
        }
        return;
    }
    std::array<std::uint32_t, 4> masks = h.masks;
    if (h.compression == kRgb) {
        // Without bit fields the layout is fixed, 5-5-5 for 16 bits, and masks that a longer
        // header gave are ignored. The zero alpha mask makes each pixel opaque.
        masks = h.bits == 16 ? std::array<std::uint32_t, 4> { 0x7c00, 0x03e0, 0x001f, 0 }
                             : std::array<std::uint32_t, 4> { 0xff0000, 0xff00, 0xff, 0 };
    }
    const Channel red(masks[0]), green(masks[1]), blue(masks[2]), alpha(masks[3]);
    // Whole-byte channels already in output order need no scaling, so this gives the same result
    // as the loop below.
    if (h.bits == 32 && blue.is_byte(0) && green.is_byte(1) && red.is_byte(2) &&
        (alpha.mask == 0 || alpha.is_byte(3))) {
        copy_bgr_bytes(h.width, alpha.mask != 0, row.data(), out);
        return;
    }
    for (std::uint32_t x = 0; x < h.width; ++x) {
        const std::uint32_t pixel =
            h.bits == 16
                ? std::uint32_t { row[x * 2] } | (std::uint32_t { row[x * 2 + 1] } << 8)
                : std::uint32_t { row[x * 4] } | (std::uint32_t { row[x * 4 + 1] } << 8) |
                      (std::uint32_t { row[x * 4 + 2] } << 16) | (std::uint32_t { row[x * 4 + 3] } << 24);
        out[x * 4 + 0] = blue.value(pixel, 0);
        out[x * 4 + 1] = green.value(pixel, 0);
        out[x * 4 + 2] = red.value(pixel, 0);
        out[x * 4 + 3] = alpha.value(pixel, 255);
    }
}

std::string decode_uncompressed(const DibHeader& h, std::span<const std::uint8_t> data, DecodedImage& picture)
{
    const std::size_t stride = row_stride(h);
    const std::size_t used = (std::size_t { h.width } * h.bits + 7) / 8;
    if (data.size() < stride * (h.height - 1) + used)
        return "bitmap pixel data truncated";
    auto& pixels = picture.frames.front().pixels;
    const std::size_t out_stride = std::size_t { h.width } * picture.bytes_per_pixel();
    for (std::size_t r = 0; r < h.height; ++r) {
        // The last row may be shorter than the stride when its padding is missing; the unpackers
        // read only the used bytes. For 2 rows of 3 pixels at 24 bits, 21 bytes suffice: 12, then
        // 9.
        const auto row = data.subspan(r * stride, std::min(stride, data.size() - r * stride));
        std::uint8_t* out = pixels.data() + picture_row(h, r) * out_stride;
        if (h.bits <= 8)
            unpack_indices(h, row, out);
        else
            unpack_colours(h, row, out);
    }
    return {};
}

// RLE8 and RLE4. Pixels the stream skips keep index 0; a stream that ends without its end marker
// keeps the rows decoded so far.
void decode_run_length(const DibHeader& h, std::span<const std::uint8_t> data, DecodedImage& picture)
{
    auto& pixels = picture.frames.front().pixels;
    const bool four = h.bits == 4;
    std::size_t x = 0;
    std::size_t row = 0; // rows counted from the bottom
    const auto put = [&](std::uint8_t index) {
        // Pixels outside the picture are dropped but x still advances, so an overlong run neither
        // wraps onto the next row nor writes out of bounds.
        if (x < h.width && row < h.height)
            pixels[picture_row(h, row) * h.width + x] = index;
        ++x;
    };
    ByteReader in(data);
    while (row < h.height) {
        const std::uint8_t count = in.u8();
        const std::uint8_t value = in.u8();
        if (!in.ok())
            return;
        if (count > 0) {
            // RLE4 alternates the two halves of the byte: a count of 5 with value 0x3A gives 3,
            // 10, 3, 10, 3.
            for (unsigned i = 0; i < count; ++i)
                put(four ? static_cast<std::uint8_t>(i % 2 == 0 ? value >> 4 : value & 0x0f) : value);
            continue;
        }
        if (value == 0) { // end of line
            x = 0;
            ++row;
        } else if (value == 1) { // end of bitmap
            return;
        } else if (value == 2) { // delta
            // Moves right and up without writing; a row pushed to the height or beyond ends the
            // loop.
            x += in.u8();
            row += in.u8();
        } else { // absolute run of `value` pixels, padded to 16 bits
            // Five RLE4 pixels fill 3 bytes and are stored as 4; three RLE8 pixels likewise take 3
            // plus 1.
            const std::size_t bytes = four ? (value + 1u) / 2 : value;
            const auto run = in.take(bytes + bytes % 2);
            if (!in.ok())
                return;
            for (unsigned i = 0; i < value; ++i)
                put(four ? static_cast<std::uint8_t>(i % 2 == 0 ? run[i / 2] >> 4 : run[i / 2] & 0x0f)
                         : run[i]);
        }
    }
}

// Reads the header and palette at the reader's position.
std::string read_start(ByteReader& in, bool icon, const DecodeLimits& limits, DibHeader& header,
                       DecodedImage& palette_holder)
{
    if (auto why = read_header(in, icon, header); !why.empty())
        return why;
    if (auto why = check_layout(header); !why.empty())
        return why;
    // Refuses on the declared size alone, before the palette is read or a pixel buffer exists.
    if (auto why = check_picture_size(header.width, header.height, 1, limits); !why.empty())
        return why;
    return read_palette(in, header, palette_holder);
}

// Checked before any pixel memory is taken: uncompressed rows must all be in the file (the last
// row may lack its padding).
std::string check_pixel_data(const DibHeader& h, std::span<const std::uint8_t> data)
{
    // The length of run-length data does not follow from the picture size; decode_run_length stops
    // by itself when the data runs out.
    if (h.compression == kRle8 || h.compression == kRle4)
        return {};
    const std::size_t used = (std::size_t { h.width } * h.bits + 7) / 8;
    if (data.size() < row_stride(h) * (h.height - 1) + used)
        return "bitmap pixel data truncated";
    return {};
}

DecodedImage allocate_picture(const DibHeader& header, DecodedImage& palette_holder)
{
    DecodedImage picture = single_frame_picture(header.width, header.height,
                                                header.bits <= 8 ? PixelKind::Indexed8 : PixelKind::Bgra32);
    picture.palette = std::move(palette_holder.palette);
    // A 32-bit kRgb picture counts as having no alpha, in step with the zero alpha mask in
    // unpack_colours; read_icon_dib changes the compression beforehand to get the other answer.
    picture.has_alpha =
        (header.bits == 32 || header.bits == 16) && header.compression != kRgb && header.masks[3] != 0;
    return picture;
}

void finish(DecodedImage& picture)
{
    cover_used_indices(picture);
    treat_all_zero_alpha_as_opaque(picture);
}

// Applies an icon's AND mask (bit 1 = transparent) as the picture's alpha, when the picture has
// no alpha of its own and the mask hides something.
void apply_and_mask(const DibHeader& h, std::span<const std::uint8_t> mask, DecodedImage& picture)
{
    if (picture.has_alpha)
        return;
    // One bit per pixel, padded to 4 bytes as the colour rows are: 33 pixels take 8 bytes.
    const std::size_t stride = ((std::size_t { h.width } + 31) / 32) * 4;
    if (mask.size() < stride * h.height)
        return; // no complete mask: the icon is opaque
    std::vector<std::uint8_t> alpha(picture.pixel_count(), 255);
    bool any = false;
    for (std::size_t r = 0; r < h.height; ++r) {
        const std::size_t y = picture_row(h, r);
        for (std::size_t x = 0; x < h.width; ++x) {
            // The highest bit is the leftmost pixel: x = 10 is bit 5 of byte 1.
            if ((mask[r * stride + x / 8] >> (7 - x % 8)) & 1) {
                alpha[y * h.width + x] = 0;
                any = true;
            }
        }
    }
    if (!any)
        return;
    picture.has_alpha = true;
    auto& frame = picture.frames.front();
    // Indexed pixels have no room for alpha, so it goes into a plane of its own; otherwise it
    // replaces the fourth byte of each pixel.
    if (picture.kind == PixelKind::Indexed8) {
        frame.alpha = std::move(alpha);
        return;
    }
    for (std::size_t i = 0; i < alpha.size(); ++i)
        frame.pixels[i * 4 + 3] = alpha[i];
}

} // namespace

DecodeResult read_bmp(std::span<const std::uint8_t> bytes, const DecodeLimits& limits)
{
    ByteReader in(bytes);
    if (in.u8() != 'B' || in.u8() != 'M')
        return DecodeResult::refusal("not a bitmap file");
    in.seek(kPixelOffsetField);
    const std::uint32_t pixel_offset = in.u32();
    if (!in.ok() || !in.seek(kFileHeaderSize))
        return DecodeResult::refusal("bitmap file header truncated");
    DibHeader header;
    DecodedImage palette;
    if (auto why = read_start(in, false, limits, header, palette); !why.empty())
        return DecodeResult::refusal(why);
    // A gap between the palette and the pixels is accepted; an offset that would reread header or
    // palette bytes as pixels is not.
    if (pixel_offset < in.offset() && pixel_offset != 0)
        return DecodeResult::refusal("bitmap pixel offset inside its headers");
    // An offset of 0 is written by some programs: the pixels follow the palette.
    const std::size_t start = pixel_offset == 0 ? in.offset() : pixel_offset;
    if (start >= bytes.size())
        return DecodeResult::refusal("bitmap pixel offset beyond the file");
    const auto data = bytes.subspan(start);
    if (auto why = check_pixel_data(header, data); !why.empty())
        return DecodeResult::refusal(why);
    DecodedImage picture = allocate_picture(header, palette);
    if (header.compression == kRle8 || header.compression == kRle4) {
        decode_run_length(header, data, picture);
    } else if (auto why = decode_uncompressed(header, data, picture); !why.empty()) {
        return DecodeResult::refusal(why);
    }
    finish(picture);
    return DecodeResult::success(std::move(picture));
}

// Starts straight at the info header, since no file header precedes it, and so takes the pixels to
// follow directly behind the palette.
DecodeResult read_icon_dib(std::span<const std::uint8_t> bytes, const DecodeLimits& limits)
{
    ByteReader in(bytes);
    DibHeader header;
    DecodedImage palette;
    if (auto why = read_start(in, true, limits, header, palette); !why.empty())
        return DecodeResult::refusal(why);
    if (header.compression != kRgb && header.compression != kBitFields)
        return DecodeResult::refusal("compressed icon bitmap");
    // 32-bit icons carry their alpha in the fourth byte even without bit fields.
    if (header.bits == 32 && header.compression == kRgb) {
        header.compression = kBitFields;
        header.masks = { 0xff0000, 0xff00, 0xff, 0xff000000 };
    }
    const auto data = bytes.subspan(in.offset());
    if (auto why = check_pixel_data(header, data); !why.empty())
        return DecodeResult::refusal(why);
    DecodedImage picture = allocate_picture(header, palette);
    if (auto why = decode_uncompressed(header, data, picture); !why.empty())
        return DecodeResult::refusal(why);
    // Must run before apply_and_mask, which returns at once when has_alpha is set. Run afterwards,
    // it would also meet the mask's own alpha, which is zero throughout when the mask hides the
    // whole picture.
    treat_all_zero_alpha_as_opaque(picture);
    const std::size_t colour_bytes = row_stride(header) * header.height;
    // For a 32x32 icon at 32 bits the mask starts after 4096 bytes and needs 128. The min keeps
    // the subspan within the data when the last row's padding is missing; apply_and_mask then
    // finds no complete mask.
    apply_and_mask(header, data.subspan(std::min(colour_bytes, data.size())), picture);
    cover_used_indices(picture);
    return DecodeResult::success(std::move(picture));
}

} // namespace platform::image
