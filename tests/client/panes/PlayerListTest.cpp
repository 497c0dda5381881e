#include "../ConnectFixture.h"
#include "../GuiWait.h"
#include "PaneSupport.h"
#include "client/CGameNotify.h"
#include "client/CIconMenu.h"
#include "client/MenuFlags.h"
#include "client/MenuResources.h"
#include "client/controls/CGameListCtrl.h"
#include "client/panes/CGameChatView.h"
#include "client/panes/CGamePlayerView.h"
#include "client/panes/PaneMessages.h"
#include "platform/qt/GbkQt.h"
#include "rules/LogicRecords.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <fstream>

using client::CGameListCtrl;
using client::CGamePlayerView;
using client::CIconMenu;
using namespace client_test;
namespace mf = client::mf;

namespace {

constexpr int kPlayerListTemplate = 144;

// A frame that only hands out the chat pane.
class PanesFrame : public client::IGameFrame
{
public:
    client::CGameChatView* chat { nullptr };
    std::int32_t window_handle() const override { return 0; }
    std::uint32_t message_handle() const override { return 0; }
    bool show_chat_text(const std::string&) override { return false; }
    int game_timer_id() const override { return 0; }
    void end_game() override {}
    void post_message(std::uint32_t, std::uintptr_t, std::intptr_t) override {}
    client::CGameChatView* GetChatView() override { return chat; }
};

class RecordingPlayerView : public CGamePlayerView
{
public:
    RecordingPlayerView() : CGamePlayerView(kPlayerListTemplate) {}
    std::vector<int> prepared_rows;
    std::vector<int> double_clicked;
    using CGamePlayerView::LookPermissions;
    void OnItemDblClick(int row) override
    {
        double_clicked.push_back(row);
        CGamePlayerView::OnItemDblClick(row);
    }
    void OnPrepareMenu(CIconMenu& menu, int row) override
    {
        prepared_rows.push_back(row);
        CGamePlayerView::OnPrepareMenu(menu, row);
    }
};

// Chairs 0, 1 (own), 3 seated, chair 2 empty; onlookers 300 (at chair 3) and 301 (at chair 1).
TableDescription table_with_gap(bool silver_first)
{
    TableDescription table = four_seats();
    table.seats[2] = {}; // an empty chair
    table.seats[0].score = 120;
    table.seats[3].silver = 5000;
    table.lookers = { { 300, 3, 1, "旁观" }, { 301, 1, 1, "看客" } };
    table.options = silver_first ? 0x4 : 0;
    return table;
}

// The snapshot with portrait number 10 + chair for every seated player.
std::vector<std::uint8_t> snapshot_with_portraits(const TableDescription& table)
{
    std::vector<std::uint8_t> bytes = snapshot_bytes(table);
    for (std::size_t i = 0; i < table.seats.size(); ++i)
        put_le32(bytes, client::TableSnapshot::kHeadBytes + 320 * i + 72, static_cast<std::uint32_t>(10 + i));
    return bytes;
}

void write_portrait(const std::filesystem::path& folder, int number, QColor colour)
{
    QImage picture(32, 32, QImage::Format_RGB32);
    picture.fill(colour);
    ASSERT_TRUE(
        picture.save(QString::fromStdString((folder / (std::to_string(number) + "_0.bmp")).string()), "BMP"));
}

// A double click as the window system delivers it: press, release, double click, release (the
// widget form of QTest::mouseDClick sends the double click alone).
void double_click(QWidget* widget, QPoint at)
{
    QTest::mouseClick(widget, Qt::LeftButton, {}, at);
    QTest::mouseDClick(widget, Qt::LeftButton, {}, at);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, at);
}

std::vector<std::string> column_titles(const CGameListCtrl& list)
{
    std::vector<std::string> titles;
    for (int i = 0; i < list.columnCount(); ++i)
        titles.push_back(gbk::from_qstring(list.headerItem()->text(i)));
    return titles;
}

// "name|nick|level|score|silver|watched" in the list's column order, per row.
std::vector<std::string> rows(CGameListCtrl& list)
{
    std::vector<std::string> out;
    for (int row = 0; row < list.GetItemCount(); ++row) {
        std::string line = std::to_string(list.GetItemData(row)) + ":";
        for (int column = 0; column < list.columnCount(); ++column)
            line += list.GetItemText(row, column) + "|";
        out.push_back(line);
    }
    return out;
}

