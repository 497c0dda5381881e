/*
 * Builds blank pictures and gray palettes, and settles the transparency of pictures already
 * filled. The functions keep no state and change only the picture they are given; those that
 * adjust a picture return at once, or just clear has_alpha, when its pixel kind does not suit
 * them. For indexed pictures cover_used_indices has to run before apply_palette_alpha, which looks
 * up every pixel in the palette unchecked.
 */
#include "platform/image/PictureBuild.h"

#include <algorithm>
#include <cstring>

namespace platform::image {

DecodedImage single_frame_picture(std::uint32_t width, std::uint32_t height, PixelKind kind)
{
    DecodedImage picture;
    picture.width = width;
    picture.height = height;
    picture.kind = kind;
    Frame frame;
    frame.area = FrameArea { 0, 0, width, height };
    if (kind == PixelKind::Bgra32) {
        // Opaque black: one pixel, then copies of what is filled, doubling.
        const std::size_t bytes = picture.pixel_count() * 4;
        // resize zeroes the bytes, so only the alpha needs setting.
        frame.pixels.resize(bytes);
        std::uint8_t* p = frame.pixels.data();
        if (bytes >= 4) {
            p[3] = 255;
            // For 5 pixels, 20 bytes, the copies are 4, 8 and then the last 4 bytes. No copy is
            // longer than the part already filled, so source and target never overlap.
            for (std::size_t filled = 4; filled < bytes; filled *= 2)
                std::memcpy(p + filled, p, std::min(filled, bytes - filled));
        }
    } else {
        frame.pixels.assign(picture.pixel_count(), 0);
    }
    picture.frames.push_back(std::move(frame));
    return picture;
}

std::vector<PaletteEntry> gray_palette(unsigned levels)
{
    // At least 2 levels, or the division below would be by zero.
    levels = std::clamp(levels, 2u, 256u);
    std::vector<PaletteEntry> palette(levels);
    for (unsigned i = 0; i < levels; ++i) {
        // Rounds to the nearest level: 4 levels give 0, 85, 170 and 255.
        const auto level = static_cast<std::uint8_t>((i * 255 + (levels - 1) / 2) / (levels - 1));
        palette[i] = PaletteEntry { level, level, level, 255 };
    }
    return palette;
}

void cover_used_indices(DecodedImage& picture)
{
    if (picture.kind != PixelKind::Indexed8)
        return;
    // A byte index cannot pass 255, so the pixels need no scan; surplus entries are dropped.
    if (picture.palette.size() >= 256) {
        picture.palette.resize(256);
        return;
    }
    std::uint8_t highest = picture.transparent_index.value_or(0);
    for (const auto& frame : picture.frames) {
        for (const std::uint8_t index : frame.pixels)
            highest = std::max(highest, index);
    }
    const std::size_t needed = std::max<std::size_t>(std::size_t { highest } + 1, 1);
    // With 4 entries and a highest index of 9, the palette grows to 10.
    if (picture.palette.size() < needed)
        picture.palette.resize(needed, PaletteEntry {});
}

void apply_palette_alpha(DecodedImage& picture)
{
    if (picture.kind != PixelKind::Indexed8)
        return;
    int transparent = -1;
    bool plane_needed = false;
    for (std::size_t i = 0; i < picture.palette.size(); ++i) {
        const auto alpha = picture.palette[i].alpha;
        if (alpha == 255)
            continue;
        // Only the first fully transparent entry can become the transparent index. A second one,
        // or any partial alpha, needs the plane: alphas 0, 255 give index 0, while 0, 0 or 0, 128
        // give a plane.
        if (alpha == 0 && transparent < 0)
            transparent = static_cast<int>(i);
        else
            plane_needed = true;
    }
    if (!plane_needed) {
        if (transparent >= 0)
            picture.transparent_index = static_cast<std::uint8_t>(transparent);
        return;
    }
    picture.has_alpha = true;
    for (auto& frame : picture.frames) {
        // One alpha byte per pixel, in the same order as the indices.
        frame.alpha.resize(frame.pixels.size());
        for (std::size_t i = 0; i < frame.pixels.size(); ++i)
            frame.alpha[i] = picture.palette[frame.pixels[i]].alpha;
    }
}

void treat_all_zero_alpha_as_opaque(DecodedImage& picture)
{
    if (picture.kind != PixelKind::Bgra32 || !picture.has_alpha)
        return;
    for (const auto& frame : picture.frames) {
        for (std::size_t i = 3; i < frame.pixels.size(); i += 4) {
            // A single nonzero alpha proves the channel is in use, and the picture stays as it is.
            if (frame.pixels[i] != 0)
                return;
        }
    }
    picture.has_alpha = false;
    for (auto& frame : picture.frames) {
        for (std::size_t i = 3; i < frame.pixels.size(); i += 4)
            frame.pixels[i] = 255;
    }
}

void detect_alpha(DecodedImage& picture)
{
    // Cleared first, so an earlier value does not survive in an opaque or indexed picture.
    picture.has_alpha = false;
    if (picture.kind != PixelKind::Bgra32)
        return;
    for (const auto& frame : picture.frames) {
        for (std::size_t i = 3; i < frame.pixels.size(); i += 4) {
            if (frame.pixels[i] != 255) {
                picture.has_alpha = true;
                return;
            }
        }
    }
}

} // namespace platform::image
