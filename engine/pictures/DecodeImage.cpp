#include "engine/pictures/DecodeImage.h"

#include "engine/base/FilePaths.h"
#include "platform/image/ImageDecoder.h"

#include <cstring>
#include <limits>

namespace engine {

namespace {

namespace pi = platform::image;

constexpr int kDefaultFrameMs = 100;

// GIF and PNG name their own transparent index or colour (the decoders turn a transparent colour
// into alpha); the other formats are keyed on the key colour.
bool KeepsOwnTransparency(pi::Format format)
{
    return format == pi::Format::Gif || format == pi::Format::Png;
}

// Formats whose files are a sequence of frames (GIF images, TIFF pages) and so count them, one
// frame included; the others hold one picture and count none.
bool CountsFrames(pi::Format format)
{
    return format == pi::Format::Gif || format == pi::Format::Tiff;
}

// The palette entry exactly equal to the key colour, if any.
int KeyIndexOf(const std::vector<pi::PaletteEntry>& palette)
{
    for (std::size_t i = 0; i < palette.size(); ++i)
        if (palette[i].red == RedOf(kKeyColour) && palette[i].green == GreenOf(kKeyColour) &&
            palette[i].blue == BlueOf(kKeyColour))
            return static_cast<int>(i);
    return -1;
}

// Fills the indexed pixels and palette; returns whether any pixel is transparent by its index.
bool FillIndexed(const pi::DecodedImage& picture, pi::Format format, ImageRes& image)
{
    image.flags |= image_flag::kIndexed;
    image.palette_count = static_cast<std::uint16_t>(picture.palette.size());
    image.palette.reserve(picture.palette.size() * 3);
    for (const pi::PaletteEntry& entry : picture.palette) {
        image.palette.push_back(entry.red);
        image.palette.push_back(entry.green);
        image.palette.push_back(entry.blue);
    }
    int transparent = -1;
    if (KeepsOwnTransparency(format)) {
        if (picture.transparent_index)
            transparent = *picture.transparent_index;
    } else {
        transparent = KeyIndexOf(picture.palette);
    }
    if (transparent >= 0)
        image.transparent = static_cast<std::uint32_t>(transparent);
    const bool alpha = picture.has_alpha;
    const std::size_t count = picture.pixel_count();
    image.pixels.assign(picture.frames.size() * count * (alpha ? 2 : 1), 0);
    bool any_transparent = false;
    for (std::size_t f = 0; f < picture.frames.size(); ++f) {
        const pi::Frame& frame = picture.frames[f];
        std::uint8_t* out = image.pixels.data() + f * count * (alpha ? 2 : 1);
        for (std::size_t i = 0; i < count && i < frame.pixels.size(); ++i) {
            const std::uint8_t index = frame.pixels[i];
            if (alpha) {
                out[2 * i] = index;
                out[2 * i + 1] = i < frame.alpha.size() ? frame.alpha[i] : 255;
            } else {
                out[i] = index;
                any_transparent = any_transparent || static_cast<int>(index) == transparent;
            }
        }
    }
    return any_transparent;
}

// Alpha over n bytes of 32-bit pixels: when `keyed`, 0 for the pixels of the key colour and 255
// for the others, else 255 for all; whether any pixel had the key colour.
bool KeyTrueColour(std::uint8_t* out, std::size_t n, bool keyed)
{
    constexpr std::uint32_t kKey = MakePixel(BlueOf(kKeyColour), GreenOf(kKeyColour), RedOf(kKeyColour), 0);
    const std::uint32_t key_mask = keyed ? 1u : 0u;
    std::uint32_t keyed_any = 0;
    for (std::size_t i = 0; i + 3 < n; i += 4) {
        std::uint32_t pixel;
        std::memcpy(&pixel, out + i, 4);
        const std::uint32_t colour = pixel & 0xFFFFFFu;
        const std::uint32_t key = (colour == kKey ? 1u : 0u) & key_mask;
        pixel = colour | ((key ^ 1u) * 0xFF000000u);
        std::memcpy(out + i, &pixel, 4);
        keyed_any |= key;
    }
    return keyed_any != 0;
}

// Fills the 32-bit pixels, taking a single frame's as they are (no copy); returns whether any
// pixel is transparent by its colour. Pictures without an alpha channel are keyed on the key
// colour when `keyed`, else every pixel is opaque.
bool FillTrueColour(pi::DecodedImage& picture, bool keyed, ImageRes& image)
{
    const bool alpha = picture.has_alpha;
    const std::size_t count = picture.pixel_count();
    if (picture.frames.size() == 1 && picture.frames.front().pixels.size() == count * 4) {
        image.pixels = std::move(picture.frames.front().pixels);
        return !alpha && KeyTrueColour(image.pixels.data(), image.pixels.size(), keyed);
    }
    image.pixels.assign(picture.frames.size() * count * 4, 0);
    bool any_transparent = false;
    for (std::size_t f = 0; f < picture.frames.size(); ++f) {
        const pi::Frame& frame = picture.frames[f];
        std::uint8_t* out = image.pixels.data() + f * count * 4;
        const std::size_t n = std::min(count * 4, frame.pixels.size());
        std::memcpy(out, frame.pixels.data(), n);
        if (!alpha)
            any_transparent |= KeyTrueColour(out, n, keyed);
    }
    return any_transparent;
}

} // namespace

int DecodeImage(std::string_view bytes, std::string_view ext, ImageRes& image)
{
    std::optional<pi::Format> format = pi::format_from_extension(ext);
    if (!format)
        return 0;
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    pi::DecodeResult result = pi::decode(std::span<const std::uint8_t>(data, bytes.size()), *format);
    if (!result)
        return 0;
    pi::DecodedImage& picture = *result.image;
    const std::size_t frames = picture.frames.size();
    constexpr std::size_t kMax16 = std::numeric_limits<std::uint16_t>::max();
    if (frames == 0 || picture.width > kMax16 || picture.height * frames > kMax16)
        return 0;
    image.width = static_cast<std::uint16_t>(picture.width);
    image.height = static_cast<std::uint16_t>(picture.height);
    image.frame_count = static_cast<std::uint16_t>(frames);
    image.flags = image_flag::kTransparent;
    if (picture.has_alpha)
        image.flags |= image_flag::kAlpha;
    if (CountsFrames(*format))
        image.flags |= image_flag::kFrames;
    const bool indexed =
        picture.kind == pi::PixelKind::Indexed8 && !picture.palette.empty() && picture.palette.size() <= 256;
    bool any_transparent = false;
    if (indexed) {
        any_transparent = FillIndexed(picture, *format, image);
    } else {
        image.transparent = kKeyColour;
        if (picture.kind == pi::PixelKind::Indexed8)
            return 0; // a palette the engine cannot hold
        any_transparent = FillTrueColour(picture, !KeepsOwnTransparency(*format), image);
    }
    if (frames > 1) {
        // The first frame keeps the default time; the later ones take the file's delays.
        image.durations.assign(frames, kDefaultFrameMs);
        for (std::size_t f = 1; f < frames; ++f)
            if (picture.frames[f].delay_ms)
                image.durations[f] = static_cast<std::int32_t>(std::min<std::uint32_t>(
                    *picture.frames[f].delay_ms, std::numeric_limits<std::int32_t>::max()));
    }
    if (!picture.has_alpha && !any_transparent)
        image.flags &= ~image_flag::kTransparent;
    return 1;
}

int DecodeImageFile(std::string_view path, std::string_view ext, ImageRes& image)
{
    std::optional<std::string> bytes = ReadWholeFile(path);
    if (!bytes)
        return 0;
    return DecodeImage(*bytes, ext, image);
}

} // namespace engine
