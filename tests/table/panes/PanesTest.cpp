// The game's own panes and dialogs in the game's frame: the player list's look-at-hand
// permission (menu states, the request sent, the set, the chat line, the request popup), the
// chat pane's game lines, the operate pane's buttons, the advert pane's score list, the settings
// dialog and its three settings' effects, and the player-details popup.
#include "../../engine/FakeAudio.h"
#include "../app/AppFixture.h"
#include "client/CGameNotify.h"
#include "client/CIconMenu.h"
#include "client/CLinkLabel.h"
#include "client/CLookRequestDlg.h"
#include "client/MenuFlags.h"
#include "client/MenuResources.h"
#include "client/ResourceSound.h"
#include "client/core/GameRequests.h"
#include "client/panes/CHtmlCtrl.h"
#include "client/panes/PaneMessages.h"
#include "platform/IniFile.h"
#include "platform/qt/GbkQt.h"
#include "rules/LogicRecords.h"
#include "table/core/CMJTableConfig.h"
#include "table/core/ChatLines.h"
#include "table/core/GameMessageNotices.h"
#include "table/core/GameMessages.h"
#include "table/dialogs/CGameSetDlg.h"
#include "table/dialogs/CPlayerInfoDlg.h"
#include "table/frame/CMainFrame.h"
#include "table/net/CQuliGameConnect.h"
#include "table/panes/CGameAdvertView.h"
#include "table/panes/CMJChatView2.h"
#include "table/panes/CMJGameChatView.h"
#include "table/panes/CMJGamePlayerView.h"
#include "table/panes/CMJOperateView.h"
#include "tools/skingen/catalog/AssetCatalog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEnterEvent>
#include <QLineEdit>
#include <QPushButton>

namespace {

using namespace tabletest;
namespace mf = client::mf;

// The own user sits at chair 1. The tests also rely on 100, 102 and 103 being the players of
// chairs 0, 2 and 3, in the order of the points and silver in a hand's result.
constexpr int kOwnUser = 101;
constexpr int kOwnChairLooker = 301; // watches chair 1, the own chair
constexpr int kOtherLooker = 300;    // watches chair 2

// The game's connection with the look-at-hand answer recorded (and failing on demand).
class RecordingConnect final : public table::CQuliGameConnect
{
public:
    using CQuliGameConnect::CQuliGameConnect;
    // One answer as it would have gone out: who asked and whether the look is allowed (1) or
    // forbidden (0). The defaulted comparison lets a whole vector of answers be checked with one
    // EXPECT_EQ.
    struct Sent
    {
        std::int32_t user;
        std::int32_t allow;
        bool operator==(const Sent&) const = default;
    };
    // Holds only answers that were sent successfully, oldest first. A failed call leaves it as it
    // was, so an empty vector also proves that no answer went out.
    std::vector<Sent> sent;
    bool fail { false };
    // Stands in for the network call. It returns 1 after recording, or 0 with an error text while
    // `fail` is set, so the callers' handling of both outcomes can be driven without a server.
    int SendLookAtHandAnswer(std::string& text, std::int32_t asker, std::int32_t allowed) override
    {
        if (fail) {
            text = "not connected";
            return 0;
        }
        sent.push_back({ asker, allowed });
        return 1;
    }
};

// Four seated players plus one onlooker at the own chair and one at another chair. The '<' in the
// second name is deliberate: the menu must show it unchanged, while the chat, which reads markup,
// must show the full-width ＜ instead.
client_test::TableDescription table_with_lookers()
{
    client_test::TableDescription table = client_test::four_seats();
    table.lookers = { { kOtherLooker, 2, 1, "旁观" }, { kOwnChairLooker, 1, 1, "看<我" } };
    return table;
}

std::string menu_text(client::CIconMenu& menu, std::uint32_t command)
{
    for (const auto& item : menu.items())
        if (item->command_id == command)
            return gbk::from_qstring(QString::fromStdU16String(item->text));
    return "<none>";
}

// Fixture for panes living in a real main frame. SetUp seats the default table and installs the
// recording connection; a test then calls show_frame and, when it needs panes filled with players
// and chat, enter_game after it. A test that wants another table calls seat again before
// show_frame, and one that wants skinned buttons loads the skin first and applies it once the
// frame exists.
class PanesTest : public AppTest
{
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        // The generated skins and program resources beside the program.
        for (const char* folder : { "skins", "res" })
            std::filesystem::create_directory_symlink(
                std::filesystem::path(QULI_BINARY_DIR) / "share" / folder, m_app.program / folder);
        // The application gets a plain pointer to this fixture's member, so every look-at-hand
        // answer of the panes ends in m_connect.sent.
        m_app.connection = &m_connect;
        seat(table_with_lookers());
    }
    void TearDown() override
    {
        // The frame works on m_app, so it is destroyed here while the application still exists,
        // and the application's raw pointer to it is cleared straight after. Both steps do no harm
        // when a test made no frame or has already dropped it.
        m_frame.reset();
        m_app.SetMainFrame(nullptr);
    }
    // Returns void because ASSERT_TRUE leaves only the function it stands in. A second call puts
    // another table in place of the one SetUp seated, which has to happen before the panes are
    // filled from it.
    void seat(const client_test::TableDescription& table)
    {
        ASSERT_TRUE(client_test::seat_app(m_app, table));
        m_app.SetChairCount(4);
    }
    void show_frame()
    {
        // No lobby here: the frame's lobby check would end every event loop after its first second,
        // the settings dialog's among them.
        m_app.SetStandalone(1);
        // The order matters: the frame builds its panes in OnCreate, is then made known to the
        // application, and only after that gets its size and is shown.
        m_frame = std::make_unique<table::CMainFrame>(m_app);
        ASSERT_TRUE(m_frame->OnCreate());
        m_app.SetMainFrame(m_frame.get());
        m_frame->setGeometry(QRect(QPoint(0, 0), m_app.screen));
        m_frame->show();
        // Layout happens in the event loop, so the test waits until the fourth row of the column
        // has a real height. QList::value gives 0 for an index that does not exist, so the
        // condition is simply false while there are fewer rows.
        ASSERT_TRUE(client_test::wait_until([&] { return m_frame->InnerSplitter()->sizes().value(3) > 1; },
                                            client_test::kSettleMs));
        // The right-hand column's first update (the table view's would set up the engine).
        for (int row = 0; row < m_frame->InnerSplitter()->count(); ++row)
            if (auto* pane = qobject_cast<client::CGameFormView*>(m_frame->InnerSplitter()->widget(row)))
                pane->OnInitialUpdate();
    }
    // The game entered, as the frame hands it to the right-hand column's panes (the table view,
    // whose engine these tests leave unmade, is left out).
    void enter_game()
    {
        // Chat and player list are told by a synchronous send, so they are filled when the call
        // returns. The advert pane gets its message posted, together with the page address.
        platform::send(chat()->handle(), client::kPaneGameEntered);
        platform::send(players()->handle(), client::kPaneGameEntered);
        platform::post(advert()->handle(), client::kPaneGameEntered, 0, 0,
                       std::make_unique<client::PaneText>(m_app.GetAdvertURL()));
        // The posted message is handled only when the event loop runs. The score list having its
        // four columns is the sign that the advert pane has dealt with it; reading the list
        // earlier would find it unprepared.
        ASSERT_TRUE(client_test::wait_until([&] { return advert()->ScoreList().columnCount() == 4; },
                                            client_test::kSettleMs));
    }
    // This accessor and the ones below cast the frame's general pane pointer to the game's own
    // class. The cast gives null for a pane of another class, which is what the first test checks.
    table::CMJGamePlayerView* players()
    {
        return dynamic_cast<table::CMJGamePlayerView*>(m_frame->GetPlayerView());
    }
    table::CMJGameChatView* chat() { return dynamic_cast<table::CMJGameChatView*>(m_frame->GetChatView()); }
    table::CGameAdvertView* advert()
    {
        return dynamic_cast<table::CGameAdvertView*>(m_frame->GetAdvertView());
    }
    table::CMJOperateView* operate()
    {
        return dynamic_cast<table::CMJOperateView*>(m_frame->GetOperateView());
    }
    // The text as a reader sees it, without the markup of the chat lines, in GBK like the literals
    // it is searched for.
    std::string chat_text() { return gbk::from_qstring(chat()->ChatText().toPlainText()); }

