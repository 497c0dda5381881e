#pragma once
// CRC-32 by carry-less multiplication: the bytes are folded 64 at a time into four 128-bit lanes
// with the processor's carry-less multiply, the lanes into one, and that is reduced to the 32-bit
// remainder (Barrett). The same running value as CNkbCrc32's tables, many times faster on long
// buffers. Only called when Available().

#include <cstddef>
#include <cstdint>

namespace net::crc32_folding {

// True on a processor with the carry-less multiply (and SSE4.1), checked once.
bool Available();

// Bytes taken at least and in steps of: shorter buffers and the rest are left to the tables.
constexpr std::size_t kMinimumBytes = 64;
constexpr std::size_t kStepBytes = 16;

// Advances the running (uncomplemented) value over n bytes; n is at least kMinimumBytes and a
// multiple of kStepBytes.
std::uint32_t Update(std::uint32_t crc, const std::uint8_t* bytes, std::size_t n);

} // namespace net::crc32_folding
