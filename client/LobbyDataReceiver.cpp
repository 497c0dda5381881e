/*
 * Takes the lobby's data records through one path: OnCopyData checks the kind, deciphers the bytes
 * and passes the plain buffer to the handler for that kind. The handlers check the record, store
 * it in the application object or compare it with the current table, and then call the frame's
 * hooks. A refused record changes nothing, and the sender gets 0 in every case.
 */
#include "client/LobbyDataReceiver.h"

#include "client/CGameApp.h"
#include "client/CGameConnect.h"
#include "net/NkbLog.h"

namespace client {

std::uint32_t LobbyDataReceiver::OnCopyData(std::uint32_t dw_data, std::span<const std::uint8_t> bytes)
{
    // An unknown kind is dropped before deciphering and without a log line.
    auto kind = lobby_data_kind(dw_data);
    if (!kind)
        return 0;
    auto buffer = DecodeLobbyData(bytes);
    if (!buffer) {
        net::Nkb_Log("lobby data of kind %u refused: cannot decipher %zu bytes", dw_data, bytes.size());
        return 0;
    }
    switch (*kind) {
    case LobbyDataKind::TableSnapshot:
        OnTableSnapshot(*buffer);
        break;
    case LobbyDataKind::LookerJoined:
        OnLookerJoined(*buffer);
        break;
    case LobbyDataKind::PlayerLeft:
        OnPlayerLeftNotice(*buffer);
        break;
    case LobbyDataKind::PlayerDetails:
        ForwardLobbyData(*buffer);
        break;
    }
    return 0;
}

std::optional<std::vector<std::uint8_t>>
LobbyDataReceiver::DecodeLobbyData(std::span<const std::uint8_t> bytes) const
{
    const auto& key = m_app.LobbyKey();
    // Without a hand-over key nothing can be deciphered, so the record is refused like one that
    // fails to decode.
    if (!key)
        return std::nullopt;
    // The qualifier is needed: inside the class the plain name finds this member, not the free
    // function.
    return client::DecodeLobbyData(*key, bytes);
}

void LobbyDataReceiver::OnTableSnapshot(std::span<const std::uint8_t> buffer)
{
    if (m_app.StoreTableInfo(buffer))
        m_frame.snapshot_stored();
}

void LobbyDataReceiver::OnLookerJoined(std::span<const std::uint8_t> buffer)
{
    auto record = ParsePlayerRecord(buffer);
    if (!record) {
        net::Nkb_Log("onlooker record of %zu bytes refused", buffer.size());
        return;
    }
    if (!m_app.StoreLooker(*record))
        return; // all 64 slots taken: dropped
    m_frame.looker_joined(*record);
}

void LobbyDataReceiver::OnPlayerLeftNotice(std::span<const std::uint8_t> buffer)
{
    auto notice = ParsePlayerLeftNotice(buffer);
    if (!notice) {
        net::Nkb_Log("player-left notice of %zu bytes refused", buffer.size());
        return;
    }
    // A notice for another table or hall window, or one that comes once the table is closed, is
    // ignored without logging.
    if (!m_frame.table_open() || notice->table_no != m_app.GetTableNO() ||
        notice->hall_wnd != m_app.GetHallWnd())
        return;
    // Valid chairs run from 0 to kMaxSeats - 1.
    if (notice->chair < 0 || notice->chair >= kMaxSeats) {
        net::Nkb_Log("player-left notice refused: chair %d is not a seat", notice->chair);
        return;
    }
    // An onlooker sends nothing, and neither does a client with no connection, but the two hooks
    // below still run for both.
    if (!m_app.IsLookOn())
        if (CGameConnect* connection = m_app.GetConnect())
            connection->SendLeaveGame(notice->user_id, notice->chair);
    m_frame.end_game();
    m_frame.player_left(*notice);
}

void LobbyDataReceiver::ForwardLobbyData(std::span<const std::uint8_t> buffer)
{
    // Only the minimum length is checked; a longer buffer is passed on whole. It belongs to
    // OnCopyData and is gone once that returns, so the hook must copy what it keeps.
    if (buffer.size() < PlayerInfo::size) {
        net::Nkb_Log("player-details record of %zu bytes refused", buffer.size());
        return;
    }
    m_frame.lobby_data(buffer);
}

} // namespace client
