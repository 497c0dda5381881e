#pragma once
// The frame window at a table, for tests of the frame and the dispatcher: an application that
// records its message boxes, pauses and sounds, a dispatcher that records what reaches it, a
// table view that counts its ends, and a frame that records its messages.

#include "ConnectFixture.h"
#include "GuiWait.h"
#include "client/CGameFrameWnd.h"
#include "client/CGameMsgDlg.h"
#include "client/CGameNotify.h"
#include "client/panes/CGameChatView.h"
#include "client/panes/CGamePlayerView.h"
#include "client/panes/CGameTableView.h"
#include "net/NkbSocketNotice.h"
#include "platform/Messages.h"
#include "platform/qt/GbkQt.h"
#include "platform/qt/GuiQueue.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>

namespace client_test {

using namespace client;

struct Box
{
    std::string text;
    int seconds;
    int type;
};

class FrameApp : public TableApp
{
public:
    std::vector<Box> boxes;
    std::deque<int> answers; // IDOK unless told
    std::vector<int> waits;
    CGameNotify* notify { nullptr };
    ISkinManager* skins { nullptr };
    std::vector<std::pair<int, std::uint32_t>> sounds;

    // Runs once inside the next box, as the box's event loop would run what arrives meanwhile.
    std::function<void()> during_box;

    int GameMessageBox(const std::string& text, const std::string&, const std::string&, int* seconds,
                       int type, int, int, int, int) override
    {
        boxes.push_back({ text, seconds ? *seconds : -1, type });
        if (auto inside = std::exchange(during_box, nullptr))
            inside();
        int answer = answers.empty() ? IDOK : answers.front();
        if (!answers.empty())
            answers.pop_front();
        return answer;
    }
    void WaitBlocking(int ms) override { waits.push_back(ms); }
    void PlaySound(int id, std::uint32_t flags) override { sounds.emplace_back(id, flags); }
    CGameNotify* GetNotify() override { return notify; }
    ISkinManager* GetSkinManager() override { return skins; }
};

struct Dispatched
{
    int id;
    std::vector<std::uint8_t> payload;
};

class RecordingNotify : public CGameNotify
{
public:
    std::vector<Dispatched> seen;
    int Dispatch(int id, std::span<const std::uint8_t> data) override
    {
        seen.push_back({ id, std::vector<std::uint8_t>(data.begin(), data.end()) });
        return 0;
    }
};

class RecordingTableView : public CGameTableView
{
public:
    RecordingTableView() : CGameTableView(0) {}
    int ended { 0 };
    void EndGame() override { ++ended; }
};

class TestFrame : public CGameFrameWnd
{
public:
    using CGameFrameWnd::CGameFrameWnd;
    std::vector<platform::MessageId> messages;
    RecordingTableView* table_view { nullptr };
    CGameChatView* chat_view { nullptr };
    CGamePlayerView* player_view { nullptr };
    CGameTableView* GetTableView() override { return table_view; }
    CGameChatView* GetChatView() override { return chat_view; }
    CGamePlayerView* GetPlayerView() override { return player_view; }
    using CGameFrameWnd::looker_joined;
    platform::LResult OnMessage(platform::Message& message) override
    {
        messages.push_back(message.id);
        if (message.id == kPaneGameEntered)
            return 1;
        return CGameFrameWnd::OnMessage(message);
    }
    int count(platform::MessageId id) const
    {
        return static_cast<int>(std::count(messages.begin(), messages.end(), id));
    }
};

class FrameWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        client_test::app();
        m_app.program = m_folders.program();
        m_app.data = m_folders.data();
        m_app.connection = &m_connect;
        m_app.notify = &m_notify;
        ASSERT_TRUE(seat_app(m_app, m_table));
        // No lobby here: the watchdog must not end the test's event loops.
        m_app.SetStandalone(1);
        m_connect.SetConnId(42);
        m_frame = std::make_unique<TestFrame>(m_app);
        ASSERT_TRUE(m_frame->OnCreate());
        m_app.SetMainFrame(m_frame.get());
    }
    void TearDown() override
    {
        m_frame.reset();
        m_app.StopCommThread();
    }

    // A new frame in place of the old one (an ending frame stays ending).
    void renew_frame()
    {
        m_frame = std::make_unique<TestFrame>(m_app);
        ASSERT_TRUE(m_frame->OnCreate());
        m_app.SetMainFrame(m_frame.get());
    }

    void reseat(const TableDescription& table)
    {
        m_table = table;
        m_app.SetStandalone(0);
        ASSERT_TRUE(seat_app(m_app, m_table));
        m_app.SetStandalone(1);
    }

    // Posts a server notification to the frame as the status thread relays it.
    void post_notice(std::int32_t connection, std::int32_t id, std::vector<std::uint8_t> payload = {})
    {
        auto block = std::make_unique<net::NkbConnBlock>();
        block->connection_id = connection;
        auto record = std::make_unique<net::NkbMsgRecord>();
        record->SetMessageId(id);
        record->SetPayload(payload.data(), payload.size());
        platform::post(m_frame->message_handle(), net::kNkbSocketMessage, 0, 0,
                       std::make_unique<net::NkbSocketNotice>(std::move(block), std::move(record)));
    }
    void notify(std::int32_t connection, std::int32_t id, std::vector<std::uint8_t> payload = {})
    {
        post_notice(connection, id, std::move(payload));
        wait_until([] { return false; }, 20);
    }

    // A real chat pane in the frame; its text as shown.
    void add_chat_view()
    {
        m_chat = std::make_unique<CGameChatView>(147);
        m_chat->OnInitialUpdate();
        m_frame->chat_view = m_chat.get();
    }
    std::string chat_text() const { return gbk::from_qstring(m_chat->ChatText().toPlainText()); }

    // A real player list in the frame, filled as on entering the table.
    void add_player_view()
    {
        m_players = std::make_unique<CGamePlayerView>(144);
        ASSERT_TRUE(m_players->CreatePane(nullptr));
        m_players->OnInitialUpdate();
        m_frame->player_view = m_players.get();
        platform::send(m_players->handle(), kPaneGameEntered);
    }
    // The cells of the user's row joined by '|', empty without a row.
    std::string player_row(int user) const
    {
        const CGameListCtrl& list = m_players->List();
        const int row = list.FindItemByData(user);
        std::string cells;
        for (int column = 0; row >= 0 && column < list.columnCount(); ++column)
            cells += list.GetItemText(row, column) + "|";
        return cells;
    }

    void run_game_timer()
    {
        m_table_view = std::make_unique<RecordingTableView>();
        m_frame->table_view = m_table_view.get();
        m_table_view->StartGameTimer();
    }

    int sent_count(int id) const
    {
        return static_cast<int>(std::count_if(m_connect.sent.begin(), m_connect.sent.end(),
                                              [id](const SentRequest& r) { return r.id == id; }));
    }

    TestFolders m_folders;
    platform::GuiQueue m_queue;
    TableDescription m_table { four_seats() };
    FrameApp m_app;
    ScriptedConnect m_connect;
    RecordingNotify m_notify;
    std::unique_ptr<RecordingTableView> m_table_view;
    std::unique_ptr<CGameChatView> m_chat;
    std::unique_ptr<CGamePlayerView> m_players;
    std::unique_ptr<TestFrame> m_frame;
};

} // namespace client_test
