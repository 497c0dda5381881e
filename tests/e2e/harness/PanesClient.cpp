// e2e_panes_client "<hand-over line>": the framework's whole client with its chat and player-list
// panes, started by the lobby, connected to the game server. The frame hands the game-entered
// message to both panes, and the dispatcher's score updates reach the list, as the game's frame
// does. For the test that follows it, it reports on standard output:
//   frame shown                          the frame is up and registered with the lobby
//   row <user> <cell>|<cell>|...|        each row of the list, in order, then "rows end"
//                                        (after the game was entered and after each score update)
//   clicked empty, clicked <user>        double clicks it made (QULI_TEST_DOUBLE_CLICK=<user>)
//   quit <code>                          the message loop ended
#include "FrameMain.h"
#include "client/CGameApp.h"
#include "client/CGameConnect.h"
#include "client/CGameFrameWnd.h"
#include "client/CGameNotify.h"
#include "client/panes/CGameChatView.h"
#include "client/panes/CGamePlayerView.h"
#include "client/panes/PaneMessages.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

namespace {

using namespace client;

void say(const std::string& line)
{
    std::printf("%s\n", line.c_str()); // program text is GBK
    std::fflush(stdout);
}

// A double click as the window system delivers it: press, release, double click, release.
void double_click(QWidget* widget, QPoint at)
{
    QTest::mouseClick(widget, Qt::LeftButton, {}, at);
    QTest::mouseDClick(widget, Qt::LeftButton, {}, at);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, at);
}

void report_rows(CGamePlayerView& view)
{
    CGameListCtrl& list = view.List();
    for (int row = 0; row < list.GetItemCount(); ++row) {
        std::string line = "row " + std::to_string(list.GetItemData(row)) + " ";
        for (int column = 0; column < list.columnCount(); ++column)
            line += list.GetItemText(row, column) + "|";
        say(line);
    }
    say("rows end");
}

class PanesNotify : public CGameNotify
{
public:
    void OnScoreUpdate(std::span<const std::uint8_t> data) override
    {
        CGameNotify::OnScoreUpdate(data);
        CGameFrameWnd* frame = GetMainFrame();
        if (CGamePlayerView* players = frame ? frame->GetPlayerView() : nullptr)
            report_rows(*players);
    }
};

class PanesApp : public CGameApp
{
public:
    PanesApp() : CGameApp("Quli", 21296, 2, 0) {}
    CGameConnect* GetConnect() override { return &m_connection; }
    CGameNotify* GetNotify() override { return &m_notify; }
    std::span<std::uint8_t> GetTableConfigData() override { return m_table_data; }

private:
    CGameConnect m_connection { nullptr, 0, 0, 0 };
    PanesNotify m_notify;
    std::vector<std::uint8_t> m_table_data = std::vector<std::uint8_t>(8192);
};

class PanesFrame : public CGameFrameWnd
{
public:
    using CGameFrameWnd::CGameFrameWnd;

    // The panes take the place of the empty view the frame makes.
    bool OnCreate() override
    {
        if (!CGameFrameWnd::OnCreate())
            return false;
        auto* body = new QWidget(this);
        m_players = new CGamePlayerView(144, body);
        m_players->CreatePane(body);
        m_chat = new CGameChatView(147, body);
        auto* layout = new QHBoxLayout(body);
        layout->addWidget(m_players, 3);
        layout->addWidget(m_chat, 2);
        setCentralWidget(body);
        m_players->OnInitialUpdate();
        m_chat->OnInitialUpdate();
        return true;
    }
    CGameChatView* GetChatView() override { return m_chat; }
    CGamePlayerView* GetPlayerView() override { return m_players; }

    platform::LResult OnMessage(platform::Message& message) override
    {
        if (message.id != kPaneGameEntered)
            return CGameFrameWnd::OnMessage(message);
        platform::send(m_chat->handle(), kPaneGameEntered);
        platform::send(m_players->handle(), kPaneGameEntered);
        report_rows(*m_players);
        if (const char* user = std::getenv("QULI_TEST_DOUBLE_CLICK"))
            double_clicks_once_laid_out(std::atoi(user), kLayoutLooks);
        return 1;
    }

private:
    // Looks for the list's layout every 20 ms, for ten seconds at most.
    static constexpr int kLayoutLooks = 500;

    // The clicks once the list is laid out: the target's row has its place and empty space lies
    // below the last row; after the last look, whatever the list is like.
    void double_clicks_once_laid_out(int target, int looks_left)
    {
        CGameListCtrl& list = m_players->List();
        QWidget* viewport = list.viewport();
        const int row = list.FindItemByData(target);
        const int rows = list.GetItemCount();
        const bool laid_out =
            viewport->isVisible() && row >= 0 && rows > 0 &&
            !list.visualItemRect(list.topLevelItem(row)).isEmpty() &&
            list.visualItemRect(list.topLevelItem(rows - 1)).bottom() < viewport->height() - 4;
        if (laid_out || looks_left <= 0) {
            double_clicks(target);
            return;
        }
        QTimer::singleShot(
            20, this, [this, target, looks_left] { double_clicks_once_laid_out(target, looks_left - 1); });
    }

    void double_clicks(int target)
    {
        CGameListCtrl& list = m_players->List();
        QWidget* viewport = list.viewport();
        double_click(viewport, QPoint(10, viewport->height() - 3));
        say("clicked empty");
        const int row = list.FindItemByData(target);
        if (row < 0)
            return;
        double_click(viewport, list.visualItemRect(list.topLevelItem(row)).center());
        say("clicked " + std::to_string(target));
    }

    CGamePlayerView* m_players { nullptr };
    CGameChatView* m_chat { nullptr };
};

} // namespace

int main(int argc, char** argv)
{
    return e2e::run_frame_client<PanesApp, PanesFrame>(argc, argv, say);
}
