#pragma once
// A palette of up to 256 RGB entries under a name. Named palettes live in the resource manager's
// palette table and are shared by the pictures that name them; they come from stored palettes
// (the ".quad" resource kind: name, 16-bit count, count × 3 bytes red, green, blue).

#include "engine/pixels/Colour.h"

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace engine {

struct Palette
{
    std::array<char, 32> name {};                 // NUL-terminated
    std::array<std::uint8_t, 256 * 3> entries {}; // red, green, blue
    std::int32_t count { 0 };

    // Name copied (cut to 31 bytes on a character boundary), count limited to 256 and to the
    // bytes given, count × 3 bytes copied; the other entries are zero.
    void Set(std::span<const std::uint8_t> rgb, int entry_count, std::string_view palette_name);
    // Reads a stored palette; false (and the palette unchanged) when the bytes are shorter than
    // its header or than the entries it announces (up to 256).
    bool Load(std::span<const std::uint8_t> stored);
    // The index of the nearest entry: distance |dr³| + |dg³| + |db³|; an exact match wins at
    // once, else the first smallest distance below 1000000; 0 when none is below it.
    int NearestColour(ColourRef colour) const;
    // The entries an image takes as its palette when it names this one.
    const std::uint8_t* GetPalette() const { return entries.data(); }
    std::string_view Name() const;
};

// The stored form of a palette (what Palette::Load reads).
std::array<std::uint8_t, 34> StoredPaletteHeader(std::string_view name, int count);

} // namespace engine