    // The player menu of a row, filled as it is before it opens (it is shown and closed at once).
    client::CIconMenu* menu_of_user(int user)
    {
        // The user must have a row in the list, which holds user ids as item data. The selection
        // is cleared first so that exactly this row is selected when the menu is asked for.
        client::CGameListCtrl& list = players()->List();
        const int row = list.FindItemByData(user);
        EXPECT_GE(row, 0);
        list.clearSelection();
        list.topLevelItem(row)->setSelected(true);
        // Armed before the request, because the menu opens inside the next call and has to be
        // closed from there. It stays active until the function returns.
        const client_test::ActWhenShown close_menu(client_test::close_open_popup, "the player menu");
        players()->OnContextMenuRequest(QPoint(-1, -1));
        EXPECT_EQ(players()->MenuRow(), row);
        // Filled once more after the popup has closed, so the returned menu shows the permission
        // as it stands now. The row stays chosen, which lets a test follow up with OnMenuCommand
        // for the same user.
        return players()->FillPlayerMenu();
    }
    // Either flag makes the item unusable, so both must be clear for it to count as enabled.
    bool allow_item_enabled(client::CIconMenu& menu)
    {
        return !(menu.GetMenuState(client::kCmdAllowLook, mf::kByCommand) & (mf::kGrayed | mf::kDisabled));
    }
    // Writes a picture of the widget into the build tree for looking at by eye. No test reads it
    // back, and a failed save goes unnoticed.
    void save(QWidget& widget, const std::string& name)
    {
        const auto folder = std::filesystem::path(QULI_BINARY_DIR) / "test-screens";
        std::filesystem::create_directories(folder);
        widget.grab().save(QString::fromStdString((folder / (name + ".png")).string()));
    }
    // Runs `act` on the settings dialog once it is open, for as long as the result lives.
    template <typename Act> std::unique_ptr<client_test::ActWhenShown> when_modal_opens(Act act)
    {
        // `act` is copied into the closure, but whatever it captured by reference must outlive the
        // returned object. Callers keep the result in a variable, since dropping it at once would
        // disarm it before the dialog opens.
        return std::make_unique<client_test::ActWhenShown>(
            [act] {
                auto* dialog = client_test::open_modal<table::CGameSetDlg>();
                if (dialog)
                    act(*dialog);
                // Tells the helper whether the dialog was there to be acted on; tests read this
                // later through acted().
                return dialog != nullptr;
            },
            "the settings dialog");
    }

    // Declared before m_frame, so it is destroyed after the frame whose panes send through it, and
    // before m_app of the base class, which it was constructed with.
    RecordingConnect m_connect { m_app };
    std::unique_ptr<table::CMainFrame> m_frame;
};

TEST_F(PanesTest, TheFrameMakesTheGamesOwnPanes)
{
    // Entering the game is not needed here: the panes, their template ids and their layout exist
    // as soon as the frame is shown.
    show_frame();
    EXPECT_NE(players(), nullptr);
    EXPECT_NE(chat(), nullptr);
    EXPECT_NE(advert(), nullptr);
    EXPECT_NE(operate(), nullptr);
    EXPECT_EQ(players()->IsSilverFirst(), 1);
    EXPECT_EQ(m_frame->GetPlayerView()->TemplateId(), 144);
    EXPECT_EQ(m_frame->GetChatView()->TemplateId(), 147);
    EXPECT_EQ(operate()->TemplateId(), 139);
    // The chat's input row and the advert's page view have their places without a later resize.
    const QWidget* input = chat()->InputBox();
    // QRect::bottom() is the last row inside the rectangle, so a box touching the lower edge of a
    // chat of height h ends at h - 1.
    EXPECT_EQ(input->geometry().bottom(), chat()->height() - 1);
    EXPECT_GT(input->width(), chat()->width() / 2);
    EXPECT_TRUE(input->isVisible());
    EXPECT_EQ(advert()->HtmlCtrl().geometry(), QRect(0, 20, advert()->width(), advert()->height() - 20));
}