class PlayerList : public AppAtTableTest<ScriptedConnect>
{
protected:
    void SetUp() override
    {
        AppAtTableTest::SetUp();
        const auto hall = m_folders.root() / "hall";
        std::filesystem::create_directories(hall / "Share/Image/portrait");
        std::filesystem::create_directories(hall / "temp");
        std::filesystem::create_directories(m_folders.root() / "system");
        std::ofstream(m_folders.root() / "system/Kelf.ini")
            << "[SYSTEM]\r\nExePath=" << (hall / "Hall.exe").string() << "\r\n";
        write_portrait(hall / "Share/Image/portrait", 10, Qt::red);
        write_portrait(hall / "Share/Image/portrait", 11, Qt::green);
        // Chair 3's portrait is missing: the default one stands in.
        std::ofstream(hall / "temp/101.dat") << "[PLAYER]\r\nFriendColor=255\r\n";
        m_app.SetMainFrame(&m_frame);
    }
    void TearDown() override
    {
        m_view.reset();
        m_chat.reset();
        m_app.SetMainFrame(nullptr);
    }

    void seat(bool silver_first)
    {
        const TableDescription table = table_with_gap(silver_first);
        m_app.SetCommandLine(hand_over_line(table));
        ASSERT_TRUE(m_app.ParseCommandLine());
        ASSERT_TRUE(m_app.StoreTableInfo(snapshot_with_portraits(table)));
        m_app.LoadPortrait();
    }

    void make_views()
    {
        m_chat = std::make_unique<client::CGameChatView>(147);
        m_chat->OnInitialUpdate();
        m_frame.chat = m_chat.get();
        m_view = std::make_unique<RecordingPlayerView>();
        ASSERT_TRUE(m_view->CreatePane(nullptr));
        m_view->OnInitialUpdate();
        m_view->resize(480, 200);
        m_view->show();
        platform::send(m_view->handle(), client::kPaneGameEntered);
    }

    // Asks for the menu at `point` and closes it at once when it opens; whether it opened (a menu
    // runs its own loop while it is open, so none was when the request returns without it).
    bool request_menu(QPoint point)
    {
        const client_test::ActWhenShown close(client_test::close_open_popup, "the player menu");
        m_view->OnContextMenuRequest(point);
        return close.acted();
    }
    // The menu key on a selected row.
    void menu_key_on(int row)
    {
        m_view->List().clearSelection();
        m_view->List().topLevelItem(row)->setSelected(true);
        ASSERT_TRUE(request_menu(QPoint(-1, -1)));
        ASSERT_EQ(m_view->MenuRow(), row);
    }

    std::string menu_text(CIconMenu& menu, std::uint32_t command)
    {
        for (const auto& item : menu.items())
            if (item->command_id == command)
                return gbk::from_qstring(QString::fromStdU16String(item->text));
        return "<none>";
    }

    panes_test::TestQueue m_gui; // before any widget
    PanesFrame m_frame;
    std::unique_ptr<client::CGameChatView> m_chat;
    std::unique_ptr<RecordingPlayerView> m_view;
};

