// The dispatcher of the framework's notifications, each payload checked before it is read.
#include "FrameFixture.h"
#include "client/IconMenuStyle.h"
#include "client/MenuResources.h"
#include "platform/LobbyLink.h"
#include "platform/qt/BlockingWait.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMenu>
#include <QTimer>
#include <array>
#include <condition_variable>
#include <mutex>

using namespace client;
using namespace client_test;

namespace {

class GameNotify : public FrameWindow
{
protected:
    void SetUp() override
    {
        FrameWindow::SetUp();
        m_app.notify = &m_dispatcher;
    }

    // One 52-byte entry of a score update.
    static std::vector<std::uint8_t> score_entry(int user, int score, int silver, int level,
                                                 const std::string& text)
    {
        std::vector<std::uint8_t> entry = le_ints({ 0, 0, 0, 0, user, 0, score, silver, level }, 52);
        std::copy(text.begin(), text.end(), entry.begin() + 36);
        return entry;
    }

    CGameNotify m_dispatcher;
};

std::vector<std::uint8_t> operator+(std::vector<std::uint8_t> a, const std::vector<std::uint8_t>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

} // namespace

TEST_F(GameNotify, ScoreUpdatesWriteTheRecordsOfPlayersAtTheTable)
{
    add_player_view();
    const int rows = m_players->List().GetItemCount();
    ASSERT_GT(rows, 0);
    const auto update = le_ints({ 3 }) + score_entry(102, 900, 4500, 7, "高手") +
                        score_entry(777, 1, 2, 3, "x") + score_entry(300, 5, 6, 2, "新人");
    EXPECT_EQ(m_dispatcher.Dispatch(211030, update), 1);
    const PlayerInfo* seated = m_app.FindPlayer(102);
    ASSERT_TRUE(seated);
    EXPECT_EQ(seated->score(), 900);
    EXPECT_EQ(seated->silver(), 4500);
    EXPECT_EQ(seated->level_value(), 7);
    EXPECT_EQ(seated->level_text(), "高手");
    EXPECT_EQ(m_app.FindPlayer(300)->level_text(), "新人");
    EXPECT_EQ(m_app.FindPlayer(777), nullptr);
    // The player list shows the new values; the stranger's entry adds no row.
    for (const char* cell : { "|900|", "|4500|", "|高手|" })
        EXPECT_NE(player_row(102).find(cell), std::string::npos) << cell;
    EXPECT_NE(player_row(300).find("新人"), std::string::npos) << player_row(300);
    EXPECT_EQ(m_players->List().GetItemCount(), rows);

    // A level text without its zero is read within its 16 bytes only.
    auto unterminated = score_entry(103, 1, 1, 1, "");
    std::fill(unterminated.begin() + 36, unterminated.end(), 'A');
    m_dispatcher.Dispatch(211030, le_ints({ 1 }) + unterminated);
    EXPECT_EQ(m_app.FindPlayer(103)->level_text(), std::string(15, 'A')); // the record's room keeps 15

    // Counts that do not match the bytes: nothing changes.
    const struct
    {
        const char* name;
        std::vector<std::uint8_t> payload;
    } refused[] = {
        { "empty", {} },
        { "count only", le_ints({ 1 }) },
        { "one entry short", le_ints({ 2 }) + score_entry(102, 1, 1, 1, "y") },
        { "negative count", le_ints({ -1 }) + score_entry(102, 1, 1, 1, "y") },
        { "huge count", le_ints({ 0x7FFFFFFF }) + score_entry(102, 1, 1, 1, "y") },
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.name);
        m_dispatcher.Dispatch(211030, r.payload);
        EXPECT_EQ(m_app.FindPlayer(102)->score(), 900);
    }
}

TEST_F(GameNotify, TheTableClosedNotificationDisconnectsAndKeepsTheWindow)
{
    run_game_timer();
    m_frame->show();
    EXPECT_TRUE(m_frame->table_open());
    m_dispatcher.Dispatch(211000, {});
    EXPECT_FALSE(m_frame->table_open());
    EXPECT_EQ(m_table_view->ended, 1);
    EXPECT_EQ(m_connect.GetConnId(), 0);
    EXPECT_TRUE(m_frame->isVisible());
    EXPECT_TRUE(m_app.boxes.empty());
    // A player who leaves afterwards does not close it.
    m_frame->OnPlayerLeft({ 0, 102, 12, 2 });
    m_frame->OnTimer(CGameFrameWnd::kCloseTimer);
    wait_until([] { return false; }, 30);
    EXPECT_EQ(m_frame->count(CGameFrameWnd::kWmClose), 0);
}

