#pragma once
// Base64 of RFC 4648 (standard alphabet, "=" padding, no line breaks), used for the HTTP proxy's
// Basic credentials. Decoding skips tab, line feed, carriage return and space; its result says
// whether the text ended with padding (1) or at a group boundary (0, the bytes are kept); an
// invalid character or a text ending inside a group gives no bytes and 0.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace net {

class CBase64Codec
{
public:
    CBase64Codec() = default;
    virtual void InitDecodeTable();
    virtual ~CBase64Codec() = default;
    virtual int Decode(std::string_view text, std::vector<std::uint8_t>& out);
    virtual int DecodeArray(const std::vector<std::uint8_t>& text, std::vector<std::uint8_t>& out);
    virtual int Encode(const std::vector<std::uint8_t>& bytes, std::string& out);
    virtual int EncodeArray(const std::vector<std::uint8_t>& bytes, std::vector<std::uint8_t>& out);

private:
    static constexpr std::uint8_t kInvalid = 255;
    static constexpr std::uint8_t kSkip = 254;
    std::array<std::uint8_t, 256> m_decode {};
    bool m_built { false };
};

} // namespace net
