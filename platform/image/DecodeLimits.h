#pragma once
// Bounds on what a decoder may build from a file, checked from the sizes the file declares before
// any pixel memory is taken.

#include <cstdint>
#include <string>

namespace platform::image {

struct DecodeLimits
{
    // Width x height x frames of the decoded picture (64 Mpixel: 256 MiB of 32-bit pixels).
    std::uint64_t max_total_pixels { std::uint64_t { 64 } << 20 };
    // Each side; pictures of this program store their sides in 16 bits.
    std::uint32_t max_side { 65535 };
    // Frames (GIF) or pages (TIFF).
    std::uint32_t max_frames { 65535 };
};

// Empty when a picture of width x height with the given number of frames may be built; otherwise
// the reason it may not (a zero side, a side or the total beyond the limits). Computed in 64 bits,
// so no product overflows.
std::string check_picture_size(std::uint64_t width, std::uint64_t height, std::uint64_t frames,
                               const DecodeLimits& limits);

} // namespace platform::image
