/*
 * Computes CRC-32 over a buffer, by folding or by tables. The constructor fills sixteen tables
 * that the calculations only read. Compute starts the running value at all ones, folds a long
 * front part if the path allows, and passes the value on to the sixteen-byte table loop, which
 * leaves its tail to Update. The complement is taken once, at the very end, so the stages can be
 * chained.
 */
#include "net/CNkbCrc32.h"

#include "net/Crc32Folding.h"
#include "platform/ByteReader.h"

#include <cstring>

namespace net {

namespace {

constexpr std::uint32_t kPolynomial = 0x04C11DB7;

} // namespace

CNkbCrc32::CNkbCrc32()
{
    BuildTable();
}

std::uint32_t CNkbCrc32::Reflect(std::uint32_t value, int bits)
{
    std::uint32_t result = 0;
    for (int i = 0; i < bits; ++i) {
        result = result << 1 | (value & 1);
        value >>= 1;
    }
    return result;
}

void CNkbCrc32::BuildTable()
{
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t value = Reflect(i, 8) << 24;
        // For i = 1 the value starts as 0x80000000; the first round shifts the top bit out and
        // leaves 0x04C11DB7, and seven more rounds and the reflection give 0x77073096.
        for (int bit = 0; bit < 8; ++bit)
            value = (value << 1) ^ ((value & 0x80000000u) ? kPolynomial : 0);
        m_table[0][i] = Reflect(value, 32);
    }
    // Table k advances a byte that sits k positions ahead of the end of the block.
    for (int k = 1; k < 16; ++k)
        for (int i = 0; i < 256; ++i) {
            std::uint32_t prev = m_table[k - 1][i];
            m_table[k][i] = (prev >> 8) ^ m_table[0][prev & 0xff];
        }
}

// To get Compute's value, a caller starts crc at 0xFFFFFFFF and complements the result itself.
// Data may come in pieces, since crc carries the state.
void CNkbCrc32::Update(const std::uint8_t* bytes, std::size_t count, std::uint32_t& crc) const
{
    for (std::size_t i = 0; i < count; ++i)
        crc = (crc >> 8) ^ m_table[0][(crc ^ bytes[i]) & 0xff];
}

std::uint32_t CNkbCrc32::update_fast(std::uint32_t crc, const std::uint8_t* p, std::size_t n) const
{
    const auto& t = m_table;
    while (n >= 16) {
        // The running crc affects only the first four bytes, hence the XOR here. Byte 0 has
        // fifteen bytes after it and uses table 15; byte 15 uses table 0.
        std::uint32_t a = platform::LoadLe32(p) ^ crc;
        std::uint32_t b = platform::LoadLe32(p + 4);
        std::uint32_t c = platform::LoadLe32(p + 8);
        std::uint32_t d = platform::LoadLe32(p + 12);
        crc = t[15][a & 0xff] ^ t[14][(a >> 8) & 0xff] ^ t[13][(a >> 16) & 0xff] ^ t[12][a >> 24] ^
              t[11][b & 0xff] ^ t[10][(b >> 8) & 0xff] ^ t[9][(b >> 16) & 0xff] ^ t[8][b >> 24] ^
              t[7][c & 0xff] ^ t[6][(c >> 8) & 0xff] ^ t[5][(c >> 16) & 0xff] ^ t[4][c >> 24] ^
              t[3][d & 0xff] ^ t[2][(d >> 8) & 0xff] ^ t[1][(d >> 16) & 0xff] ^ t[0][d >> 24];
        p += 16;
        n -= 16;
    }
    Update(p, n, crc);
    return crc;
}

CrcPath CNkbCrc32::BestPath()
{
    return crc32_folding::Available() ? CrcPath::Folding : CrcPath::Tables;
}

std::uint32_t CNkbCrc32::Compute(const void* bytes, std::size_t count) const
{
    return Compute(BestPath(), bytes, count);
}

std::uint32_t CNkbCrc32::Compute(CrcPath path, const void* bytes, std::size_t count) const
{
    // Zero is also what the formula gives for no bytes: the complement of all ones.
    if (!bytes || count == 0)
        return 0;
    const auto* p = static_cast<const std::uint8_t*>(bytes);
    std::uint32_t crc = 0xFFFFFFFFu;
    // Support is checked again here, so asking for folding on a processor without it falls through
    // to the tables.
    if (path == CrcPath::Folding && count >= crc32_folding::kMinimumBytes && crc32_folding::Available()) {
        const std::size_t folded = count - count % crc32_folding::kStepBytes;
        crc = crc32_folding::Update(crc, p, folded);
        p += folded;
        count -= folded;
    }
    return ~update_fast(crc, p, count);
}

const CNkbCrc32& CNkbCrc32::Shared()
{
    static const CNkbCrc32 crc;
    return crc;
}

} // namespace net
