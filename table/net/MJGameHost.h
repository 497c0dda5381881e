#pragma once
// What the mahjong connection and the mahjong dispatcher ask of the mahjong application
// (CMJGameApp implements it beside CGameApp, whose own operations they call directly: names,
// player records, message boxes, chat text, the lobby report and the main frame). The game
// objects may be missing (null) while the application is being built or torn down; the panes and
// the table view may be missing while the main frame is; every operation then does nothing.
//
// Everything runs on the GUI thread.

#include "table/core/ChatLines.h"
#include "table/core/GameMessages.h"

#include <cstdint>
#include <span>

namespace table {

class CMJTableConfig;
class CMJSeatPainter;
class IMJTableHandlers;

class IMJGameHost
{
public:
    virtual ~IMJGameHost() = default;

    // ---- The application's game objects and settings.
    virtual CMJTableConfig* GetTableConfig() = 0;
    virtual CMJSeatPainter* GetSeatPainter() = 0;
    // The table scene, as the handlers of the game messages.
    virtual IMJTableHandlers* GetTableHandlers() = 0;
    virtual int IsRejectKanPaiAsk() = 0;
    // Fetches the table's game data again after a waiting game request failed and restores the
    // table from them; after three failures tells the user and closes the main window.
    virtual void Reconnect() = 0;
    // The table scene's message log receives a request body as the message that echoes it.
    virtual void LogGameMessage(std::int32_t message_id, std::span<const std::uint8_t> body) = 0;

    // ---- The main frame's panes and table view.
    // The chat pane's lines, each only when there is a chat pane: the round banner (its new-round
    // operation), the hand's record line, a player's start and a look-at-hand permission.
    virtual void ChatNewRound() = 0;
    virtual void ChatRecordLine() = 0;
    virtual void ChatPlayerStarted(std::int32_t user_id) = 0;
    virtual void ChatLookPermission(const LookPermissionRecord& record) = 0;
    // The player-list pane takes the hand's result record.
    virtual void PlayerListTakeResult(std::span<const std::uint8_t> result) = 0;
    // The score pane adds the hand's result to its list; nothing without one.
    virtual void ScorePaneTakeResult(std::span<const std::uint8_t> /*result*/) {}
    // The player-list pane's popup asking to allow the user to see the hand.
    virtual void ShowLookRequestPopup(std::int32_t user_id) = 0;
    // The table view restarts its turn-clock timer.
    virtual void RestartClock() = 0;
    // The table view's reset after a hand.
    virtual void ResetAfterHand() = 0;
    virtual void BringMainWindowToFront() = 0;
    virtual void DestroyMainWindow() = 0;
};

// The ranges a message must keep at this table: the scene's, or with no scene the table
// configuration's chair count and the wall of this game.
MessageLimits CurrentMessageLimits(IMJGameHost& host);

} // namespace table
