/*
 * Decodes a TIFF held in memory with libtiff and builds one picture from its pages. Libtiff pulls
 * its bytes through callbacks on a MemoryFile, which also keeps the error text used in refusals.
 * read_tiff walks the directories, checks the size before a page's pixels are read, and has
 * read_page fill a Page with either palette indices or packed RGBA words. The output format is
 * chosen in compose after the last page, since it depends on all pages together. The MemoryFile
 * must outlive the TIFF handle, which points to it until TIFFClose.
 */
#include "platform/image/TiffReader.h"

#include "platform/image/PictureBuild.h"

#include <tiffio.h>

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

namespace platform::image {
namespace {

// The client data behind libtiff's handle: a read position over borrowed bytes, which must stay
// alive while the TIFF is open.
struct MemoryFile
{
    std::span<const std::uint8_t> bytes;
    std::uint64_t offset { 0 };
    // A zero first character means that no error has been recorded yet.
    std::array<char, 256> message {};
};

MemoryFile& file_of(thandle_t handle)
{
    return *static_cast<MemoryFile*>(handle);
}

// Copies at most what is left: with 10 bytes, offset 8 and count 4 it returns 2. A seek may leave
// the offset past the end, so that is tested before the subtraction, which would wrap.
tmsize_t on_read(thandle_t handle, void* out, tmsize_t count)
{
    auto& file = file_of(handle);
    if (count <= 0 || file.offset >= file.bytes.size())
        return 0;
    const auto n =
        std::min<std::uint64_t>(static_cast<std::uint64_t>(count), file.bytes.size() - file.offset);
    std::memcpy(out, file.bytes.data() + file.offset, n);
    file.offset += n;
    return static_cast<tmsize_t>(n);
}

tmsize_t on_write(thandle_t, void*, tmsize_t)
{
    return -1;
}

// A position past the end is accepted and makes the next read return 0. A sum that would wrap 64
// bits is refused and leaves the offset as it was.
toff_t on_seek(thandle_t handle, toff_t offset, int whence)
{
    auto& file = file_of(handle);
    std::uint64_t base = 0;
    if (whence == SEEK_CUR)
        base = file.offset;
    else if (whence == SEEK_END)
        base = file.bytes.size();
    if (offset > UINT64_MAX - base)
        return static_cast<toff_t>(-1);
    file.offset = base + offset;
    return file.offset;
}

int on_close(thandle_t)
{
    return 0;
}

toff_t on_size(thandle_t handle)
{
    return file_of(handle).bytes.size();
}

// Zero tells libtiff that there is no mapping, so it reads through on_read and on_seek instead.
int on_map(thandle_t, void**, toff_t*)
{
    return 0;
}

void on_unmap(thandle_t, void*, toff_t) {}

// Keeps the first message, cut to 255 characters; later ones do not replace it. Returning 1 marks
// the error as handled, so libtiff does not call its global handler as well.
int on_error(TIFF*, void* user, const char*, const char* format, va_list arguments)
{
    auto* file = static_cast<MemoryFile*>(user);
    if (file->message[0] == 0)
        std::vsnprintf(file->message.data(), file->message.size(), format, arguments);
    return 1;
}

int on_warning(TIFF*, void*, const char*, const char*, va_list)
{
    return 1;
}

// One decoded page. With `indexed` set, the indices and palette hold it and `rgba` stays empty;
// otherwise `rgba` holds width * height words, top row first.
struct Page
{
    std::uint32_t width { 0 };
    std::uint32_t height { 0 };
    std::vector<std::uint32_t> rgba; // libtiff's packed ABGR words, premultiplied alpha
    // Palette and gray pages in strips, stored top-left, keep their indices.
    bool indexed { false };
    std::vector<std::uint8_t> indices;
    std::vector<PaletteEntry> palette;
};

// The palette of an indexed page; empty when the page is not one this reader keeps indexed.
std::vector<PaletteEntry> palette_of(TIFF* tif, unsigned bits, std::uint16_t photometric)
{
    const unsigned entries = 1u << bits;
    if (photometric == PHOTOMETRIC_MINISBLACK)
        return gray_palette(entries);
    // Index 0 is white here, so the gray ramp is turned round and the stored indices can stay as
    // they are.
    if (photometric == PHOTOMETRIC_MINISWHITE) {
        auto palette = gray_palette(entries);
        std::reverse(palette.begin(), palette.end());
        return palette;
    }
    std::uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
    if (photometric != PHOTOMETRIC_PALETTE || !TIFFGetField(tif, TIFFTAG_COLORMAP, &red, &green, &blue))
        return {};
    // Colour maps are 16-bit; some writers put 8-bit values in them.
    bool eight_bit = true;
    for (unsigned i = 0; i < entries; ++i)
        eight_bit = eight_bit && red[i] < 256 && green[i] < 256 && blue[i] < 256;
    // A single value of 256 or more makes the whole map 16-bit, and the high byte is taken: 0xFF00
    // becomes 255. In an 8-bit map 255 is used unchanged.
    const unsigned shift = eight_bit ? 0 : 8;
    std::vector<PaletteEntry> palette(entries);
    for (unsigned i = 0; i < entries; ++i) {
        palette[i] = PaletteEntry { static_cast<std::uint8_t>(blue[i] >> shift),
                                    static_cast<std::uint8_t>(green[i] >> shift),
                                    static_cast<std::uint8_t>(red[i] >> shift), 255 };
    }
    return palette;
}

// Reads a palette or gray page of 1 to 8 bits in strips, keeping its indices. Returns false
// (leaving the page to the RGBA path) for every other kind of page; `why` is set when the page is
// one but its data cannot be read.
bool read_indexed_page(TIFF* tif, MemoryFile& file, Page& page, std::string& why)
{
    std::uint16_t bits = 1, samples = 1, photometric = 0, orientation = ORIENTATION_TOPLEFT;
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &orientation);
    // The loop below writes rows and columns in stored order, so any other orientation is left to
    // the RGBA path, which can turn the page.
    if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric) || TIFFIsTiled(tif) || samples != 1 ||
        orientation != ORIENTATION_TOPLEFT || (bits != 1 && bits != 2 && bits != 4 && bits != 8))
        return false;
    page.palette = palette_of(tif, bits, photometric);
    // Rows are padded to whole bytes: 10 pixels of 1 bit take (10 + 7) / 8 = 2 bytes.
    const std::size_t row_bytes = (std::size_t { page.width } * bits + 7) / 8;
    // TIFFReadScanline fills a buffer of libtiff's own scanline size, so `row` is only used when
    // both sizes agree.
    if (page.palette.empty() || static_cast<std::size_t>(TIFFScanlineSize(tif)) != row_bytes)
        return false;
    page.indexed = true;
    page.indices.assign(std::size_t { page.width } * page.height, 0);
    std::vector<std::uint8_t> row(row_bytes);
    const unsigned per_byte = 8 / bits;
    for (std::uint32_t y = 0; y < page.height; ++y) {
        if (TIFFReadScanline(tif, row.data(), y, 0) < 0) {
            // Returning true with `why` set makes read_page report the failure instead of trying
            // the RGBA path.
            why = std::string("TIFF page data: ") + file.message.data();
            return true;
        }
        std::uint8_t* out = page.indices.data() + std::size_t { y } * page.width;
        for (std::uint32_t x = 0; x < page.width; ++x) {
            // The leftmost pixel sits in the highest bits. With 2 bits and x = 5, the byte is
            // row[1] and the shift is 8 - 2 * (1 + 1) = 4.
            const unsigned shift = 8 - bits * (x % per_byte + 1);
            out[x] = static_cast<std::uint8_t>((row[x / per_byte] >> shift) & ((1u << bits) - 1));
        }
    }
    return true;
}

