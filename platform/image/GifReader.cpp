#include "platform/image/GifReader.h"

#include "platform/image/PictureBuild.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace platform::image {
namespace {

constexpr int kGraphicControl = 0xf9;

struct MemorySource
{
    std::span<const std::uint8_t> bytes;
    std::size_t offset { 0 };
};

int on_read(GifFileType* gif, GifByteType* out, int count)
{
    auto* source = static_cast<MemorySource*>(gif->UserData);
    const std::size_t n = std::min<std::size_t>(count < 0 ? 0 : static_cast<std::size_t>(count),
                                                source->bytes.size() - source->offset);
    std::memcpy(out, source->bytes.data() + source->offset, n);
    source->offset += n;
    return static_cast<int>(n);
}

// The graphic control extension in force for the next image.
struct Control
{
    int transparent { -1 };
    Disposal disposal { Disposal::Unspecified };
    std::optional<std::uint32_t> delay_ms;
};

// A frame as the file stores it: indices of its area (clipped to the picture) and its colours.
struct RawFrame
{
    FrameArea area;
    std::vector<std::uint8_t> indices;
    std::vector<PaletteEntry> colours;
    Control control;
};

std::vector<PaletteEntry> colours_of(const ColorMapObject* map)
{
    if (!map || !map->Colors || map->ColorCount <= 0)
        return gray_palette(256);
    std::vector<PaletteEntry> colours;
    for (int i = 0; i < std::min(map->ColorCount, 256); ++i) {
        const auto& c = map->Colors[i];
        colours.push_back(PaletteEntry { c.Blue, c.Green, c.Red, 255 });
    }
    return colours;
}

Disposal disposal_of(int code)
{
    switch (code) {
    case 1:
        return Disposal::Keep;
    case 2:
        return Disposal::Background;
    case 3:
        return Disposal::Previous;
    default:
        return Disposal::Unspecified;
    }
}

bool read_extension(GifFileType* gif, Control& control)
{
    int code = 0;
    GifByteType* block = nullptr;
    if (DGifGetExtension(gif, &code, &block) != GIF_OK)
        return false;
    if (code == kGraphicControl && block && block[0] >= 4) {
        control.disposal = disposal_of((block[1] >> 2) & 7);
        control.delay_ms = (std::uint32_t { block[2] } | (std::uint32_t { block[3] } << 8)) * 10;
        control.transparent = (block[1] & 1) ? block[4] : -1;
    }
    while (block) {
        if (DGifGetExtensionNext(gif, &block) != GIF_OK)
            return false;
    }
    return true;
}

struct Canvas
{
    std::uint32_t width { 0 };
    std::uint32_t height { 0 };
};

// Reads the current image's lines (in interlaced order when the file says), keeping the part inside
// the canvas.
bool read_lines(GifFileType* gif, const Canvas& canvas, RawFrame& frame)
{
    const GifImageDesc& desc = gif->Image;
    const auto width = static_cast<std::uint32_t>(desc.Width);
    const auto height = static_cast<std::uint32_t>(desc.Height);
    const auto left = static_cast<std::uint32_t>(desc.Left);
    const auto top = static_cast<std::uint32_t>(desc.Top);
    frame.area.left = std::min(left, canvas.width);
    frame.area.top = std::min(top, canvas.height);
    frame.area.width = std::min(width, canvas.width - frame.area.left);
    frame.area.height = std::min(height, canvas.height - frame.area.top);
    frame.indices.assign(std::size_t { frame.area.width } * frame.area.height, 0);
    std::vector<GifPixelType> line(width);
    static constexpr std::uint32_t kStart[4] = { 0, 4, 2, 1 };
    static constexpr std::uint32_t kStep[4] = { 8, 8, 4, 2 };
    const int passes = desc.Interlace ? 4 : 1;
    for (int pass = 0; pass < passes; ++pass) {
        const std::uint32_t start = desc.Interlace ? kStart[pass] : 0;
        const std::uint32_t step = desc.Interlace ? kStep[pass] : 1;
        for (std::uint32_t y = start; y < height; y += step) {
            if (DGifGetLine(gif, line.data(), desc.Width) != GIF_OK)
                return false;
            if (y >= frame.area.height || frame.area.width == 0)
                continue; // outside the canvas: read and dropped
            std::memcpy(frame.indices.data() + std::size_t { y } * frame.area.width, line.data(),
                        frame.area.width);
        }
    }
    return true;
}

struct Stream
{
    Canvas canvas;
    std::vector<RawFrame> frames;
    std::vector<PaletteEntry> global;
    std::string failure;      // why reading stopped early; empty when the trailer was reached
    bool too_large { false }; // the picture went beyond the limits: nothing of it is kept
};

std::string read_image(GifFileType* gif, const DecodeLimits& limits, Control& control, Stream& stream)
{
    if (DGifGetImageDesc(gif) != GIF_OK)
        return "GIF image descriptor truncated";
    const GifImageDesc& desc = gif->Image;
    if (desc.Width <= 0 || desc.Height <= 0)
        return "GIF frame of zero size";
    if (stream.frames.empty() && (stream.canvas.width == 0 || stream.canvas.height == 0)) {
        stream.canvas.width = static_cast<std::uint32_t>(desc.Left + desc.Width);
        stream.canvas.height = static_cast<std::uint32_t>(desc.Top + desc.Height);
    }
    if (auto why =
            check_picture_size(stream.canvas.width, stream.canvas.height, stream.frames.size() + 1, limits);
        !why.empty()) {
        stream.too_large = true;
        return why;
    }
    RawFrame frame;
    frame.colours = desc.ColorMap ? colours_of(desc.ColorMap) : stream.global;
    frame.control = control;
    control = Control {};
    if (!read_lines(gif, stream.canvas, frame))
        return "GIF image data truncated or corrupt";
    stream.frames.push_back(std::move(frame));
    return {};
}

Stream read_stream(GifFileType* gif, const DecodeLimits& limits)
{
    Stream stream;
    stream.canvas = Canvas { static_cast<std::uint32_t>(std::max(gif->SWidth, 0)),
                             static_cast<std::uint32_t>(std::max(gif->SHeight, 0)) };
    stream.global = colours_of(gif->SColorMap);
    Control control;
    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif, &type) != GIF_OK) {
            stream.failure = "GIF stream truncated";
            return stream;
        }
        if (type == TERMINATE_RECORD_TYPE)
            return stream;
        if (type == EXTENSION_RECORD_TYPE) {
            if (!read_extension(gif, control)) {
                stream.failure = "GIF extension truncated";
                return stream;
            }
        } else if (type == IMAGE_DESC_RECORD_TYPE) {
            stream.failure = read_image(gif, limits, control, stream);
            if (!stream.failure.empty())
                return stream;
        } else {
            stream.failure = "GIF record of unknown type";
            return stream;
        }
    }
}

