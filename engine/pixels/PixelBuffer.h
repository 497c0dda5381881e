#pragma once
// A pixel surface as the drawing operations see it: 32-bit BGRA words, rows top down, each row
// directly after the previous one (the width is the row stride). The buffer does not own its
// pixels; PixelSurface below does, and hands out a PixelBuffer of itself.

#include "engine/pixels/Colour.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine {

struct PixelBuffer
{
    std::uint32_t* pixels { nullptr };
    int width { 0 };
    int height { 0 };
    // 4 for engine buffers; the frame buffer carries the device's value while a window copy is
    // converted.
    int bytes_per_pixel { 4 };
    // Carried along, not read by the drawers.
    std::uint32_t colour_key { kKeyColour };

    bool empty() const { return pixels == nullptr || width <= 0 || height <= 0; }
    std::size_t pixel_count() const
    {
        return empty() ? 0 : static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    }
    std::uint32_t* row(int y) const
    {
        return pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
    }
    std::uint32_t& at(int x, int y) const { return row(y)[x]; }
};

// The first byte of pixel (x, y): pixels + (width × y + x) × bytes per pixel. The caller keeps
// (x, y) inside the buffer.
inline std::uint8_t* PixelAddress(const PixelBuffer& buffer, int x, int y)
{
    const std::size_t index =
        static_cast<std::size_t>(buffer.width) * static_cast<std::size_t>(y) + static_cast<std::size_t>(x);
    return reinterpret_cast<std::uint8_t*>(buffer.pixels) +
           index * static_cast<std::size_t>(buffer.bytes_per_pixel);
}

// The 5-word value of the original record on a 32-bit machine; here the pointer is wider.
static_assert(sizeof(PixelBuffer) == sizeof(void*) + 4 * sizeof(std::int32_t));

// An owning surface: width × height pixels, zeroed when made or resized.
class PixelSurface
{
public:
    PixelSurface() = default;
    PixelSurface(int width, int height) { resize(width, height); }

    // Sizes of 0 or less give an empty surface, which lets go of its pixels.
    void resize(int width, int height)
    {
        m_width = width > 0 && height > 0 ? width : 0;
        m_height = m_width > 0 ? height : 0;
        const std::size_t count = static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height);
        if (count < m_pixels.capacity() / 2)
            std::vector<std::uint32_t>().swap(m_pixels); // far smaller: the old block goes back
        m_pixels.assign(count, 0);
    }
    void fill(std::uint32_t pixel) { m_pixels.assign(m_pixels.size(), pixel); }

    int width() const { return m_width; }
    int height() const { return m_height; }
    std::uint32_t* data() { return m_pixels.data(); }
    const std::uint32_t* data() const { return m_pixels.data(); }
    std::uint32_t& at(int x, int y) { return m_pixels[static_cast<std::size_t>(y) * m_width + x]; }
    std::uint32_t at(int x, int y) const { return m_pixels[static_cast<std::size_t>(y) * m_width + x]; }
    const std::vector<std::uint32_t>& pixels() const { return m_pixels; }

    PixelBuffer buffer() { return PixelBuffer { m_pixels.data(), m_width, m_height, 4, kKeyColour }; }

private:
    int m_width { 0 };
    int m_height { 0 };
    std::vector<std::uint32_t> m_pixels;
};

} // namespace engine
