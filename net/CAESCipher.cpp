/*
 * Implements AES in ECB for 128, 192 and 256-bit keys. SetKey has to succeed first: it fills the
 * lookup tables shared by all ciphers and expands the key into one schedule for each direction.
 * The ECB calls then hand the matching schedule either to the processor's instructions or to the
 * table loops here, and both give the same bytes. The table loops use one round template for both
 * directions, told apart by the column step, the tables and the S-box.
 */
#include "net/CAESCipher.h"

#include "net/AesInstructions.h"

#include <cstring>
#include <mutex>
#include <utility>

namespace net {

namespace {

// Each te entry joins the S-box and MixColumns for one byte, td the same for the inverse cipher.
// Table k is table 0 rotated right by 8 * k bits, one for each byte position in a column, so a
// round is only look-ups and XORs.
struct AesTables
{
    std::uint8_t sbox[256];
    std::uint8_t inv_sbox[256];
    std::uint32_t te[4][256];
    std::uint32_t td[4][256];
    std::uint32_t rcon[10];
};

// Written once under g_tables_once and only read afterwards, so ciphers on several threads can
// share it without a lock.
AesTables g_tables;
std::once_flag g_tables_once;

// Multiplies by 2 in the AES field GF(2^8). A bit pushed out at the top is folded back by XOR with
// 0x1b: 0x57 gives 0xae, 0x80 gives 0x1b.
std::uint8_t xtime(std::uint8_t a)
{
    return static_cast<std::uint8_t>((a << 1) ^ ((a & 0x80) ? 0x1b : 0));
}

// Adds up, by XOR, the doublings of a that the bits of b select: gf_mul(0x57, 3) is 0x57 ^ 0xae =
// 0xf9.
std::uint8_t gf_mul(std::uint8_t a, std::uint8_t b)
{
    std::uint8_t product = 0;
    while (b) {
        if (b & 1)
            product ^= a;
        a = xtime(a);
        b >>= 1;
    }
    return product;
}

std::uint8_t rotl8(std::uint8_t v, int n)
{
    return static_cast<std::uint8_t>((v << n) | (v >> (8 - n)));
}

// n must be 1 to 31: with 0 the left shift would be by 32, which is undefined. build_tables
// therefore treats table 0 apart.
std::uint32_t rotr32(std::uint32_t v, int n)
{
    return (v >> n) | (v << (32 - n));
}

std::uint32_t word(std::uint8_t b0, std::uint8_t b1, std::uint8_t b2, std::uint8_t b3)
{
    return std::uint32_t(b0) << 24 | std::uint32_t(b1) << 16 | std::uint32_t(b2) << 8 | b3;
}

void build_tables(AesTables& t)
{
    // Multiplicative inverses by walking the powers of the generator 3.
    std::uint8_t inverse[256] = {};
    std::uint8_t log_table[256] = {};
    std::uint8_t exp_table[256] = {};
    std::uint8_t x = 1;
    // The powers of 3 reach each of the 255 non-zero values once. One more step would come back to
    // 1 and overwrite its logarithm 0.
    for (int i = 0; i < 255; ++i) {
        exp_table[i] = x;
        log_table[x] = static_cast<std::uint8_t>(i);
        x = static_cast<std::uint8_t>(x ^ xtime(x));
    }
    // The inverse of 3^k is 3^(255-k): 3 has logarithm 1, so its inverse is exp_table[254]. The
    // remainder brings the value 1, with logarithm 0, back to index 0. Zero has no inverse and
    // keeps 0, as the S-box requires.
    for (int i = 1; i < 256; ++i)
        inverse[i] = exp_table[(255 - log_table[i]) % 255];

    for (int i = 0; i < 256; ++i) {
        std::uint8_t b = inverse[i];
        // The affine step of the S-box. For i = 0 the inverse is 0, so sbox[0] is 0x63 and
        // inv_sbox[0x63] is 0.
        std::uint8_t s =
            static_cast<std::uint8_t>(b ^ rotl8(b, 1) ^ rotl8(b, 2) ^ rotl8(b, 3) ^ rotl8(b, 4) ^ 0x63);
        t.sbox[i] = s;
        t.inv_sbox[s] = static_cast<std::uint8_t>(i);
    }
    // Needs a loop of its own: inv_sbox is filled in the order of S-box outputs and is complete
    // only once the loop above has ended.
    for (int i = 0; i < 256; ++i) {
        std::uint8_t s = t.sbox[i];
        // The bytes are the MixColumns factors 2, 1, 1, 3 times s. For i = 0, s is 0x63 and the
        // entry is 0xc66363a5.
        std::uint32_t e = word(gf_mul(s, 2), s, s, gf_mul(s, 3));
        std::uint8_t si = t.inv_sbox[i];
        std::uint32_t d = word(gf_mul(si, 14), gf_mul(si, 9), gf_mul(si, 13), gf_mul(si, 11));
        for (int k = 0; k < 4; ++k) {
            t.te[k][i] = k ? rotr32(e, 8 * k) : e;
            t.td[k][i] = k ? rotr32(d, 8 * k) : d;
        }
    }
    // Powers of 2 in the field, placed in the top byte: 1, 2, 4 up to 0x80, then 0x1b and 0x36.
    // Ten are enough, as a 128-bit key uses the most, one for each of its ten rounds.
    std::uint8_t r = 1;
    for (int i = 0; i < 10; ++i) {
        t.rcon[i] = std::uint32_t(r) << 24;
        r = xtime(r);
    }
}

std::uint32_t sub_word(std::uint32_t w)
{
    const std::uint8_t* s = g_tables.sbox;
    return word(s[w >> 24], s[(w >> 16) & 0xff], s[(w >> 8) & 0xff], s[w & 0xff]);
}

// Accepts a bit count that rounds up to 4, 6 or 8 whole words, and answers 0 for others. 120 bits
// count as 4 words, so SetKey reads 16 bytes of key even then.
int key_words_for_bits(int bits)
{
    if (bits >= 97 && bits <= 128)
        return 4;
    if (bits >= 161 && bits <= 192)
        return 6;
    if (bits >= 225 && bits <= 256)
        return 8;
    return 0;
}

// Blocks enciphered side by side in ECB: their table look-ups are independent, so the loads of
// one block overlap the loads of the others instead of waiting on its own previous round. Two is
// the measured best on x86-64: with three or more the state words no longer fit in registers.
constexpr std::size_t kGroupBlocks = 2;

using Table = std::uint32_t[256];

// Reads four bytes most significant first; the memcpy allows any alignment.
std::uint32_t load_word(const std::uint8_t* p)
{
    std::uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return __builtin_bswap32(v);
}

void store_word(std::uint8_t* p, std::uint32_t v)
{
    v = __builtin_bswap32(v);
    std::memcpy(p, &v, sizeof v);
}

std::uint32_t byte3(std::uint32_t v)
{
    return v >> 24;
}
std::uint32_t byte2(std::uint32_t v)
{
    return (v >> 16) & 0xff;
}
std::uint32_t byte1(std::uint32_t v)
{
    return (v >> 8) & 0xff;
}
std::uint32_t byte0(std::uint32_t v)
{
    return v & 0xff;
}

using State = std::uint32_t[4];

// One inner round. Encryption takes the columns shifted left (a, a+1, a+2, a+3), decryption
// shifted right (a, a+3, a+2, a+1): `step` is 1 or 3.
template <int step>
[[gnu::always_inline]] inline void table_round(const Table* t, const std::uint32_t* rk, State& s)
{
    constexpr int a = step, b = 2, c = 4 - step;
    // Every new column reads all four old ones, so the results wait in t0 to t3 until the last has
    // been computed.
    std::uint32_t t0 = t[0][byte3(s[0])] ^ t[1][byte2(s[a])] ^ t[2][byte1(s[b])] ^ t[3][byte0(s[c])] ^ rk[0];
    std::uint32_t t1 = t[0][byte3(s[1])] ^ t[1][byte2(s[(1 + a) % 4])] ^ t[2][byte1(s[(1 + b) % 4])] ^
                       t[3][byte0(s[(1 + c) % 4])] ^ rk[1];
    std::uint32_t t2 = t[0][byte3(s[2])] ^ t[1][byte2(s[(2 + a) % 4])] ^ t[2][byte1(s[(2 + b) % 4])] ^
                       t[3][byte0(s[(2 + c) % 4])] ^ rk[2];
    std::uint32_t t3 = t[0][byte3(s[3])] ^ t[1][byte2(s[(3 + a) % 4])] ^ t[2][byte1(s[(3 + b) % 4])] ^
                       t[3][byte0(s[(3 + c) % 4])] ^ rk[3];
    s[0] = t0;
    s[1] = t1;
    s[2] = t2;
    s[3] = t3;
}

// The last round: S-box only, no column mixing.
template <int step>
[[gnu::always_inline]] inline void last_round(const std::uint8_t* sb, const std::uint32_t* rk, const State& s,
                                              std::uint8_t* out)
{
    constexpr int a = step, b = 2, c = 4 - step;
    for (int j = 0; j < 4; ++j)
        store_word(out + 4 * j, word(sb[byte3(s[j])], sb[byte2(s[(j + a) % 4])], sb[byte1(s[(j + b) % 4])],
                                     sb[byte0(s[(j + c) % 4])]) ^
                                    rk[j]);
}

// N consecutive blocks through all rounds, interleaved round by round. The round count is a
// template argument so the rounds unroll into straight code with the key offsets fixed.
template <int step, std::size_t N, int rounds>
[[gnu::always_inline]] inline void run_group(const Table* t, const std::uint8_t* sb, const std::uint32_t* rk,
                                             const std::uint8_t* in, std::uint8_t* out)
{
    // The whole group is loaded before last_round stores anything, so a buffer can be enciphered
    // in place.
    State s[N];
    for (std::size_t i = 0; i < N; ++i)
        for (int j = 0; j < 4; ++j)
            s[i][j] = load_word(in + 16 * i + 4 * j) ^ rk[j];
    [&]<int... R>(std::integer_sequence<int, R...>)
    {
        (
            [&] {
                // Round key 0 went in with the load and the last one belongs to last_round. With
                // 10 rounds R runs from 0 to 8, using words 4 to 39 here and 40 to 43 at the end.
                const std::uint32_t* round_keys = rk + 4 * (R + 1);
                [&]<std::size_t... I>(std::index_sequence<I...>)
                {
                    (table_round<step>(t, round_keys, s[I]), ...);
                }
                (std::make_index_sequence<N> {});
            }(),
            ...);
    }
    (std::make_integer_sequence<int, rounds - 1> {});
    for (std::size_t i = 0; i < N; ++i)
        last_round<step>(sb, rk + 4 * rounds, s[i], out + 16 * i);
}

// One direction of the cipher: its tables, its S-box for the last round and its round keys.
struct Direction
{
    const Table* t;
    const std::uint8_t* sb;
    const std::uint32_t* rk;
};

// ECB over n bytes: whole groups, then single blocks, then the zero-padded partial block.
template <int step, int rounds>
void ecb_with_rounds(const Direction& d, const std::uint8_t* input, std::size_t n, std::uint8_t* output)
{
    constexpr std::size_t group_bytes = 16 * kGroupBlocks;
    // For n = 50, whole is 48: one group of 32 bytes, one single block, then 2 bytes padded to 16,
    // so 64 bytes are written.
    std::size_t whole = n - n % 16;
    std::size_t i = 0;
    for (; i + group_bytes <= whole; i += group_bytes)
        run_group<step, kGroupBlocks, rounds>(d.t, d.sb, d.rk, input + i, output + i);
    for (; i < whole; i += 16)
        run_group<step, 1, rounds>(d.t, d.sb, d.rk, input + i, output + i);
    if (n % 16) {
        std::uint8_t block[16] = {};
        std::memcpy(block, input + whole, n % 16);
        run_group<step, 1, rounds>(d.t, d.sb, d.rk, block, output + whole);
    }
}

template <int step>
void run_ecb(const Direction& d, int rounds, const std::uint8_t* input, std::size_t n, std::uint8_t* output)
{
    // Turns the round count into a template argument; a count other than these three writes
    // nothing.
    if (rounds == 10)
        ecb_with_rounds<step, 10>(d, input, n, output);
    else if (rounds == 12)
        ecb_with_rounds<step, 12>(d, input, n, output);
    else if (rounds == 14)
        ecb_with_rounds<step, 14>(d, input, n, output);
}

Direction encryption(const std::uint32_t* rk)
{
    return { g_tables.te, g_tables.sbox, rk };
}

Direction decryption(const std::uint32_t* rk)
{
    return { g_tables.td, g_tables.inv_sbox, rk };
}

} // namespace

void CAESCipher::InitTables()
{
    std::call_once(g_tables_once, [] { build_tables(g_tables); });
}

bool CAESCipher::SetKey(const std::uint8_t* key, int key_bits)
{
    // Comes before the expansion because sub_word and the td look-ups below read the tables.
    InitTables();
    int nk = key_words_for_bits(key_bits);
    // Leaves before anything is stored, so a refused key keeps the previous schedules and round
    // count.
    if (!key || nk == 0)
        return false;
    // 4, 6 or 8 key words give 10, 12 or 14 rounds, and so 44, 52 or 60 schedule words.
    m_rounds = nk + 6;
    int total = 4 * (m_rounds + 1);
    std::uint32_t* w = m_encrypt_keys.data();
    for (int i = 0; i < nk; ++i)
        w[i] = load_word(key + 4 * i);
    for (int i = nk; i < total; ++i) {
        std::uint32_t temp = w[i - 1];
        // The first word of each nk-word stretch is rotated by a byte, substituted and mixed with
        // a round constant. Keys of 8 words get one more substitution halfway through the stretch.
        if (i % nk == 0)
            temp = sub_word((temp << 8) | (temp >> 24)) ^ g_tables.rcon[i / nk - 1];
        else if (nk > 6 && i % nk == 4)
            temp = sub_word(temp);
        w[i] = w[i - nk] ^ temp;
    }
    // Equivalent inverse cipher: round keys in reverse order, InvMixColumns on the inner ones.
    std::uint32_t* d = m_decrypt_keys.data();
    // With 10 rounds, d[0..3] takes w[40..43] and d[40..43] takes w[0..3].
    for (int round = 0; round <= m_rounds; ++round)
        for (int j = 0; j < 4; ++j)
            d[4 * round + j] = w[4 * (m_rounds - round) + j];
    const std::uint8_t* s = g_tables.sbox;
    for (int i = 4; i < 4 * m_rounds; ++i) {
        std::uint32_t v = d[i];
        // td undoes the S-box before it mixes, so looking up s[x] cancels that part and leaves
        // InvMixColumns alone. The first and last round keys stay outside the loop, because no
        // column mixing stands next to them.
        d[i] = g_tables.td[0][s[v >> 24]] ^ g_tables.td[1][s[(v >> 16) & 0xff]] ^
               g_tables.td[2][s[(v >> 8) & 0xff]] ^ g_tables.td[3][s[v & 0xff]];
    }
    return true;
}

AesPath CAESCipher::BestPath()
{
    return aes_instructions::Available() ? AesPath::Instructions : AesPath::Tables;
}

void CAESCipher::EncryptECB(AesPath path, const std::uint8_t* input, std::size_t n,
                            std::uint8_t* output) const
{
    // Availability is asked again, so a caller that forces Instructions on a processor without
    // them still gets the table result. The output needs room for n rounded up to 16 bytes.
    if (path == AesPath::Instructions && aes_instructions::Available())
        aes_instructions::EncryptEcb(m_encrypt_keys.data(), m_rounds, input, n, output);
    else
        run_ecb<1>(encryption(m_encrypt_keys.data()), m_rounds, input, n, output);
}

void CAESCipher::DecryptECB(AesPath path, const std::uint8_t* input, std::size_t n,
                            std::uint8_t* output) const
{
    if (path == AesPath::Instructions && aes_instructions::Available())
        aes_instructions::DecryptEcb(m_decrypt_keys.data(), m_rounds, input, n, output);
    else
        run_ecb<3>(decryption(m_decrypt_keys.data()), m_rounds, input, n, output);
}

void CAESCipher::EncryptBlock(const std::uint8_t in[16], std::uint8_t out[16]) const
{
    EncryptECB(BestPath(), in, 16, out);
}

void CAESCipher::DecryptBlock(const std::uint8_t in[16], std::uint8_t out[16]) const
{
    DecryptECB(BestPath(), in, 16, out);
}

void CAESCipher::EncryptECB(const std::uint8_t* input, std::size_t n, std::uint8_t* output,
                            std::size_t& output_length) const
{
    // Set before output is looked at, so a call with a null output just asks for the length.
    output_length = EcbOutputLength(n);
    if (output)
        EncryptECB(BestPath(), input, n, output);
}

void CAESCipher::DecryptECB(const std::uint8_t* input, std::size_t n, std::uint8_t* output,
                            std::size_t& output_length) const
{
    output_length = EcbOutputLength(n);
    // Zero padding from encryption is not removed: 20 bytes enciphered come back as 32, the last
    // 12 of them zero, so the caller has to keep the real length.
    if (output)
        DecryptECB(BestPath(), input, n, output);
}

} // namespace net
