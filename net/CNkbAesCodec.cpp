/*
 * Runs one whole-buffer AES call: checks the flags, reports the output length, then expands the
 * key into a cipher object that lives for this call only.
 */
#include "net/CNkbAesCodec.h"

#include "net/CAESCipher.h"
#include "net/CNkbZipCodec.h"

namespace net {

int CNkbAesCodec::Transform(const std::uint8_t* key, int key_bits, const std::uint8_t* input,
                            std::size_t length, std::uint8_t* output, std::size_t& output_length,
                            std::uint32_t flags) const
{
    if (!(flags & kFilterAes))
        return 0;
    if (!(flags & (kFilterEncode | kFilterDecode)))
        return 0;
    output_length = CAESCipher::EcbOutputLength(length);
    // This length query returns before the key is looked at, so its 1 does not mean the key is
    // usable.
    if (!output)
        return 1;
    CAESCipher cipher;
    if (!cipher.SetKey(key, key_bits))
        return 0;
    if (flags & kFilterEncode)
        cipher.EncryptECB(input, length, output, output_length);
    else
        cipher.DecryptECB(input, length, output, output_length);
    return 1;
}

} // namespace net
