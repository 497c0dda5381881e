#pragma once
// Payloads for the test game server's commands, written as the hex its command lines take.

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <string_view>

namespace e2e {

// Little-endian 32-bit values as hex, padded with zero bytes to `size`.
inline std::string hex_ints(std::initializer_list<std::int32_t> values, std::size_t size = 0)
{
    std::string out;
    char digits[3];
    std::size_t bytes = 0;
    for (std::int32_t v : values)
        for (int i = 0; i < 4; ++i, ++bytes) {
            std::snprintf(digits, sizeof digits, "%02x", (static_cast<std::uint32_t>(v) >> (8 * i)) & 0xFF);
            out += digits;
        }
    for (; bytes < size; ++bytes)
        out += "00";
    return out;
}

// Bytes as hex.
inline std::string hex_bytes(std::string_view bytes)
{
    std::string out;
    char digits[3];
    for (unsigned char c : bytes) {
        std::snprintf(digits, sizeof digits, "%02x", c);
        out += digits;
    }
    return out;
}

// A chat notification (201210) from `sender`: its text at byte 48, 61 bytes at most and a zero, in
// a 110-byte body.
inline std::string chat_hex(std::int32_t sender, std::string_view text)
{
    constexpr std::size_t kTextAt = 48, kTextRoom = 62;
    const std::string_view shown = text.substr(0, kTextRoom - 1);
    return hex_ints({ sender }, kTextAt) + hex_bytes(shown) + std::string(2 * (kTextRoom - shown.size()), '0');
}

} // namespace e2e
