#pragma once
// AES block cipher of FIPS-197. The key schedules and the portable ECB loops are table-driven:
// four 256-entry 32-bit tables per direction, built once per process from the S-box and GF(2^8)
// arithmetic (polynomial 0x11b, affine constant 0x63). On a processor with AES instructions the
// ECB loops run on those instead (AesInstructions.h), with the same schedules and results. Key
// and block bytes are taken in memory order. A cipher object holds the expanded keys of one key;
// the tables are shared and read-only once built.

#include <array>
#include <cstddef>
#include <cstdint>

namespace net {

// Which loops run the blocks: the processor's AES instructions, or the tables everywhere else.
enum class AesPath
{
    Instructions,
    Tables
};

class CAESCipher
{
public:
    // The AES instructions where the processor has them, else the tables.
    static AesPath BestPath();

    CAESCipher() = default;
    virtual ~CAESCipher() = default;

    // Key bits 97..128 give AES-128, 161..192 AES-192, 225..256 AES-256 (16, 24 or 32 key bytes
    // read); any other value fails (false).
    virtual bool SetKey(const std::uint8_t* key, int key_bits);
    virtual void EncryptBlock(const std::uint8_t in[16], std::uint8_t out[16]) const;
    virtual void DecryptBlock(const std::uint8_t in[16], std::uint8_t out[16]) const;

    // ECB over n bytes: every whole block on its own, then a last partial block padded with zeros.
    // The output length is always n - n % 16 + 16; with a null output only the length is set.
    // Nothing is written beyond n rounded up to a multiple of 16.
    void EncryptECB(const std::uint8_t* input, std::size_t n, std::uint8_t* output,
                    std::size_t& output_length) const;
    void DecryptECB(const std::uint8_t* input, std::size_t n, std::uint8_t* output,
                    std::size_t& output_length) const;
    // The same on a path of the caller's choice (Instructions only where BestPath() gives it).
    void EncryptECB(AesPath path, const std::uint8_t* input, std::size_t n, std::uint8_t* output) const;
    void DecryptECB(AesPath path, const std::uint8_t* input, std::size_t n, std::uint8_t* output) const;

    static std::size_t EcbOutputLength(std::size_t n) { return n - n % 16 + 16; }
    // Builds the shared tables; called by SetKey, safe from any thread.
    static void InitTables();

private:
    int m_rounds { 0 };
    std::array<std::uint32_t, 60> m_encrypt_keys {};
    std::array<std::uint32_t, 60> m_decrypt_keys {};
};

} // namespace net
