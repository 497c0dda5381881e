/*
 * Checks the AES cipher and the codec built on it against outside references: the FIPS 197
 * examples and OpenSSL's ECB mode. The cipher is driven by single blocks, by whole buffers and by
 * a chosen path, the codec through Transform. The OpenSSL helper works without padding, so tests
 * with partial blocks fill them with zeros before asking it for the expected bytes. The random
 * generators start from fixed seeds, which keeps the sequence of cases the same from run to run.
 */
#include "NetTestSupport.h"
#include "net/CAESCipher.h"
#include "net/CNkbAesCodec.h"
#include "net/CNkbZipCodec.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

using namespace net;
using nettest::from_hex;

namespace {

// Returns the plain ECB result for whole blocks. The input size must be a multiple of 16, as no
// final call is made and a partial last block would be missing from the result. A key that is
// neither 16 nor 24 bytes long is taken as a 256-bit one.
std::vector<std::uint8_t> openssl_ecb(const std::vector<std::uint8_t>& key,
                                      const std::vector<std::uint8_t>& in, bool encrypt)
{
    const EVP_CIPHER* kind = key.size() == 16   ? EVP_aes_128_ecb()
                             : key.size() == 24 ? EVP_aes_192_ecb()
                                                : EVP_aes_256_ecb();
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    EVP_CipherInit_ex(ctx, kind, nullptr, key.data(), nullptr, encrypt ? 1 : 0);
    // With padding on, decryption would hold back the last block until a final call, and the
    // result would be 16 bytes short.
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    // OpenSSL may need room for one block more than the input; the resize below cuts the buffer to
    // what was written.
    std::vector<std::uint8_t> out(in.size() + 16);
    int n = 0;
    EVP_CipherUpdate(ctx, out.data(), &n, in.data(), static_cast<int>(in.size()));
    EVP_CIPHER_CTX_free(ctx);
    out.resize(static_cast<std::size_t>(n));
    return out;
}

} // namespace

TEST(CAESCipher, Fips197AppendixCExamples)
{
    struct Case
    {
        const char* key;
        int bits;
        const char* cipher;
    } cases[] = {
        { "000102030405060708090a0b0c0d0e0f", 128, "69c4e0d86a7b0430d8cdb78070b4c55a" },
        { "000102030405060708090a0b0c0d0e0f1011121314151617", 192, "dda97ca4864cdfe06eaf70a0ec0d7191" },
        { "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f", 256,
          "8ea2b7ca516745bfeafc49904b496089" },
    };
    auto plain = from_hex("00112233445566778899aabbccddeeff");
    for (const auto& c : cases) {
        CAESCipher aes;
        // The key bytes are a temporary that is gone after this line, so SetKey has to take what
        // it needs before it returns.
        ASSERT_TRUE(aes.SetKey(from_hex(c.key).data(), c.bits));
        std::uint8_t out[16];
        aes.EncryptBlock(plain.data(), out);
        EXPECT_EQ(std::vector<std::uint8_t>(out, out + 16), from_hex(c.cipher)) << c.bits;
        std::uint8_t back[16];
        // One SetKey call serves both directions.
        aes.DecryptBlock(out, back);
        EXPECT_EQ(std::vector<std::uint8_t>(back, back + 16), plain) << c.bits;
    }
}

TEST(CAESCipher, KeyBitRanges)
{
    std::uint8_t key[32] = {};
    CAESCipher aes;
    // The results fit rounding up to a multiple of 32 and then taking only 128, 192 or 256: 97
    // becomes 128 and 225 becomes 256, while 96 stays 96 and 129 becomes 160, both refused.
    EXPECT_TRUE(aes.SetKey(key, 97));
    EXPECT_TRUE(aes.SetKey(key, 192));
    EXPECT_TRUE(aes.SetKey(key, 225));
    EXPECT_FALSE(aes.SetKey(key, 96));
    EXPECT_FALSE(aes.SetKey(key, 129));
    EXPECT_FALSE(aes.SetKey(key, 0));
    EXPECT_FALSE(aes.SetKey(nullptr, 128));
}

TEST(CAESCipher, MatchesOpenSslEcbInBothDirections)
{
    std::mt19937 rng(1234);
    for (std::size_t key_size : { 16u, 24u, 32u }) {
        for (int round = 0; round < 40; ++round) {
            auto key = nettest::random_bytes(key_size, rng());
            std::size_t blocks = 1 + rng() % 300;
            auto data = nettest::random_bytes(blocks * 16, rng());
            CAESCipher aes;
            ASSERT_TRUE(aes.SetKey(key.data(), static_cast<int>(key_size * 8)));
            std::vector<std::uint8_t> ours(data.size());
            std::size_t n = 0;
            aes.EncryptECB(data.data(), data.size(), ours.data(), n);
            // The reported length is a full block more than the data, although `ours` has room for
            // the data only. It must not be read as the number of bytes written.
            ASSERT_EQ(n, data.size() + 16);
            ASSERT_EQ(ours, openssl_ecb(key, data, true)) << key_size << " " << blocks;
            // Decrypts the random data itself, not the ciphertext from above, so an error that
            // cancels out in a round trip would still show.
            aes.DecryptECB(data.data(), data.size(), ours.data(), n);
            ASSERT_EQ(ours, openssl_ecb(key, data, false)) << key_size << " " << blocks;
        }
    }
}

