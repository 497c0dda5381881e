/*
 * Turns QImages into the bytes of several picture formats and puts them on disk. The writers with
 * transparency first pass through Straight, which gives straight alpha and settles the colour of
 * clear pixels; WriteBmp24 only converts the format. BMP and ICO share bottom_up_rows and
 * info_header, build the whole file in memory and hand it to WriteBytes, as WritePps does with the
 * engine's output. WritePng instead lets libpng write row by row into an open file. KeyedCopy
 * writes nothing: it returns an opaque picture in which one colour stands for transparency.
 */
#include "tools/skingen/PictureFile.h"

#include "platform/ByteWriter.h"

#include "engine/pictures/PpsWriter.h"
#include "engine/pixels/ImageRes.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

namespace skingen {

namespace {

constexpr std::uint32_t kFileHeaderSize = 14;
constexpr std::uint32_t kInfoHeaderSize = 40;
// The 40 bytes of the plain header, four channel masks (16), the colour space (4) and 48 bytes of
// end points and gamma: 40 + 16 + 4 + 48 = 108. bmp_bytes must write exactly that much, or the
// pixel offset it stores is wrong.
constexpr std::uint32_t kV4HeaderSize = 108;
constexpr std::uint32_t kBitFields = 3;
constexpr std::uint32_t kSrgbColourSpace = 0x73524742; // 'sRGB'
constexpr int kResolution = 2835;                      // 72 dpi in pixels per metre

// Bottom-up pixel rows of a straight-alpha picture, 3 or 4 bytes per pixel, rows padded to 4.
std::string bottom_up_rows(const QImage& straight, int bytes_per_pixel)
{
    // Rounds the row length up to a multiple of 4: 5 pixels of 3 bytes are 15, and (15 + 3) & ~3
    // gives 16. At 4 bytes per pixel nothing changes.
    const int stride = ((straight.width() * bytes_per_pixel) + 3) & ~3;
    std::string rows;
    rows.reserve(static_cast<std::size_t>(stride) * straight.height());
    for (int y = straight.height() - 1; y >= 0; --y) {
        // Reads the line as QRgb, so the caller must pass a 32-bit picture that is no longer
        // premultiplied.
        const auto* line = reinterpret_cast<const QRgb*>(straight.constScanLine(y));
        std::size_t start = rows.size();
        for (int x = 0; x < straight.width(); ++x) {
            rows.push_back(static_cast<char>(qBlue(line[x])));
            rows.push_back(static_cast<char>(qGreen(line[x])));
            rows.push_back(static_cast<char>(qRed(line[x])));
            if (bytes_per_pixel == 4)
                rows.push_back(static_cast<char>(qAlpha(line[x])));
        }
        // Pads relative to the start of this row, so that each row takes exactly stride bytes.
        rows.resize(start + stride, '\0');
    }
    return rows;
}

// Shared by BMP and ICO. A positive height means bottom-up rows, which is the order bottom_up_rows
// gives; an ICO passes twice its height here.
void info_header(platform::ByteWriter& out, std::uint32_t size, int width, int height, int bits,
                 std::uint32_t compression, std::size_t image_bytes)
{
    out.u32(size);
    out.u32(static_cast<std::uint32_t>(width));
    out.u32(static_cast<std::uint32_t>(height));
    out.u16(1);
    out.u16(static_cast<std::uint16_t>(bits));
    out.u32(compression);
    out.u32(static_cast<std::uint32_t>(image_bytes));
    out.u32(kResolution);
    out.u32(kResolution);
    out.u32(0);
    out.u32(0);
}

std::string bmp_bytes(const QImage& straight, int bits)
{
    const std::string rows = bottom_up_rows(straight, bits / 8);
    // The 40-byte header has no place for an alpha mask, so 32-bit pictures take the longer one
    // together with the bit-field masks.
    const std::uint32_t header = bits == 32 ? kV4HeaderSize : kInfoHeaderSize;
    platform::ByteWriter out;
    out.append(std::string_view("BM"));
    // A 24-bit picture of 2 × 2 has rows of 6 bytes padded to 8, so the file size is 14 + 40 + 16
    // = 70 and the pixels start at 54.
    out.u32(kFileHeaderSize + header + static_cast<std::uint32_t>(rows.size()));
    out.u32(0);
    out.u32(kFileHeaderSize + header);
    info_header(out, header, straight.width(), straight.height(), bits, bits == 32 ? kBitFields : 0,
                rows.size());
    if (bits == 32) {
        out.u32(0x00ff0000); // red
        out.u32(0x0000ff00); // green
        out.u32(0x000000ff); // blue
        out.u32(0xff000000); // alpha
        out.u32(kSrgbColourSpace);
        out.zeros(36 + 12); // end points and gamma, unused with sRGB
    }
    out.append(rows);
    return out.text();
}

// The average colour of the drawn neighbours of each clear pixel, over a few rings.
void spread_colours(QImage& straight)
{
    // Each ring reaches one pixel further out. Clear pixels more than two steps from anything
    // drawn keep their magenta.
    constexpr int kRings = 2;
    for (int ring = 0; ring < kRings; ++ring) {
        // Neighbours are read from a copy taken before the ring starts. Reading the picture being
        // changed would let fresh colours run on to the right and down within a single pass.
        QImage source = straight.copy();
        for (int y = 0; y < straight.height(); ++y) {
            auto* out = reinterpret_cast<QRgb*>(straight.scanLine(y));
            for (int x = 0; x < straight.width(); ++x) {
                // Straight has made every clear pixel magenta, so magenta with zero alpha marks
                // one not yet filled. Later rings skip clear pixels that already got a colour.
                if (qAlpha(out[x]) != 0 || (ring > 0 && (out[x] & 0xffffff) != 0xff00ff))
                    continue;
                int r = 0, g = 0, b = 0, n = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int sx = x + dx, sy = y + dy;
                        if (sx < 0 || sy < 0 || sx >= source.width() || sy >= source.height())
                            continue;
                        const QRgb p = reinterpret_cast<const QRgb*>(source.constScanLine(sy))[sx];
                        // Only unfilled pixels are left out of the average. A clear pixel coloured
                        // in the first ring counts as a source in the second, which is how the
                        // colour moves outwards.
                        if (qAlpha(p) == 0 && (p & 0xffffff) == 0xff00ff)
                            continue;
                        r += qRed(p), g += qGreen(p), b += qBlue(p), ++n;
                    }
                // With no coloured neighbour the pixel stays as it is, which also avoids dividing
                // by zero. Alpha stays 0, so the picture looks the same when drawn.
                if (n > 0)
                    out[x] = qRgba(r / n, g / n, b / n, 0);
            }
        }
    }
}

// The caller owns the returned file and has to close it. An existing file is emptied.
std::FILE* open_for_writing(const std::string& path)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        throw std::runtime_error("cannot write " + path);
    return file;
}

} // namespace

