#pragma once
// CRC-32 of IEEE 802.3 (bit-reflected, initial value all ones, result complemented), the value
// zlib's crc32 gives. The first table is the standard reflected table; fifteen more tables derived
// from it let Compute fold sixteen bytes per step. On a processor with the carry-less multiply,
// long buffers are folded with it instead (Crc32Folding.h) and only their last bytes by table.

#include <array>
#include <cstddef>
#include <cstdint>

namespace net {

// How Compute folds the bytes: carry-less multiplication where the processor has it, or tables.
enum class CrcPath
{
    Folding,
    Tables
};

class CNkbCrc32
{
public:
    // Folding where the processor has the instructions, else the tables.
    static CrcPath BestPath();

    CNkbCrc32();

    // Fills the tables: entry i of the first is the 32-bit reflection of the MSB-first division
    // of reflect8(i) << 24 by 0x04C11DB7 (entry 1 = 0x77073096).
    void BuildTable();
    // The low `bits` bits of value in reverse order.
    static std::uint32_t Reflect(std::uint32_t value, int bits);
    // Byte-at-a-time update of a running (uncomplemented) crc.
    void Update(const std::uint8_t* bytes, std::size_t count, std::uint32_t& crc) const;
    // The CRC-32 of the bytes; 0 for null bytes or count 0.
    std::uint32_t Compute(const void* bytes, std::size_t count) const;
    // The same on a path of the caller's choice (Folding only where BestPath() gives it).
    std::uint32_t Compute(CrcPath path, const void* bytes, std::size_t count) const;

    std::uint32_t TableEntry(int i) const { return m_table[0][i & 0xff]; }

    // A process-wide instance whose tables are built once.
    static const CNkbCrc32& Shared();

private:
    std::uint32_t update_fast(std::uint32_t crc, const std::uint8_t* p, std::size_t n) const;

    std::array<std::array<std::uint32_t, 256>, 16> m_table {};
};

} // namespace net