TEST(CNkbAesCodec, PartialBlocksArePaddedAndLengthsFollowTheRule)
{
    auto key = nettest::random_bytes(16, 5);
    CNkbAesCodec codec;
    for (std::size_t n : { 1u, 15u, 16u, 17u, 31u, 32u, 48u, 4000u, 4001u }) {
        auto data = nettest::random_bytes(n, static_cast<std::uint32_t>(n));
        std::size_t m = 0;
        // Without an output buffer the call only reports the size to allocate.
        ASSERT_EQ(codec.Transform(key.data(), 128, data.data(), n, nullptr, m, 0x101), 1);
        // A whole number of blocks still gains one more: 15 gives 16, but 16 and 17 both give 32.
        EXPECT_EQ(m, n - n % 16 + 16);
        // The output holds n rounded up to a block; the codec writes nothing beyond it.
        std::size_t rounded = (n + 15) / 16 * 16;
        // The marker bytes reveal writes past the data: for 16 bytes of input m is 32, and the
        // last 16 must still be 0xEE.
        std::vector<std::uint8_t> sealed(m, 0xEE);
        ASSERT_EQ(codec.Transform(key.data(), 128, data.data(), n, sealed.data(), m, 0x101), 1);
        for (std::size_t i = rounded; i < m; ++i)
            ASSERT_EQ(sealed[i], 0xEE);
        std::vector<std::uint8_t> padded(rounded, 0);
        std::copy(data.begin(), data.end(), padded.begin());
        EXPECT_EQ(std::vector<std::uint8_t>(sealed.begin(), sealed.begin() + rounded),
                  openssl_ecb(key, padded, true));
        std::vector<std::uint8_t> opened(rounded);
        // The length passed is the rounded one, not m, since the tail of `sealed` holds only
        // markers.
        ASSERT_EQ(codec.Transform(key.data(), 128, sealed.data(), rounded, opened.data(), m, 0x102), 1);
        // Only the first n bytes are compared. The zeros that filled the last block come back too,
        // so a caller must keep the real length itself.
        EXPECT_EQ(std::vector<std::uint8_t>(opened.begin(), opened.begin() + n), data);
    }
    std::size_t m = 0;
    std::uint8_t byte = 1;
    // 0x101 and 0x102 are accepted above, but either half of 0x101 alone is refused with 0.
    EXPECT_EQ(codec.Transform(key.data(), 128, &byte, 1, nullptr, m, 0x001), 0);
    EXPECT_EQ(codec.Transform(key.data(), 128, &byte, 1, nullptr, m, 0x100), 0);
}

// Both loops, whichever the processor would pick: every key size, whole and partial last blocks,
// against OpenSSL in both directions.
TEST(CAESCipher, InstructionAndTablePathsBothMatchOpenSsl)
{
    // The table path runs on every machine; the instruction path joins only where the cipher
    // itself reports it as best.
    std::vector<AesPath> paths { AesPath::Tables };
    if (CAESCipher::BestPath() == AesPath::Instructions)
        paths.push_back(AesPath::Instructions);
    std::mt19937 rng(99);
    for (AesPath path : paths) {
        for (std::size_t key_size : { 16u, 24u, 32u }) {
            // The sizes lie on and around one block and eight blocks (128 bytes), where a loop
            // over several blocks would hand over to single ones.
            for (std::size_t n : { 1u, 16u, 17u, 127u, 128u, 129u, 144u, 4000u, 4096u }) {
                auto key = nettest::random_bytes(key_size, rng());
                auto data = nettest::random_bytes(n, rng());
                CAESCipher aes;
                ASSERT_TRUE(aes.SetKey(key.data(), static_cast<int>(key_size * 8)));
                const std::size_t rounded = (n + 15) / 16 * 16;
                std::vector<std::uint8_t> padded(rounded, 0);
                std::copy(data.begin(), data.end(), padded.begin());
                std::vector<std::uint8_t> sealed(rounded);
                // The unpadded data goes in with its true length, so the cipher has to fill the
                // last block with zeros itself to match.
                aes.EncryptECB(path, data.data(), n, sealed.data());
                ASSERT_EQ(sealed, openssl_ecb(key, padded, true))
                    << static_cast<int>(path) << " " << key_size << " " << n;
                std::vector<std::uint8_t> opened(rounded);
                aes.DecryptECB(path, sealed.data(), rounded, opened.data());
                ASSERT_EQ(opened, padded) << static_cast<int>(path) << " " << key_size << " " << n;
            }
        }
    }
}
