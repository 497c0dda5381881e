#pragma once
// Colours as the engine passes them around: COLORREF values (0x00BBGGRR) from the game and the
// scripts, and 32-bit pixels whose bytes in memory are blue, green, red, alpha (the value
// 0xAARRGGBB on this little-endian machine). 0xff00ff is both "no colour" and the transparent key.

#include <bit>
#include <cstdint>

namespace engine {

static_assert(std::endian::native == std::endian::little, "pixels are stored as little-endian words");

using ColourRef = std::uint32_t;

// The magenta key: transparent pixels when a picture is loaded, "no back colour" for a blit.
inline constexpr ColourRef kKeyColour = 0xff00ff;

constexpr std::uint8_t RedOf(ColourRef c)
{
    return static_cast<std::uint8_t>(c & 0xff);
}
constexpr std::uint8_t GreenOf(ColourRef c)
{
    return static_cast<std::uint8_t>((c >> 8) & 0xff);
}
constexpr std::uint8_t BlueOf(ColourRef c)
{
    return static_cast<std::uint8_t>((c >> 16) & 0xff);
}
constexpr ColourRef MakeColourRef(std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    return static_cast<ColourRef>(r) | (static_cast<ColourRef>(g) << 8) | (static_cast<ColourRef>(b) << 16);
}

// A pixel word from its channels.
constexpr std::uint32_t MakePixel(std::uint8_t b, std::uint8_t g, std::uint8_t r, std::uint8_t a)
{
    return static_cast<std::uint32_t>(b) | (static_cast<std::uint32_t>(g) << 8) |
           (static_cast<std::uint32_t>(r) << 16) | (static_cast<std::uint32_t>(a) << 24);
}
constexpr std::uint8_t PixelBlue(std::uint32_t p)
{
    return static_cast<std::uint8_t>(p);
}
constexpr std::uint8_t PixelGreen(std::uint32_t p)
{
    return static_cast<std::uint8_t>(p >> 8);
}
constexpr std::uint8_t PixelRed(std::uint32_t p)
{
    return static_cast<std::uint8_t>(p >> 16);
}
constexpr std::uint8_t PixelAlpha(std::uint32_t p)
{
    return static_cast<std::uint8_t>(p >> 24);
}

// The opaque pixel of a COLORREF.
constexpr std::uint32_t OpaquePixelOf(ColourRef c)
{
    return MakePixel(BlueOf(c), GreenOf(c), RedOf(c), 255);
}

} // namespace engine
