// The look-at-hand permission against the test game server: the game's application sits at
// chair 1 with its real connection, a raw client looks on at that chair, a hand runs with bots in
// the other chairs, and the player list's menu item grants and then withdraws the permission.
// The server records each, and the onlooker sees the concealed tiles, then no more of them.
#include "../../client/ConnectFixture.h"
#include "../../net/NoticeOwner.h"
#include "../../net/TestServerProcess.h"
#include "AppFixture.h"
#include "client/CGameConnect.h"
#include "client/MenuResources.h"
#include "client/core/GameRequests.h"
#include "client/panes/PaneMessages.h"
#include "table/core/GameMessageNotices.h"
#include "table/core/GameMessages.h"
#include "table/core/TableRecords.h"
#include "table/frame/CMainFrame.h"
#include "table/panes/CMJGamePlayerView.h"
#include "tests/tools/RawClient.h"

#include <QApplication>

namespace {

using namespace tabletest;
using nettest::Bytes;
using servertest::RawClient;

constexpr int kLooker = 301;
constexpr int kChair = 1;

class LookRoundTrip : public AppTest
{
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        m_server = std::make_unique<nettest::TestServerProcess>(
            m_folders.keys().string(),
            std::vector<std::string> { "--seed", "5", "--bot-delay", "300", "--deal-wait", "0",
                                       "--discard-seconds", "3", "--claim-seconds", "2" });
        ASSERT_GT(m_server->port(), 0);
        client_test::TableDescription table = client_test::four_seats();
        table.lookers = { { kLooker, kChair, 1, "旁观者" } };
        ASSERT_TRUE(client_test::seat_app(m_app, table, "127.0.0.1", m_server->port()));
        m_app.SetChairCount(4);
        // No lobby here: the frame's lobby check would end the player menu's event loop.
        m_app.SetStandalone(1);
    }
    void TearDown() override
    {
        m_frame.reset();
        m_app.SetMainFrame(nullptr);
        if (client::CGameConnect* connection = m_app.GetConnect())
            connection->Disconnect();
    }

    // The onlooker's enter-game request; true once the server answered it.
    bool enter_onlooker(RawClient& looker)
    {
        client::EnterGameValues values;
        values.user_id = kLooker;
        values.game_id = 7;
        values.room_id = 3;
        values.table_no = 12;
        values.chair_no = kChair;
        values.look_on = 1;
        client::EnterGameBody body;
        body.fill(values);
        looker.request(client::request_id::kEnterGame, Bytes(body.data(), body.data() + body.size));
        return looker.pump(client_test::kSettleMs, [&] { return !looker.m_replies.empty(); }) &&
               !looker.m_replies.empty();
    }
    // The menu item 1906 of the onlooker's row, chosen.
    void choose_look_item()
    {
        auto* players = dynamic_cast<table::CMJGamePlayerView*>(m_frame->GetPlayerView());
        ASSERT_NE(players, nullptr);
        client::CGameListCtrl& list = players->List();
        const int row = list.FindItemByData(kLooker);
        ASSERT_GE(row, 0);
        list.clearSelection();
        list.topLevelItem(row)->setSelected(true);
        const client_test::ActWhenShown close_menu(client_test::close_open_popup, "the player menu");
        players->OnContextMenuRequest(QPoint(-1, -1));
        ASSERT_NE(players->FillPlayerMenu(), nullptr);
        ASSERT_TRUE(players->OnMenuCommand(client::kCmdAllowLook));
    }
    // The onlooker's notices of one id after `from`.
    static std::vector<servertest::Received> notices(RawClient& looker, std::int32_t id, std::size_t from)
    {
        std::vector<servertest::Received> found;
        for (std::size_t i = from; i < looker.m_notices.size(); ++i)
            if (looker.m_notices[i].id == id)
                found.push_back(looker.m_notices[i]);
        return found;
    }

    nettest::NoticeOwner m_owner;
    std::unique_ptr<nettest::TestServerProcess> m_server;
    std::unique_ptr<table::CMainFrame> m_frame;
};

