/*
 * Encodes a decoded picture as ".pps" bytes: file header, palette name or palette, then each
 * frame's header with its coded planes, and last an optional word of extra values. WritePps checks
 * the picture, splits each frame into a colour or index plane and an alpha plane, and passes them
 * to the encoders the method selects. The byte and triplet run-length encoders share one template.
 * Integers are stored low byte first into bytes that already exist, so a buffer is sized before
 * its fields are set.
 */
#include "engine/pictures/PpsWriter.h"

#include "engine/pictures/Palette.h"

#include <algorithm>
#include <cstring>
#include <zlib.h>

namespace engine {

namespace {

using pps::Method;

// The longest count is 63 in the first code byte plus 255 × 64 in the second, 16383; longer runs
// and literal blocks are split into several codes.
constexpr std::size_t kMaxRun = 16383; // 8 + 6 bits of count

void PutU16(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v)
{
    out[at] = static_cast<std::uint8_t>(v);
    out[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

void PutU32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

void Append(std::vector<std::uint8_t>& out, const std::vector<std::uint8_t>& bytes)
{
    out.insert(out.end(), bytes.begin(), bytes.end());
}

// The code bytes of a run (kind 0/2) or literal block (kind 1/3) of n units.
void PutCode(std::vector<std::uint8_t>& out, std::size_t n, int kind)
{
    // The kind sits in the low two bits with the count above it: 5 literals give (5 << 2) | 1 =
    // 21.
    if (n < 64) {
        out.push_back(static_cast<std::uint8_t>((n << 2) | kind));
    } else {
        // Adding 2 to the kind announces a second count byte. A run of 100 becomes (36 << 2) | 2 =
        // 146, then 100 >> 6 = 1, which reads back as 36 + 1 × 64.
        out.push_back(static_cast<std::uint8_t>(((n & 63) << 2) | (kind + 2)));
        out.push_back(static_cast<std::uint8_t>(n >> 6));
    }
}

// With one-byte units, 5 5 5 5 7 8 becomes 16 5 (a run of four) and 9 7 8 (two literals). Bytes
// after the last whole unit are not coded, so size should be a multiple of kUnit.
template <std::size_t kUnit> std::vector<std::uint8_t> PackRuns(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::uint8_t> out;
    const std::size_t units = size / kUnit;
    auto same = [&](std::size_t a, std::size_t b) {
        return std::memcmp(data + a * kUnit, data + b * kUnit, kUnit) == 0;
    };
    std::size_t i = 0;
    while (i < units) {
        std::size_t run = 1;
        while (i + run < units && run < kMaxRun && same(i, i + run))
            ++run;
        // A pair of single bytes saves nothing as a run (code plus value is two bytes) and would
        // break up the literals around it.
        if (run >= 3) {
            PutCode(out, run, 0);
            out.insert(out.end(), data + i * kUnit, data + (i + 1) * kUnit);
            i += run;
            continue;
        }
        // Literals up to the next run of three.
        std::size_t n = 0;
        // The first pass cannot break, since three equal units at i were already taken as a run; n
        // is at least 1 and the outer loop moves on.
        while (i + n < units && n < kMaxRun) {
            if (i + n + 2 < units && same(i + n, i + n + 1) && same(i + n, i + n + 2))
                break;
            ++n;
        }
        PutCode(out, n, 1);
        out.insert(out.end(), data + i * kUnit, data + (i + n) * kUnit);
        i += n;
    }
    return out;
}

struct Planes
{
    std::vector<std::uint8_t> first;
    std::vector<std::uint8_t> alpha;
};

// Splits a decoded frame into its first plane and its alpha plane.
Planes SplitFrame(const std::uint8_t* frame, std::size_t pixels, bool indexed, bool alpha)
{
    Planes p;
    p.first.resize(indexed ? pixels : pixels * 3);
    if (alpha)
        p.alpha.resize(pixels);
    // Truecolour pixels take 4 bytes with or without the alpha flag; without it the fourth byte is
    // left out of the planes.
    const std::size_t bpp = indexed ? (alpha ? 2 : 1) : 4;
    for (std::size_t i = 0; i < pixels; ++i) {
        const std::uint8_t* px = frame + i * bpp;
        if (indexed)
            p.first[i] = px[0];
        else
            std::memcpy(&p.first[3 * i], px, 3);
        if (alpha)
            p.alpha[i] = indexed ? px[1] : px[3];
    }
    return p;
}

std::vector<std::uint8_t> PackFirst(Method method, bool zlib_first, bool indexed,
                                    const std::vector<std::uint8_t>& plane)
{
    bool zlib = method == Method::Zlib || (method == Method::Mixed && zlib_first);
    if (zlib)
        return PackZlib(plane.data(), plane.size());
    return indexed ? PackRunLength(plane.data(), plane.size())
                   : PackRunLengthTriplets(plane.data(), plane.size());
}

std::vector<std::uint8_t> PackAlpha(Method method, const std::vector<std::uint8_t>& plane)
{
    // Mixed stores alpha as zlib whatever zlib_first_plane says; that option concerns the first
    // plane alone.
    if (method == Method::Rle)
        return PackRunLength(plane.data(), plane.size());
    return PackZlib(plane.data(), plane.size());
}

} // namespace

std::vector<std::uint8_t> PackRunLength(const std::uint8_t* data, std::size_t size)
{
    return PackRuns<1>(data, size);
}
std::vector<std::uint8_t> PackRunLengthTriplets(const std::uint8_t* data, std::size_t size)
{
    return PackRuns<3>(data, size);
}

std::vector<std::uint8_t> PackZlib(const std::uint8_t* data, std::size_t size)
{
    // compressBound gives the worst-case size, and compress2 replaces length with the real one, to
    // which the buffer is cut. A zlib error returns an empty vector.
    uLongf length = compressBound(static_cast<uLong>(size));
    std::vector<std::uint8_t> out(length);
    if (compress2(out.data(), &length, data, static_cast<uLong>(size), Z_BEST_COMPRESSION) != Z_OK)
        return {};
    out.resize(length);
    return out;
}

std::vector<std::uint8_t> WriteStoredPalette(std::string_view name, const std::uint8_t* rgb, int count)
{
    // The clamped count sets both the header and the size, so they agree: 16 colours give 34 + 48
    // = 82 bytes. With a count of 0 or less, rgb is not read.
    count = std::clamp(count, 0, 256);
    std::array<std::uint8_t, 34> header = StoredPaletteHeader(name, count);
    std::vector<std::uint8_t> out(header.size() + static_cast<std::size_t>(count) * 3);
    std::memcpy(out.data(), header.data(), header.size());
    if (count > 0)
        std::memcpy(out.data() + header.size(), rgb, static_cast<std::size_t>(count) * 3);
    return out;
}

std::vector<std::uint8_t> WritePps(const ImageRes& image, const PpsWriteOptions& options)
{
    const int bpp = BytesPerPixel(image.flags);
    const std::size_t pixels = static_cast<std::size_t>(image.width) * image.height;
    const std::size_t frame_bytes = pixels * bpp;
    // The frame loop reads frame_bytes per frame through a raw pointer without checking again, so
    // the sizes must match exactly here.
    if (image.frame_count < 1 || pixels == 0 || image.pixels.size() != frame_bytes * image.frame_count)
        return {};
    const bool indexed = bpp != 4;
    const bool alpha = (image.flags & image_flag::kAlpha) != 0;
    const bool named = (image.flags & image_flag::kNamedPalette) != 0;
    // For an indexed picture with its own palette, the count is limited to the entries present: 48
    // palette bytes give 16, even if palette_count says 256.
    const int palette_count = std::min<int>(
        image.palette_count, indexed && !named ? static_cast<int>(image.palette.size() / 3) : 256);

    std::vector<std::uint8_t> out(pps::kHeaderSize, 0);
    std::memcpy(out.data(), "pps", 3);
    out[pps::kMethod] = static_cast<std::uint8_t>(options.method);
    PutU32(out, pps::kFlags, image.flags);
    PutU16(out, pps::kFrameCount, image.frame_count);
    PutU16(out, pps::kWidth, image.width);
    PutU16(out, pps::kHeight, image.height);
    PutU32(out, pps::kTransparent, image.transparent);
    PutU32(out, pps::kDecodedSize, static_cast<std::uint32_t>(image.pixels.size()));
    PutU16(out, pps::kPaletteCount, static_cast<std::uint32_t>(palette_count));
    if (named)
        out.insert(out.end(), image.palette_name.begin(), image.palette_name.end());
    else if (image.flags & image_flag::kIndexed)
        out.insert(out.end(), image.palette.begin(), image.palette.begin() + palette_count * 3);

    // Shared by all frames. The bytes per pixel these flags imply must agree with image.flags, or
    // the reader refuses the file.
    const std::uint16_t frame_flags = static_cast<std::uint16_t>(
        (indexed ? pps::kFrameIndexed : 0) | (alpha ? pps::kFrameAlphaPlane : 0) |
        (options.method == Method::Mixed && options.zlib_first_plane ? pps::kFrameZlibFirst : 0));
    for (int f = 0; f < image.frame_count; ++f) {
        const std::uint8_t* frame = image.pixels.data() + f * frame_bytes;
        std::vector<std::uint8_t> first, second;
        // Raw keeps the interleaved pixels as one block without a second plane; Undecoded stores
        // no plane bytes, so both coded sizes are 0.
        if (options.method == Method::Raw) {
            first.assign(frame, frame + frame_bytes);
        } else if (options.method != Method::Undecoded) {
            Planes planes = SplitFrame(frame, pixels, indexed, alpha);
            first = PackFirst(options.method, options.zlib_first_plane, indexed, planes.first);
            if (alpha)
                second = PackAlpha(options.method, planes.alpha);
        }
        std::vector<std::uint8_t> header(pps::kFrameHeaderSize, 0);
        PutU16(header, pps::kFrameFlags, frame_flags);
        // Frames past the end of durations get 100.
        std::int32_t duration =
            static_cast<std::size_t>(f) < image.durations.size() ? image.durations[f] : 100;
        PutU32(header, pps::kFrameDuration, static_cast<std::uint32_t>(duration));
        PutU32(header, pps::kFrameCodedFirst, static_cast<std::uint32_t>(first.size()));
        PutU32(header, pps::kFrameCodedSecond, static_cast<std::uint32_t>(second.size()));
        PutU32(header, pps::kFrameDecodedSize, static_cast<std::uint32_t>(frame_bytes));
        Append(out, header);
        Append(out, first);
        Append(out, second);
    }
    if (image.flags & image_flag::kExtras) {
        // extra_first takes the high 16 bits: 2 and 5 make 0x00020005, stored as 05 00 02 00.
        std::size_t at = out.size();
        out.resize(at + 4);
        PutU32(out, at, (static_cast<std::uint32_t>(image.extra_first) << 16) | image.extra_second);
    }
    return out;
}

} // namespace engine