// Returns an empty string on success, else the reason for refusing the file. The indexed path is
// tried first, and libtiff's RGBA conversion takes the pages it declines.
std::string read_page(TIFF* tif, MemoryFile& file, Page& page)
{
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &page.width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &page.height);
    std::string failure;
    if (read_indexed_page(tif, file, page, failure))
        return failure;
    char why[1024] = {};
    if (!TIFFRGBAImageOK(tif, why))
        return std::string("TIFF page unsupported: ") + why;
    page.rgba.assign(std::size_t { page.width } * page.height, 0);
    // The last argument makes libtiff stop at the first read error, so a damaged page fails
    // instead of coming back partly filled.
    if (!TIFFReadRGBAImageOriented(tif, page.width, page.height, page.rgba.data(), ORIENTATION_TOPLEFT, 1))
        return std::string("TIFF page data: ") + file.message.data();
    return {};
}

// Straight (not premultiplied) BGRA from libtiff's word.
void put_pixel(std::uint32_t word, std::uint8_t* out)
{
    const unsigned alpha = TIFFGetA(word);
    unsigned red = TIFFGetR(word), green = TIFFGetG(word), blue = TIFFGetB(word);
    // Alpha 0 has no colour to recover and would divide by zero; 255 needs no change. Half the
    // divisor is added to round: red 64 at alpha 128 gives (16320 + 64) / 128 = 128. The cap
    // covers colours larger than their alpha.
    if (alpha != 0 && alpha != 255) {
        red = std::min(255u, (red * 255 + alpha / 2) / alpha);
        green = std::min(255u, (green * 255 + alpha / 2) / alpha);
        blue = std::min(255u, (blue * 255 + alpha / 2) / alpha);
    }
    out[0] = static_cast<std::uint8_t>(blue);
    out[1] = static_cast<std::uint8_t>(green);
    out[2] = static_cast<std::uint8_t>(red);
    out[3] = static_cast<std::uint8_t>(alpha);
}

// The pages stay indexed when all are indexed pages of one size and one palette.
bool all_indexed_alike(const std::vector<Page>& pages)
{
    for (const auto& page : pages) {
        if (!page.indexed || page.width != pages.front().width || page.height != pages.front().height ||
            page.palette != pages.front().palette)
            return false;
    }
    return true;
}