int first_transparent_index(const std::vector<RawFrame>& frames)
{
    for (const auto& frame : frames) {
        if (frame.control.transparent >= 0)
            return frame.control.transparent;
    }
    return -1;
}

// The frame's own data: its timing, disposal and area, with the pixels still to fill.
Frame frame_of(const RawFrame& raw)
{
    Frame frame;
    frame.delay_ms = raw.control.delay_ms;
    frame.disposal = raw.control.disposal;
    frame.area = raw.area;
    return frame;
}

// Plays the frames on a canvas of cells that starts `empty`, as a viewer shows them: each frame
// paints its opaque pixels (`paint`, which may refuse and so end the composition), the canvas then
// becomes that frame (`emit`, which may refuse too), and the frame's disposal clears its area or
// puts back the canvas it found. False when a callback refused.
template <typename Cell, typename Paint, typename Emit>
bool play_frames(const Stream& s, Cell empty, Paint paint, Emit emit)
{
    const std::size_t width = s.canvas.width;
    std::vector<Cell> canvas(width * s.canvas.height, empty);
    for (const auto& raw : s.frames) {
        const auto saved = raw.control.disposal == Disposal::Previous ? canvas : std::vector<Cell> {};
        for (std::uint32_t y = 0; y < raw.area.height; ++y) {
            for (std::uint32_t x = 0; x < raw.area.width; ++x) {
                const int index = raw.indices[std::size_t { y } * raw.area.width + x];
                if (index == raw.control.transparent)
                    continue;
                if (!paint(raw, index, canvas[(raw.area.top + y) * width + raw.area.left + x]))
                    return false;
            }
        }
        if (!emit(raw, canvas))
            return false;
        if (raw.control.disposal == Disposal::Background) {
            for (std::uint32_t y = 0; y < raw.area.height; ++y)
                std::fill_n(canvas.begin() + std::ptrdiff_t((raw.area.top + y) * width + raw.area.left),
                            raw.area.width, empty);
        } else if (raw.control.disposal == Disposal::Previous) {
            canvas = saved;
        }
    }
    return true;
}