TEST(GameListCtrl, ColumnSpecificationWithAndWithoutTheLastBar)
{
    panes_test::TestQueue gui;
    CGameListCtrl list;
    struct Case
    {
        const char* spec;
        std::vector<std::string> titles;
    };
    const Case cases[] = {
        { "用户名|100|0|昵称|50|0|", { "用户名", "昵称" } },
        { "用户名|100|0|昵称|50|0", { "用户名", "昵称" } },
        { "用户名|100|0|昵称|50", { "用户名" } }, // the broken triple is ignored
        { "用户名|100", {} },
        { "", {} },
    };
    for (const Case& c : cases) {
        list.SetColumnSpec(c.spec);
        list.BuildColumns();
        EXPECT_EQ(column_titles(list), c.titles) << c.spec;
    }
    list.SetColumnSpec("Name|120|1|Score|60|2|");
    list.BuildColumns();
    EXPECT_EQ(list.header()->sectionSize(0), 120);
    EXPECT_EQ(list.headerItem()->textAlignment(1) & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_EQ(list.FindColumn("score"), 1);
    EXPECT_EQ(list.FindColumn("SCORE"), 1);
    EXPECT_EQ(list.FindColumn("silver"), -1);
    const int row = list.InsertItem(0, "a", -1);
    EXPECT_FALSE(list.SetItemText(row, list.FindColumn("silver"), "x")); // column -1: ignored
    list.SetItemData(row, 42);
    EXPECT_EQ(list.FindItemByData(42), 0);
    EXPECT_EQ(list.FindItemByData(43), -1);
}

// Dark (text) pixels of a column band of a row, in a picture of the list's viewport.
int dark_pixels(const QImage& picture, const QRect& row, int left, int right)
{
    int dark = 0;
    for (int y = row.top(); y <= row.bottom(); ++y)
        for (int x = std::max(left, 0); x <= std::min(right, picture.width() - 1); ++x)
            dark += qGray(picture.pixel(x, y)) < 110 ? 1 : 0;
    return dark;
}

TEST(GameListCtrl, ANumberThatTheListsEdgeCutsEndsInAnEllipsis)
{
    panes_test::TestQueue gui;
    CGameListCtrl list;
    list.SetColumnSpec("用户名|100|0|银子|80|0|");
    list.BuildColumns();
    const int row = list.InsertItem(0, "玩家9", -1);
    ASSERT_TRUE(list.SetItemText(row, 1, "90002000"));
    list.resize(150, 120); // the 银子 column runs past the edge, in the middle of its number
    list.show();
    QApplication::processEvents();
    const QImage picture = list.viewport()->grab().toImage();
    const QRect cell = list.visualItemRect(list.topLevelItem(0));
    const int edge = list.viewport()->width() - 1;
    ASSERT_GT(list.header()->sectionViewportPosition(1) + 80, edge + 20);
    // The digits stop short of the edge ("9000…"); the cut through a digit would reach it.
    EXPECT_GT(dark_pixels(picture, cell, list.header()->sectionViewportPosition(1), edge - 3), 20);
    EXPECT_EQ(dark_pixels(picture, cell, edge - 1, edge), 0);
    // Scrolled to the right, the whole number shows.
    list.horizontalScrollBar()->setValue(list.horizontalScrollBar()->maximum());
    QApplication::processEvents();
    const QImage scrolled = list.viewport()->grab().toImage();
    const int left = list.header()->sectionViewportPosition(1);
    EXPECT_GE(left, 0);
    EXPECT_GT(dark_pixels(scrolled, cell, left, left + 79), dark_pixels(picture, cell, left, edge));
}

TEST_F(PlayerList, RowsForSeatsThenOnlookersWithTheChairsPortraits)
{
    seat(false);
    make_views();
    CGameListCtrl& list = m_view->List();
    EXPECT_EQ(column_titles(list),
              (std::vector<std::string> { "用户名", "昵称", "级别", "积分", "银子", "旁观对象" }));
    EXPECT_EQ(rows(list), (std::vector<std::string> {
                              "100:东家||新手|120|0||",
                              "101:自己||新手|1500|20000||",
                              "103:北家||新手|0|5000||",
                              "300:旁观||新手|0|0|北家|",
                              "301:看客||新手|0|0|自己|",
                          }));
    // A row shows its chair's portrait (chair 3 after the empty chair 2); onlookers show none.
    EXPECT_EQ(list.GetItemImage(0), 0);
    EXPECT_EQ(list.GetItemImage(1), 1);
    EXPECT_EQ(list.GetItemImage(2), 3);
    EXPECT_EQ(list.GetItemImage(3), -1);
    EXPECT_EQ(list.topLevelItem(0)->icon(0).pixmap(32, 32).toImage().pixelColor(5, 5), QColor(Qt::red));
    // The small portraits on a low-resolution screen (Qt's offscreen screen is 800 wide).
    const int side = m_app.IsLowResolution() ? 16 : 32;
    EXPECT_EQ(list.iconSize(), QSize(side, side));
    // The own row is bold, the others are not.
    EXPECT_TRUE(list.topLevelItem(1)->font(2).bold());
    EXPECT_FALSE(list.topLevelItem(0)->font(2).bold());
    EXPECT_EQ(m_view->FriendColour(), 255u);
    EXPECT_EQ(m_view->KnownColour(), 10715996u); // the default
}

TEST_F(PlayerList, SilverFirstColumnsAndMenu)
{
    seat(true);
    make_views();
    EXPECT_EQ(column_titles(m_view->List()),
              (std::vector<std::string> { "用户名", "昵称", "银子", "级别", "积分", "旁观对象" }));
    menu_key_on(2); // 北家
    CIconMenu* menu = m_view->FillPlayerMenu();
    ASSERT_NE(menu, nullptr);
    std::vector<std::uint32_t> order;
    for (int i = 0; i < menu->GetMenuItemCount(); ++i)
        order.push_back(static_cast<std::uint32_t>(menu->GetMenuItemID(i)));
    EXPECT_EQ(order, (std::vector<std::uint32_t> { 1900, 0, 1901, 0, 1904, 1902, 1903, 0, 1906, 0, 1905 }));
    EXPECT_EQ(menu_text(*menu, 1904), "银子：5000两");
    EXPECT_EQ(menu_text(*menu, 1902), "级别：新手");
    EXPECT_EQ(menu_text(*menu, 1903), "积分：0分");
    EXPECT_EQ(menu_text(*menu, 1900), "北家");
    EXPECT_EQ(menu->default_command(), 1901u);
    EXPECT_FALSE(menu->GetMenuState(1905, mf::kByCommand) & mf::kGrayed);
}

TEST_F(PlayerList, MenuStatesPerRow)
{
    seat(false);
    make_views();
    struct Case
    {
        int row;
        const char* name;
        bool call_grey;
        bool has_icon;
    };
    const Case cases[] = {
        { 0, "东家", false, true },
        { 1, "自己", true, true },  // the own row
        { 3, "旁观", true, false }, // an onlooker: no call, no portrait
    };
    for (const Case& c : cases) {
        menu_key_on(c.row);
        EXPECT_EQ(m_view->prepared_rows.back(), c.row);
        CIconMenu* menu = m_view->FillPlayerMenu();
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu_text(*menu, 1900), c.name);
        EXPECT_EQ(menu_text(*menu, 1902), "级别：新手");
        EXPECT_EQ(menu_text(*menu, 1903), "积分：" + m_view->List().GetItemText(c.row, 3) + "分");
        EXPECT_EQ(menu_text(*menu, 1904), "银子：" + m_view->List().GetItemText(c.row, 4) + "两");
        EXPECT_EQ((menu->GetMenuState(1905, mf::kByCommand) & mf::kGrayed) != 0, c.call_grey) << c.name;
        const auto& first = menu->items().front();
        EXPECT_EQ(first->command_id, 1900u);
        EXPECT_EQ(first->icon() != nullptr, c.has_icon) << c.name;
        m_view->PlayerMenu().DestroyMenu();
    }
    // The own player only looking on can call nobody.
    TableDescription looking = table_with_gap(false);
    looking.own_look_on = 1;
    looking.own_user = 301;
    m_app.SetCommandLine(hand_over_line(looking));
    ASSERT_TRUE(m_app.ParseCommandLine());
    menu_key_on(0);
    CIconMenu* menu = m_view->FillPlayerMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->GetMenuState(1905, mf::kByCommand) & mf::kGrayed);
}