TEST_F(PanesTest, TheStandInOfTheChatRowIsWhite)
{
    // Needs neither an application nor a frame. The probed pixel (20, 15) is the middle of the 40
    // × 30 pane.
    table::CMJChatView2 pane;
    pane.resize(40, 30);
    EXPECT_EQ(pane.TemplateId(), 138);
    const QImage shot = pane.grab().toImage();
    EXPECT_EQ(shot.pixelColor(20, 15), QColor(Qt::white));
}

TEST_F(PanesTest, TheLookItemIsOfferedOnlyForAnOnlookerOfTheOwnChairToASeatedUser)
{
    show_frame();
    enter_game();
    // A seated player's row: disabled with the resource's text.
    client::CIconMenu* menu = menu_of_user(100);
    ASSERT_NE(menu, nullptr);
    EXPECT_FALSE(allow_item_enabled(*menu));
    EXPECT_EQ(menu_text(*menu, client::kCmdAllowLook), "允许看牌");
    // An onlooker of another chair: named, but disabled.
    menu = menu_of_user(kOtherLooker);
    // 300 is an onlooker, so the item carries the name, but chair 2 is not the own chair. The
    // wording and the enabled state are thus decided by different conditions.
    EXPECT_FALSE(allow_item_enabled(*menu));
    EXPECT_EQ(menu_text(*menu, client::kCmdAllowLook), "允许旁观看牌");
    // An onlooker of the own chair: enabled.
    menu = menu_of_user(kOwnChairLooker);
    EXPECT_TRUE(allow_item_enabled(*menu));
    // The '<' of the name stays as it is here, because a menu does not read markup.
    EXPECT_EQ(menu_text(*menu, client::kCmdAllowLook), "允许看<我看牌");
}

TEST_F(PanesTest, AnOnlookerNeverGrantsLooks)
{
    client_test::TableDescription table = table_with_lookers();
    // The own user becomes 300, watching chair 2. Row 300 then is an onlooker of the own chair,
    // which would enable the item for a seated user, so the own onlooker state must be what keeps
    // it disabled.
    table.own_user = kOtherLooker;
    table.own_chair = 2;
    table.own_look_on = 1;
    // Replaces the table seated by SetUp; the frame made next sees only the new one.
    seat(table);
    show_frame();
    enter_game();
    for (int user : { 100, kOwnUser, kOtherLooker, kOwnChairLooker }) {
        client::CIconMenu* menu = menu_of_user(user);
        ASSERT_NE(menu, nullptr);
        EXPECT_FALSE(allow_item_enabled(*menu)) << user;
    }
}

TEST_F(PanesTest, APermissionIsSentThenKeptAndWrittenInTheChat)
{
    show_frame();
    enter_game();
    table::CMJGamePlayerView& list = *players();
    // The menu item asks for the opposite of the present permission.
    menu_of_user(kOwnChairLooker);
    // The command acts on the row menu_of_user has just chosen. No permission is held yet, so the
    // opposite that goes out is 1.
    EXPECT_TRUE(list.OnMenuCommand(client::kCmdAllowLook));
    EXPECT_EQ(m_connect.sent, (std::vector<RecordingConnect::Sent> { { kOwnChairLooker, 1 } }));
    EXPECT_EQ(list.IsInIdSet(kOwnChairLooker), 1);
    // The granting user's name, 允许, the onlooker's (its '<' made harmless), 看牌.
    EXPECT_NE(chat_text().find("自己允许看＜我看牌"), std::string::npos) << chat_text();
    // With the user in the permission set the same item turns from 允许 to 禁止, and choosing it again
    // takes the permission back.
    EXPECT_EQ(menu_text(*menu_of_user(kOwnChairLooker), client::kCmdAllowLook), "禁止看<我看牌");

    // A request that cannot be sent changes nothing.
    m_connect.fail = true;
    const std::string before = chat_text();
    // Withdraws the permission by message, without the menu. The send fails, so the answer is 0
    // and neither the set nor the chat may change: the pane records a permission only after the
    // request went out.
    EXPECT_EQ(platform::send(list.handle(), client::kLookPermission, kOwnChairLooker, 0).value, 0);
    EXPECT_EQ(list.IsInIdSet(kOwnChairLooker), 1);
    EXPECT_EQ(chat_text(), before);

    m_connect.fail = false;
    menu_of_user(kOwnChairLooker);
    list.OnMenuCommand(client::kCmdAllowLook);
    EXPECT_EQ(m_connect.sent.back(), (RecordingConnect::Sent { kOwnChairLooker, 0 }));
    EXPECT_EQ(list.IsInIdSet(kOwnChairLooker), 0);
    EXPECT_NE(chat_text().find("自己禁止看＜我看牌"), std::string::npos);
}

