/*
 * Turns bytes into Base64 text and back, each direction with a variant that holds the text in a
 * byte vector. Encoding packs three bytes into a 24-bit number and cuts it into four 6-bit
 * indexes. Decoding goes back through a 256-entry reverse table, which the first Decode builds and
 * later calls reuse, so that first call changes the object as well as its output.
 */
#include "net/CBase64Codec.h"

namespace net {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

} // namespace

void CBase64Codec::InitDecodeTable()
{
    // Everything starts as invalid, so the loops below only mark what is accepted. The padding
    // sign stays invalid too, because Decode tests for it before the lookup.
    m_decode.fill(kInvalid);
    for (int i = 0; i < 64; ++i)
        m_decode[static_cast<std::uint8_t>(kAlphabet[i])] = static_cast<std::uint8_t>(i);
    for (char c : { '\t', '\n', '\r', ' ' })
        m_decode[static_cast<std::uint8_t>(c)] = kSkip;
    m_built = true;
}

int CBase64Codec::Encode(const std::vector<std::uint8_t>& bytes, std::string& out)
{
    out.clear();
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        std::uint32_t v = std::uint32_t(bytes[i]) << 16 | std::uint32_t(bytes[i + 1]) << 8 | bytes[i + 2];
        // Highest six bits first: 4D 61 6E gives 0x4D616E, indexes 19, 22, 5, 46 and the text
        // TWFu.
        for (int shift = 18; shift >= 0; shift -= 6)
            out += kAlphabet[(v >> shift) & 63];
    }
    std::size_t rest = bytes.size() - i;
    if (rest) {
        // Missing low bytes count as zero bits: a lone 4D gives indexes 19 and 16, hence TQ==.
        std::uint32_t v = std::uint32_t(bytes[i]) << 16 | (rest == 2 ? std::uint32_t(bytes[i + 1]) << 8 : 0);
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return 1;
}

int CBase64Codec::EncodeArray(const std::vector<std::uint8_t>& bytes, std::vector<std::uint8_t>& out)
{
    std::string text;
    Encode(bytes, text);
    out.assign(text.begin(), text.end());
    return 1;
}

int CBase64Codec::Decode(std::string_view text, std::vector<std::uint8_t>& out)
{
    if (!m_built)
        InitDecodeTable();
    out.clear();
    std::uint8_t group[4];
    int have = 0;
    for (char ch : text) {
        if (ch == '=') {
            // Padding ends the text: after 2 characters one byte, after 3 two, otherwise none.
            if (have == 2)
                out.push_back(static_cast<std::uint8_t>(group[0] << 2 | group[1] >> 4));
            else if (have == 3) {
                out.push_back(static_cast<std::uint8_t>(group[0] << 2 | group[1] >> 4));
                out.push_back(static_cast<std::uint8_t>(group[1] << 4 | group[2] >> 2));
            }
            return 1;
        }
        std::uint8_t v = m_decode[static_cast<std::uint8_t>(ch)];
        if (v == kSkip)
            continue;
        if (v == kInvalid) {
            out.clear();
            return 0;
        }
        group[have++] = v;
        if (have == 4) {
            out.push_back(static_cast<std::uint8_t>(group[0] << 2 | group[1] >> 4));
            // The cast drops bits the previous byte already used: for 22 and 5, 22 << 4 = 352 is
            // cut to 96, and 5 >> 2 adds 1, giving 97 (0x61).
            out.push_back(static_cast<std::uint8_t>(group[1] << 4 | group[2] >> 2));
            out.push_back(static_cast<std::uint8_t>(group[2] << 6 | group[3]));
            have = 0;
        }
    }
    if (have != 0)
        out.clear();
    return 0;
}

int CBase64Codec::DecodeArray(const std::vector<std::uint8_t>& text, std::vector<std::uint8_t>& out)
{
    // The view points into text while Decode clears and refills out, so the two must be different
    // vectors.
    return Decode(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()), out);
}

} // namespace net