TEST_F(PlayerList, HitRulesOfTheContextMenu)
{
    seat(false);
    make_views();
    CGameListCtrl& list = m_view->List();
    QApplication::processEvents();
    const QPoint header = list.mapToGlobal(QPoint(20, list.header()->height() / 2));
    const QPoint empty = list.viewport()->mapToGlobal(QPoint(20, list.viewport()->height() - 5));
    const QPoint on_row = list.viewport()->mapToGlobal(list.visualItemRect(list.topLevelItem(2)).center());
    const QPoint outside = m_view->mapToGlobal(QPoint(600, 10));
    EXPECT_FALSE(request_menu(header));
    EXPECT_FALSE(request_menu(empty));
    EXPECT_TRUE(request_menu(on_row));
    EXPECT_EQ(m_view->MenuRow(), 2);
    EXPECT_EQ(m_view->MenuUser(), 103);
    // Outside the list a mouse request clears the selection; the menu key without one opens nothing.
    list.topLevelItem(1)->setSelected(true);
    EXPECT_FALSE(request_menu(outside));
    EXPECT_TRUE(list.SelectedRows().empty());
    EXPECT_FALSE(request_menu(QPoint(-1, -1)));
}

TEST_F(PlayerList, ClicksAddressTheChatAndAskTheLobby)
{
    seat(false);
    make_views();
    CGameListCtrl& list = m_view->List();
    QApplication::processEvents();
    const QRect row0 = list.visualItemRect(list.topLevelItem(0));
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, row0.center());
    EXPECT_EQ(gbk::from_qstring(m_chat->InputBox()->currentText()), "东家,");
    // A double click on empty space asks for nothing; on a row it asks for that row's player.
    double_click(list.viewport(), QPoint(10, list.viewport()->height() - 3));
    EXPECT_TRUE(m_view->double_clicked.empty());
    double_click(list.viewport(), list.visualItemRect(list.topLevelItem(2)).center());
    EXPECT_EQ(m_view->double_clicked, std::vector<int> { 2 });
    EXPECT_EQ(m_view->MenuRow(), 2);

    // The menu's first item addresses the player by display name; details and call act on the row.
    menu_key_on(2);
    ASSERT_TRUE(m_view->OnMenuCommand(client::kCmdCallPlayer));
    ASSERT_EQ(m_connect.sent.size(), 1u);
    EXPECT_EQ(m_connect.sent[0].id, 201200);
    ASSERT_EQ(m_connect.sent[0].body.size(), 40u);
    EXPECT_EQ(le_at(m_connect.sent[0].body, 0), 101);
    EXPECT_EQ(le_at(m_connect.sent[0].body, 16), 103);
    EXPECT_EQ(le_at(m_connect.sent[0].body, 20), 3);
    EXPECT_EQ(gbk::from_qstring(m_chat->ChatText().toPlainText()), " 自己呼叫 北家\n");
    EXPECT_FALSE(m_view->OnMenuCommand(client::kCmdAllowLook)); // the table client's
    m_view->OnMenuCommand(client::kCmdPlayerName);
    EXPECT_EQ(gbk::from_qstring(m_chat->InputBox()->currentText()), "北家,");

    // A user who left no longer has a row: the menu's commands do nothing for them.
    client::PlayerInfo* leaving = m_app.FindPlayer(103);
    ASSERT_NE(leaving, nullptr);
    m_view->RemoveUser(*leaving);
    m_chat->InputBox()->setEditText(QString());
    m_view->OnMenuCommand(client::kCmdPlayerName);
    EXPECT_EQ(m_chat->InputBox()->currentText(), QString());
}

