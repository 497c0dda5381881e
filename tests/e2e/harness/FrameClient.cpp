// e2e_frame_client "<hand-over line>": the framework's whole client, started by the lobby: the
// status thread and dialog, the server connection with its version check, the frame window on
// the lobby link, the dispatcher of the server's notifications. It has no panes (the table
// client adds them). For the test that follows it, it reports on standard output:
//   frame shown                  the frame is up and registered with the lobby
//   game entered table_data=<f>  the enter-game request succeeded (0x8164)
//   connection lost              the server's connection ended
//   box <text>                   a message box opens (its countdown capped by QULI_TEST_BOX_SECONDS)
//   sound <id>                   a sound would play
//   start-up failed              InitInstance refused (the report went to the lobby)
//   quit <code>                  the message loop ended
#include "FrameMain.h"
#include "client/CGameApp.h"
#include "client/CGameConnect.h"
#include "client/CGameFrameWnd.h"
#include "client/CGameNotify.h"
#include "client/CSkinManager.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>

namespace {

using namespace client;

void say(const std::string& line)
{
    std::printf("%s\n", line.c_str()); // program text is GBK
    std::fflush(stdout);
}

class FrameClientApp : public CGameApp
{
public:
    FrameClientApp() : CGameApp("Quli", 21296, 2, 0) {}

    CGameConnect* GetConnect() override { return &m_connection; }
    CGameNotify* GetNotify() override { return &m_notify; }
    ISkinManager* GetSkinManager() override { return &m_skins; }
    std::span<std::uint8_t> GetTableConfigData() override { return m_table_data; }
    void PlaySound(int id, std::uint32_t) override { say("sound " + std::to_string(id)); }
    int GameMessageBox(const std::string& text, const std::string& ok, const std::string& cancel,
                       int* seconds, int type, int extra_height, int extra_width, int hide_cancel,
                       int focus_ok) override
    {
        say("box " + text);
        const char* cap = std::getenv("QULI_TEST_BOX_SECONDS");
        int capped = seconds ? *seconds : 10;
        if (cap && std::atoi(cap) > 0)
            capped = std::min(capped, std::atoi(cap));
        return CGameApp::GameMessageBox(text, ok, cancel, &capped, type, extra_height, extra_width,
                                        hide_cancel, focus_ok);
    }

private:
    CGameConnect m_connection { nullptr, 0, 0, 0 };
    CGameNotify m_notify;
    CSkinManager m_skins;
    std::vector<std::uint8_t> m_table_data = std::vector<std::uint8_t>(8192);
};

class FrameClientWindow : public CGameFrameWnd
{
public:
    using CGameFrameWnd::CGameFrameWnd;

    platform::LResult OnMessage(platform::Message& message) override
    {
        if (message.id == kPaneGameEntered) {
            say("game entered table_data=" + std::to_string(app().HasTableData()));
            return 1;
        }
        return CGameFrameWnd::OnMessage(message);
    }
    void OnConnectionLost() override
    {
        say("connection lost");
        CGameFrameWnd::OnConnectionLost();
    }
};

} // namespace

int main(int argc, char** argv)
{
    return e2e::run_frame_client<FrameClientApp, FrameClientWindow>(argc, argv, say);
}
