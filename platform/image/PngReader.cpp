/*
 * Decodes a PNG held in memory through libpng. read_png checks the signature, lets libpng parse
 * the header, tests the size and the plausible data length, and only then takes the pixel memory
 * and has the rows written straight into the picture. PngSession links the callbacks to the input
 * and to the error text, and its address is handed to libpng, so it must stay in place until the
 * read struct is destroyed. read_header and read_rows each set their own jump target, because one
 * set by a function that has returned cannot be used.
 */
#include "platform/image/PngReader.h"

#include "platform/image/PictureBuild.h"

#include <png.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <string>

namespace platform::image {
namespace {

// What libpng needs to read from memory and to report an error back to us. libpng reports errors
// by longjmp; the functions that may jump hold nothing that needs destroying.
struct PngSession
{
    png_structp png { nullptr };
    png_infop info { nullptr };
    std::span<const std::uint8_t> bytes;
    // Next byte to hand to libpng; never greater than the size of bytes.
    std::size_t offset { 0 };
    // A fixed array, so reporting an error allocates nothing; longer texts are cut to 159
    // characters.
    std::array<char, 160> message {};
};

// Must not return to libpng, so it saves the text and jumps to the setjmp of whichever function is
// running.
void on_error(png_structp png, png_const_charp text)
{
    auto* session = static_cast<PngSession*>(png_get_error_ptr(png));
    std::snprintf(session->message.data(), session->message.size(), "%s", text ? text : "png error");
    png_longjmp(png, 1);
}

// Drops warnings, which libpng would otherwise print to stderr.
void on_warning(png_structp, png_const_charp) {}

void on_read(png_structp png, png_bytep out, png_size_t count)
{
    auto* session = static_cast<PngSession*>(png_get_io_ptr(png));
    // The offset never passes the size, so the subtraction cannot wrap. png_error does not return,
    // so the copy runs only when enough bytes are left.
    if (count > session->bytes.size() - session->offset)
        png_error(png, "file truncated");
    std::memcpy(out, session->bytes.data() + session->offset, count);
    session->offset += count;
}

struct PngHeader
{
    png_uint_32 width { 0 };
    png_uint_32 height { 0 };
    int bit_depth { 0 };
    int colour_type { 0 };
    // A copy, as the table behind libpng's pointer belongs to its info struct.
    std::array<png_color, 256> palette {};
    int palette_size { 0 };
    std::array<png_byte, 256> palette_alpha {};
    // May be less than palette_size; make_picture treats the entries beyond it as opaque.
    int alpha_count { 0 };
    bool has_trns { false };
    png_uint_16 trns_gray { 0 };
};

bool read_header(PngSession& s, const DecodeLimits& limits, PngHeader& h)
{
    // Returns 0 when set; an error in any call below lands here a second time with 1, and the text
    // is then in s.message.
    if (setjmp(png_jmpbuf(s.png)))
        return false;
    // Set before png_read_info, so an oversized side already fails while the header is parsed.
    png_set_user_limits(s.png, limits.max_side, limits.max_side);
    png_read_info(s.png, s.info);
    h.width = png_get_image_width(s.png, s.info);
    h.height = png_get_image_height(s.png, s.info);
    h.bit_depth = png_get_bit_depth(s.png, s.info);
    h.colour_type = png_get_color_type(s.png, s.info);
    png_colorp palette = nullptr;
    if (png_get_PLTE(s.png, s.info, &palette, &h.palette_size) && palette) {
        h.palette_size = std::min(h.palette_size, 256);
        std::memcpy(h.palette.data(), palette, sizeof(png_color) * static_cast<std::size_t>(h.palette_size));
    }
    png_bytep alpha = nullptr;
    png_color_16p colour = nullptr;
    if (png_get_tRNS(s.png, s.info, &alpha, &h.alpha_count, &colour)) {
        h.has_trns = true;
        // The alpha list belongs to palette pictures; for gray the tRNS chunk names one sample
        // value instead, kept in trns_gray.
        if (alpha && h.colour_type == PNG_COLOR_TYPE_PALETTE) {
            h.alpha_count = std::min(h.alpha_count, 256);
            std::memcpy(h.palette_alpha.data(), alpha, static_cast<std::size_t>(h.alpha_count));
        }
        if (colour)
            h.trns_gray = colour->gray;
    }
    return true;
}

enum class Layout
{
    Indices,    // palette or gray of 8 bits or fewer, one byte per pixel
    ScaledGray, // 16-bit gray without tRNS, reduced to 8-bit levels
    Bgra,       // everything else
};

// 16-bit gray with tRNS cannot be indexed: neighbours such as 0x1234 and 0x1235 fall on the same
// 8-bit level, so a transparent index would hide more than the one value named.
Layout layout_of(const PngHeader& h)
{
    if (h.colour_type == PNG_COLOR_TYPE_PALETTE)
        return Layout::Indices;
    if (h.colour_type == PNG_COLOR_TYPE_GRAY)
        return h.bit_depth <= 8 ? Layout::Indices : (h.has_trns ? Layout::Bgra : Layout::ScaledGray);
    return Layout::Bgra;
}

void set_transforms(PngSession& s, const PngHeader& h, Layout layout)
{
    // Has to be requested before png_read_update_info, so that png_read_image can run all the
    // passes.
    png_set_interlace_handling(s.png);
    if (h.bit_depth == 16)
        png_set_scale_16(s.png);
    if (layout != Layout::Bgra) {
        // Spreads 1, 2 and 4-bit samples to one byte each without scaling them, so a 2-bit gray of
        // 3 stays index 3.
        png_set_packing(s.png);
        return;
    }
    if (h.colour_type == PNG_COLOR_TYPE_GRAY || h.colour_type == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(s.png);
    // Either way a pixel ends up with four bytes: alpha from tRNS, a constant 255, or the file's
    // own alpha channel.
    if (h.has_trns)
        png_set_tRNS_to_alpha(s.png);
    else if (!(h.colour_type & PNG_COLOR_MASK_ALPHA))
        png_set_filler(s.png, 0xff, PNG_FILLER_AFTER);
    png_set_bgr(s.png);
}

// Gets plain row pointers because the vectors are owned by read_png; an error jump then skips no
// destructor.
bool read_rows(PngSession& s, const PngHeader& h, Layout layout, std::size_t row_bytes, png_bytepp rows)
{
    if (setjmp(png_jmpbuf(s.png)))
        return false;
    set_transforms(s, h, layout);
    png_read_update_info(s.png, s.info);
    // The buffers were sized from our own idea of the layout. If libpng would write rows of
    // another length, this stops before it runs past them.
    if (png_get_rowbytes(s.png, s.info) != row_bytes)
        png_error(s.png, "unexpected row layout");
    png_read_image(s.png, rows);
    return true;
}

DecodedImage make_picture(const PngHeader& h, Layout layout)
{
    DecodedImage picture = single_frame_picture(
        h.width, h.height, layout == Layout::Bgra ? PixelKind::Bgra32 : PixelKind::Indexed8);
    if (h.colour_type == PNG_COLOR_TYPE_PALETTE) {
        for (int i = 0; i < h.palette_size; ++i) {
            const auto& c = h.palette[static_cast<std::size_t>(i)];
            const std::uint8_t alpha = i < h.alpha_count ? h.palette_alpha[static_cast<std::size_t>(i)] : 255;
            picture.palette.push_back(PaletteEntry { c.blue, c.green, c.red, alpha });
        }
    } else if (layout == Layout::Indices) {
        // The samples serve as indices, so a depth of 4 needs 16 grays.
        picture.palette = gray_palette(1u << h.bit_depth);
        // The tRNS value is a 16-bit field, so it is masked to the depth to stay inside the
        // palette. At depth 2 a value of 3 clears the alpha of white, which apply_palette_alpha
        // later turns into the transparent index.
        if (h.has_trns)
            picture.palette[h.trns_gray & ((1u << h.bit_depth) - 1)].alpha = 0;
    } else if (layout == Layout::ScaledGray) {
        picture.palette = gray_palette(256);
    }
    picture.has_alpha = layout == Layout::Bgra && (h.has_trns || (h.colour_type & PNG_COLOR_MASK_ALPHA));
    return picture;
}

// Deflate packs at most about 1032 bytes into one, so a file much shorter than its rows can
// never hold them; refused before the pixel memory is taken.
std::string check_data_length(const PngHeader& h, std::size_t file_size)
{
    constexpr std::uint64_t kMaxDeflateRatio = 1032;
    const unsigned channels = h.colour_type == PNG_COLOR_TYPE_PALETTE || h.colour_type == PNG_COLOR_TYPE_GRAY
                                  ? 1
                              : h.colour_type == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                              : h.colour_type == PNG_COLOR_TYPE_RGB        ? 3
                                                                           : 4;
    // Rounded up to whole bytes: 10 gray pixels of 1 bit take 2 bytes. The test below adds 1 per
    // row for the filter type byte.
    const std::uint64_t row_bytes =
        (std::uint64_t { h.width } * channels * static_cast<unsigned>(h.bit_depth) + 7) / 8;
    if (std::uint64_t { h.height } * (row_bytes + 1) > std::uint64_t { file_size } * kMaxDeflateRatio)
        return "PNG file too short for its size";
    return {};
}

} // namespace

DecodeResult read_png(std::span<const std::uint8_t> bytes, const DecodeLimits& limits)
{
    // The length test protects the 8-byte compare. The signature is not consumed, as libpng reads
    // it again from offset 0.
    if (bytes.size() < 8 || png_sig_cmp(bytes.data(), 0, 8) != 0)
        return DecodeResult::refusal("not a PNG file");
    PngSession session;
    session.bytes = bytes;
    session.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &session, on_error, on_warning);
    if (!session.png)
        return DecodeResult::refusal("PNG reader unavailable");
    session.info = png_create_info_struct(session.png);
    // Frees libpng's structs on every return from here on, including the one where the info struct
    // could not be made.
    struct Release
    {
        PngSession& s;
        ~Release() { png_destroy_read_struct(&s.png, s.info ? &s.info : nullptr, nullptr); }
    } release { session };
    if (!session.info)
        return DecodeResult::refusal("PNG reader unavailable");
    png_set_read_fn(session.png, &session, on_read);

