#pragma once
// Bounds on what a decoder may build from a file, checked from the sizes the file declares before
// any pixel memory is taken.

#include <cstdint>
#include <string>

namespace platform::image {

// The outer bounds the readers are built for; what this program decodes is kPictureLimits.
struct DecodeLimits
{
    // Width x height x frames of the decoded picture (64 Mpixel: 256 MiB of 32-bit pixels).
    std::uint64_t max_total_pixels { std::uint64_t { 64 } << 20 };
    // Each side; pictures of this program store their sides in 16 bits.
    std::uint32_t max_side { 65535 };
    // Frames (GIF) or pages (TIFF).
    std::uint32_t max_frames { 65535 };
    // Height x frames: the height of the strip in which the frames lie one below the other.
    std::uint64_t max_strip_height { UINT64_MAX };
};

// What this program can use of a picture, and so the most any file may make it decode: the
// largest picture it shows is a table background of about a megapixel; frame strips keep their
// sizes in 16 bits. A file whose header declares more is refused before its pixels are decoded.
inline constexpr DecodeLimits kPictureLimits { .max_total_pixels = std::uint64_t { 16 } << 20,
                                               .max_side = 16384,
                                               .max_frames = 65535,
                                               .max_strip_height = 65535 };

// Empty when a picture of width x height with the given number of frames may be built; otherwise
// the reason it may not (a zero side, a side, the strip or the total beyond the limits). Computed
// in 64 bits, so no product overflows.
std::string check_picture_size(std::uint64_t width, std::uint64_t height, std::uint64_t frames,
                               const DecodeLimits& limits);

} // namespace platform::image