void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::FILE* file = open_for_writing(path);
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose stands first in the condition so that the file is closed even after a short fwrite;
    // it also reports errors that show only when buffered data is flushed.
    if (std::fclose(file) != 0 || !ok)
        throw std::runtime_error("cannot write " + path);
}

QImage Straight(const QImage& image, ClearPixels clear)
{
    QImage straight = image.convertToFormat(QImage::Format_ARGB32);
    // The marker colour has to be in place before spread_colours runs, because that function tells
    // unfilled pixels by it.
    for (int y = 0; y < straight.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(straight.scanLine(y));
        for (int x = 0; x < straight.width(); ++x)
            if (qAlpha(line[x]) == 0)
                line[x] = qRgba(255, 0, 255, 0);
    }
    if (clear == ClearPixels::Spread)
        spread_colours(straight);
    return straight;
}

void WriteBmp24(const QImage& image, const std::string& path)
{
    // Alpha is dropped without blending: a half-covered pixel is stored with its full straight
    // colour. Pictures with soft edges should be laid on a background or keyed beforehand.
    QImage opaque = image.convertToFormat(QImage::Format_ARGB32);
    WriteBytes(path, bmp_bytes(opaque, 24));
}

void WriteBmp32(const QImage& image, const std::string& path, ClearPixels clear)
{
    WriteBytes(path, bmp_bytes(Straight(image, clear), 32));
}