TEST_F(PanesTest, ALookRequestOpensThePopupWhoseAnswerIsSentUnlessRequestsAreRefused)
{
    show_frame();
    enter_game();
    // Collects the request popups that are visible now. Hidden ones are passed over, since a
    // closed popup may still be among the application's top-level windows.
    auto popups = [] {
        std::vector<client::CLookRequestDlg*> found;
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* popup = dynamic_cast<client::CLookRequestDlg*>(window); popup && popup->isVisible())
                found.push_back(popup);
        return found;
    };
    const auto ask = table::LookAskNotice { kOwnChairLooker }.Encode();
    platform::write_profile_string(m_app.GetIniPath(), "GAMESET", "RejectKanPaiAsk", "1");
    // The setting is held in memory, so a change written to the file counts only after it is read
    // again.
    m_app.ReadSettings();
    m_app.GetNotify()->Dispatch(table::game_notice::kLookAtHandAsk, ask);
    // The condition is never true, so this just runs the event loop for 100 ms. A popup that opens
    // late would otherwise slip past the check that there is none.
    client_test::wait_until([] { return false; }, 100);
    EXPECT_TRUE(popups().empty());
    // A refused request gets no reply at all, not even a 0.
    EXPECT_TRUE(m_connect.sent.empty());

    platform::write_profile_string(m_app.GetIniPath(), "GAMESET", "RejectKanPaiAsk", "0");
    m_app.ReadSettings();
    m_app.GetNotify()->Dispatch(table::game_notice::kLookAtHandAsk, ask);
    ASSERT_TRUE(client_test::wait_until([&] { return !popups().empty(); }, client_test::kSettleMs));
    client::CLookRequestDlg* popup = popups().front();
    EXPECT_EQ(popup->m_user_id, kOwnChairLooker);
    popup->OnAgree(); // 同意
    // From here the path is the same as for the menu: the answer goes through the connection, then
    // the set and the chat line follow.
    ASSERT_TRUE(client_test::wait_until([&] { return !m_connect.sent.empty(); }, client_test::kSettleMs));
    EXPECT_EQ(m_connect.sent.front(), (RecordingConnect::Sent { kOwnChairLooker, 1 }));
    EXPECT_EQ(players()->IsInIdSet(kOwnChairLooker), 1);
    EXPECT_NE(chat_text().find("自己允许看＜我看牌"), std::string::npos);
}

TEST_F(PanesTest, TheChatShowsTheWelcomeAndRoundBannersStartLinesAndRecords)
{
    show_frame();
    // Set before entering, because the chat decides about the round banner at the moment it
    // handles the entered message.
    m_app.GetTableConfig()->SetStateWord(table::CMJTableConfig::kStateHandRunning);
    enter_game();
    // The framework's welcome line, the game's welcome banner, the round banner, in this order.
    const std::string text = chat_text();
    const std::size_t framework = text.find("欢迎来到");
    const std::size_t banner = text.find("亲朋接踏至");
    const std::size_t round = text.find("局】庄：");
    // The three finds must be proved to have hit before their positions are compared: npos is the
    // largest size_t, so a missing round banner would otherwise pass as standing last.
    ASSERT_NE(framework, std::string::npos) << text;
    ASSERT_NE(banner, std::string::npos) << text;
    ASSERT_NE(round, std::string::npos) << text;
    EXPECT_LT(framework, banner);
    EXPECT_LT(banner, round);
    // No hand running: no round banner on entering.
    platform::send(chat()->handle(), client::kPaneClearChat);
    m_app.GetTableConfig()->SetStateWord(0);
    // Only the chat is told this time, and it was emptied just before, so each line found now
    // comes from this second entry.
    platform::send(chat()->handle(), client::kPaneGameEntered);
    EXPECT_EQ(chat_text().find("局】庄："), std::string::npos);
    EXPECT_NE(chat_text().find("亲朋接踏至"), std::string::npos);

    // A player's start through the dispatcher: the display name, escaped.
    m_app.GetNotify()->Dispatch(table::game_notice::kPlayerStart,
                                table::PlayerStartNotice { kOwnUser, 1 }.Encode());
    EXPECT_NE(chat_text().find(" 自己 已经开始"), std::string::npos) << chat_text();
    // Called directly with an onlooker's id: the name is looked up among the onlookers too, and
    // its '<' is replaced.
    chat()->ShowPlayerStarted(kOwnChairLooker);
    EXPECT_NE(chat_text().find(" 看＜我 已经开始"), std::string::npos);
    EXPECT_EQ(table::PlayerStartedLine("a<b"), "<c=8421504> a＜b 已经开始\r\n");
}

TEST_F(PanesTest, TheOperateButtonsStandEvenlyInTheirRowAndAct)
{
    // The row form of a 300-pixel row with 50 × 36 buttons.
    const auto places = table::CMJOperateView::ButtonPlaces(300, 36, 50, 36, false);
    std::vector<int> xs;
    for (const QRect& place : places) {
        xs.push_back(place.x());
        EXPECT_EQ(place.y(), 0);
        EXPECT_EQ(place.size(), QSize(50, 36));
    }
    // Four buttons of 50 take 200 of the 300 pixels; the remaining 100 form five equal gaps of 20.
    // Each button therefore starts 70 after the one before: 20, 90, 160, 230.
    EXPECT_EQ(xs, (std::vector<int> { 20, 90, 160, 230 }));
    // The column form: 1002, 1004, 1001, 1003 from the top.
    const auto column = table::CMJOperateView::ButtonPlaces(300, 144, 50, 36, true);
    // The index is the button's id less 1001 in both forms, so the places are not sorted by
    // position. Four buttons of 36 fill the height of 144 exactly, with no gaps: tops at 0, 36, 72
    // and 108.
    EXPECT_EQ(column[1].y(), 0);
    EXPECT_EQ(column[3].y(), 36);
    EXPECT_EQ(column[0].y(), 72);
    EXPECT_EQ(column[2].y(), 108);

    ASSERT_EQ(m_app.GetSkinManager()->LoadSkin(), 1);
    show_frame();
    // The skin was loaded before the frame existed; this hands its pictures and sizes to the
    // panes, and the checks of the button size below depend on it.
    m_frame->ApplySkin();
    table::CMJOperateView& pane = *operate();
    // The skin's button size ([DLGBAR] 52 × 36), spread over the pane's width.
    EXPECT_EQ(pane.ButtonWidth(), 52);
    EXPECT_EQ(pane.ButtonHeight(), 36);
    // Computed from the pane's real size with the function checked above, so what is tested here
    // is that the pane really puts its buttons there.
    const auto expected = table::CMJOperateView::ButtonPlaces(pane.width(), pane.height(), 52, 36, false);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(pane.Button(1001 + i)->geometry(), expected[static_cast<std::size_t>(i)]) << 1001 + i;
    save(pane, "operate-row");
    enter_game();
    save(*m_frame->InnerSplitter(), "right-column");

    // 1002 opens the settings dialog; 1004 asks the main window to close.
    bool opened = false;
    const auto cancel = when_modal_opens([&](table::CGameSetDlg& dialog) {
        opened = true;
        dialog.CancelButton()->click();
    });
    // The dialog is modal and runs inside this click, which returns only after the dialog has been
    // closed. That is why the canceller is armed first and `opened` can be read right after.
    pane.Button(1002)->click();
    EXPECT_TRUE(opened);
    bool closed = false;
    m_frame->installEventFilter(new CloseWatcher(m_frame.get(), closed));
    pane.Button(1004)->click();
    // Waited for, as the close request may reach the frame only through the event loop.
    EXPECT_TRUE(client_test::wait_until([&] { return closed; }, client_test::kSettleMs));
    m_app.GetSkinManager()->UnloadSkin();
}

