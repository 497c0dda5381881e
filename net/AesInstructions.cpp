/*
 * Runs AES in ECB on x86 processors with their AES instructions; on other platforms Available()
 * answers false and the ciphers do nothing. A call converts the caller's key words to the layout
 * the instructions expect, then works through the input in groups of eight blocks, single blocks
 * and a padded remainder. The target attributes let these functions use the instructions without a
 * build-wide flag, so the caller has to ask Available() first.
 */
#include "net/AesInstructions.h"

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define QULI_AES_X86 1
#endif

namespace net::aes_instructions {

#ifdef QULI_AES_X86

namespace {

constexpr int kMaxRounds = 14;
constexpr std::size_t kLanes = 8; // blocks in flight: enough to cover the instructions' latency

using Keys = __m128i[kMaxRounds + 1];

// A schedule word holds its four key bytes most significant first; the instructions take them in
// memory order.
[[gnu::target("aes,sse2")]] void load_keys(const std::uint32_t* words, int rounds, Keys& keys)
{
    for (int r = 0; r <= rounds; ++r) {
        const std::uint32_t* w = words + 4 * r;
        // The swap turns the word 0x00010203 back into the bytes 00 01 02 03 in memory.
        // _mm_set_epi32 takes the highest lane first, so w[0] comes last.
        keys[r] = _mm_set_epi32(
            static_cast<int>(__builtin_bswap32(w[3])), static_cast<int>(__builtin_bswap32(w[2])),
            static_cast<int>(__builtin_bswap32(w[1])), static_cast<int>(__builtin_bswap32(w[0])));
    }
}

template <bool encrypt>
[[gnu::target("aes,sse2"), gnu::always_inline]] inline __m128i round(__m128i state, __m128i key)
{
    // aesdec follows the equivalent inverse cipher, so its inner round keys must already have gone
    // through InvMixColumns.
    return encrypt ? _mm_aesenc_si128(state, key) : _mm_aesdec_si128(state, key);
}

template <bool encrypt>
[[gnu::target("aes,sse2"), gnu::always_inline]] inline __m128i last_round(__m128i state, __m128i key)
{
    return encrypt ? _mm_aesenclast_si128(state, key) : _mm_aesdeclast_si128(state, key);
}

template <bool encrypt, std::size_t N>
[[gnu::target("aes,sse2"), gnu::always_inline]] inline void
run_blocks(const Keys& keys, int rounds, const std::uint8_t* in, std::uint8_t* out)
{
    // All N blocks are read before one is written, so input and output may be the same buffer.
    __m128i s[N];
    for (std::size_t i = 0; i < N; ++i)
        s[i] = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 16 * i)), keys[0]);
    // The block loop is the inner one so that independent blocks overlap in the processor; the
    // other way round, each instruction would wait for the one before.
    for (int r = 1; r < rounds; ++r)
        for (std::size_t i = 0; i < N; ++i)
            s[i] = round<encrypt>(s[i], keys[r]);
    for (std::size_t i = 0; i < N; ++i)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16 * i), last_round<encrypt>(s[i], keys[rounds]));
}

template <bool encrypt>
[[gnu::target("aes,sse2")]] void run_ecb(const std::uint32_t* words, int rounds, const std::uint8_t* input,
                                         std::size_t n, std::uint8_t* output)
{
    // Keys has room for 15 round keys; a count outside the range leaves the output untouched.
    if (rounds < 1 || rounds > kMaxRounds)
        return;
    Keys keys;
    load_keys(words, rounds, keys);
    // For n = 150, whole is 144: one group of 128 bytes, one single block, then 6 bytes padded to
    // 16, so 160 bytes are written.
    const std::size_t whole = n - n % 16;
    std::size_t i = 0;
    for (; i + 16 * kLanes <= whole; i += 16 * kLanes)
        run_blocks<encrypt, kLanes>(keys, rounds, input + i, output + i);
    for (; i < whole; i += 16)
        run_blocks<encrypt, 1>(keys, rounds, input + i, output + i);
    if (n % 16) {
        std::uint8_t block[16] = {};
        std::memcpy(block, input + whole, n % 16);
        run_blocks<encrypt, 1>(keys, rounds, block, output + whole);
    }
}

} // namespace

bool Available()
{
    static const bool available = __builtin_cpu_supports("aes") && __builtin_cpu_supports("sse2");
    return available;
}

void EncryptEcb(const std::uint32_t* keys, int rounds, const std::uint8_t* input, std::size_t n,
                std::uint8_t* output)
{
    run_ecb<true>(keys, rounds, input, n, output);
}

void DecryptEcb(const std::uint32_t* keys, int rounds, const std::uint8_t* input, std::size_t n,
                std::uint8_t* output)
{
    run_ecb<false>(keys, rounds, input, n, output);
}

#else

bool Available()
{
    return false;
}

void EncryptEcb(const std::uint32_t*, int, const std::uint8_t*, std::size_t, std::uint8_t*) {}
void DecryptEcb(const std::uint32_t*, int, const std::uint8_t*, std::size_t, std::uint8_t*) {}

#endif

} // namespace net::aes_instructions
