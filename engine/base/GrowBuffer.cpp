/*
 * Resizes an owned array by filling a new zeroed block first and replacing buffer and count last,
 * so a refused size or a throwing allocation leaves both as they were.
 */
#include "engine/base/GrowBuffer.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

namespace engine {

bool GrowBuffer(std::unique_ptr<std::uint8_t[]>& buffer, std::uint32_t element_size, std::uint32_t& count,
                std::int32_t extra)
{
    // From a count of 10, extra 5 gives 15, extra -4 gives 6 and extra 0 gives 20. A negative
    // extra shrinks the array and drops its last elements.
    std::int64_t new_count = extra != 0 ? static_cast<std::int64_t>(count) + extra
                                        : std::max<std::int64_t>(static_cast<std::int64_t>(count) * 2, 1);
    std::int64_t bytes = new_count * element_size;
    // Kept within what a 32-bit count and a sane allocation hold.
    if (element_size == 0 || new_count <= 0 || bytes > std::numeric_limits<std::int32_t>::max())
        return false;
    auto grown = std::make_unique<std::uint8_t[]>(static_cast<std::size_t>(bytes)); // zeroed
    std::uint32_t kept = std::min<std::uint32_t>(count, static_cast<std::uint32_t>(new_count));
    if (buffer && kept != 0)
        std::memcpy(grown.get(), buffer.get(), static_cast<std::size_t>(kept) * element_size);
    buffer = std::move(grown);
    count = static_cast<std::uint32_t>(new_count);
    return true;
}

} // namespace engine
