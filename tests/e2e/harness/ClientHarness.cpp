// e2e_client_harness "<hand-over line>": runs the application's start-up against the lobby that
// started it, with a minimal frame window on the lobby link, and reports on standard output:
//   registered <frame>            after RegisterMainWnd
//   snapshot stored seats=<n>     then one "seat <chair> user=<id> display=<name>" per seat
//   own chair=<c> look_on=<f> portraits=<n>
//   looker joined <id>            (and 0x9108 is posted to the lobby for it)
//   details user=<id> title=<wealth title>
//   player left <id> chair=<c>    then the frame closes: "reported", the process ends
//   lobby gone                    the watchdog found no lobby window: the process ends at once
// The server connection is not part of this pair: it always succeeds here.
#include "client/CGameApp.h"
#include "client/CGameConnect.h"
#include "client/FrameLobbyEndpoint.h"
#include "client/LobbyDataReceiver.h"
#include "client/core/WealthTitle.h"
#include "platform/Gbk.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <cstdio>

namespace {

using namespace client;

void say(const std::string& line)
{
    std::printf("%s\n", line.c_str()); // program text is GBK
    std::fflush(stdout);
}

class AlwaysConnected : public CGameConnect
{
public:
    AlwaysConnected() : CGameConnect(nullptr, 0, 0, 0) {}
    int ReadProxySettings(const std::string&) override { return 1; }
    int InitCipher() override { return 1; }
    void SetNotifyThread(std::uint32_t) override {}
    int Connect(const std::string&, const std::string&, int, int& proxy_failed) override
    {
        proxy_failed = 0;
        return 1;
    }
    int CheckVersion(std::string&, int&, int&) override { return 1; }
    std::string GetProxyHost() const override { return {}; }
    int SendLeaveGame(int user, int chair) override
    {
        say("leave request user=" + std::to_string(user) + " chair=" + std::to_string(chair));
        return 1;
    }
    int Disconnect() override { return 1; }
};

// Status texts are shown by nobody here; the thread only has to exist.
class QuietStatus : public IStatusThread
{
public:
    std::uint32_t thread_id() const override { return 1; }
    bool post(std::uint32_t, std::unique_ptr<std::string>, std::int32_t) override { return true; }
    void stop() override {}
};

class HarnessApp : public CGameApp
{
public:
    HarnessApp() : CGameApp("Quli", 21296, 2, 0) {}
    CGameConnect* GetConnect() override { return &m_connection; }
    std::unique_ptr<IStatusThread> CreateCommThread() override { return std::make_unique<QuietStatus>(); }

private:
    AlwaysConnected m_connection;
};

class HarnessFrame : public IGameFrame, public LobbyFrameHooks
{
public:
    HarnessFrame(HarnessApp& app, QWidget& window) : m_app(app), m_window(window) {}

    void set_handle(std::int32_t handle) { m_handle = handle; }
    LobbyDataReceiver& receiver() { return m_receiver; }

    std::int32_t window_handle() const override { return m_handle; }
    std::uint32_t message_handle() const override { return 0; }
    bool show_chat_text(const std::string&) override { return false; }
    int game_timer_id() const override { return 0; }
    void end_game() override {}
    void post_message(std::uint32_t, std::uintptr_t, std::intptr_t) override {}

    void snapshot_stored() override
    {
        say("snapshot stored seats=" + std::to_string(m_app.GetSeatCount()));
        for (int chair = 0; chair < m_app.GetSeatCount(); ++chair)
            say("seat " + std::to_string(chair) + " user=" + std::to_string(m_app.GetSeatUserID(chair)) +
                " display=" + m_app.GetSeatDisplayName(chair));
        m_app.LoadPortrait();
        say("own chair=" + std::to_string(m_app.GetPlayerChair(m_app.GetUserID())) +
            " look_on=" + std::to_string(m_app.IsLookOnUser(m_app.GetUserID())) +
            " portraits=" + std::to_string(m_app.LargePortraits().size()));
    }
    void looker_joined(const PlayerInfo& record) override
    {
        say("looker joined " + std::to_string(record.user_id()));
        m_app.PostToHall(kHallPlayerClicked, record.user_id());
    }
    bool table_open() const override { return true; }
    void player_left(const PlayerLeftNotice& notice) override
    {
        say("player left " + std::to_string(notice.user_id) + " chair=" + std::to_string(notice.chair));
        QTimer::singleShot(300, &m_window, [this] {
            m_app.ReportToHall(m_handle);
            say("reported");
            QApplication::quit();
        });
    }
    void lobby_data(std::span<const std::uint8_t> buffer) override
    {
        auto record = ParsePlayerRecord(buffer);
        if (record)
            say("details user=" + std::to_string(record->user_id()) +
                " title=" + GetWealthTitle(record->silver()));
    }

private:
    HarnessApp& m_app;
    QWidget& m_window;
    std::int32_t m_handle { 0 };
    LobbyDataReceiver m_receiver { m_app, *this };
};

} // namespace

int main(int argc, char** argv)
{
    QApplication qt(argc, argv);
    HarnessApp app;
    app.SetCommandLine(argc > 1 ? argv[1] : "");
    if (!app.InitInstance()) {
        say("start-up failed");
        app.ExitInstance();
        return 1;
    }
    QWidget window;
    HarnessFrame frame(app, window);
    auto endpoint = FrameLobbyEndpoint::open(&window, [&frame](const platform::LobbyRecord& record) {
        if (record.message != platform::kWmCopyData)
            return 0u;
        return frame.receiver().OnCopyData(record.wparam, record.bytes);
    });
    if (!endpoint) {
        say("no endpoint");
        app.ExitInstance();
        return 1;
    }
    frame.set_handle(endpoint->handle());
    app.SetMainFrame(&frame);
    window.setWindowTitle(QString::fromStdString(gbk::to_utf8(app.GetWindowTitle())));
    window.show();
    app.RegisterMainWnd(endpoint->handle());
    say("registered " + std::to_string(endpoint->handle()));

    QTimer watchdog;
    QObject::connect(&watchdog, &QTimer::timeout, [&app] {
        if (!app.IsHallAlive()) {
            say("lobby gone");
            QApplication::quit();
        }
    });
    watchdog.start(1000);
    int result = qt.exec();
    endpoint.reset();
    app.SetMainFrame(nullptr);
    app.ExitInstance();
    return result;
}