TEST_F(GameNotify, TheTableEndTextsNameThePlayerAndCloseTheWindow)
{
    const struct
    {
        int id;
        int user;
        const char* text;
    } cases[] = {
        { 211110, 102, "西家的银子不够了，这一桌游戏结束。" },
        { 211130, 100, "东家的积分不够了，这一桌游戏结束。" },
        { 211132, 103, "北家的积分超出限制，这一桌游戏结束。" },
        { 211110, 999, "的银子不够了，这一桌游戏结束。" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        renew_frame();
        m_app.boxes.clear();
        m_dispatcher.Dispatch(c.id, le_ints({ c.user }));
        ASSERT_EQ(m_app.boxes.size(), 1u);
        EXPECT_EQ(m_app.boxes[0].text, c.text);
        EXPECT_EQ(m_app.boxes[0].seconds, 5);
        EXPECT_EQ(m_app.boxes[0].type, msgbox_type::kInformation);
        ASSERT_TRUE(wait_until([&] { return m_frame->count(CGameFrameWnd::kWmClose) == 1; }));
    }
    renew_frame();
    m_app.boxes.clear();
    for (int id : { 211110, 211130, 211132 })
        m_dispatcher.Dispatch(id, std::vector<std::uint8_t> { 1, 2, 3 }); // shorter than a user id
    EXPECT_TRUE(m_app.boxes.empty());
}

// The box's event loop dispatches what arrives while it is up: further table ends and a lost
// connection open no second box and post no second close; the lost connection still disconnects.
TEST_F(GameNotify, ATableThatIsEndingOpensNoSecondBox)
{
    m_frame->show();
    m_app.during_box = [&] {
        for (int i = 0; i < 50; ++i)
            notify(42, std::array { 211110, 211130, 211132 }[i % 3], le_ints({ 102 }));
        notify(42, net::kNotifyClosed);
        m_dispatcher.Dispatch(211130, le_ints({ 100 }));
        EXPECT_EQ(m_frame->count(CGameFrameWnd::kWmClose), 0) << "a close while the box is up";
    };
    m_dispatcher.Dispatch(211130, le_ints({ 100 }));
    ASSERT_EQ(m_app.boxes.size(), 1u);
    EXPECT_EQ(m_app.boxes[0].text, "东家的积分不够了，这一桌游戏结束。");
    EXPECT_EQ(m_connect.GetConnId(), 0);
    ASSERT_TRUE(wait_until([&] { return !m_frame->isVisible(); }));
    wait_until([] { return false; }, 30);
    EXPECT_EQ(m_frame->count(CGameFrameWnd::kWmClose), 1);
    EXPECT_EQ(m_app.boxes.size(), 1u);
}

// A request's blocking wait holds the notifications: none is dispatched inside it, and the held
// table ends then open one box.
TEST_F(GameNotify, NotificationsWaitUntilABlockingWaitIsOver)
{
    for (int id : { 211110, 211130, 211132 }) {
        auto block = std::make_unique<net::NkbConnBlock>();
        block->connection_id = 42;
        auto record = std::make_unique<net::NkbMsgRecord>();
        record->SetMessageId(id);
        const auto payload = le_ints({ 102 });
        record->SetPayload(payload.data(), payload.size());
        platform::post(m_frame->message_handle(), net::kNkbSocketMessage, 0, 0,
                       std::make_unique<net::NkbSocketNotice>(std::move(block), std::move(record)));
    }
    platform::BlockingWait::sleep(std::chrono::milliseconds(60));
    EXPECT_TRUE(m_app.boxes.empty());
    ASSERT_TRUE(wait_until([&] { return m_frame->count(CGameFrameWnd::kWmClose) == 1; }));
    EXPECT_EQ(m_app.boxes.size(), 1u);
}

TEST_F(GameNotify, ChatCallsAndOnlookersReachTheChatPane)
{
    // Without a chat pane nothing is called.
    m_dispatcher.Dispatch(201210, le_ints({ 102, 3, 12, 2 }, 128));
    EXPECT_FALSE(m_frame->show_chat_text("x"));

    add_chat_view();
    auto chat = le_ints({ 102, 3, 12, 2 }, 128);
    const std::string line = "大家好";
    std::copy(line.begin(), line.end(), chat.begin() + 48);
    m_dispatcher.Dispatch(201210, chat);
    EXPECT_NE(chat_text().find("西家说: 大家好"), std::string::npos) << chat_text();
    m_dispatcher.Dispatch(201200, le_ints({ 102, 3, 12, 2, 101, 1 }, 40));
    EXPECT_NE(chat_text().find("西家呼叫 自己"), std::string::npos) << chat_text();
    m_dispatcher.Dispatch(211020, le_ints({ 300 }));
    EXPECT_NE(chat_text().find("旁观退出旁观"), std::string::npos) << chat_text();
    EXPECT_TRUE(m_frame->show_chat_text("<c=255>系统消息\n"));
    EXPECT_NE(chat_text().find("系统消息"), std::string::npos) << chat_text();
}

TEST_F(GameNotify, OnlyACallForTheOwnUserPlaysTheCallSound)
{
    m_dispatcher.Dispatch(201200, le_ints({ 100, 3, 12, 0, 101, 1 }, 40));
    m_dispatcher.Dispatch(201200, le_ints({ 100, 3, 12, 0, 102, 2 }, 40));
    m_dispatcher.Dispatch(201200, le_ints({ 100, 3, 12, 0, 101 })); // 20 bytes: refused
    ASSERT_EQ(m_app.sounds.size(), 1u);
    EXPECT_EQ(m_app.sounds[0], std::make_pair(29012, 1u));
}

TEST_F(GameNotify, OnlookersComeAndGoInThePlayerList)
{
    add_player_view();
    ASSERT_FALSE(player_row(300).empty());
    m_dispatcher.Dispatch(211020, le_ints({ 300 }));
    EXPECT_TRUE(player_row(300).empty());
    EXPECT_EQ(m_app.FindPlayer(300), nullptr);

    // The lobby's onlooker takes the freed slot and gets its row.
    PlayerInfo next;
    next.set_user_id(301);
    next.set_user_name("新来");
    next.set_look_on(1);
    ASSERT_TRUE(m_app.StoreLooker(next));
    m_frame->looker_joined(next);
    EXPECT_EQ(player_row(301).rfind("新来|", 0), 0u) << player_row(301);
}

// The player menu runs its own event loop, in which the server's notices arrive. The menu is
// opened with the menu key on the user's row; `inside` runs every few milliseconds in the menu's
// loop from when the menu is up until it closes, with the menu.
void open_player_menu(CGamePlayerView& view, int user, const std::function<void(QMenu&)>& inside)
{
    CGameListCtrl& list = view.List();
    list.clearSelection();
    const int row = list.FindItemByData(user);
    ASSERT_GE(row, 0);
    list.topLevelItem(row)->setSelected(true);
    QTimer tick;
    QElapsedTimer open_for;
    open_for.start();
    QObject::connect(&tick, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        if (open_for.hasExpired(kSettleMs)) {
            ADD_FAILURE() << "the menu stayed open";
            menu->close();
            return;
        }
        inside(*menu);
    });
    tick.start(5);
    view.OnContextMenuRequest(QPoint(-1, -1));
}

