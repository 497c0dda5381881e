#pragma once
// The game's application at a table without a lobby or server: folders of its own, a screen of a
// chosen size, a scripted connection, and records of the message boxes, pauses and what reached
// the table scene.

#include "../../client/ConnectFixture.h"
#include "../../client/GuiWait.h"
#include "../../client/TestApp.h"
#include "client/CGameMsgDlg.h"
#include "platform/qt/GuiQueue.h"
#include "table/app/CQuliApp.h"
#include "table/base/TableScene.h"
#include "table/core/CMJSeatMap.h"
#include "table/core/CMJSeatPainter.h"

#include <QEvent>
#include <QObject>
#include <QSize>
#include <functional>
#include <string>
#include <vector>

namespace tabletest {

// Sets the flag when its window is asked to close.
class CloseWatcher final : public QObject
{
public:
    CloseWatcher(QObject* parent, bool& closed) : QObject(parent), m_closed(closed) {}
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Close)
            m_closed = true;
        return false;
    }

private:
    bool& m_closed;
};

struct Box
{
    std::string text;
    std::string ok;
    std::string cancel;
    int seconds { 0 };
    int type { 0 };
    bool connected { false }; // the game connection was still up while the box showed
};

// A table scene without an engine object that records what the application asks of it.
class RecordingScene final : public table::TableScene
{
public:
    explicit RecordingScene(table::ITableHost& host, int view_kind) : m_seat_map(host)
    {
        m_seat_map.SetViewKind(view_kind);
    }
    std::vector<std::string> calls;
    table::ISeatPainterPort* port { nullptr }; // what it gives the seat painter to redraw through

    engine::GameBase* GetGame() override { return nullptr; }
    table::ISeatPainterPort* GetSeatPainterPort() override { return port; }
    table::CMJSeatMap& GetSeatMap() override { return m_seat_map; }
    table::IMJTableHandlers* GetTableHandlers() override { return nullptr; }
    void LogGameMessage(std::int32_t id, std::span<const std::uint8_t> body) override
    {
        calls.push_back("LogGameMessage " + std::to_string(id) + " " + std::to_string(body.size()));
    }
    void ClearTable() override { calls.push_back("ClearTable"); }
    void RestoreTable() override { calls.push_back("RestoreTable"); }
    void RefreshItems(int kind) override { calls.push_back("RefreshItems " + std::to_string(kind)); }
    void ResetAfterHand() override { calls.push_back("ResetAfterHand"); }
    void RelayoutScene() override { calls.push_back("RelayoutScene"); }
    void ReloadSkinBitmaps() override { calls.push_back("ReloadSkinBitmaps"); }

private:
    table::CMJSeatMap m_seat_map;
};

class TestQuliApp : public table::CQuliApp
{
public:
    QSize screen { 1024, 768 };
    std::filesystem::path program, data;
    std::vector<Box> boxes;
    std::vector<int> waits;
    // Runs inside each blocking pause (which never sleeps here): what happens while it holds.
    std::function<void(int)> during_wait;
    client::CGameConnect* connection { nullptr };
    table::TableScene* scene { nullptr };

    using CGameApp::SetStandalone;
    using CQuliApp::SceneHost;
    int GetScreenWidth() const override { return screen.width(); }
    int GetScreenHeight() const override { return screen.height(); }
    int IsLowResolution() const override { return LowResolutionFor(screen.width()); }
    std::string ProgramFolder() const override { return std::filesystem::path(program).string(); }
    std::string DataFolder() const override { return std::filesystem::path(data).string(); }
    client::CGameConnect* GetConnect() override { return connection ? connection : CQuliApp::GetConnect(); }
    table::TableScene* GetTableScene() override { return scene ? scene : CQuliApp::GetTableScene(); }
    int GameMessageBox(const std::string& text, const std::string& ok, const std::string& cancel,
                       int* seconds, int type, int, int, int, int) override
    {
        client::CGameConnect* game = GetConnect();
        boxes.push_back({ text, ok, cancel, seconds ? *seconds : -1, type, game && game->IsConnected() });
        return client::IDOK;
    }
    void WaitBlocking(int ms) override
    {
        waits.push_back(ms);
        if (during_wait)
            during_wait(ms);
    }
};

// The application, its folders and the GUI queue, set up for each test.
class AppTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_app.program = m_folders.program();
        m_app.data = m_folders.data();
    }

    struct QtFirst
    {
        QtFirst() { client_test::app(); }
    } m_qt;
    client_test::TestFolders m_folders;
    platform::GuiQueue m_queue;
    TestQuliApp m_app;
};

} // namespace tabletest
