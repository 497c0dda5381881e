#pragma once
// What the table scene asks of the application and its table view beyond the table core's host
// (ITableHost): the game's run state, the chat pane, the settings file, the seat painter, the
// game connection and the framework application its request builders use, the display names of
// users, the table view's window timers and the blocking pause. The mahjong application
// implements it; tests implement it with recording answers. Pointers may be null while the
// application is being built or torn down; the scene then skips what needs them.
//
// Everything runs on the GUI thread.

#include <cstdint>
#include <string>

namespace client {
class CGameApp;
}

namespace table {

class CMJGameConnect;
class CMJSeatPainter;
class IGdiTableView;

class ISceneHost
{
public:
    virtual ~ISceneHost() = default;

    virtual int IsGameRunning() const = 0;
    virtual int IsStandalone() const = 0;
    // The framework's game data came with the enter reply (a resumed game).
    virtual int HasTableData() const = 0;
    // Whether the main window exists.
    virtual int HasMainWindow() const = 0;
    // A line (GBK, with the chat pane's colour markup) for the chat pane.
    virtual void ShowChatText(const std::string& text) = 0;
    // The game's settings file.
    virtual std::string GetIniPath() const = 0;
    virtual std::int32_t GetOwnUserId() const = 0;
    // "name(nickname)" of a user at the table (GBK), empty when unknown.
    virtual std::string GetUserDisplayName(std::int32_t user_id) const = 0;
    virtual CMJSeatPainter* GetSeatPainter() = 0;
    virtual CMJGameConnect* GetGameConnect() = 0;
    virtual client::CGameApp* GetGameApp() = 0;
    // The table view's window timers (the view forwards them to the scene's OnTimer).
    virtual void KillViewTimer(std::uintptr_t id) = 0;
    // The id of the view's turn-clock timer (10000 and above), 0 while it has none.
    virtual std::uintptr_t GetClockTimerId() const = 0;
    // (Re)starts the view's turn-clock timer: one tick a second, a running one replaced.
    virtual void StartClockTimer() {}
    // The running turn-clock timer's next tick comes after `first_tick_ms` (0: at once), the later
    // ones every second; nothing while it does not run.
    virtual void PhaseClockTimer(int /*first_tick_ms*/) {}
    // The server's notifications that waited for the deal's end are handled now, in the order they
    // came; and those still waiting are dropped (the table was restored from newer data).
    virtual void ReplayHeldNotices() {}
    virtual void DropHeldNotices() {}
    // Whether the own draw waits on one of them: a draw the server made for the own chair (the
    // table then asks for none), or the claim window's end, which draws when it is shown, in the
    // order the server sent it (a draw asked for before would come back ahead of it).
    virtual bool IsOwnDrawHeld() const { return false; }
    // Starts a window timer of the table view (`id`, once after `ms`); the id it runs under, 0 when
    // none was started.
    virtual std::uintptr_t StartViewTimer(std::uintptr_t /*id*/, int /*ms*/) { return 0; }
    // The table view of view kind 1 (the table paints itself into it); null for the engine's view.
    virtual IGdiTableView* GetGdiTableView() const { return nullptr; }
    // Blocks the GUI thread for `ms` as a pause of the table's own (a kong's replacement, the
    // painted table's dice, deal and clock hand): painting goes on, while input, every posted
    // message and every timer (the engine's render timer, the turn clock, auto-play) are held
    // and delivered in order afterwards.
    virtual void WaitBlocking(int ms) = 0;
};

} // namespace table
