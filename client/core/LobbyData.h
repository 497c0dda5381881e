#pragma once
// The data records the lobby sends to our frame window (WM_COPYDATA): kinds 1 (table snapshot),
// 4 (an onlooker joined), 6 (a player left) and 7 (a player's details to show), each enciphered
// with AES-128 in ECB mode under the hand-over key of the key file.

#include "client/core/PlayerInfo.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace client {

enum class LobbyDataKind : std::uint32_t
{
    TableSnapshot = 1,
    LookerJoined = 4,
    PlayerLeft = 6,
    PlayerDetails = 7,
};

// The kinds above; nullopt for any other dwData.
std::optional<LobbyDataKind> lobby_data_kind(std::uint32_t dw_data);

// Deciphers a payload into a buffer of its length rounded up to whole blocks (the codec always
// writes whole blocks) and returns its first `payload.size()` bytes. nullopt for an empty payload
// or a failing codec.
std::optional<std::vector<std::uint8_t>> DecodeLobbyData(std::span<const std::uint8_t, 16> key,
                                                         std::span<const std::uint8_t> payload);
// The reverse, for the lobby's side: the record followed by zero padding to whole blocks.
std::vector<std::uint8_t> EncodeLobbyData(std::span<const std::uint8_t, 16> key,
                                          std::span<const std::uint8_t> record);

// A player left the table (kind 6): four int32 values.
struct PlayerLeftNotice
{
    static constexpr std::size_t kBytes = 16;
    std::int32_t hall_wnd { 0 };
    std::int32_t user_id { 0 };
    std::int32_t table_no { 0 };
    std::int32_t chair { 0 };
};

// nullopt when the payload is shorter than its record.
std::optional<PlayerLeftNotice> ParsePlayerLeftNotice(std::span<const std::uint8_t> payload);
std::optional<PlayerInfo> ParsePlayerRecord(std::span<const std::uint8_t> payload);

} // namespace client
