/*
 * Turns known bytes into records and copies buffers and records back into plain vectors, so a test
 * can compare either with a single equality check.
 */
#pragma once
// Small helpers shared by the transport tests: seeded random bytes, hex text and records.

#include "net/CNkbBuffer.h"
#include "net/CNkbSocket.h"
#include "net/NkbMsgRecord.h"

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace nettest {

// The same n and seed give the same bytes on every run, because the standard fixes the mt19937
// sequence; the cast keeps the low 8 bits of each output.
inline std::vector<std::uint8_t> random_bytes(std::size_t n, std::uint32_t seed)
{
    std::mt19937 rng(seed);
    std::vector<std::uint8_t> out(n);
    for (auto& b : out)
        b = static_cast<std::uint8_t>(rng());
    return out;
}

inline std::vector<std::uint8_t> from_hex(const std::string& hex)
{
    std::vector<std::uint8_t> out;
    std::string digits;
    for (char c : hex)
        if (std::isxdigit(static_cast<unsigned char>(c)))
            digits += c;
    // Separators are already gone, so "19 00" is read as the pairs 19 and 00; an odd last digit is
    // dropped because i + 1 must be in range.
    for (std::size_t i = 0; i + 1 < digits.size(); i += 2)
        out.push_back(static_cast<std::uint8_t>(std::stoi(digits.substr(i, 2), nullptr, 16)));
    return out;
}

inline std::vector<std::uint8_t> contents(const net::CNkbBuffer& b)
{
    // An empty buffer gives an empty vector without forming a range from its data pointer.
    return b.GetSize() ? std::vector<std::uint8_t>(b.GetData(), b.GetData() + b.GetSize())
                       : std::vector<std::uint8_t>();
}

inline net::NkbMsgRecord make_record(std::int32_t id, const std::vector<std::uint8_t>& payload)
{
    net::NkbMsgRecord r;
    r.SetMessageId(id);
    r.SetPayload(payload.data(), payload.size());
    return r;
}

inline std::vector<std::uint8_t> payload_of(const net::NkbMsgRecord& r)
{
    // A record without a payload has a null pointer, which is read here as zero bytes.
    return r.payload ? std::vector<std::uint8_t>(r.payload.get(), r.payload.get() + r.length)
                     : std::vector<std::uint8_t>();
}

// A request with an empty body (or `payload`) that wants its reply, on the socket's first
// connection with a CRC; Request's result.
inline int request_with_reply(net::CNkbSocket& socket, std::int32_t id, net::NkbMsgRecord& reply,
                              int* timed_out, int timeout_ms, const std::vector<std::uint8_t>& payload = {})
{
    net::NkbConnBlock options;
    options.reply_wanted = 1;
    net::NkbMsgRecord message = make_record(id, payload);
    return socket.Request(options, message, &reply, timed_out, timeout_ms, 0, 0, 1, nullptr, 0);
}

} // namespace nettest