TEST_F(LookRoundTrip, TheServerKeepsTheGrantAndTheWithdrawalAndTheOnlookerSeesAccordingly)
{
    client::CGameConnect& connection = *m_app.GetConnect();
    ASSERT_EQ(connection.InitCipher(), 1);
    connection.SetNotifyThread(m_owner.handle());
    int proxy_failed = 0;
    ASSERT_TRUE(connection.Connect("", "127.0.0.1", m_server->port(), proxy_failed));
    std::string text;
    ASSERT_TRUE(connection.EnterGame(text)) << text;
    ASSERT_FALSE(m_server->wait_for("entered ", client_test::kSettleMs).empty());

    auto key = platform::KeyFile::parse_hex_key(client_test::TestFolders::kGameKeyHex);
    ASSERT_TRUE(key);
    RawClient looker(m_server->port(), key->data());
    ASSERT_TRUE(looker.connected());
    ASSERT_TRUE(enter_onlooker(looker));
    ASSERT_FALSE(m_server->wait_for("onlooker ", client_test::kSettleMs).empty());
    ASSERT_TRUE(connection.SendStartGame(text)) << text;
    ASSERT_FALSE(m_server->wait_for("hand 1 ", 10000).empty());

    m_frame = std::make_unique<table::CMainFrame>(m_app);
    ASSERT_TRUE(m_frame->OnCreate());
    m_app.SetMainFrame(m_frame.get());
    m_frame->show();
    m_frame->GetPlayerView()->OnInitialUpdate();
    platform::send(m_frame->GetPlayerView()->handle(), client::kPaneGameEntered);

    // The grant: the server records it and the onlooker gets the answer and the chair's faces.
    std::size_t mark = looker.m_notices.size();
    choose_look_item();
    EXPECT_FALSE(m_server->wait_for("look-answer 1 1 301", client_test::kSettleMs).empty());
    looker.pump(client_test::kSettleMs,
                [&] { return !notices(looker, table::game_notice::kHandTiles, mark).empty(); });
    const auto answers = notices(looker, table::game_notice::kLookAtHandAnswer, mark);
    ASSERT_FALSE(answers.empty());
    std::string refusal;
    auto answer = table::LookAnswerNotice::Parse(platform::ByteReader(answers.back().payload), {}, refusal);
    ASSERT_TRUE(answer) << refusal;
    EXPECT_EQ(answer->allowed, 1);
    EXPECT_EQ(answer->asker, kLooker);
    const auto hands = notices(looker, table::game_notice::kHandTiles, mark);
    ASSERT_FALSE(hands.empty());
    auto hand = table::HandTilesNotice::Parse(platform::ByteReader(hands.back().payload), {}, refusal);
    ASSERT_TRUE(hand) << refusal;
    EXPECT_EQ(hand->chair, kChair);
    ASSERT_GT(hand->count, 0);
    for (int i = 0; i < hand->count; ++i)
        EXPECT_NE(hand->tiles[static_cast<std::size_t>(i)], table::kWireUnknownTile);

    // The withdrawal: recorded, answered with 0, and the chair's next draw reaches the onlooker
    // face down.
    mark = looker.m_notices.size();
    choose_look_item();
    EXPECT_FALSE(m_server->wait_for("look-answer 1 0 301", client_test::kSettleMs).empty());
    auto own_draw = [&] {
        for (const auto& notice : notices(looker, table::game_notice::kDrawTile, mark)) {
            auto draw = table::DrawNotice::Parse(platform::ByteReader(notice.payload), {}, refusal);
            if (draw && draw->chair == kChair)
                return draw;
        }
        return std::optional<table::DrawNotice>();
    };
    looker.pump(30000, [&] { return own_draw().has_value(); });
    const auto withdrawn = notices(looker, table::game_notice::kLookAtHandAnswer, mark);
    ASSERT_FALSE(withdrawn.empty());
    answer = table::LookAnswerNotice::Parse(platform::ByteReader(withdrawn.back().payload), {}, refusal);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->allowed, 0);
    ASSERT_TRUE(own_draw()) << "chair 1 drew nothing the onlooker heard of";
    EXPECT_EQ(own_draw()->tile, table::kWireUnknownTile);
}

} // namespace
