/*
 * Converts whole pixel buffers between 32-bit words and two narrower layouts, each function
 * filling a new vector and sharing no state; alpha is lost on the way out.
 */
#include "engine/pixels/PixelDepth.h"

#include "engine/pixels/Colour.h"

namespace engine {

std::vector<std::uint16_t> ToDepth16(std::span<const std::uint32_t> pixels)
{
    std::vector<std::uint16_t> out;
    out.reserve(pixels.size());
    for (std::uint32_t p : pixels)
        out.push_back(static_cast<std::uint16_t>(((PixelRed(p) >> 3) << 11) | ((PixelGreen(p) >> 2) << 5) |
                                                 (PixelBlue(p) >> 3)));
    return out;
}

std::vector<std::uint8_t> ToDepth24(std::span<const std::uint32_t> pixels)
{
    std::vector<std::uint8_t> out;
    out.reserve(pixels.size() * 3);
    for (std::uint32_t p : pixels) {
        out.push_back(PixelBlue(p));
        out.push_back(PixelGreen(p));
        out.push_back(PixelRed(p));
    }
    return out;
}

std::vector<std::uint32_t> FromDepth16(std::span<const std::uint16_t> words)
{
    std::vector<std::uint32_t> out;
    out.reserve(words.size());
    // The low bits dropped by ToDepth16 come back as zeros, not as copies of the high bits, so
    // white, 0xFFFF, becomes 0x00F8FCF8.
    for (std::uint32_t c : words)
        out.push_back(((c & 0xF800u) << 8) | ((c & 0x07E0u) << 5) | ((c & 0x001Fu) << 3));
    return out;
}

std::vector<std::uint32_t> FromDepth24(std::span<const std::uint8_t> bytes)
{
    std::vector<std::uint32_t> out;
    out.reserve(bytes.size() / 3);
    // Adding 2 to i, not subtracting it from the unsigned size, avoids wrapping below 2 bytes; 7
    // bytes give 2 pixels.
    for (std::size_t i = 0; i + 2 < bytes.size(); i += 3)
        out.push_back(MakePixel(bytes[i], bytes[i + 1], bytes[i + 2], 0));
    return out;
}

} // namespace engine
