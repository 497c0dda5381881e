#pragma once
// The frame window's receiving side of the lobby's data records (WM_COPYDATA kinds 1, 4, 6, 7):
// deciphering with the hand-over key, checking and storing them in the application object, and
// the frame's reactions, which the frame supplies as hooks.

#include "client/core/LobbyData.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace client {

class CGameApp;

class LobbyFrameHooks
{
public:
    virtual ~LobbyFrameHooks() = default;
    // Kind 1 stored: the frame posts 0x9049 to itself.
    virtual void snapshot_stored() = 0;
    // Kind 4 stored: the player view adds a row, the chat prints the joining line.
    virtual void looker_joined(const PlayerInfo& record) = 0;
    // The table-open flag (cleared when the server closed the table).
    virtual bool table_open() const = 0;
    // The table view's EndGame.
    virtual void end_game() = 0;
    // The frame's handling of a departed player (status text and delayed close).
    virtual void player_left(const PlayerLeftNotice& notice) = 0;
    // Message 0x822D with the deciphered kind-7 buffer, valid during the call.
    virtual void lobby_data(std::span<const std::uint8_t> buffer) = 0;
};

class LobbyDataReceiver
{
public:
    LobbyDataReceiver(CGameApp& app, LobbyFrameHooks& frame) : m_app(app), m_frame(frame) {}

    // Handles one data record from the lobby; returns the default processing's result (0).
    std::uint32_t OnCopyData(std::uint32_t dw_data, std::span<const std::uint8_t> bytes);

    std::optional<std::vector<std::uint8_t>> DecodeLobbyData(std::span<const std::uint8_t> bytes) const;
    void OnTableSnapshot(std::span<const std::uint8_t> buffer);
    void OnLookerJoined(std::span<const std::uint8_t> buffer);
    void OnPlayerLeftNotice(std::span<const std::uint8_t> buffer);
    void ForwardLobbyData(std::span<const std::uint8_t> buffer);

private:
    CGameApp& m_app;
    LobbyFrameHooks& m_frame;
};

} // namespace client