// Composes the frames as indices of one shared palette with one transparent index. Returns
// nothing when the frames cannot be shown that way: colour tables differ, a frame paints the
// shared transparent index as an opaque colour, or an unpainted area shows with no transparent
// index to show it by.
std::optional<std::vector<Frame>> compose_indexed(const Stream& s, int transparent)
{
    for (const auto& raw : s.frames) {
        if (raw.colours != s.frames.front().colours)
            return std::nullopt;
    }
    std::vector<Frame> frames;
    auto paint = [&](const RawFrame&, int index, std::int16_t& cell) {
        if (index == transparent)
            return false;
        cell = static_cast<std::int16_t>(index);
        return true;
    };
    auto emit = [&](const RawFrame& raw, const std::vector<std::int16_t>& canvas) {
        Frame frame = frame_of(raw);
        frame.pixels.resize(canvas.size());
        for (std::size_t i = 0; i < canvas.size(); ++i) {
            if (canvas[i] < 0 && transparent < 0)
                return false;
            frame.pixels[i] = static_cast<std::uint8_t>(canvas[i] < 0 ? transparent : canvas[i]);
        }
        frames.push_back(std::move(frame));
        return true;
    };
    if (!play_frames(s, std::int16_t { -1 }, paint, emit))
        return std::nullopt;
    return frames;
}

// Composes the frames as 32-bit pixels; unpainted areas are transparent.
std::vector<Frame> compose_bgra(const Stream& s)
{
    std::vector<Frame> frames;
    auto paint = [](const RawFrame& raw, int index, PaletteEntry& cell) {
        const PaletteEntry colour = static_cast<std::size_t>(index) < raw.colours.size()
                                        ? raw.colours[static_cast<std::size_t>(index)]
                                        : PaletteEntry {};
        cell = PaletteEntry { colour.blue, colour.green, colour.red, 255 };
        return true;
    };
    auto emit = [&](const RawFrame& raw, const std::vector<PaletteEntry>& canvas) {
        Frame frame = frame_of(raw);
        frame.pixels.resize(canvas.size() * 4);
        for (std::size_t i = 0; i < canvas.size(); ++i) {
            frame.pixels[4 * i] = canvas[i].blue;
            frame.pixels[4 * i + 1] = canvas[i].green;
            frame.pixels[4 * i + 2] = canvas[i].red;
            frame.pixels[4 * i + 3] = canvas[i].alpha;
        }
        frames.push_back(std::move(frame));
        return true;
    };
    play_frames(s, PaletteEntry { 0, 0, 0, 0 }, paint, emit);
    return frames;
}

DecodedImage compose(const Stream& stream)
{
    DecodedImage picture;
    picture.width = stream.canvas.width;
    picture.height = stream.canvas.height;
    const int transparent = first_transparent_index(stream.frames);
    if (auto frames = compose_indexed(stream, transparent)) {
        picture.kind = PixelKind::Indexed8;
        picture.palette = stream.frames.front().colours;
        if (transparent >= 0)
            picture.transparent_index = static_cast<std::uint8_t>(transparent);
        picture.frames = std::move(*frames);
        cover_used_indices(picture);
        return picture;
    }
    picture.kind = PixelKind::Bgra32;
    picture.frames = compose_bgra(stream);
    detect_alpha(picture);
    return picture;
}

} // namespace

DecodeResult read_gif(std::span<const std::uint8_t> bytes, const DecodeLimits& limits)
{
    if (bytes.size() < 6 || std::memcmp(bytes.data(), "GIF", 3) != 0)
        return DecodeResult::refusal("not a GIF file");
    MemorySource source { bytes };
    int error = 0;
    GifFileType* gif = DGifOpen(&source, on_read, &error);
    if (!gif)
        return DecodeResult::refusal(std::string("GIF header: ") +
                                     (GifErrorString(error) ? GifErrorString(error) : "error"));
    struct Release
    {
        GifFileType* gif;
        ~Release()
        {
            int ignored = 0;
            DGifCloseFile(gif, &ignored);
        }
    } release { gif };
    // The logical screen is the canvas every frame is composed on: too large, and nothing is read.
    if (gif->SWidth > 0 && gif->SHeight > 0) {
        if (auto why = check_picture_size(static_cast<std::uint64_t>(gif->SWidth),
                                          static_cast<std::uint64_t>(gif->SHeight), 1, limits);
            !why.empty())
            return DecodeResult::refusal("GIF screen: " + why);
    }
    Stream stream = read_stream(gif, limits);
    // A file cut short after whole frames keeps them; one without a single frame is refused.
    if (stream.frames.empty() || stream.too_large)
        return DecodeResult::refusal(stream.failure.empty() ? "GIF file without frames" : stream.failure);
    return DecodeResult::success(compose(stream));
}

} // namespace platform::image