// The rules page lies on the game's site: without a site (the default) or with one that is no web
// address, a press of 1001 says in the chat why no page opens, instead of doing nothing.
TEST_F(PanesTest, TheRulesButtonSaysWhyNoPageOpens)
{
    show_frame();
    enter_game();
    table::CMJOperateView& pane = *operate();
    pane.Button(1001)->click();
    // With no site set there is no full address to show, so the message names the page by its
    // relative path.
    EXPECT_NE(chat_text().find("无法打开网页“rules/Quli.html”：没有设置游戏网站的地址。"), std::string::npos)
        << chat_text();
    // No ReadSettings follows: the site is looked up at the press itself. The address also tests
    // the joining and the escaping: a slash is put between site and page, and the angle brackets
    // around b do not reach the chat.
    platform::write_profile_string(m_app.GetIniPath(), "WEB", "Site", "ftp://quli.example/<b>");
    pane.Button(1001)->click();
    EXPECT_NE(chat_text().find(
                  "无法打开网页“ftp://quli.example/b/rules/Quli.html”：只能打开 http 或 https 的网址。"),
              std::string::npos)
        << chat_text();
}

// The pixels of a skinned button that differ from its picture's cell: every fully drawn pixel of
// the cell must show unchanged where the button stands in its pane.
int differing_pixels(QWidget& pane, QPushButton& button, const QImage& picture, int state)
{
    // The picture holds the states side by side, so one cell is its width divided by the number of
    // states, at full height.
    const QSize cell(picture.width() / assets::kButtonStateCells, picture.height());
    // The pane is grabbed, not the button, so that the background behind transparent parts is
    // drawn as on screen. button.geometry() is in the parent's coordinates, hence `pane` must be
    // the button's direct parent.
    const QImage shot = pane.grab(button.geometry()).toImage().convertToFormat(QImage::Format_ARGB32);
    // A shot of another size cannot be compared pixel by pixel and would be read out of bounds, so
    // it counts as differing everywhere.
    if (shot.size() != cell)
        return cell.width() * cell.height();
    int differing = 0;
    for (int y = 0; y < cell.height(); ++y)
        for (int x = 0; x < cell.width(); ++x) {
            // Cells are picked by a horizontal offset: with cells 52 wide, state 2 starts at x =
            // 104.
            const QRgb drawn = picture.pixel(state * cell.width() + x, y);
            // Pixels that are not fully opaque are mixed with the background and have no fixed
            // colour to expect, so they are skipped. The mask drops the alpha byte and compares
            // red, green and blue alone.
            if (qAlpha(drawn) == 255 && (shot.pixel(x, y) & 0xffffff) != (drawn & 0xffffff))
                ++differing;
        }
    return differing;
}

TEST_F(PanesTest, TheOperateAndStripButtonsShowTheSkinsPictures)
{
    // The values are the positions of the cells in a button picture, so their order must match the
    // pictures.
    enum State
    {
        kNormal,
        kHover,
        kPressed,
        kDisabled
    };
    ASSERT_EQ(m_app.GetSkinManager()->LoadSkin(), 1);
    show_frame();
    m_frame->ApplySkin();
    table::CGameAdvertView& strip = *advert();
    // Maps a button id to the widget in the pane that owns it: two ids belong to the advert pane's
    // strip, the others to the operate pane. The loop can then treat all skinned buttons alike.
    const auto button_of = [&](int id) -> QPushButton* {
        if (id == table::CGameAdvertView::kShowScoresButton)
            return strip.ScoresButton();
        if (id == table::CGameAdvertView::kShowAdvertButton)
            return strip.AdvertButton();
        return operate()->Button(id);
    };
    // Reads the same file the skin was loaded from, through the link SetUp made in the program
    // folder, so the screen is compared with the source picture itself.
    const auto picture_of = [&](const std::string& name) {
        const auto file = m_app.program / "skins/skin1" / (name + ".bmp");
        return QImage(QString::fromStdString(file.string())).convertToFormat(QImage::Format_ARGB32);
    };
    // At rest: the normal cells, and the advert button, whose page is shown, disabled.
    for (const assets::SkinButtonPicture& skinned : assets::SkinButtonPictures()) {
        QPushButton* button = button_of(skinned.button_id);
        ASSERT_NE(button, nullptr) << skinned.name;
        const QImage picture = picture_of(skinned.name);
        ASSERT_EQ(picture.size(), QSize(4 * skinned.cell_width, skinned.cell_height)) << skinned.name;
        EXPECT_EQ(button->size(), QSize(skinned.cell_width, skinned.cell_height)) << skinned.name;
        QWidget& pane = *button->parentWidget();
        const int state = button->isEnabled() ? kNormal : kDisabled;
        // Ties the two facts together: the advert button must be disabled and every other skinned
        // button enabled. The check of its picture then uses the matching cell.
        EXPECT_EQ(state == kDisabled, skinned.button_id == table::CGameAdvertView::kShowAdvertButton);
        EXPECT_EQ(differing_pixels(pane, *button, picture, state), 0) << skinned.name;
        // The pictures' states differ, so that each comparison tells them apart.
        EXPECT_GT(differing_pixels(pane, *button, picture, state == kNormal ? kHover : kNormal), 100)
            << skinned.name;
    }

    // The pointer over the settings button, then that button held down.
    QPushButton& settings = *operate()->Button(table::CMJOperateView::kSettingsButton);
    const QImage settings_picture = picture_of("OperateSettings");
    // The event is built by hand with one point given in button, window and screen coordinates,
    // and sent directly, so the result does not depend on where the real pointer is.
    QEnterEvent enter(QPointF(5, 5), settings.mapTo(m_frame.get(), QPointF(5, 5)),
                      settings.mapToGlobal(QPointF(5, 5)));
    QCoreApplication::sendEvent(&settings, &enter);
    EXPECT_EQ(differing_pixels(*operate(), settings, settings_picture, kHover), 0);
    // setDown changes only the look. No click is emitted, so the settings dialog does not open in
    // the middle of the comparison.
    settings.setDown(true);
    EXPECT_EQ(differing_pixels(*operate(), settings, settings_picture, kPressed), 0);
    settings.setDown(false);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&settings, &leave);
    EXPECT_EQ(differing_pixels(*operate(), settings, settings_picture, kNormal), 0);

    // The score list shown: its button is the disabled one now.
    strip.ScoresButton()->click();
    // The two strip buttons swap roles: whichever page is shown has its own button disabled. The
    // advert button was never entered, so it shows the normal cell.
    EXPECT_EQ(differing_pixels(strip, *strip.ScoresButton(), picture_of("AdvertScores"), kDisabled), 0);
    EXPECT_EQ(differing_pixels(strip, *strip.AdvertButton(), picture_of("AdvertPage"), kNormal), 0);
    save(*m_frame->InnerSplitter(), "right-column-scores");
    m_app.GetSkinManager()->UnloadSkin();
}