void WritePng(const QImage& image, const std::string& path)
{
    const QImage straight = Straight(image, ClearPixels::Spread);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info)
        throw std::runtime_error("libpng cannot start");
    std::FILE* file = open_for_writing(path);
    // Created before setjmp, so that a jump back from libpng does not pass over its construction
    // and the throw below still frees it.
    std::vector<std::uint8_t> row(static_cast<std::size_t>(straight.width()) * 4);
    // libpng reports an error by jumping back here with a non-zero value. The block frees its
    // structures and closes the file, then turns the error into an exception.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        throw std::runtime_error("libpng failed on " + path);
    }
    png_init_io(png, file);
    png_set_compression_level(png, 9);
    png_set_IHDR(png, info, static_cast<png_uint_32>(straight.width()),
                 static_cast<png_uint_32>(straight.height()), 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < straight.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(straight.constScanLine(y));
        for (int x = 0; x < straight.width(); ++x) {
            // A QRgb holds its channels as 0xAARRGGBB while PNG wants R, G, B, A in byte order, so
            // the row is rearranged channel by channel.
            row[x * 4 + 0] = static_cast<std::uint8_t>(qRed(line[x]));
            row[x * 4 + 1] = static_cast<std::uint8_t>(qGreen(line[x]));
            row[x * 4 + 2] = static_cast<std::uint8_t>(qBlue(line[x]));
            row[x * 4 + 3] = static_cast<std::uint8_t>(qAlpha(line[x]));
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    if (std::fclose(file) != 0)
        throw std::runtime_error("cannot write " + path);
}

void WriteIco(const QImage& image, const std::string& path)
{
    const QImage straight = Straight(image, ClearPixels::Spread);
    const int w = straight.width(), h = straight.height();
    const std::string colour_rows = bottom_up_rows(straight, 4);
    // The AND mask: one bit per pixel, set where the pixel is clear; rows padded to 4 bytes.
    const int mask_stride = ((w + 31) / 32) * 4;
    std::string mask(static_cast<std::size_t>(mask_stride) * h, '\0');
    for (int y = 0; y < h; ++y) {
        // The mask runs bottom-up like the colour rows, so mask row 0 comes from the last picture
        // line. Pixel 10 of a line is bit 0x80 >> 2 = 0x20 of byte 1.
        const auto* line = reinterpret_cast<const QRgb*>(straight.constScanLine(h - 1 - y));
        for (int x = 0; x < w; ++x)
            if (qAlpha(line[x]) == 0)
                mask[static_cast<std::size_t>(y) * mask_stride + x / 8] |= static_cast<char>(0x80 >> (x % 8));
    }
    platform::ByteWriter dib;
    // The height in an icon's header covers the colour rows and the mask together, hence 2 * h. At
    // 32 × 32 that is 4096 colour bytes and 128 mask bytes.
    info_header(dib, kInfoHeaderSize, w, 2 * h, 32, 0, colour_rows.size() + mask.size());
    dib.append(colour_rows);
    dib.append(mask);
    platform::ByteWriter out;
    out.u16(0);
    out.u16(1); // icon
    out.u16(1); // one image
    // The size fields are single bytes; 0 stands for 256.
    out.u8(static_cast<std::uint8_t>(w >= 256 ? 0 : w));
    out.u8(static_cast<std::uint8_t>(h >= 256 ? 0 : h));
    out.u8(0); // no palette
    out.u8(0);
    out.u16(1);  // planes
    out.u16(32); // bits
    out.u32(static_cast<std::uint32_t>(dib.size()));
    // The image starts right after the 6-byte directory header and its one 16-byte entry.
    out.u32(6 + 16);
    out.append(dib.bytes());
    WriteBytes(path, out.text());
}

void WritePps(const QImage& image, int frames, const std::string& path)
{
    const QImage straight = Straight(image, ClearPixels::Spread);
    // Testing for less than 1 first keeps the remainder from dividing by zero. A picture 96 high
    // with 3 frames gives frames of 32.
    if (frames < 1 || straight.height() % frames != 0)
        throw std::runtime_error("pps frames do not divide the picture: " + path);
    engine::ImageRes picture;
    picture.width = static_cast<std::uint16_t>(straight.width());
    picture.height = static_cast<std::uint16_t>(straight.height() / frames);
    picture.frame_count = static_cast<std::uint16_t>(frames);
    picture.flags = engine::image_flag::kAlpha;
    picture.pixels.resize(static_cast<std::size_t>(straight.width()) * straight.height() * 4);
    for (int y = 0; y < straight.height(); ++y)
        std::memcpy(picture.pixels.data() + static_cast<std::size_t>(y) * straight.width() * 4,
                    straight.constScanLine(y), static_cast<std::size_t>(straight.width()) * 4);
    const std::vector<std::uint8_t> bytes = engine::WritePps(picture, { engine::pps::Method::Mixed, true });
    if (bytes.empty())
        throw std::runtime_error("pps writer refused " + path);
    WriteBytes(path, std::string(bytes.begin(), bytes.end()));
}

QImage KeyedCopy(const QImage& image, ColourRef key)
{
    // Red is in the lowest byte of the key, the reverse of QRgb, so it is taken apart by hand.
    const int key_r = key & 0xff, key_g = (key >> 8) & 0xff, key_b = (key >> 16) & 0xff;
    constexpr int kNear = 64; // a drawn pixel stays at least this far from the key in one channel
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            const QRgb p = line[x];
            // The cut is at half cover: alpha 127 becomes the key, 128 becomes fully opaque.
            if (qAlpha(p) < 128) {
                line[x] = qRgb(key_r, key_g, key_b);
                continue;
            }
            int c[3] = { qRed(p), qGreen(p), qBlue(p) };
            const int k[3] = { key_r, key_g, key_b };
            // A colour is near only if all three channels lie within 63 of the key; one distant
            // channel is enough to tell them apart.
            bool near = true;
            for (int i = 0; i < 3; ++i)
                near = near && std::abs(c[i] - k[i]) < kNear;
            if (near) {
                // Move the one channel that needs the smallest change to kNear from the key.
                int best = -1, best_value = 0, best_change = 1 << 20;
                // For key (255, 0, 255) and pixel (250, 10, 240) the targets in range are red 191
                // (change 59), green 64 (54) and blue 191 (49), so the result is (250, 10, 191).
                // For any key channel at least one of the two targets lies within 0 to 255, so
                // best is always set.
                for (int i = 0; i < 3; ++i)
                    for (int target : { k[i] + kNear, k[i] - kNear })
                        if (target >= 0 && target <= 255 && std::abs(target - c[i]) < best_change)
                            best = i, best_value = target, best_change = std::abs(target - c[i]);
                c[best] = best_value;
            }
            line[x] = qRgb(c[0], c[1], c[2]);
        }
    }
    return out;
}

} // namespace skingen
