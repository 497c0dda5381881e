/*
 * Keeps a named table of RGB triplets, fills it from raw bytes or a stored palette, and finds the
 * entry closest to a colour. Load parses the stored form and passes it to Set, so both routes
 * share the same limits and zero filling. StoredPaletteHeader writes the name and count in the
 * layout Load reads back.
 */
#include "engine/pictures/Palette.h"

#include "engine/pictures/PpsFormat.h"
#include "platform/ByteReader.h"
#include "platform/Gbk.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace engine {

using platform::ByteReader;

namespace {

void CopyName(std::array<char, 32>& dest, std::string_view name)
{
    // Clears what an earlier, longer name would leave behind the new one.
    dest.fill(0);
    // Up to the first NUL, cut to leave room for the terminator.
    name = name.substr(0, std::min(name.find('\0'), name.size()));
    gbk::copy_to(dest.data(), dest.size(), name);
}

} // namespace

void Palette::Set(std::span<const std::uint8_t> rgb, int entry_count, std::string_view palette_name)
{
    CopyName(name, palette_name);
    count = std::clamp(entry_count, 0, 256);
    // Only whole triplets count: 10 bytes with an entry count of 5 keep 3 entries.
    count = std::min<int>(count, static_cast<int>(rgb.size() / 3));
    entries.fill(0);
    std::memcpy(entries.data(), rgb.data(), static_cast<std::size_t>(count) * 3);
}

bool Palette::Load(std::span<const std::uint8_t> stored)
{
    ByteReader reader(stored);
    std::span<const std::uint8_t> raw_name = reader.take(32);
    int stored_count = reader.u16();
    int kept = std::min(stored_count, 256);
    std::span<const std::uint8_t> rgb = reader.take(static_cast<std::size_t>(kept) * 3);
    // Tested before Set changes any member, so a short input leaves the old palette in place.
    if (!reader.ok())
        return false;
    Set(rgb, kept, std::string_view(reinterpret_cast<const char*>(raw_name.data()), raw_name.size()));
    return true;
}

int Palette::NearestColour(ColourRef colour) const
{
    const int r = RedOf(colour), g = GreenOf(colour), b = BlueOf(colour);
    int best = 0;
    // One channel off by 100 already costs 100³ = 1000000 and is not below the limit, so such an
    // entry is never chosen.
    std::int64_t best_distance = 1000000;
    for (int i = 0; i < count; ++i) {
        auto cube = [](int d) { return std::abs(static_cast<std::int64_t>(d) * d * d); };
        std::int64_t distance =
            cube(entries[3 * i] - r) + cube(entries[3 * i + 1] - g) + cube(entries[3 * i + 2] - b);
        if (distance == 0)
            return i;
        if (distance < best_distance) {
            best_distance = distance;
            best = i;
        }
    }
    return best;
}

std::string_view Palette::Name() const
{
    return std::string_view(name.data(), std::strlen(name.data()));
}

std::array<std::uint8_t, 34> StoredPaletteHeader(std::string_view name, int count)
{
    std::array<std::uint8_t, 34> header {};
    std::array<char, 32> fixed {};
    CopyName(fixed, name);
    std::memcpy(header.data(), fixed.data(), 32);
    // Low byte first, as Load reads it: 256 is stored as 0x00, 0x01.
    header[32] = static_cast<std::uint8_t>(count & 0xff);
    header[33] = static_cast<std::uint8_t>((count >> 8) & 0xff);
    return header;
}

} // namespace engine
