#pragma once
// The settings of the packet filter that travel together: the cipher key (borrowed; it outlives
// every filter made with it), its length in bits and the step flags of the cipher and of the
// compression.

#include <cstdint>

namespace net {

struct NkbFilterParams
{
    const std::uint8_t* key { nullptr };
    int key_bits { 0 };
    std::uint32_t cipher_flags { 0 };
    std::uint32_t compression_flags { 0 };
};

} // namespace net