TEST_F(PlayerList, UpdatesFindRowsByUserIdAndBoundTheirCounts)
{
    seat(false);
    make_views();
    // 211030 as the dispatcher leaves it: the records updated, then the list. Entries out of row
    // order, one for an unknown user, and a count larger than the message holds.
    m_app.FindPlayer(103)->set_score(77);
    m_app.FindPlayer(100)->set_level(5, "高手");
    std::vector<std::uint8_t> data = le_ints({ 9 });
    for (int user : { 103, 999, 100 }) {
        std::vector<std::uint8_t> entry =
            le_ints({ 0, 0, 0, 0, user }, client::CGameNotify::kScoreEntryBytes);
        data.insert(data.end(), entry.begin(), entry.end());
    }
    m_view->OnScoreUpdate(data);
    m_view->OnScoreUpdate(le_ints({ 1 }, 20)); // no room for an entry
    m_view->OnScoreUpdate(le_ints({ -3 }));
    EXPECT_EQ(rows(m_view->List())[0], "100:东家||高手|120|0||");
    EXPECT_EQ(rows(m_view->List())[2], "103:北家||新手|77|5000||");

    // A result record: chair 3 finds its own row although chair 2 is empty.
    rules::GameResultRecord result {};
    result.chair_count = 40; // more than the seats
    for (int i = 0; i < 8; ++i) {
        result.levels_after[i] = 2;
        std::memcpy(result.titles[i], "0123456789abcdef", 16); // no zero in the field
        result.scores_before[i] = 100 * i;
        result.score_changes[i] = 1;
        result.deposits_before[i] = 1000;
        result.silver_changes[i] = -i;
    }
    m_view->UpdateFromResult(result);
    // The title is read within its field and kept within the record's room of 15 bytes.
    EXPECT_EQ(rows(m_view->List())[2], "103:北家||0123456789abcde|301|997||");
    EXPECT_EQ(rows(m_view->List())[0], "100:东家||0123456789abcde|1|1000||");
    EXPECT_EQ(m_app.FindPlayer(103)->score(), 301);
    EXPECT_EQ(rows(m_view->List())[3], "300:旁观||新手|0|0|北家|"); // onlookers untouched
}

