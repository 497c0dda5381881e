/*
 * Advances a running CRC-32 over a buffer by carry-less multiplication. Update loads the first 64
 * bytes into four lanes, folds later blocks into them, merges the lanes and reduces the result to
 * 32 bits. It uses instructions that not every x86 processor has, so Available must have returned
 * true first; on other targets Available is false and Update returns its input value.
 */
#include "net/Crc32Folding.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define QULI_CRC_X86 1
#endif

namespace net::crc32_folding {

#ifdef QULI_CRC_X86

namespace {

// The constants of the reflected polynomial 0xEDB88320: x^(k) mod P for the fold distances
// (512 ± 64 bits for four lanes, 128 ± 64 for one), the 64-bit step, and Barrett's P and mu.
alignas(16) constexpr std::uint64_t kFold4[2] = { 0x0154442bd4, 0x01c6e41596 };
alignas(16) constexpr std::uint64_t kFold1[2] = { 0x01751997d0, 0x00ccaa009e };
alignas(16) constexpr std::uint64_t kFold64[2] = { 0x0163cd6124, 0 };
alignas(16) constexpr std::uint64_t kBarrett[2] = { 0x01db710641, 0x01f7011641 };

using Lane = __m128i;

[[gnu::target("pclmul,sse4.1"), gnu::always_inline]] inline Lane load(const std::uint8_t* p)
{
    return _mm_loadu_si128(reinterpret_cast<const Lane*>(p));
}

// The lane moved forward by the distance of `k` and added to `next`.
[[gnu::target("pclmul,sse4.1"), gnu::always_inline]] inline Lane fold(Lane lane, Lane k, Lane next)
{
    // The two halves of a lane lie 64 bits apart, so each needs its own power: the low half takes
    // k's first constant, the high half its second.
    const Lane low = _mm_clmulepi64_si128(lane, k, 0x00);
    const Lane high = _mm_clmulepi64_si128(lane, k, 0x11);
    return _mm_xor_si128(_mm_xor_si128(high, low), next);
}

} // namespace

bool Available()
{
    static const bool available = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
    return available;
}

[[gnu::target("pclmul,sse4.1")]] std::uint32_t Update(std::uint32_t crc, const std::uint8_t* p, std::size_t n)
{
    // The incoming value enters through the first four bytes and is then folded along like message
    // data.
    Lane x1 = _mm_xor_si128(load(p), _mm_cvtsi32_si128(static_cast<int>(crc)));
    Lane x2 = load(p + 16);
    Lane x3 = load(p + 32);
    Lane x4 = load(p + 48);
    p += 64;
    // n is unsigned, so fewer than 64 bytes would wrap here. With n = 208, 144 remain: two
    // four-lane rounds leave 16, which one single-lane round takes.
    n -= 64;
    Lane k = _mm_load_si128(reinterpret_cast<const Lane*>(kFold4));
    for (; n >= 64; p += 64, n -= 64) {
        x1 = fold(x1, k, load(p));
        x2 = fold(x2, k, load(p + 16));
        x3 = fold(x3, k, load(p + 32));
        x4 = fold(x4, k, load(p + 48));
    }
    k = _mm_load_si128(reinterpret_cast<const Lane*>(kFold1));
    x1 = fold(x1, k, x2);
    x1 = fold(x1, k, x3);
    x1 = fold(x1, k, x4);
    for (; n >= 16; p += 16, n -= 16)
        x1 = fold(x1, k, load(p));

    // 128 bits to 64, then Barrett's reduction to the 32-bit remainder.
    const Lane low32 = _mm_setr_epi32(~0, 0, ~0, 0);
    // k must still hold kFold1 here: its second constant multiplies the low half, which is then
    // added to the high half shifted down.
    Lane x2r = _mm_clmulepi64_si128(x1, k, 0x10);
    x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), x2r);
    k = _mm_loadl_epi64(reinterpret_cast<const Lane*>(kFold64));
    x2r = _mm_srli_si128(x1, 4);
    x1 = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x1, low32), k, 0x00), x2r);
    k = _mm_load_si128(reinterpret_cast<const Lane*>(kBarrett));
    // Multiplying by mu gives the quotient, and multiplying that by P gives the multiple whose XOR
    // clears the low 32 bits, leaving the remainder in element 1.
    Lane t = _mm_clmulepi64_si128(_mm_and_si128(x1, low32), k, 0x10);
    t = _mm_clmulepi64_si128(_mm_and_si128(t, low32), k, 0x00);
    x1 = _mm_xor_si128(x1, t);
    return static_cast<std::uint32_t>(_mm_extract_epi32(x1, 1));
}

#else

bool Available()
{
    return false;
}

std::uint32_t Update(std::uint32_t crc, const std::uint8_t*, std::size_t)
{
    return crc;
}

#endif

} // namespace net::crc32_folding