// Chooses the command's item as the keyboard does.
void choose(QMenu& menu, std::uint32_t command)
{
    for (QAction* action : menu.actions())
        if (action->property(kIconMenuCommandProperty).toULongLong() == command)
            menu.setActiveAction(action);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(&menu, &enter);
}

class PlayerMenu : public GameNotify
{
protected:
    void SetUp() override
    {
        GameNotify::SetUp();
        TableDescription table = four_seats();
        table.lookers.push_back({ 301, 1, 1, "看客" });
        reseat(table);
        m_app.LoadPortrait();
        add_chat_view();
        add_player_view();
        m_players->resize(480, 400);
        m_players->show();
        // Every row in view, so that the menu key finds the selected row where it stands.
        CGameListCtrl& list = m_players->List();
        ASSERT_TRUE(wait_until(
            [&] {
                const QRect last = list.visualItemRect(list.topLevelItem(list.GetItemCount() - 1));
                return !last.isEmpty() && list.viewport()->rect().contains(last);
            },
            kSettleMs));
    }
};

// Onlooker 300 leaves (a real 211020) while the menu is up: the choice still acts on the user the
// menu was opened for, whose row has moved up, and on nobody once that user has left too.
TEST_F(PlayerMenu, TheChoiceActsOnTheUserItWasOpenedForWhileOthersLeave)
{
    const struct
    {
        const char* name;
        int menu_user;
        int leaving;
        std::uint32_t command;
        const char* input;
    } cases[] = {
        { "address the onlooker behind the one leaving", 301, 300, kCmdPlayerName, "看客," },
        { "the menu's own user leaves", 301, 301, kCmdPlayerName, "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_chat->InputBox()->setEditText(QString());
        bool posted = false;
        open_player_menu(*m_players, c.menu_user, [&](QMenu& menu) {
            if (!posted) {
                posted = true;
                post_notice(42, CGameNotify::kLookerLeft, le_ints({ c.leaving }));
            } else if (player_row(c.leaving).empty()) {
                choose(menu, c.command);
            }
        });
        EXPECT_TRUE(player_row(c.leaving).empty());
        EXPECT_EQ(gbk::from_qstring(m_chat->InputBox()->currentText()), c.input);
        if (c.menu_user != c.leaving) {
            EXPECT_EQ(m_players->MenuRow(), m_players->List().FindItemByData(c.menu_user));
        }
    }
    EXPECT_EQ(m_players->List().GetItemCount(), 4);
}

// A call chosen while an onlooker leaves goes to the seated player the menu was opened for.
TEST_F(PlayerMenu, ACallChosenWhileAnOnlookerLeavesCallsTheRightClickedPlayer)
{
    bool posted = false;
    open_player_menu(*m_players, 103, [&](QMenu& menu) {
        if (!posted) {
            posted = true;
            post_notice(42, CGameNotify::kLookerLeft, le_ints({ 300 }));
        } else if (player_row(300).empty()) {
            choose(menu, kCmdCallPlayer);
        }
    });
    ASSERT_EQ(sent_count(201200), 1);
    const SentRequest& call = m_connect.sent.back();
    EXPECT_EQ(le_at(call.body, 16), 103);
    EXPECT_EQ(le_at(call.body, 20), 3);
    EXPECT_NE(chat_text().find("自己呼叫 北家"), std::string::npos) << chat_text();
}

// The view is destroyed while its menu is up, after the menu's own user left: the menu closes and
// nothing of the view is touched afterwards.
TEST_F(PlayerMenu, TheViewMayBeDestroyedWhileItsMenuIsOpen)
{
    CGamePlayerView* view = m_players.get();
    bool posted = false;
    bool destroyed = false;
    open_player_menu(*view, 301, [&](QMenu&) {
        if (!posted) {
            posted = true;
            post_notice(42, CGameNotify::kLookerLeft, le_ints({ 301 }));
        } else if (!destroyed && player_row(301).empty()) {
            destroyed = true;
            m_frame->player_view = nullptr;
            m_players.reset();
        }
    });
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_EQ(m_app.FindPlayer(301), nullptr);
    // The next notice finds no view and goes on.
    notify(42, CGameNotify::kLookerLeft, le_ints({ 300 }));
    EXPECT_EQ(m_app.FindPlayer(300), nullptr);
}

TEST_F(GameNotify, AnOnlookerWhoLeftFreesTheSlot)
{
    ASSERT_NE(m_app.FindPlayer(300), nullptr);
    m_dispatcher.Dispatch(211020, le_ints({ 102 })); // seated: refused
    EXPECT_NE(m_app.FindPlayer(102), nullptr);
    m_dispatcher.Dispatch(211020, le_ints({ 555 }));                   // unknown: nothing
    m_dispatcher.Dispatch(211020, std::vector<std::uint8_t> { 0x2C }); // short
    EXPECT_NE(m_app.FindPlayer(300), nullptr);
    m_dispatcher.Dispatch(211020, le_ints({ 300 }));
    EXPECT_EQ(m_app.FindPlayer(300), nullptr);
    PlayerInfo next;
    next.set_user_id(301);
    EXPECT_TRUE(m_app.StoreLooker(next));
}

TEST_F(GameNotify, TheLobbyHearsTheServersValueAndOtherIdsDoNothing)
{
    std::mutex lock;
    std::condition_variable arrived;
    std::vector<platform::LobbyRecord> records;
    auto lobby = platform::LobbyEndpoint::open(0, [&](const platform::LobbyRecord& r) {
        std::lock_guard guard(lock);
        records.push_back(r);
        arrived.notify_all();
        return 1u;
    });
    ASSERT_TRUE(lobby);
    m_app.SetStandalone(0);
    m_app.SetCommandLine(hand_over_line(m_table, static_cast<int>(lobby->handle())));
    ASSERT_TRUE(m_app.ParseCommandLine());
    m_dispatcher.Dispatch(211025, le_ints({ 8080 }));
    m_dispatcher.Dispatch(211025, {});
    {
        std::unique_lock guard(lock);
        ASSERT_TRUE(arrived.wait_for(guard, std::chrono::seconds(3), [&] { return !records.empty(); }));
    }
    EXPECT_EQ(records[0].message, kHallServerValue);
    EXPECT_EQ(records[0].wparam, static_cast<std::uint32_t>(m_frame->window_handle()));
    EXPECT_EQ(records[0].lparam, 8080u);

    for (int id : { 0, 1, 2, 200500, 221170, -5 })
        EXPECT_EQ(m_dispatcher.Dispatch(id, le_ints({ 1, 2, 3 })), 0) << id;
    EXPECT_TRUE(m_app.boxes.empty());
    std::lock_guard guard(lock);
    EXPECT_EQ(records.size(), 1u);
}
