#include "net/CAESCipher.h"

#include <cstring>
#include <mutex>

namespace net {

namespace {

struct AesTables
{
    std::uint8_t sbox[256];
    std::uint8_t inv_sbox[256];
    std::uint32_t te[4][256];
    std::uint32_t td[4][256];
    std::uint32_t rcon[10];
};

AesTables g_tables;
std::once_flag g_tables_once;

std::uint8_t xtime(std::uint8_t a)
{
    return static_cast<std::uint8_t>((a << 1) ^ ((a & 0x80) ? 0x1b : 0));
}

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
    for (int i = 0; i < 255; ++i) {
        exp_table[i] = x;
        log_table[x] = static_cast<std::uint8_t>(i);
        x = static_cast<std::uint8_t>(x ^ xtime(x));
    }
    for (int i = 1; i < 256; ++i)
        inverse[i] = exp_table[(255 - log_table[i]) % 255];

    for (int i = 0; i < 256; ++i) {
        std::uint8_t b = inverse[i];
        std::uint8_t s =
            static_cast<std::uint8_t>(b ^ rotl8(b, 1) ^ rotl8(b, 2) ^ rotl8(b, 3) ^ rotl8(b, 4) ^ 0x63);
        t.sbox[i] = s;
        t.inv_sbox[s] = static_cast<std::uint8_t>(i);
    }
    for (int i = 0; i < 256; ++i) {
        std::uint8_t s = t.sbox[i];
        std::uint32_t e = word(gf_mul(s, 2), s, s, gf_mul(s, 3));
        std::uint8_t si = t.inv_sbox[i];
        std::uint32_t d = word(gf_mul(si, 14), gf_mul(si, 9), gf_mul(si, 13), gf_mul(si, 11));
        for (int k = 0; k < 4; ++k) {
            t.te[k][i] = k ? rotr32(e, 8 * k) : e;
            t.td[k][i] = k ? rotr32(d, 8 * k) : d;
        }
    }
    std::uint8_t r = 1;
    for (int i = 0; i < 10; ++i) {
        t.rcon[i] = std::uint32_t(r) << 24;
        r = xtime(r);
    }
}

std::uint32_t load_be(const std::uint8_t* p)
{
    return word(p[0], p[1], p[2], p[3]);
}

void store_be(std::uint8_t* p, std::uint32_t v)
{
    p[0] = static_cast<std::uint8_t>(v >> 24);
    p[1] = static_cast<std::uint8_t>(v >> 16);
    p[2] = static_cast<std::uint8_t>(v >> 8);
    p[3] = static_cast<std::uint8_t>(v);
}

std::uint32_t sub_word(std::uint32_t w)
{
    const std::uint8_t* s = g_tables.sbox;
    return word(s[w >> 24], s[(w >> 16) & 0xff], s[(w >> 8) & 0xff], s[w & 0xff]);
}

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

} // namespace

void CAESCipher::InitTables()
{
    std::call_once(g_tables_once, [] { build_tables(g_tables); });
}

bool CAESCipher::SetKey(const std::uint8_t* key, int key_bits)
{
    InitTables();
    int nk = key_words_for_bits(key_bits);
    if (!key || nk == 0)
        return false;
    m_rounds = nk + 6;
    int total = 4 * (m_rounds + 1);
    std::uint32_t* w = m_encrypt_keys.data();
    for (int i = 0; i < nk; ++i)
        w[i] = load_be(key + 4 * i);
    for (int i = nk; i < total; ++i) {
        std::uint32_t temp = w[i - 1];
        if (i % nk == 0)
            temp = sub_word((temp << 8) | (temp >> 24)) ^ g_tables.rcon[i / nk - 1];
        else if (nk > 6 && i % nk == 4)
            temp = sub_word(temp);
        w[i] = w[i - nk] ^ temp;
    }
    // Equivalent inverse cipher: round keys in reverse order, InvMixColumns on the inner ones.
    std::uint32_t* d = m_decrypt_keys.data();
    for (int round = 0; round <= m_rounds; ++round)
        for (int j = 0; j < 4; ++j)
            d[4 * round + j] = w[4 * (m_rounds - round) + j];
    const std::uint8_t* s = g_tables.sbox;
    for (int i = 4; i < 4 * m_rounds; ++i) {
        std::uint32_t v = d[i];
        d[i] = g_tables.td[0][s[v >> 24]] ^ g_tables.td[1][s[(v >> 16) & 0xff]] ^
               g_tables.td[2][s[(v >> 8) & 0xff]] ^ g_tables.td[3][s[v & 0xff]];
    }
    return true;
}

