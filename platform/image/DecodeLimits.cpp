/*
 * Judges a picture's stated size against the limits and returns the first reason for refusal, or
 * an empty string when it fits. The order of the tests carries the arithmetic: zeros are refused
 * first and the side and frame limits come next, so that the later steps can multiply and divide
 * by these values.
 */
#include "platform/image/DecodeLimits.h"

namespace platform::image {

std::string check_picture_size(std::uint64_t width, std::uint64_t height, std::uint64_t frames,
                               const DecodeLimits& limits)
{
    if (width == 0 || height == 0)
        return "picture has a zero side (" + std::to_string(width) + "x" + std::to_string(height) + ")";
    if (frames == 0)
        return "picture has no frame";
    if (width > limits.max_side || height > limits.max_side)
        return "picture side too large (" + std::to_string(width) + "x" + std::to_string(height) + ")";
    if (frames > limits.max_frames)
        return "too many frames (" + std::to_string(frames) + ")";
    // Both below 2^32 here: the product fits.
    if (height * frames > limits.max_strip_height)
        return "frame strip too high (" + std::to_string(frames) + " frames of " + std::to_string(height) +
               " rows)";
    // width and height are below 2^32 and frames below 2^32 here, but their product may not be.
    const std::uint64_t per_frame = width * height;
    // Dividing the limit avoids the three-way product: with a limit of 1000 and 20x10 frames, 1000
    // / 200 admits 5 frames and refuses 6. per_frame cannot be 0, since zero sides have already
    // returned.
    if (per_frame > limits.max_total_pixels || frames > limits.max_total_pixels / per_frame)
        return "picture too large (" + std::to_string(width) + "x" + std::to_string(height) + "x" +
               std::to_string(frames) + " pixels)";
    return {};
}

} // namespace platform::image
