#pragma once
// The body shared by the picture readers' fuzz targets: decode, and when a picture comes out,
// check that it keeps the promises of DecodedImage.h.

#include "platform/image/ImageDecoder.h"

#include <cstdlib>

namespace platform::image {

// The program's caps scaled down, so that no input makes a run decode more than a quarter of a
// megapixel and every reader is explored as deeply as the fastest: a small input that declares a
// large picture is refused at its header here as it is in the program, only sooner.
inline constexpr DecodeLimits kFuzzPictureLimits { .max_total_pixels = std::uint64_t { 1 } << 18,
                                                   .max_side = 2048,
                                                   .max_frames = 64,
                                                   .max_strip_height = 65535 };

inline void fuzz_picture(const std::uint8_t* data, std::size_t size, Format format)
{
    const DecodeResult result = decode(std::span(data, size), format, kFuzzPictureLimits);
    if (!result) {
        if (result.reason.empty())
            std::abort();
        return;
    }
    const DecodedImage& picture = *result.image;
    const bool indexed = picture.kind == PixelKind::Indexed8;
    if (picture.width == 0 || picture.height == 0 || picture.frames.empty())
        std::abort();
    if (indexed && (picture.palette.empty() || picture.palette.size() > 256))
        std::abort();
    if (indexed && picture.transparent_index && *picture.transparent_index >= picture.palette.size())
        std::abort();
    for (const Frame& frame : picture.frames) {
        if (frame.pixels.size() != picture.pixel_count() * picture.bytes_per_pixel())
            std::abort();
        if (frame.alpha.size() != (indexed && picture.has_alpha ? picture.pixel_count() : 0))
            std::abort();
        if (frame.area.left + std::uint64_t { frame.area.width } > picture.width ||
            frame.area.top + std::uint64_t { frame.area.height } > picture.height)
            std::abort();
        if (indexed) {
            for (const std::uint8_t index : frame.pixels) {
                if (index >= picture.palette.size())
                    std::abort();
            }
        }
    }
}

} // namespace platform::image
