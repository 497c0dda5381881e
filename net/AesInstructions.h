#pragma once
// AES in ECB with the processor's AES instructions, for CAESCipher: the same round keys (its
// FIPS-197 key schedules as 32-bit words), the same blocks and the same zero-padded last partial
// block as its table loops, eight blocks in flight at a time. Only called when Available().

#include <cstddef>
#include <cstdint>

namespace net::aes_instructions {

// True on a processor with the AES instructions (checked once).
bool Available();

// `keys` holds 4 × (rounds + 1) words: the encryption schedule, or for decryption the schedule
// of the equivalent inverse cipher. Writes n rounded up to a whole block.
void EncryptEcb(const std::uint32_t* keys, int rounds, const std::uint8_t* input, std::size_t n,
                std::uint8_t* output);
void DecryptEcb(const std::uint32_t* keys, int rounds, const std::uint8_t* input, std::size_t n,
                std::uint8_t* output);

} // namespace net::aes_instructions