DecodedImage compose_indexed(const std::vector<Page>& pages)
{
    DecodedImage picture;
    picture.width = pages.front().width;
    picture.height = pages.front().height;
    picture.kind = PixelKind::Indexed8;
    picture.palette = pages.front().palette;
    for (const auto& page : pages) {
        Frame frame;
        frame.area = FrameArea { 0, 0, page.width, page.height };
        frame.pixels = page.indices;
        picture.frames.push_back(std::move(frame));
    }
    cover_used_indices(picture);
    return picture;
}

// Writes the palette colour of one pixel as opaque BGRA, for an indexed page that ends up in a
// 32-bit picture. An index beyond the palette takes a default entry's colour.
void put_index(const Page& page, std::size_t at, std::uint8_t* out)
{
    const std::uint8_t index = page.indices[at];
    const PaletteEntry colour = index < page.palette.size() ? page.palette[index] : PaletteEntry {};
    out[0] = colour.blue;
    out[1] = colour.green;
    out[2] = colour.red;
    out[3] = 255;
}

// `width` and `height` are the largest sides over all pages. `pages` must not be empty, because
// the indexed check and its result both use the first page.
DecodedImage compose(const std::vector<Page>& pages, std::uint32_t width, std::uint32_t height)
{
    if (all_indexed_alike(pages))
        return compose_indexed(pages);
    DecodedImage picture;
    picture.width = width;
    picture.height = height;
    picture.kind = PixelKind::Bgra32;
    for (const auto& page : pages) {
        Frame frame;
        frame.area = FrameArea { 0, 0, page.width, page.height };
        // Zero bytes are transparent, so whatever a smaller page does not cover stays that way.
        frame.pixels.assign(picture.pixel_count() * 4, 0);
        for (std::size_t y = 0; y < page.height; ++y) {
            for (std::size_t x = 0; x < page.width; ++x) {
                // The target row uses the picture's width, the source row the page's. For a page
                // 60 wide in a picture 100 wide, pixel (5, 2) goes from index 125 to byte 820.
                std::uint8_t* out = frame.pixels.data() + (y * width + x) * 4;
                if (page.indexed)
                    put_index(page, y * page.width + x, out);
                else
                    put_pixel(page.rgba[y * page.width + x], out);
            }
        }
        picture.frames.push_back(std::move(frame));
    }
    detect_alpha(picture);
    return picture;
}

} // namespace

DecodeResult read_tiff(std::span<const std::uint8_t> bytes, const DecodeLimits& limits)
{
    if (bytes.size() < 8 || !((bytes[0] == 'I' && bytes[1] == 'I') || (bytes[0] == 'M' && bytes[1] == 'M')))
        return DecodeResult::refusal("not a TIFF file");
    MemoryFile file { bytes };
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (!options)
        return DecodeResult::refusal("TIFF reader unavailable");
    TIFFOpenOptionsSetErrorHandlerExtR(options, on_error, &file);
    TIFFOpenOptionsSetWarningHandlerExtR(options, on_warning, &file);
    // Caps a single libtiff allocation at four bytes per allowed pixel plus 1 MiB, kept within the
    // signed size type.
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, static_cast<tmsize_t>(std::min<std::uint64_t>(
                                                     limits.max_total_pixels * 4 + (1u << 20), INT64_MAX)));
    TIFF* tif = TIFFClientOpenExt("memory", "rm", &file, on_read, on_write, on_seek, on_close, on_size,
                                  on_map, on_unmap, options);
    // Libtiff has taken over the settings by now, so the options can go whether or not the open
    // succeeded.
    TIFFOpenOptionsFree(options);
    if (!tif)
        return DecodeResult::refusal(std::string("TIFF header: ") + file.message.data());
    // Closes the TIFF on every return below. It is declared after `file` and so destroyed before
    // it, while the callbacks can still use it.
    struct Release
    {
        TIFF* tif;
        ~Release() { TIFFClose(tif); }
    } release { tif };

    std::vector<Page> pages;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    do {
        std::uint32_t page_width = 0, page_height = 0;
        TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &page_width);
        TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &page_height);
        if (page_width == 0 || page_height == 0)
            return DecodeResult::refusal("TIFF page " + std::to_string(pages.size()) + " has a zero side");
        width = std::max(width, page_width);
        height = std::max(height, page_height);
        // Checks the largest sides so far, not this page's own, because a 32-bit frame is
        // allocated at the common size. Pages of 100x50 and 60x80 are checked as two frames of
        // 100x80.
        if (auto why = check_picture_size(width, height, pages.size() + 1, limits); !why.empty())
            return DecodeResult::refusal("TIFF page " + std::to_string(pages.size()) + ": " + why);
        Page page;
        if (auto why = read_page(tif, file, page); !why.empty())
            return DecodeResult::refusal(why);
        pages.push_back(std::move(page));
    } while (TIFFReadDirectory(tif));
    return DecodeResult::success(compose(pages, width, height));
}

} // namespace platform::image
