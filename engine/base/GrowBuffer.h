#pragma once
// Growable arrays of fixed-size elements, as the engine's id list and link tables use them.

#include <cstdint>
#include <memory>

namespace engine {

// Replaces `buffer` by a zeroed block of element_size × (count + extra) bytes, or of twice count
// elements when extra is 0 (one element when count is 0), holding the first elements of the old
// block; count becomes the new element count. An empty or overflowing size is refused (false) and
// leaves buffer and count alone.
bool GrowBuffer(std::unique_ptr<std::uint8_t[]>& buffer, std::uint32_t element_size, std::uint32_t& count,
                std::int32_t extra);

} // namespace engine