TEST_F(PlayerList, RemovingAUserClearsTheRecordAndThePermission)
{
    seat(false);
    make_views();
    m_view->LookPermissions().insert(300);
    EXPECT_EQ(m_view->IsInIdSet(300), 1);
    client::PlayerInfo* looker = m_app.FindPlayer(300);
    m_view->RemoveUser(*looker);
    EXPECT_EQ(m_view->List().FindItemByData(300), -1);
    EXPECT_EQ(m_view->IsInIdSet(300), 0);
    EXPECT_EQ(looker->user_id(), 0);
    EXPECT_EQ(looker->user_name(), "");
    // A record without a row is zeroed all the same.
    client::PlayerInfo stranger = player_record({ 555, 0, 1, "路人" });
    m_view->RemoveUser(stranger);
    EXPECT_EQ(stranger, client::PlayerInfo());
    // A new onlooker gets a row at the end.
    m_view->AddLooker(player_record({ 302, 0, 1, "新来" }));
    EXPECT_EQ(rows(m_view->List()).back(), "302:新来||新手|0|0|东家|");
    m_view->AddLooker(client::PlayerInfo()); // an empty record makes no row
    EXPECT_EQ(m_view->List().GetItemCount(), 5);
}

// A divider of the list's header dragged by `by` pixels with the left button, as a hand drags it.
void drag_divider(CGameListCtrl& list, int column, int by)
{
    QWidget* header = list.header()->viewport();
    const QPoint from(list.header()->sectionViewportPosition(column) + list.header()->sectionSize(column) - 1,
                      header->height() / 2);
    const QPoint to = from + QPoint(by, 0);
    auto send = [header](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent event(type, QPointF(at), header->mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
        QCoreApplication::sendEvent(header, &event);
    };
    send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, from + QPoint(by / 2, 0), Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
}

std::vector<int> column_widths(const CGameListCtrl& list)
{
    std::vector<int> widths;
    for (int i = 0; i < list.columnCount(); ++i)
        widths.push_back(list.header()->sectionSize(i));
    return widths;
}

// The pane resized and its list's viewport laid out for that width.
void resize_pane(QWidget& pane, CGameListCtrl& list, int width, int height)
{
    pane.resize(width, height);
    ASSERT_TRUE(wait_until([&] { return list.width() == width && list.height() == height; }));
    QApplication::processEvents();
}

// The widths the user gave by dragging a divider stand while the pane has room for the first four
// columns at them; a pane too narrow narrows every column in their proportion, and one with room
// again gives them back. Columns built anew take the layout's widths again.
TEST_F(PlayerList, TheColumnWidthsTheUserDraggedStandWhileThePaneHasRoomForThem)
{
    seat(false);
    make_views();
    CGameListCtrl& list = m_view->List();
    ASSERT_NO_FATAL_FAILURE(resize_pane(*m_view, list, 480, 200));
    const std::vector<int> layout { 100, 50, 50, 80, 60, 100 };
    ASSERT_EQ(column_widths(list), layout);
    drag_divider(list, 0, 40);
    std::vector<int> dragged = layout;
    dragged[0] = 140;
    ASSERT_EQ(column_widths(list), dragged) << "the drag did not widen the first column";

    for (int width : { 560, 400, 480 }) { // room for 140 + 50 + 50 + 80 each time
        ASSERT_NO_FATAL_FAILURE(resize_pane(*m_view, list, width, 200));
        EXPECT_EQ(column_widths(list), dragged) << "at " << width;
    }
    ASSERT_NO_FATAL_FAILURE(resize_pane(*m_view, list, 250, 200));
    const std::vector<int> narrowed = column_widths(list);
    const int viewport = list.viewport()->width();
    const int four = narrowed[0] + narrowed[1] + narrowed[2] + narrowed[3];
    EXPECT_LE(four, viewport);
    EXPECT_GE(four, viewport - 4); // rounding down, a pixel a column
    for (std::size_t i = 0; i < narrowed.size(); ++i)
        EXPECT_NEAR(narrowed[i], dragged[i] * viewport / 320, 1) << "column " << i;
    ASSERT_NO_FATAL_FAILURE(resize_pane(*m_view, list, 480, 200));
    EXPECT_EQ(column_widths(list), dragged) << "room again, the user's widths came back";

    platform::send(m_view->handle(), client::kPaneGameEntered);
    EXPECT_EQ(column_widths(list), layout);
}

// Whether the own row (user 101) shows whole between the top and the bottom of the list's viewport.
bool own_row_in_view(CGameListCtrl& list)
{
    const QRect box = list.visualItemRect(list.topLevelItem(list.FindItemByData(101)));
    return box.isValid() && box.top() >= 0 && box.bottom() < list.viewport()->height();
}

// The own row is the second of five. A list the user has scrolled away from it keeps that scroll
// as the pane grows and shrinks; a list that shrinks with the own row in view keeps it there; a row
// that comes or goes brings it into view.
TEST_F(PlayerList, AResizeKeepsTheUsersScrollAndRowsComingOrGoingBringTheOwnRowIntoView)
{
    seat(false);
    make_views();
    CGameListCtrl& list = m_view->List();
    QScrollBar* down = list.verticalScrollBar();
    const int row_height = list.visualItemRect(list.topLevelItem(0)).height();
    ASSERT_GT(row_height, 0);
    // The header, the horizontal scroll bar and `rows` rows.
    const auto pane_height = [&](int rows) {
        return list.height() - list.viewport()->height() + rows * row_height + row_height / 2;
    };
    ASSERT_NO_FATAL_FAILURE(resize_pane(*m_view, list, 200, pane_height(2)));
    ASSERT_GT(down->maximum(), 0);
    const auto scroll_to_the_end = [&] {
        down->setValue(down->maximum());
        QApplication::processEvents();
        ASSERT_FALSE(own_row_in_view(list));
    };
    ASSERT_NO_FATAL_FAILURE(scroll_to_the_end());
    const int scrolled = down->value();
    for (int rows : { 1, 3 }) { // the higher list takes the scroll back as far as it must
        ASSERT_NO_FATAL_FAILURE(resize_pane(*m_view, list, 200, pane_height(rows)));
        EXPECT_EQ(down->value(), std::min(scrolled, down->maximum())) << rows << " rows high";
        EXPECT_FALSE(own_row_in_view(list)) << rows << " rows high: the own row was brought back";
    }

    down->setValue(0);
    ASSERT_TRUE(own_row_in_view(list));
    ASSERT_NO_FATAL_FAILURE(resize_pane(*m_view, list, 200, pane_height(1)));
    EXPECT_TRUE(own_row_in_view(list)) << "the list shrank over the own row";

    ASSERT_NO_FATAL_FAILURE(resize_pane(*m_view, list, 200, pane_height(2)));
    ASSERT_NO_FATAL_FAILURE(scroll_to_the_end());
    m_view->AddLooker(player_record({ 302, 0, 1, "新来" }));
    EXPECT_TRUE(own_row_in_view(list)) << "a row came";
    ASSERT_NO_FATAL_FAILURE(scroll_to_the_end());
    m_view->RemoveUser(*m_app.FindPlayer(300));
    EXPECT_TRUE(own_row_in_view(list)) << "a row went";
}

} // namespace

