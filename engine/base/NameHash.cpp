#include "engine/base/NameHash.h"

namespace engine {

namespace {

// A byte taken as a signed char, widened to 32 bits the way the original arithmetic did.
std::uint32_t SignedByte(char c)
{
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(c)));
}

} // namespace

std::int32_t HashRS(std::string_view text)
{
    std::uint32_t a = 63689;
    const std::uint32_t b = 378551;
    std::uint32_t h = 0;
    for (char c : text) {
        h = h * a + SignedByte(c);
        a *= b;
    }
    return static_cast<std::int32_t>(h & 0x7fffffffu);
}

std::int32_t HashJS(std::string_view text)
{
    std::uint32_t h = 1315423911u;
    for (char c : text)
        h ^= (h << 5) + (h >> 2) + SignedByte(c);
    return static_cast<std::int32_t>(h & 0x7fffffffu);
}

std::uint32_t HashBKDR31(std::string_view text)
{
    std::uint32_t h = 0;
    for (char c : text)
        h = h * 31 + static_cast<unsigned char>(c);
    return h;
}

} // namespace engine
