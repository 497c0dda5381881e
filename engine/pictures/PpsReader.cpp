/*
 * Parses a ".pps" picture from memory and decodes its frames into one pixel buffer. LoadPps runs
 * the steps in file order: header, size checks, palette, frame headers with their coded planes,
 * extras. Only when all of these are accepted are the planes unpacked, by run-length or zlib, and
 * interleaved with their alpha. The result is built in a local ImageRes and moved out at the end.
 * A broken structure refuses the whole picture, while a plane that does not decode is only logged
 * and the load goes on.
 */
#include "engine/pictures/PpsReader.h"

#include "engine/base/EngineLog.h"
#include "platform/ByteReader.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>
#include <zlib.h>

namespace engine {

namespace {

using platform::ByteReader;
using pps::Method;

struct FileHeader
{
    Method method { Method::Raw };
    std::uint32_t flags { 0 };
    std::uint16_t frames { 0 };
    std::uint16_t width { 0 };
    std::uint16_t height { 0 };
    std::uint32_t transparent { 0 };
    std::uint32_t decoded_size { 0 };
    std::uint16_t palette_count { 0 };
};

struct FrameHeader
{
    std::uint16_t flags { 0 };
    std::uint32_t duration { 0 };
    std::uint32_t coded_first { 0 };
    std::uint32_t coded_second { 0 };
    std::uint32_t decoded_size { 0 };
};

// The planes are spans and own nothing, so the input bytes must stay alive until the frame is
// decoded.
struct Frame
{
    FrameHeader header;
    std::span<const std::uint8_t> first;
    std::span<const std::uint8_t> second;
};

void Refuse(const char* why)
{
    WriteDailyLog("pps:结构加载错误,%s", why);
}

std::optional<FileHeader> ReadFileHeader(ByteReader& r)
{
    std::span<const std::uint8_t> magic = r.take(3);
    FileHeader h;
    // The value is not range-checked here; PpsDecodeFrame leaves the frames of a method it does
    // not know at zero.
    h.method = static_cast<Method>(r.u8());
    h.flags = r.u32();
    h.frames = r.u16();
    h.width = r.u16();
    h.height = r.u16();
    // The skips pass bytes 14-15, 24-27 and 30-31, so each read lands on its offset in PpsFormat.h
    // and the reader stops at byte 32, where the palette or first frame begins.
    r.skip(2);
    h.transparent = r.u32();
    h.decoded_size = r.u32();
    r.skip(4);
    h.palette_count = r.u16();
    r.skip(2);
    // ok() comes first, so the magic is not compared when the input was too short to supply it.
    if (!r.ok() || std::memcmp(magic.data(), "pps", 3) != 0)
        return std::nullopt;
    return h;
}

// Bytes per pixel of a frame by its flags.
int FrameBytesPerPixel(std::uint16_t frame_flags)
{
    if (frame_flags & pps::kFrameIndexed)
        return (frame_flags & pps::kFrameAlphaPlane) ? 2 : 1;
    return 4;
}

// Bytes per pixel the blitter reads, by the file flags.
int FileBytesPerPixel(std::uint32_t flags)
{
    return BytesPerPixel(flags);
}

bool HeaderSizesAccepted(const FileHeader& h)
{
    if (h.frames < 1 || h.width < 1 || h.height < 1) {
        Refuse("帧数或尺寸为0");
        return false;
    }
    // The frames lie under each other in one strip whose total height must fit 16 bits: 100 frames
    // of 700 rows make 70000 and are refused.
    if (static_cast<std::uint32_t>(h.frames) * h.height > 0xFFFF) {
        Refuse("帧高度总和超过65535");
        return false;
    }
    // The announced size must equal the one computed from the dimensions: 3 frames of 10 × 20 at 4
    // bytes need exactly 2400. The pixel buffer is later allocated from decoded_size, so this
    // check also bounds that allocation.
    std::size_t expected =
        static_cast<std::size_t>(h.width) * h.height * h.frames * FileBytesPerPixel(h.flags);
    if (expected > pps::kMaxDecodedBytes || h.decoded_size != expected) {
        Refuse("解码长度不匹配");
        return false;
    }
    // ReadPalette copies this many triplets into a 256-entry table and relies on this limit.
    if (h.palette_count > 256) {
        Refuse("调色板长度超过256");
        return false;
    }
    return true;
}

bool ReadPalette(ByteReader& r, const FileHeader& h, ImageRes& image)
{
    // A named palette wins when both flags are set; with neither flag nothing is read and the
    // frames follow the header directly.
    if (h.flags & pps::kNamedPalette) {
        std::span<const std::uint8_t> name = r.take(pps::kPaletteNameSize);
        if (!r.ok())
            return false;
        std::memcpy(image.palette_name.data(), name.data(), pps::kPaletteNameSize);
        // The 32 bytes in the file need not contain a NUL.
        image.palette_name.back() = '\0';
    } else if (h.flags & pps::kOwnPalette) {
        std::span<const std::uint8_t> rgb = r.take(static_cast<std::size_t>(h.palette_count) * 3);
        if (!r.ok())
            return false;
        // Sized for all 256 entries whatever the count, so any one-byte index stays inside the
        // table; entries past the count are black.
        image.palette.assign(256 * 3, 0);
        std::copy(rgb.begin(), rgb.end(), image.palette.begin());
    }
    return true;
}

std::optional<Frame> ReadFrame(ByteReader& r, const FileHeader& h)
{
    Frame f;
    f.header.flags = r.u16();
    r.skip(2);
    f.header.duration = r.u32();
    f.header.coded_first = r.u32();
    f.header.coded_second = r.u32();
    f.header.decoded_size = r.u32();
    f.first = r.take(f.header.coded_first);
    // Taken even when the flags name no alpha plane, because the next frame header starts after
    // these bytes.
    f.second = r.take(f.header.coded_second);
    if (!r.ok()) {
        Refuse("帧数据超出文件");
        return std::nullopt;
    }
    int bpp = FrameBytesPerPixel(f.header.flags);
    std::size_t expected = static_cast<std::size_t>(h.width) * h.height * bpp;
    // All frames share one buffer sized by the file flags, so a frame with another pixel size
    // would break the slicing in LoadPpsInto.
    if (bpp != FileBytesPerPixel(h.flags) || f.header.decoded_size != expected) {
        Refuse("帧格式与文件不符");
        return std::nullopt;
    }
    return f;
}

// RunLength and Triplets use the same run coding, in units of one byte and of three bytes.
enum class PlaneCode
{
    RunLength,
    Triplets,
    Zlib
};

// Decodes one plane by the code that the file's method and the frame flags give it (CodesFor).
bool PpsUnpackPlane(PlaneCode code, std::span<const std::uint8_t> coded, std::span<std::uint8_t> out)
{
    switch (code) {
    case PlaneCode::RunLength:
        return UnpackRunLength(coded, out);
    case PlaneCode::Triplets:
        return PpsUnpackPlane24(coded, out);
    case PlaneCode::Zlib:
        return UnpackZlib(coded, out);
    }
    return false;
}

// How the first and the alpha plane of a frame are coded under a method.
struct PlaneCodes
{
    PlaneCode first;
    PlaneCode alpha;
};
// Alpha holds one byte per pixel, so it takes RunLength even where a true-colour first plane takes
// Triplets. PpsDecodeFrame returns before this call for Raw, Undecoded and unknown methods, which
// leaves Mixed alone for the default case.
PlaneCodes CodesFor(Method method, std::uint16_t frame_flags)
{
    PlaneCode run = (frame_flags & pps::kFrameIndexed) ? PlaneCode::RunLength : PlaneCode::Triplets;
    switch (method) {
    case Method::Rle:
        return { run, PlaneCode::RunLength };
    case Method::RleZlib:
        return { run, PlaneCode::Zlib };
    case Method::Zlib:
        return { PlaneCode::Zlib, PlaneCode::Zlib };
    default: // Mixed
        return { (frame_flags & pps::kFrameZlibFirst) ? PlaneCode::Zlib : run, PlaneCode::Zlib };
    }
}

// Interleaves the planes into the frame: {index, alpha} pairs, or blue, green, red and alpha.
void PpsMergeAlpha(std::span<const std::uint8_t> first, std::span<const std::uint8_t> alpha,
                   std::span<std::uint8_t> out, bool indexed)
{
    std::size_t pixels = indexed ? out.size() / 2 : out.size() / 4;
    for (std::size_t i = 0; i < pixels; ++i) {
        // Without an alpha plane every pixel is opaque.
        std::uint8_t a = alpha.empty() ? 255 : alpha[i];
        if (indexed) {
            out[2 * i] = first[i];
            out[2 * i + 1] = a;
        } else {
            std::memcpy(&out[4 * i], &first[3 * i], 3);
            out[4 * i + 3] = a;
        }
    }
}

// Decodes one frame into its part of the pixel buffer; false when a plane did not decode.
bool PpsDecodeFrame(Method method, const Frame& f, std::span<std::uint8_t> out)
{
    const std::uint16_t flags = f.header.flags;
    if (method == Method::Raw) {
        // Raw data is already interleaved. Surplus bytes are ignored; a short plane fills the
        // start of the frame, leaves the rest zero and reports failure.
        std::size_t n = std::min(out.size(), f.first.size());
        std::memcpy(out.data(), f.first.data(), n);
        return n == out.size();
    }
    if (method != Method::Rle && method != Method::RleZlib && method != Method::Zlib &&
        method != Method::Mixed)
        return true; // frames left undecoded stay zero
    PlaneCodes codes = CodesFor(method, flags);
    const bool indexed = flags & pps::kFrameIndexed;
    const bool alpha_plane = flags & pps::kFrameAlphaPlane;
    // Plain indices need no interleaving and are unpacked straight into the frame.
    if (indexed && !alpha_plane)
        return PpsUnpackPlane(codes.first, f.first, out);
    // For a 4 × 2 true-colour frame, out has 32 bytes: 8 pixels, a 24-byte first plane and 8 alpha
    // bytes.
    std::size_t pixels = out.size() / (indexed ? 2 : 4);
    std::vector<std::uint8_t> first(indexed ? pixels : pixels * 3);
    std::vector<std::uint8_t> alpha(alpha_plane ? pixels : 0);
    bool ok = PpsUnpackPlane(codes.first, f.first, first);
    // The call stands before ok, so alpha is unpacked even when the first plane failed. A failed
    // plane comes back as zeros, and the merge still keeps the good one.
    if (alpha_plane)
        ok = PpsUnpackPlane(codes.alpha, f.second, alpha) && ok;
    PpsMergeAlpha(first, alpha, out, indexed);
    return ok;
}

// Each run starts with a control byte: the low two bits are the kind, the upper six the count in
// units. Kinds 2 and 3 add a second byte as the higher count bits, up to 16383. Kinds 0 and 2
// repeat one unit, 1 and 3 copy literal units. So 0x14 repeats the next unit 5 times, 0x0D copies
// 3 units, and 0x06 0x02 repeats one 1 + (2 << 6) = 129 times.
template <std::size_t kUnit> bool UnpackRuns(std::span<const std::uint8_t> coded, std::span<std::uint8_t> out)
{
    ByteReader r(coded);
    std::size_t written = 0;
    auto fail = [&] {
        std::fill(out.begin(), out.end(), 0);
        return false;
    };
    while (r.remaining() > 0) {
        std::uint8_t code = r.u8();
        std::size_t n = code >> 2;
        int kind = code & 3;
        if (kind >= 2)
            n |= static_cast<std::size_t>(r.u8()) << 6;
        std::size_t bytes = n * kUnit;
        // Compared with the space left, which cannot wrap because written never passes out.size().
        if (bytes > out.size() - written)
            return fail();
        if (kind == 0 || kind == 2) {
            std::span<const std::uint8_t> unit = r.take(kUnit);
            if (!r.ok())
                return fail();
            for (std::size_t i = 0; i < n; ++i)
                std::memcpy(&out[written + i * kUnit], unit.data(), kUnit);
        } else {
            std::span<const std::uint8_t> literal = r.take(bytes);
            if (!r.ok())
                return fail();
            std::memcpy(&out[written], literal.data(), bytes);
        }
        written += bytes;
    }
    // Input that ends before the plane is full is a failure too, and clears what was written.
    return written == out.size() ? true : fail();
}

} // namespace

bool UnpackRunLength(std::span<const std::uint8_t> coded, std::span<std::uint8_t> output)
{
    return UnpackRuns<1>(coded, output);
}

// Counts are in pixels here: a run of 5 fills 15 bytes.
bool PpsUnpackPlane24(std::span<const std::uint8_t> coded, std::span<std::uint8_t> output)
{
    return UnpackRuns<3>(coded, output);
}

bool UnpackZlib(std::span<const std::uint8_t> coded, std::span<std::uint8_t> output)
{
    // Passes the capacity in and gets the decoded length back; a stream that yields fewer bytes
    // than the plane is refused as well.
    uLongf length = static_cast<uLongf>(output.size());
    int result = uncompress(output.data(), &length, coded.data(), static_cast<uLong>(coded.size()));
    if (result == Z_OK && length == output.size())
        return true;
    std::fill(output.begin(), output.end(), 0);
    return false;
}

void FreePps(ImageRes& image)
{
    image = ImageRes {};
}

namespace {

std::int32_t LoadPpsInto(std::span<const std::uint8_t> bytes, ImageRes& image)
{
    // The caller's image stays untouched until the final move. That move replaces the whole
    // record, so the id is carried over first.
    ImageRes loaded;
    loaded.id = image.id;
    ByteReader r(bytes);
    std::optional<FileHeader> h = ReadFileHeader(r);
    if (!h)
        return 0; // not a .pps picture
    if (!HeaderSizesAccepted(*h))
        return 0;
    loaded.width = h->width;
    loaded.height = h->height;
    loaded.frame_count = h->frames;
    loaded.flags = h->flags;
    loaded.palette_count = h->palette_count;
    loaded.transparent = h->transparent;
    // Indices are single bytes, 0 to 255, so 256 can match none of them.
    if ((h->flags & pps::kNamedPalette) && !(h->flags & pps::kTransparentIndex))
        loaded.transparent = 256; // no index is transparent
    if (!ReadPalette(r, *h, loaded)) {
        Refuse("调色板超出文件");
        return 0;
    }
    // Every frame is read before any is decoded: the extras lie behind the last one, and a
    // truncated file is refused before the pixels are allocated.
    std::vector<Frame> frames;
    frames.reserve(h->frames);
    for (int i = 0; i < h->frames; ++i) {
        std::optional<Frame> f = ReadFrame(r, *h);
        if (!f)
            return 0;
        frames.push_back(*f);
    }
    if (h->flags & pps::kExtras) {
        std::uint32_t extras = r.u32();
        if (!r.ok()) {
            Refuse("附加值超出文件");
            return 0;
        }
        loaded.extra_first = static_cast<std::uint16_t>(extras >> 16);
        loaded.extra_second = static_cast<std::uint16_t>(extras & 0xFFFF);
    }

    // The zero fill is what undecoded frames end up showing.
    loaded.pixels.assign(h->decoded_size, 0);
    if (h->flags & pps::kDurations)
        loaded.durations.resize(h->frames);
    std::size_t at = 0;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        // Every frame has the size the header check assumed, so the slices fill the buffer
        // exactly: 3 frames of 200 bytes start at 0, 200 and 400 of 600.
        std::span<std::uint8_t> out(loaded.pixels.data() + at, frames[i].header.decoded_size);
        if (!PpsDecodeFrame(h->method, frames[i], out))
            WriteDailyLog("pps:帧%d数据解码错误", static_cast<int>(i));
        if (h->flags & pps::kDurations)
            loaded.durations[i] = static_cast<std::int32_t>(frames[i].header.duration);
        at += out.size();
    }
    image = std::move(loaded);
    return static_cast<std::int32_t>(h->decoded_size);
}

} // namespace

std::int32_t LoadPps(std::span<const std::uint8_t> bytes, ImageRes& image)
{
    std::int32_t size = LoadPpsInto(bytes, image);
    if (size == 0) {
        // FreePps resets the id with everything else, so a refused load saves it and leaves an
        // empty picture under the same id.
        std::int32_t id = image.id;
        FreePps(image);
        image.id = id;
    }
    return size;
}

} // namespace engine
