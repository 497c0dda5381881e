#pragma once
// CGameFrameWnd: the client's main window. It receives the lobby's data records over its lobby
// endpoint, the socket notifications that the status thread relays, the private messages of the
// start-up sequence and its own timers: 1 the lobby watchdog (every second; when the lobby's
// window is gone the message loop ends at once), 2 the periodic download of the notice file, 3
// the delayed close after a player left, 4 the delayed skin change. It decides what happens when
// the connection is lost and when the user closes the window.
//
// The game's frame class derives from it, owns the panes and hands them out through the virtual
// accessors, which return null here (and may, until the panes exist): every caller checks. It
// handles 0x8164 (game entered) and 0x822D (lobby data), which this class sends to itself, by
// overriding OnMessage and passing every other message on.
//
// Threads: everything runs on the GUI thread. Messages and timers arrive through the frame's
// message target on the GUI queue, so a blocking wait holds them. Each notice download runs on a
// worker thread that touches only its job and its file and reports by posting 0x9054; the frame
// joins every worker before it goes.

#include "client/FrameworkSeams.h"
#include "client/LobbyDataReceiver.h"
#include "platform/Message.h"

#include <QMainWindow>
#include <QObject>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <limits>
#include <list>
#include <memory>
#include <string>
#include <thread>

namespace net {
struct NkbSocketNotice;
}

namespace client {

class CGameApp;
class CGameChatView;
class CGamePlayerView;
class CGameTableView;
class FrameLobbyEndpoint;

// The empty document of the single-document template: new documents are the base's, nothing is
// stored, the modified flag is a plain integer.
class CGameDoc : public QObject
{
    Q_OBJECT
public:
    virtual bool OnNewDocument() { return true; }
    virtual void Serialize() {}
    int IsModified() const { return m_modified; }
    void SetModifiedFlag(int modified) { m_modified = modified; }

private:
    int m_modified { 0 };
};

// The empty view of the template: it draws nothing; the game's frame puts its panes in its place.
class CGameView : public QWidget
{
    Q_OBJECT
public:
    explicit CGameView(QWidget* parent = nullptr) : QWidget(parent) {}
    virtual void OnDraw() {}
};

// One notice download.
struct NotifyJob
{
    platform::Handle frame { 0 };
    int reserved { 0 };
    std::atomic<int> success { 0 };
    std::atomic<bool> cancel { false }; // set when the frame goes: the transfer ends soon after
    std::string host;                   // the table's notify host
    std::string path;                   // "/notify/game/<game id>.txt"
    std::string local_file;             // "<temp>/<notify file>_<game id>.txt"
    std::thread worker;
};

class CGameFrameWnd : public QMainWindow, public IGameFrame, public LobbyFrameHooks
{
    Q_OBJECT
public:
    static constexpr platform::TimerId kWatchdogTimer = 1;
    static constexpr platform::TimerId kNoticeTimer = 2;
    static constexpr platform::TimerId kCloseTimer = 3;
    static constexpr platform::TimerId kSkinTimer = 4;
    static constexpr int kWatchdogPeriodMs = 1000;
    static constexpr int kCloseDelayMs = 3000;
    // A table that names no notice period (0, or a negative one) has the notice fetched once a
    // minute; the longest period is what a timer's milliseconds hold (about 24.8 days).
    static constexpr int kDefaultNoticePeriodSeconds = 60;
    static constexpr int kMaxNoticePeriodSeconds = std::numeric_limits<std::int32_t>::max() / 1000;
    static constexpr std::size_t kMaxNoticeBytes = 64 * 1024;
    static constexpr platform::MessageId kWmClose = 0x0010;
    static constexpr platform::MessageId kSkinButtonMessage = 0x0400 + 804;
    static constexpr int kSkinLibraryFrameFlags = 128;

    // Timer 2's period for the snapshot's notify period in seconds, bounded as above.
    static std::chrono::milliseconds NoticePeriod(std::int32_t seconds);

    explicit CGameFrameWnd(CGameApp& app, QWidget* parent = nullptr);
    ~CGameFrameWnd() override;