TEST_F(PanesTest, TheScoreListRowHeights)
{
    // A pane 40 pixels taller gives rows 9 pixels taller here; for the small heights of 48 and 10
    // the answer stays at 1.
    EXPECT_EQ(table::CGameAdvertView::RowHeightFor(200), 39);
    EXPECT_EQ(table::CGameAdvertView::RowHeightFor(240), 48);
    EXPECT_EQ(table::CGameAdvertView::RowHeightFor(48), 1);
    EXPECT_EQ(table::CGameAdvertView::RowHeightFor(10), 1); // never 0 or less
}

// Builds the result of one hand with only the fields the score list reads: four points from byte
// 288 and four silver amounts from byte 320, in chair order, 4 bytes each. The rest stays 0. The
// cast keeps the bits of a negative number, so -4 is stored as 0xFFFFFFFC.
std::vector<std::uint8_t> result_of(std::array<int, 4> points, std::array<int, 4> silver)
{
    std::vector<std::uint8_t> record(2164, 0);
    for (std::size_t c = 0; c < 4; ++c) {
        client_test::put_le32(record, 288 + 4 * c, static_cast<std::uint32_t>(points[c]));
        client_test::put_le32(record, 320 + 4 * c, static_cast<std::uint32_t>(silver[c]));
    }
    return record;
}

// One string per row: the user id kept as item data, then name, last hand and total. Comparing the
// whole list checks the order of the rows as well.
std::vector<std::string> score_rows(client::CGameListCtrl& list)
{
    std::vector<std::string> rows;
    for (int row = 0; row < list.GetItemCount(); ++row)
        rows.push_back(std::to_string(list.GetItemData(row)) + " " + list.GetItemText(row, 1) + " " +
                       list.GetItemText(row, 2) + " " + list.GetItemText(row, 3));
    return rows;
}

TEST_F(PanesTest, ScoresOfAnEmptyChairTwoHandsAndTheButtons)
{
    client_test::TableDescription table = table_with_lookers();
    // User id 0 marks the chair as empty. It gets no row, yet chair 3 must still take the fourth
    // value of each result, which the row of 103 shows.
    table.seats[2] = { 0, 2, 0, "" }; // chair 2 is empty
    seat(table);
    show_frame();
    enter_game();
    table::CGameAdvertView& pane = *advert();
    client::CGameListCtrl& list = pane.ScoreList();
    EXPECT_EQ(score_rows(list),
              (std::vector<std::string> { "100 东家 0两(0分) 0两(0分)", "101 自己 0两(0分) 0两(0分)",
                                          "103 北家 0两(0分) 0两(0分)" }));
    // Two hands through the dispatcher: the totals are the sums, the last hand the second's.
    for (const auto& record : { result_of({ 10, -4, 0, -6 }, { 100, -40, 0, -60 }),
                                result_of({ -3, 5, 0, -2 }, { -30, 50, 0, -20 }) })
        m_app.ScorePaneTakeResult(record);
    // Chair 0 has 100 - 30 = 70 silver and 10 - 3 = 7 points in total, chair 3 has -60 - 20 = -80
    // and -6 - 2 = -8. The first figure of each row is the second hand alone.
    EXPECT_EQ(score_rows(list),
              (std::vector<std::string> { "100 东家 -30两(-3分) 70两(7分)", "101 自己 50两(5分) 10两(1分)",
                                          "103 北家 -20两(-2分) -80两(-8分)" }));
    EXPECT_EQ(pane.Scores().total_points[0], 7);
    // A short record is refused.
    const std::vector<std::uint8_t> ones = result_of({ 1, 1, 1, 1 }, { 1, 1, 1, 1 });
    // The last silver value ends at byte 320 + 4 × 4 = 336. With 335 bytes it is cut by one, and
    // the whole record is dropped: even the points, which are complete, are not added.
    m_app.ScorePaneTakeResult(std::span(ones).first(335));
    EXPECT_EQ(pane.Scores().total_points[0], 7);

    // 1815 shows the list for five seconds, a second press starts them again; 1816 goes back.
    EXPECT_EQ(pane.Mode(), 0);
    EXPECT_FALSE(list.isVisible());
    pane.ScoresButton()->click();
    EXPECT_EQ(pane.Mode(), 1);
    EXPECT_TRUE(list.isVisible());
    EXPECT_FALSE(pane.HtmlCtrl().isVisible());
    EXPECT_FALSE(pane.ScoresButton()->isEnabled());
    EXPECT_TRUE(pane.AdvertButton()->isEnabled());
    EXPECT_TRUE(pane.ScoreTimerRunning());
    // Rows as high as the pane's formula says.
    const int row_height = list.visualItemRect(list.topLevelItem(0)).height();
    // The list is measured as drawn, so this proves that the computed height really reaches the
    // rows.
    EXPECT_EQ(row_height, table::CGameAdvertView::RowHeightFor(pane.height()));
    // The first column has no width; the visible text starts with column 1, which is why
    // score_rows reads columns 1 to 3.
    EXPECT_EQ(list.columnWidth(0), 0);
    EXPECT_EQ(list.columnWidth(1), pane.width() / 3);
    save(pane, "score-list");
    // Called directly in place of waiting for the five seconds to pass.
    pane.OnScoreTimer();
    EXPECT_EQ(pane.Mode(), 0);
    EXPECT_TRUE(pane.HtmlCtrl().isVisible());
    pane.ScoresButton()->click();
    pane.AdvertButton()->click();
    EXPECT_EQ(pane.Mode(), 0);
    // Going back by hand must stop the timer as well, or it would fire later with the page already
    // shown.
    EXPECT_FALSE(pane.ScoreTimerRunning());
    EXPECT_FALSE(list.isVisible());
}