void CAESCipher::EncryptBlock(const std::uint8_t in[16], std::uint8_t out[16]) const
{
    const auto& te = g_tables.te;
    const std::uint8_t* sb = g_tables.sbox;
    const std::uint32_t* rk = m_encrypt_keys.data();
    std::uint32_t s0 = load_be(in) ^ rk[0];
    std::uint32_t s1 = load_be(in + 4) ^ rk[1];
    std::uint32_t s2 = load_be(in + 8) ^ rk[2];
    std::uint32_t s3 = load_be(in + 12) ^ rk[3];
    for (int round = 1; round < m_rounds; ++round) {
        rk += 4;
        std::uint32_t t0 =
            te[0][s0 >> 24] ^ te[1][(s1 >> 16) & 0xff] ^ te[2][(s2 >> 8) & 0xff] ^ te[3][s3 & 0xff] ^ rk[0];
        std::uint32_t t1 =
            te[0][s1 >> 24] ^ te[1][(s2 >> 16) & 0xff] ^ te[2][(s3 >> 8) & 0xff] ^ te[3][s0 & 0xff] ^ rk[1];
        std::uint32_t t2 =
            te[0][s2 >> 24] ^ te[1][(s3 >> 16) & 0xff] ^ te[2][(s0 >> 8) & 0xff] ^ te[3][s1 & 0xff] ^ rk[2];
        std::uint32_t t3 =
            te[0][s3 >> 24] ^ te[1][(s0 >> 16) & 0xff] ^ te[2][(s1 >> 8) & 0xff] ^ te[3][s2 & 0xff] ^ rk[3];
        s0 = t0;
        s1 = t1;
        s2 = t2;
        s3 = t3;
    }
    rk += 4;
    store_be(out, word(sb[s0 >> 24], sb[(s1 >> 16) & 0xff], sb[(s2 >> 8) & 0xff], sb[s3 & 0xff]) ^ rk[0]);
    store_be(out + 4, word(sb[s1 >> 24], sb[(s2 >> 16) & 0xff], sb[(s3 >> 8) & 0xff], sb[s0 & 0xff]) ^ rk[1]);
    store_be(out + 8, word(sb[s2 >> 24], sb[(s3 >> 16) & 0xff], sb[(s0 >> 8) & 0xff], sb[s1 & 0xff]) ^ rk[2]);
    store_be(out + 12,
             word(sb[s3 >> 24], sb[(s0 >> 16) & 0xff], sb[(s1 >> 8) & 0xff], sb[s2 & 0xff]) ^ rk[3]);
}

void CAESCipher::DecryptBlock(const std::uint8_t in[16], std::uint8_t out[16]) const
{
    const auto& td = g_tables.td;
    const std::uint8_t* si = g_tables.inv_sbox;
    const std::uint32_t* rk = m_decrypt_keys.data();
    std::uint32_t s0 = load_be(in) ^ rk[0];
    std::uint32_t s1 = load_be(in + 4) ^ rk[1];
    std::uint32_t s2 = load_be(in + 8) ^ rk[2];
    std::uint32_t s3 = load_be(in + 12) ^ rk[3];
    for (int round = 1; round < m_rounds; ++round) {
        rk += 4;
        std::uint32_t t0 =
            td[0][s0 >> 24] ^ td[1][(s3 >> 16) & 0xff] ^ td[2][(s2 >> 8) & 0xff] ^ td[3][s1 & 0xff] ^ rk[0];
        std::uint32_t t1 =
            td[0][s1 >> 24] ^ td[1][(s0 >> 16) & 0xff] ^ td[2][(s3 >> 8) & 0xff] ^ td[3][s2 & 0xff] ^ rk[1];
        std::uint32_t t2 =
            td[0][s2 >> 24] ^ td[1][(s1 >> 16) & 0xff] ^ td[2][(s0 >> 8) & 0xff] ^ td[3][s3 & 0xff] ^ rk[2];
        std::uint32_t t3 =
            td[0][s3 >> 24] ^ td[1][(s2 >> 16) & 0xff] ^ td[2][(s1 >> 8) & 0xff] ^ td[3][s0 & 0xff] ^ rk[3];
        s0 = t0;
        s1 = t1;
        s2 = t2;
        s3 = t3;
    }
    rk += 4;
    store_be(out, word(si[s0 >> 24], si[(s3 >> 16) & 0xff], si[(s2 >> 8) & 0xff], si[s1 & 0xff]) ^ rk[0]);
    store_be(out + 4, word(si[s1 >> 24], si[(s0 >> 16) & 0xff], si[(s3 >> 8) & 0xff], si[s2 & 0xff]) ^ rk[1]);
    store_be(out + 8, word(si[s2 >> 24], si[(s1 >> 16) & 0xff], si[(s0 >> 8) & 0xff], si[s3 & 0xff]) ^ rk[2]);
    store_be(out + 12,
             word(si[s3 >> 24], si[(s2 >> 16) & 0xff], si[(s1 >> 8) & 0xff], si[s0 & 0xff]) ^ rk[3]);
}

void CAESCipher::EncryptECB(const std::uint8_t* input, std::size_t n, std::uint8_t* output,
                            std::size_t& output_length) const
{
    output_length = EcbOutputLength(n);
    if (!output)
        return;
    std::size_t whole = n - n % 16;
    for (std::size_t i = 0; i < whole; i += 16)
        EncryptBlock(input + i, output + i);
    if (n % 16) {
        std::uint8_t block[16] = {};
        std::memcpy(block, input + whole, n % 16);
        EncryptBlock(block, output + whole);
    }
}

void CAESCipher::DecryptECB(const std::uint8_t* input, std::size_t n, std::uint8_t* output,
                            std::size_t& output_length) const
{
    output_length = EcbOutputLength(n);
    if (!output)
        return;
    std::size_t whole = n - n % 16;
    for (std::size_t i = 0; i < whole; i += 16)
        DecryptBlock(input + i, output + i);
    if (n % 16) {
        std::uint8_t block[16] = {};
        std::memcpy(block, input + whole, n % 16);
        DecryptBlock(block, output + whole);
    }
}

} // namespace net
