#pragma once
// The cipher codec of the packet filter: AES in ECB over a whole buffer with a key the caller
// owns (the key comes from the key file, never from the program). The output is always one block
// longer than the whole blocks of the input, so a multiple of 16 gains a whole zero block: peers
// rely on that length.

#include <cstddef>
#include <cstdint>

namespace net {

class CNkbAesCodec
{
public:
    CNkbAesCodec() = default;
    virtual ~CNkbAesCodec() = default;

    // 0 unless flags hold 0x100 and the key is usable; 0x001 enciphers, 0x002 deciphers. With a
    // null output only output_length is set. The output must hold n rounded up to 16 bytes.
    int Transform(const std::uint8_t* key, int key_bits, const std::uint8_t* input, std::size_t length,
                  std::uint8_t* output, std::size_t& output_length, std::uint32_t flags) const;
};

} // namespace net