TEST_F(PanesTest, ResumingTakesTheScoresOfTheGameData)
{
    show_frame();
    std::vector<std::uint8_t> data(table::CMJTableConfig::kGameDataBytes, 0);
    // Four groups of four chairs, stored one after another from byte 5012: points of the last
    // hand, total points, silver of the last hand, total silver. Chair 0 thus takes 1, 11, 10 and
    // 110, shown as 10两(1分) and 110两(11分).
    const std::array<int, 16> values { 1, 2, 3, 4, 11, 12, 13, 14, 10, 20, 30, 40, 110, 120, 130, 140 };
    for (std::size_t i = 0; i < values.size(); ++i)
        client_test::put_le32(data, 5012 + 4 * i, static_cast<std::uint32_t>(values[i]));
    // Data and flag must be in place before enter_game, when the advert pane takes over the stored
    // scores.
    m_app.GetTableConfig()->StoreGameData(data);
    m_app.SetHasTableData(1);
    enter_game();
    EXPECT_EQ(
        score_rows(advert()->ScoreList()),
        (std::vector<std::string> { "100 东家 10两(1分) 110两(11分)", "101 自己 20两(2分) 120两(12分)",
                                    "102 西家 30两(3分) 130两(13分)", "103 北家 40两(4分) 140两(14分)" }));
    m_app.ScorePaneTakeResult(result_of({ 5, 0, 0, -5 }, { 50, 0, 0, -50 }));
    // The next hand adds to the resumed totals and does not start from zero: 110 + 50 = 160 silver
    // and 11 + 5 = 16 points, while the last hand is replaced.
    EXPECT_EQ(score_rows(advert()->ScoreList()).front(), "100 东家 50两(5分) 160两(16分)");
}

TEST_F(PanesTest, SettingsCancelKeepsOkTakesTheEditedOnesTheFileHoldsThemAfterExit)
{
    show_frame();
    m_app.ReadSettings(); // QuickCatch 1, Silence 0, RejectKanPaiAsk 0
    // The edits are made and then cancelled, so the checks after the dialog show that the boxes
    // work on copies and not on the live settings.
    auto answer = when_modal_opens([](table::CGameSetDlg& dialog) {
        EXPECT_TRUE(dialog.Box(table::CGameSetDlg::kQuickCatchBox)->isChecked());
        EXPECT_FALSE(dialog.Box(table::CGameSetDlg::kSilenceBox)->isChecked());
        dialog.Box(table::CGameSetDlg::kSilenceBox)->setChecked(true);
        dialog.Box(table::CGameSetDlg::kQuickCatchBox)->setChecked(false);
        dialog.CancelButton()->click();
    });
    // Returns only when the dialog is closed, so the action above must already be armed.
    m_app.DoSettingsDialog();
    EXPECT_TRUE(answer->acted());
    EXPECT_EQ(m_app.IsQuickCatch(), 1);
    EXPECT_EQ(m_app.IsSilent(), 0);
    EXPECT_EQ(m_app.IsRejectKanPaiAsk(), 0);

    answer = when_modal_opens([this](table::CGameSetDlg& dialog) {
        dialog.Box(table::CGameSetDlg::kSilenceBox)->setChecked(true);
        dialog.Box(table::CGameSetDlg::kQuickCatchBox)->setChecked(false);
        save(dialog, "settings-dialog");
        dialog.OkButton()->click();
    });
    m_app.DoSettingsDialog();
    EXPECT_TRUE(answer->acted());
    EXPECT_EQ(m_app.IsQuickCatch(), 0);
    EXPECT_EQ(m_app.IsSilent(), 1);
    // The box that was not touched keeps its value through OK.
    EXPECT_EQ(m_app.IsRejectKanPaiAsk(), 0);

    // Silence: no program sound, the details popup's click neither.
    enginetest::FakeAudio device;
    // The device is a local object behind a global pointer, so the pointer is taken back before
    // this test ends.
    client::SetResourceSoundDevice(&device);
    const auto sounds = m_folders.root() / "sounds";
    std::filesystem::create_directories(sounds);
    // The files exist, with barely a header, so that a missing file cannot be the reason why
    // nothing is played.
    for (const char* name : { "29003.wav", "29010.wav" })
        std::ofstream(sounds / name) << "RIFF0000WAVE";
    client::SetResourceSoundFolder(sounds);
    m_app.PlayGameSound(29003, 0x1);
    table::CPlayerInfoDlg details;
    details.OnClose();
    // Neither the direct request nor the closing of the popup reached the device.
    EXPECT_TRUE(device.system_sounds.empty());
    client::SetResourceSoundDevice(nullptr);
    client::SetResourceSoundFolder({});

    // QuickCatch: the value the next enter-game request carries at offset 72.
    client::EnterGameBody body;
    ASSERT_EQ(m_app.GetConnect()->FillEnterGame(body), 1);
    EXPECT_EQ(client_test::le_at(std::vector<std::uint8_t>(body.data(), body.data() + body.size), 72), 0);

    const std::string ini = m_app.GetIniPath();
    // OK has changed the settings in memory only; the file appears when the application exits.
    EXPECT_FALSE(std::filesystem::exists(ini));
    m_frame.reset();
    m_app.SetMainFrame(nullptr);
    m_app.ExitInstance();
    // The default is empty, so a key that was never written would fail the comparison and not pass
    // as 0.
    EXPECT_EQ(platform::profile_string(ini, "GAMESET", "QuickCatch", "", 16), "0");
    EXPECT_EQ(platform::profile_string(ini, "GAMESET", "Silence", "", 16), "1");
    EXPECT_EQ(platform::profile_string(ini, "GAMESET", "RejectKanPaiAsk", "", 16), "0");
}