    // The creation steps: message target, lobby endpoint, the empty view, the skin library's
    // hold on the frame, the watchdog, the title from the command line. False when it fails.
    virtual bool OnCreate();
    // Shows the frame maximised, without a menu; restored, it lies on the work area.
    virtual void ActivateFrame();

    // The panes, null in the framework.
    virtual QWidget* GetDialogBar() { return nullptr; }
    virtual CGameTableView* GetTableView() { return nullptr; }
    virtual CGameChatView* GetChatView() { return nullptr; }
    virtual CGamePlayerView* GetPlayerView() { return nullptr; }
    // Called after a skin change; nothing here.
    virtual void ApplySkin() {}
    virtual void OnConnectionLost();
    virtual void OnPlayerLeft(const PlayerLeftNotice& notice);
    virtual bool ConfirmClose();

    // Every message of the frame's target; the game's frame overrides it for its own ids.
    virtual platform::LResult OnMessage(platform::Message& message);

    int GetTableViewWidth();
    int GetTableViewHeight();
    // The client's end begins (`why` is logged): a box that ends the table or tells of the lost
    // connection opens, and the close follows it. True for the first caller only: an end that
    // comes while one is under way (its box runs an event loop that dispatches notifications)
    // opens no second box and posts no second close.
    bool BeginEnding(const char* why);
    bool IsEnding() const { return m_ending; }
    // The table-open flag: cleared when the server closed the table.
    bool table_open() const override { return m_table_open; }
    void ClearTableOpen() { m_table_open = false; }

    // Handlers of the message map.
    void OnSnapshotStored();
    int OnEnterGame();
    int OnSkinButton(const QRect& button_rect);
    void OnSkinCommand(int command);
    void OnNotifyFileReady(int job_id);
    void OnOpenUrlDone();
    void OnSocketEvent(std::unique_ptr<net::NkbSocketNotice> notice);
    void OnTimer(platform::TimerId id);
    void CheckLobbyAlive();
    void StartNotifyDownload();
    void ApplySkinPath(const std::string& path);

    // IGameFrame.
    std::int32_t window_handle() const override;
    std::uint32_t message_handle() const override;
    QWidget* main_window() override { return this; }
    bool show_chat_text(const std::string& text) override;
    int game_timer_id() const override;
    void end_game() override;
    void post_message(std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam) override;

    // Sends a message to the frame itself (direct call of its handler).
    platform::LResult send_to_self(std::uint32_t message, platform::WParam wparam = 0,
                                   platform::LParam lparam = 0);
    std::size_t notice_jobs() const { return m_jobs.size(); }

protected:
    void closeEvent(QCloseEvent* event) override;

    // LobbyFrameHooks.
    void snapshot_stored() override;
    void looker_joined(const PlayerInfo& record) override;
    void player_left(const PlayerLeftNotice& notice) override;
    void lobby_data(std::span<const std::uint8_t> buffer) override;

    CGameApp& app() const { return m_app; }

private:
    class Target;
    void stop_timer(platform::TimerId id);
    // Whether the window may close: an onlooker, no game running, a confirmed question, or an
    // end under way (the table or the connection is over) let it.
    bool may_close();
    void finish_jobs();
    static void run_notice_job(NotifyJob& job);

    CGameApp& m_app;
    std::unique_ptr<Target> m_target;
    std::unique_ptr<FrameLobbyEndpoint> m_endpoint;
    std::unique_ptr<CGameDoc> m_document;
    LobbyDataReceiver m_receiver;
    bool m_table_open { true };
    bool m_closing { false };
    bool m_ending { false };
    bool m_asking { false }; // the close question is up
    platform::TimerId m_watchdog_timer { 0 };
    platform::TimerId m_notice_timer { 0 };
    platform::TimerId m_close_timer { 0 };
    std::list<std::pair<int, std::unique_ptr<NotifyJob>>> m_jobs;
    int m_next_job { 1 };
};

// The application's main frame, or null when there is none.
CGameFrameWnd* GetMainFrame();

} // namespace client