namespace {

int count_colour(const QImage& image, QColor colour)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += image.pixelColor(x, y) == colour;
    return n;
}

TEST_F(PlayerList, ScreenshotOfTheListWithItsPlayerMenu)
{
    seat(false);
    make_views();
    QWidget& window = *m_view;
    window.setWindowTitle(QStringLiteral("玩家列表"));
    window.move(40, 40);
    window.resize(520, 190);
    QApplication::processEvents();
    CGameListCtrl& list = m_view->List();
    const QPoint on_row = list.viewport()->mapToGlobal(list.visualItemRect(list.topLevelItem(0)).center());
    QImage screen, menu_picture;
    const client_test::ActWhenShown photograph(
        [&] {
            QWidget* popup = client_test::open_popup();
            if (!popup)
                return false;
            menu_picture = popup->grab().toImage();
            if (QGuiApplication::platformName() == QLatin1String("xcb"))
                screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
            popup->close();
            return true;
        },
        "the player menu");
    m_view->OnContextMenuRequest(on_row);
    ASSERT_FALSE(menu_picture.isNull());
    if (const char* dir = std::getenv("QULI_SCREENSHOT_DIR")) {
        if (!screen.isNull())
            screen.copy(0, 0, 640, 420).save(QString::fromLocal8Bit(dir) + "/player-list-menu.png");
        menu_picture.save(QString::fromLocal8Bit(dir) + "/player-menu.png");
    }
    // The menu's first item carries the row's chair portrait (chair 0: red), 16 × 16.
    EXPECT_GE(count_colour(menu_picture, Qt::red), 14 * 14);
    EXPECT_EQ(count_colour(menu_picture, Qt::green), 0);
}

} // namespace
