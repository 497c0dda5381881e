/*
 * Converts between enciphered lobby payloads and plain records. The receiving path is kind,
 * decipher, parse: lobby_data_kind filters the message number, DecodeLobbyData yields the plain
 * bytes and a parser checks their length before reading them. EncodeLobbyData is the counterpart
 * that makes such payloads. No state is kept between calls.
 */
#include "client/core/LobbyData.h"

#include "net/CNkbAesCodec.h"
#include "net/CNkbZipCodec.h"
#include "platform/ByteReader.h"

namespace client {

namespace {

constexpr std::size_t kBlock = 16;

// Rounds up: 17 gives 32, while 16 and 0 stay as they are.
std::size_t whole_blocks(std::size_t n)
{
    return (n + kBlock - 1) / kBlock * kBlock;
}

} // namespace

std::optional<LobbyDataKind> lobby_data_kind(std::uint32_t dw_data)
{
    // Only listed numbers reach the cast, so 2, 3 or 5 never becomes an enum value without a name.
    switch (dw_data) {
    case 1:
    case 4:
    case 6:
    case 7:
        return static_cast<LobbyDataKind>(dw_data);
    default:
        return std::nullopt;
    }
}

std::optional<std::vector<std::uint8_t>> DecodeLobbyData(std::span<const std::uint8_t, 16> key,
                                                         std::span<const std::uint8_t> payload)
{
    if (payload.empty())
        return std::nullopt;
    std::vector<std::uint8_t> output(whole_blocks(payload.size()));
    std::size_t written = 0;
    net::CNkbAesCodec codec;
    if (!codec.Transform(key.data(), 128, payload.data(), payload.size(), output.data(), written,
                         net::kFilterAes | net::kFilterDecode))
        return std::nullopt;
    // Drops the room added by rounding up.
    output.resize(payload.size());
    return output;
}

std::vector<std::uint8_t> EncodeLobbyData(std::span<const std::uint8_t, 16> key,
                                          std::span<const std::uint8_t> record)
{
    std::vector<std::uint8_t> padded(record.begin(), record.end());
    padded.resize(whole_blocks(padded.size()));
    std::vector<std::uint8_t> output(padded.size());
    std::size_t written = 0;
    net::CNkbAesCodec codec;
    if (padded.empty() || !codec.Transform(key.data(), 128, padded.data(), padded.size(), output.data(),
                                           written, net::kFilterAes | net::kFilterEncode))
        return {};
    // The padding stays in the result: a 20-byte record gives 32 bytes, and decoding returns all
    // 32, the last 12 zero. Parsers must therefore accept surplus bytes.
    return output;
}

std::optional<PlayerLeftNotice> ParsePlayerLeftNotice(std::span<const std::uint8_t> payload)
{
    if (payload.size() < PlayerLeftNotice::kBytes)
        return std::nullopt;
    platform::ByteReader in(payload);
    PlayerLeftNotice notice;
    // Each read moves on by four bytes, so the order of these statements is the wire order.
    notice.hall_wnd = in.i32();
    notice.user_id = in.i32();
    notice.table_no = in.i32();
    notice.chair = in.i32();
    return notice;
}

std::optional<PlayerInfo> ParsePlayerRecord(std::span<const std::uint8_t> payload)
{
    PlayerInfo record;
    if (!record.assign(payload))
        return std::nullopt;
    return record;
}

} // namespace client