TEST_F(PanesTest, TheDetailsPopupShowsARecordAndIsRefilledByTheNext)
{
    show_frame();
    client_test::TablePlayer first;
    first.user_id = 102;
    first.name = "西家";
    first.silver = 5000;
    client::PlayerInfo record = client_test::player_record(first);
    record.set_nick_name("小西");
    record.set_portrait(7777); // no such portrait file
    m_app.ShowPlayerDetails(record);
    table::CPlayerInfoDlg* popup = nullptr;
    // ShowPlayerDetails returns no popup, so it is searched for among the top-level windows.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* found = dynamic_cast<table::CPlayerInfoDlg*>(window))
            popup = found;
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->isVisible());
    EXPECT_EQ(popup->windowTitle(), gbk::to_qstring("详细信息"));
    EXPECT_TRUE(popup->autoFillBackground()) << "the skin library erases its background";
    auto field = [&](int id) { return gbk::from_qstring(popup->FieldText(id)); };
    EXPECT_EQ(field(1040), "西家");
    EXPECT_EQ(field(1042), "小西");
    EXPECT_EQ(field(1044), "5000两");
    EXPECT_EQ(field(1047), "新手");
    EXPECT_EQ(field(1048), "0.00%"); // no games
    EXPECT_EQ(field(1053), "100%");
    EXPECT_FALSE(popup->Portrait().isNull()); // the program's icon in place of the missing file
    save(*popup, "details-popup");

    // A second player refills the same popup.
    client_test::TablePlayer second;
    second.user_id = 103;
    second.name = "北家";
    client::PlayerInfo other = client_test::player_record(second);
    // The record is edited as raw bytes at fixed offsets and then read back with assign, which
    // must accept it.
    std::vector<std::uint8_t> bytes(other.data(), other.data() + other.size);
    client_test::put_le32(bytes, 112, 1); // one disconnect
    client_test::put_le32(bytes, 120, 3); // 3 wins, 1 loss, 0 draws
    client_test::put_le32(bytes, 124, 1);
    client_test::put_le32(bytes, 160, 1); // a friend
    ASSERT_TRUE(other.assign(bytes));
    m_app.ShowPlayerDetails(other);
    // Counts hidden popups too, so a second one left behind unseen would be found.
    int popups = 0;
    for (QWidget* window : QApplication::topLevelWidgets())
        popups += dynamic_cast<table::CPlayerInfoDlg*>(window) != nullptr;
    EXPECT_EQ(popups, 1);
    EXPECT_EQ(field(1040), "北家");
    // The second player has no nickname. The field must be cleared, or the first player's 小西 would
    // remain.
    EXPECT_EQ(field(1042), "");
    // 3 wins and 1 loss make 4 games: 1 disconnect gives 25.00% and 3 wins give 75.00%.
    EXPECT_EQ(field(1048), "25.00%");
    EXPECT_EQ(field(1053), "75.00%");
    EXPECT_EQ(field(1054), "是");
    EXPECT_EQ(field(1055), "");
    EXPECT_EQ(popup->Player().user_id(), 103);
    // 关闭 hides it.
    popup->OnClose();
    EXPECT_FALSE(popup->isVisible());
}

TEST(PlayerRates, DisconnectAndWinRates)
{
    // Each case gives the counts and both texts. Without any game there is nothing to divide by,
    // and the rates are fixed at 0.00% and 100%. In the last case the games add up to 2 ×
    // 2147483647 + 2 = 4294967296, which wraps to 0 in 32 bits, so the sum needs a wider type; the
    // win rate then rounds to 50.00%.
    struct Case
    {
        int disconnects, won, lost, drawn;
        const char* disconnect_rate;
        const char* win_rate;
    } cases[] = {
        { 0, 0, 0, 0, "0.00%", "100%" },
        { 1, 3, 1, 0, "25.00%", "75.00%" },
        { 0, 1, 1, 1, "0.00%", "33.33%" },
        { 5, 0x7fffffff, 0x7fffffff, 2, "0.00%", "50.00%" }, // counts summed without overflow
    };
    for (const Case& c : cases) {
        EXPECT_EQ(table::DisconnectRateText(c.disconnects, c.won, c.lost, c.drawn), c.disconnect_rate);
        EXPECT_EQ(table::WinRateText(c.won, c.lost, c.drawn), c.win_rate);
    }
}

} // namespace