    PngHeader header;
    if (!read_header(session, limits, header))
        return DecodeResult::refusal(std::string("PNG header: ") + session.message.data());
    if (auto why = check_picture_size(header.width, header.height, 1, limits); !why.empty())
        return DecodeResult::refusal(why);
    if (auto why = check_data_length(header, bytes.size()); !why.empty())
        return DecodeResult::refusal(why);
    const Layout layout = layout_of(header);
    DecodedImage picture = make_picture(header, layout);
    auto& pixels = picture.frames.front().pixels;
    // Must equal the row length libpng reports after its transforms, which read_rows checks.
    const std::size_t row_bytes = std::size_t { header.width } * picture.bytes_per_pixel();
    std::vector<png_bytep> rows(header.height);
    for (std::size_t y = 0; y < rows.size(); ++y)
        rows[y] = pixels.data() + y * row_bytes;
    if (!read_rows(session, header, layout, row_bytes, rows.data()))
        return DecodeResult::refusal(std::string("PNG data: ") + session.message.data());
    // Pads first, because apply_palette_alpha uses each pixel as a palette position. Alpha in
    // 32-bit pictures is kept as stored, even when it is zero throughout.
    cover_used_indices(picture);
    apply_palette_alpha(picture);
    return DecodeResult::success(std::move(picture));
}

} // namespace platform::image
