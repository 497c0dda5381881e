// The mahjong main frame: the pane layout at both screen sizes, the accessors, the skinned
// splitter bars, the relay of the game-entered message and the lobby's player data.
#include "../app/AppFixture.h"
#include "client/CGameNotify.h"
#include "client/panes/CGameChatView.h"
#include "client/panes/CGamePlayerView.h"
#include "client/panes/CGameTableView.h"
#include "client/panes/PaneMessages.h"
#include "../core/MessageRecords.h"
#include "engine/game/GameBase.h"
#include "engine/text/GlyphSource.h"
#include "host/media/FreeTypeGlyphSource.h"
#include "platform/Messages.h"
#include "platform/qt/GbkQt.h"
#include "platform/qt/SkinLibrary.h"
#include "rules/LogicRecords.h"
#include "table/core/CMJSeatPainter.h"
#include "table/core/GameMessageNotices.h"
#include "table/frame/CMJGameTableView.h"
#include "table/frame/CMJGameTableView2.h"
#include "table/frame/CMainFrame.h"
#include "table/frame/CQDGameTableView.h"
#include "table/frame/GameTableView.h"
#include "table/panes/SkinPicture.h"

#include <QImage>
#include <QPixmap>
#include <thread>

namespace {

using namespace tabletest;

// Where the frame's panes note the messages they get, in arrival order.
struct PaneLog
{
    // Entries are either a pane's name alone or the name, a space and the message's text, so tests
    // can compare whole strings such as "chat" or "advert " plus the address.
    std::vector<std::string> entries;
};

// Wraps any pane class as its own base, so the frame treats it as the real pane. Only the
// game-entered message is intercepted; everything else, painting and sizing included, still goes
// to Base.
template <typename Base> class RecordingPane : public Base
{
public:
    RecordingPane(std::string name, PaneLog& log, int template_id, QWidget* parent)
        : Base(template_id, parent), m_name(std::move(name)), m_log(log)
    {
    }
    // Read when OnCreate runs, so it has to be set between constructing the pane and the frame
    // creating it.
    bool refuse_creation { false };
    int OnCreate() override { return refuse_creation ? -1 : Base::OnCreate(); }
    platform::LResult on_message(platform::Message& message) override
    {
        // The message stops here and Base never sees it, so the recorded order is that of the
        // frame's relay, with no effects of the panes' own handling mixed in. A message without
        // text adds the bare name.
        if (message.id == client::kPaneGameEntered) {
            auto text = message.take_data<client::PaneText>();
            m_log.entries.push_back(m_name + (text ? " " + text->text : std::string()));
            return 0;
        }
        return Base::on_message(message);
    }

private:
    std::string m_name;
    // Held by reference: the log must outlive every pane, which is why the tests declare it before
    // the frame.
    PaneLog& m_log;
};

// Replaces the frame's pane factories while keeping its real layout and relay code. The template
// ids are fixed here, and all panes write to one log, which is what makes their relative order
// visible.
class RecordingFrame : public table::CMainFrame
{
public:
    RecordingFrame(table::CMJGameApp& app, PaneLog& log) : CMainFrame(app), m_log(log) {}
    // Takes effect through CreateChatView, so a test sets it after the constructor and before
    // OnCreate, the call that builds the panes.
    bool chat_fails { false };

protected:
    client::CGameTableView* CreateTableView(int, QWidget* parent) override
    {
        return new RecordingPane<client::CGameTableView>("table", m_log, 140, parent);
    }
    client::CGameFormView* CreateOperateView(QWidget* parent) override
    {
        return new RecordingPane<client::CGameFormView>("operate", m_log, 150, parent);
    }
    client::CGameFormView* CreateAdvertView(QWidget* parent) override
    {
        return new RecordingPane<client::CGameFormView>("advert", m_log, 132, parent);
    }
    client::CGameFormView* CreatePlayerView(QWidget* parent) override
    {
        return new RecordingPane<client::CGameFormView>("players", m_log, 144, parent);
    }
    client::CGameFormView* CreateChatView(QWidget* parent) override
    {
        auto* chat = new RecordingPane<client::CGameChatView>("chat", m_log, 147, parent);
        // The flag is passed on before the pane is returned, because the frame creates the pane
        // only after this factory has handed it over.
        chat->refuse_creation = chat_fails;
        return chat;
    }
    // Supplies the pane for the chat row when the chat pane could not be created. Its own name in
    // the log would reveal a relay that mistook it for the chat pane.
    client::CGameFormView* CreateChatView2(QWidget* parent) override
    {
        return new RecordingPane<client::CGameFormView>("chat stand-in", m_log, 147, parent);
    }

private:
    PaneLog& m_log;
};

class FrameTest : public AppTest
{
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        // The seats are filled before a test makes a frame, so the player list, chat names and
        // scores have four players to work with.
        ASSERT_TRUE(client_test::seat_app(m_app, client_test::four_seats()));
        m_app.SetChairCount(4);
    }
    // The frames are locals of the test bodies and are gone by now, so the application's plain
    // pointer to them is cleared.
    void TearDown() override { m_app.SetMainFrame(nullptr); }

    // The game's own frame, shown at the screen's size as the maximised window would be.
    std::unique_ptr<table::CMainFrame> show_frame()
    {
        // The order matters: the panes exist after OnCreate, the application then learns of the
        // frame, and only after that is it sized and shown. The caller owns the frame and must
        // keep it alive while the application points to it.
        auto frame = std::make_unique<table::CMainFrame>(m_app);
        EXPECT_TRUE(frame->OnCreate());
        m_app.SetMainFrame(frame.get());
        frame->setGeometry(QRect(QPoint(0, 0), m_app.screen));
        frame->show();
        // Layout settles through the event loop, so the sizes are polled. The chat row is the one
        // that takes the remaining height, and value(3) yields 0 instead of failing when there is
        // no fourth row yet.
        EXPECT_TRUE(client_test::wait_until([&] { return frame->InnerSplitter()->sizes().value(3) > 1; },
                                            client_test::kSettleMs));
        return frame;
    }
    // Writes a picture into the build folder for looking at by eye; no test reads it back, and a
    // failed save does not fail the test.
    void save(QWidget& window, const std::string& name)
    {
        const auto folder = std::filesystem::path(QULI_BINARY_DIR) / "test-screens";
        std::filesystem::create_directories(folder);
        window.grab().save(QString::fromStdString((folder / (name + ".png")).string()));
    }
};

// Expected sizes in pixels. The chat row has no field because it is whatever height the other
// three rows, the borders and the bars leave.
struct LayoutCase
{
    QSize screen;
    int table_width;
    int operate, advert, players;
};

TEST_F(FrameTest, LaysThePanesOutAtBothScreenSizes)
{
    // The generated styles beside the program, for the engine's cloth.
    std::filesystem::create_directory_symlink(std::filesystem::path(QULI_BINARY_DIR) / "share/skins",
                                              m_app.program / "skins");
    // The factory is process-wide, so it is reset at the end of this test to keep it from reaching
    // later ones.
    engine::SetGlyphSourceFactory([] { return std::make_unique<media::FreeTypeGlyphSource>(); });
    for (const LayoutCase& c : { LayoutCase { { 1024, 768 }, 796, 36, 168, 200 },
                                 LayoutCase { { 800, 600 }, 612, 36, 140, 120 } }) {
        // Set before show_frame, which takes the frame's geometry from it.
        m_app.screen = c.screen;
        auto frame = show_frame();
        const std::string size = std::to_string(c.screen.width()) + "x" + std::to_string(c.screen.height());
        // The game entered: the engine draws the cloth over the whole table view.
        frame->InitialUpdateFrame();
        frame->send_to_self(client::kPaneGameEntered);
        QWidget* table = frame->GetTableView();
        // Drawing happens over time, so the view is grabbed repeatedly for up to two seconds. The
        // first corner, the centre and the last corner must each have green at least 30 above red;
        // a black pixel fails, since 0 is less than 0 + 30, so a partly covered view keeps the
        // wait going.
        ASSERT_TRUE(client_test::wait_until(
            [&] {
                const QImage shot = table->grab().toImage();
                for (QPoint p :
                     { QPoint(0, 0), shot.rect().center(), QPoint(shot.width() - 1, shot.height() - 1) })
                    if (const QColor c = shot.pixelColor(p); c.green() < c.red() + 30)
                        return false;
                return true;
            },
            2000))
            << size;
        // The engine's frame is the view's size: it covers the view to its last row and column.
        const engine::PixelSurface& out =
            dynamic_cast<table::CQDGameTableView&>(*table).Engine()->CurrentOutput();
        EXPECT_EQ(QSize(out.width(), out.height()), table->size()) << size;
        save(*frame, "frame-" + size);
        // With a border of 1 and a bar of 5, the 1024 case gives the right column 1024 - 2 - 5 -
        // 796 = 221, and the chat row 768 - 4 - 15 - 404 = 345. The 800 case gives 181 and 285.
        const int border = client::CFlatSplitterWnd::kBorder;
        const int bar = client::CFlatSplitterWnd::kBarSize;
        // The table column and the column of panes fill the client area between the borders.
        EXPECT_EQ(frame->OuterSplitter()->sizes(),
                  QList<int>({ c.table_width, c.screen.width() - 2 * border - bar - c.table_width }))
            << size;
        // Both splitters have their border: the column's rows lie within two of them.
        const int chat = c.screen.height() - 4 * border - 3 * bar - c.operate - c.advert - c.players;
        EXPECT_EQ(frame->InnerSplitter()->sizes(), QList<int>({ c.operate, c.advert, c.players, chat }))
            << size;
        // Each pane covers its cell and one pixel more on every side.
        const QRect table_cell(border, border, c.table_width, c.screen.height() - 2 * border);
        EXPECT_EQ(frame->GetTableView()->geometry(), table_cell.adjusted(-1, -1, 1, 1)) << size;
        EXPECT_EQ(frame->GetChatView()->geometry().height(), chat + 2) << size;
        EXPECT_EQ(frame->GetOperateView()->geometry().height(), c.operate + 2) << size;
        EXPECT_EQ(frame->GetAdvertView()->geometry().height(), c.advert + 2) << size;
        EXPECT_EQ(frame->GetPlayerViewWidget()->geometry().height(), c.players + 2) << size;
        // The table view reports its size to the table core.
        EXPECT_EQ(m_app.GetMainViewWidth(), c.table_width + 2) << size;
        // Cleared before the frame is destroyed at the end of this pass, so the next size starts
        // without a pointer to the old one.
        m_app.SetMainFrame(nullptr);
    }
    engine::SetGlyphSourceFactory(nullptr);
}

TEST_F(FrameTest, TheChatRowKeepsWhatTheWindowGainsAndTheOtherRowsTheirSizes)
{
    auto frame = show_frame();
    frame->resize(1024, 868);
    // The threshold lies above the 345 pixels the row has at a height of 768 and below the 445
    // expected at 868, so the wait ends only once the row has begun to grow.
    EXPECT_TRUE(client_test::wait_until([&] { return frame->InnerSplitter()->sizes().value(3) > 357; },
                                        client_test::kSettleMs));
    // The 4 is four border pixels, the 15 three bars of 5, and the 404 the sum of the fixed rows
    // 36, 168 and 200, which leaves 445 for the chat.
    EXPECT_EQ(frame->InnerSplitter()->sizes(), QList<int>({ 36, 168, 200, 868 - 4 - 15 - 404 }));
    EXPECT_EQ(frame->OuterSplitter()->sizes().value(0), 796);
}

TEST_F(FrameTest, AnswersItsPanesAndStaysOnTopWithADialogBar)
{
    auto frame = show_frame();
    EXPECT_NE(frame->GetTableView(), nullptr);
    EXPECT_NE(frame->GetChatView(), nullptr);
    EXPECT_NE(frame->GetOperateView(), nullptr);
    EXPECT_NE(frame->GetAdvertView(), nullptr);
    EXPECT_EQ(frame->GetTableConfig(), m_app.GetTableConfig());
    ASSERT_NE(frame->GetDialogBar(), nullptr);
    EXPECT_EQ(frame->GetDialogBar()->objectName(), "141");
    EXPECT_TRUE(frame->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // The accessors read the splitters: a pane put in another place is found there.
    EXPECT_EQ(frame->GetTableView(), frame->OuterSplitter()->widget(0));
    EXPECT_EQ(frame->GetChatView(), frame->InnerSplitter()->widget(3));
}

TEST_F(FrameTest, ThePlayerListListsTheSeatsAndTakesTheResultsScores)
{
    auto frame = show_frame();
    client::CGamePlayerView* players = frame->GetPlayerView();
    ASSERT_NE(players, nullptr);
    EXPECT_EQ(players, frame->GetPlayerViewWidget());
    // Sent straight to the pane and not through the frame, so the list is filled without the other
    // panes or the table's engine starting.
    platform::send(players->handle(), client::kPaneGameEntered, 0, 0);
    EXPECT_EQ(players->List().GetItemCount(), 5); // four seats and the onlooker

    const int user = m_app.GetSeatUserID(2);
    ASSERT_NE(m_app.FindPlayer(user), nullptr);
    // The result record opens with the framework's result: chair 2's score is what it held plus
    // its change.
    std::vector<std::uint8_t> record(2164, 0);
    // Fields are written as little-endian 32-bit values at the offsets of the record's structure;
    // 2 * 4 steps over the entries of chairs 0 and 1. The expected score is 500 + 12 = 512.
    client_test::put_le32(record, offsetof(rules::GameResultRecord, chair_count), 4);
    client_test::put_le32(record, offsetof(rules::GameResultRecord, scores_before) + 2 * 4, 500);
    client_test::put_le32(record, offsetof(rules::GameResultRecord, score_changes) + 2 * 4, 12);
    m_app.PlayerListTakeResult(record);
    EXPECT_EQ(m_app.FindPlayer(user)->score(), 512);
    // A record too short for it is refused; nothing changes.
    client_test::put_le32(record, offsetof(rules::GameResultRecord, score_changes) + 2 * 4, 99);
    // One byte short of the structure. Had it been accepted, the score would have become 500 + 99
    // = 599, so an unchanged 512 shows the refusal.
    m_app.PlayerListTakeResult(std::span(record).first(sizeof(rules::GameResultRecord) - 1));
    EXPECT_EQ(m_app.FindPlayer(user)->score(), 512);
}

TEST_F(FrameTest, BarsAreDrawnWithTheSkinsSplitterBitmaps)
{
    const auto skin = std::filesystem::path(QULI_BINARY_DIR) / "share/skins/skin1/skin.ini";
    ASSERT_TRUE(std::filesystem::exists(skin));
    // One library serves the whole process. The skin is loaded before the frame is made and
    // removed at the end, so that other tests do not inherit it.
    platform::SkinLibrary& library = platform::SkinLibrary::process();
    ASSERT_EQ(library.load_skin(skin.string(), 0), 1);
    auto frame = show_frame();
    EXPECT_EQ(frame->OuterSplitter()->draw_style(), 2);
    EXPECT_EQ(frame->InnerSplitter()->draw_style(), 2);
    const QImage vertical = library.skinppGetBitmapRes("SplitterVerBK").toImage();
    const QImage horizontal = library.skinppGetBitmapRes("SplitterHorBK").toImage();
    ASSERT_FALSE(vertical.isNull());
    ASSERT_FALSE(horizontal.isNull());
    const QImage shot = frame->grab().toImage();
    // A frame pixel against the bitmap tiled from the splitter's origin.
    auto tiled = [&](const client::CFlatSplitterWnd& splitter, const QImage& bitmap, QPoint at) {
        // The point is first made relative to the splitter, then wrapped by the bitmap's size: 12
        // pixels in, a bitmap 5 wide is read at column 2. Points must lie inside the splitter, as
        // a negative remainder would address no pixel.
        const QPoint inside = at - splitter.mapTo(frame.get(), QPoint(0, 0));
        return shot.pixelColor(at) ==
               bitmap.pixelColor(inside.x() % bitmap.width(), inside.y() % bitmap.height());
    };
    // The vertical bar right of the table view (its first column lies under the view's overlap),
    // and the horizontal bar under the operate row.
    int matching = 0;
    // The table cell starts at 1 and is 796 wide, so the bar takes columns 797 to 801. The view's
    // extra pixel hides 797, leaving four to compare.
    for (int x = 798; x < 802; ++x)
        matching += tiled(*frame->OuterSplitter(), vertical, QPoint(x, 400));
    EXPECT_EQ(matching, 4);
    matching = 0;
    // The 1 is the splitter's border and the 36 the operate row, giving the bar's first row.
    // Adding 2 below picks the middle of its five rows, clear of the one-pixel overlap of the
    // panes above and below.
    const int bar_y = frame->InnerSplitter()->mapTo(frame.get(), QPoint(0, 0)).y() + 1 + 36;
    for (int x = 820; x < 830; ++x)
        matching += tiled(*frame->InnerSplitter(), horizontal, QPoint(x, bar_y + 2));
    EXPECT_EQ(matching, 10);
    library.remove_skin();
}

TEST_F(FrameTest, GameEnteredReachesChatPlayersTableInOrderThenTheAdvertWithItsAddress)
{
    PaneLog log;
    RecordingFrame frame(m_app, log);
    ASSERT_TRUE(frame.OnCreate());
    m_app.SetMainFrame(&frame);
    // A sent message is handled before the call returns, so the first three entries can be checked
    // at once; the posted one arrives only when the wait below runs the event loop.
    frame.send_to_self(client::kPaneGameEntered);
    // The first three are sent, the advert's address is posted.
    EXPECT_EQ(log.entries, std::vector<std::string>({ "chat", "players", "table" }));
    ASSERT_TRUE(client_test::wait_until([&] { return log.entries.size() == 4; }, client_test::kSettleMs));
    EXPECT_EQ(log.entries[3], "advert " + m_app.GetAdvertURL());
    // Without this, the comparison above would also hold for an empty address and prove little
    // about what was passed on.
    EXPECT_FALSE(m_app.GetAdvertURL().empty());
}

TEST_F(FrameTest, AChatPaneThatCannotBeMadeLeavesAStandInAndNoChatPane)
{
    PaneLog log;
    RecordingFrame frame(m_app, log);
    // Must precede OnCreate, which is where the chat factory reads it.
    frame.chat_fails = true;
    ASSERT_TRUE(frame.OnCreate());
    m_app.SetMainFrame(&frame);
    EXPECT_EQ(frame.GetChatView(), nullptr);
    EXPECT_EQ(m_app.NoChatPane(), 1);
    ASSERT_EQ(frame.InnerSplitter()->count(), 4);
    frame.send_to_self(client::kPaneGameEntered);
    EXPECT_TRUE(client_test::wait_until([&] { return log.entries.size() == 3; }, client_test::kSettleMs));
    EXPECT_EQ(log.entries,
              std::vector<std::string>({ "players", "table", "advert " + m_app.GetAdvertURL() }));
    EXPECT_FALSE(frame.show_chat_text("line")); // chat texts have nowhere to go
}

TEST_F(FrameTest, ANewRoundFromTheServerPutsTheRoundBannerInTheChatPane)
{
    auto frame = show_frame();
    std::vector<std::uint8_t> record(932, 0);
    client_test::put_le32(record, 32, 3); // round
    client_test::put_le32(record, 44, 1); // dealer chair
    client_test::put_le32(record, 144, static_cast<std::uint32_t>(-1));
    ASSERT_NE(m_app.GetNotify(), nullptr);
    // Dispatch handles the record before returning, so the round number and the chat text are read
    // directly afterwards with no wait. The 3 shows up both in the table's settings and in the
    // banner, and chair 1 decides which name follows.
    m_app.GetNotify()->Dispatch(211040, record);
    EXPECT_EQ(m_app.GetTableConfig()->GetRoundNumber(), 3);
    const std::string chat = gbk::from_qstring(frame->GetChatView()->ChatText().toPlainText());
    EXPECT_NE(chat.find("【第3局】庄："), std::string::npos) << chat;
    EXPECT_NE(chat.find(m_app.GetSeatName(1)), std::string::npos);
}

// The dispatcher's chat lines go through the chat pane's own operations: a player's start (a name
// with markup cannot open a tag), a look-at-hand answer and the hand's record line.
TEST_F(FrameTest, TheDispatchersLinesReachTheChatPaneThroughItsOperations)
{
    // Seats the application a second time, replacing the fixture's players so that chair 3 has a
    // name with markup in it.
    auto seats = client_test::four_seats();
    seats.seats[3].name = "北<c=255>";
    ASSERT_TRUE(client_test::seat_app(m_app, seats));
    RecordingScene scene(m_app, table::TableScene::kViewKindEngine);
    // The application keeps a bare pointer to this local scene, so it is set back to null before
    // the test ends.
    m_app.scene = &scene;
    auto frame = show_frame();
    // Reads the pane afresh at each call, since the text grows with each dispatched notice.
    auto chat = [&] { return gbk::from_qstring(frame->GetChatView()->ChatText().toPlainText()); };
    client::CGameNotify& notify = *m_app.GetNotify();
    notify.Dispatch(201160, table::PlayerStartNotice { 103, 3 }.Encode());
    EXPECT_NE(chat().find("北＜c=255> 已经开始"), std::string::npos) << chat();
    notify.Dispatch(221160, table::LookAnswerNotice { 100, 0, 300, 1 }.Encode());
    EXPECT_NE(chat().find("东家允许旁观看牌"), std::string::npos) << chat();
    // Checked before the result is dispatched, so that finding the same text afterwards can only
    // come from the hand's record line.
    EXPECT_EQ(chat().find("局】"), std::string::npos);
    notify.Dispatch(211080, tabletest::ResultPayload(tabletest::ResultRecord(2)));
    EXPECT_NE(chat().find("局】"), std::string::npos) << "the record line: " << chat();
    m_app.scene = nullptr;
}

// Each table view's skin operation has the seat painter take the skin's dealer marks.
TEST_F(FrameTest, BothTableViewsHaveTheSeatPainterLoadTheSkinsDealerMarks)
{
    const auto skin = std::filesystem::path(QULI_BINARY_DIR) / "share/skins/skin1/skin.ini";
    platform::SkinLibrary& library = platform::SkinLibrary::process();
    ASSERT_EQ(library.load_skin(skin.string(), 0), 1);
    RecordingScene scene(m_app, table::TableScene::kViewKindEngine);
    m_app.scene = &scene;
    table::CMJSeatPainter* painter = m_app.GetSeatPainter();
    ASSERT_NE(painter, nullptr);
    // Counts absent marks as width 0, so a view that loads nothing fails the comparison with 96
    // instead of dereferencing null.
    auto marks_width = [&] {
        return painter->DealerMark() ? table::SkinPicture::Of(*painter->DealerMark()).Width() : 0;
    };
    {
        table::CMJGameTableView2 running(m_app);
        running.ApplySkin();
        EXPECT_EQ(marks_width(), 96) << "the running view";
    }
    // The marks of the first view are dropped by reloading without a skin; otherwise the second
    // view's check would pass on what the first one left in the shared painter.
    library.remove_skin();
    painter->LoadDealerMark();
    ASSERT_EQ(painter->DealerMark(), nullptr) << "a skin without the marks leaves none";
    ASSERT_EQ(library.load_skin(skin.string(), 0), 1);
    {
        table::CMJGameTableView painted(m_app);
        painted.ApplySkin();
        EXPECT_EQ(marks_width(), 96) << "the painted view";
    }
    library.remove_skin();
    m_app.scene = nullptr;
}

// The table classes reach the table view through the main frame of the GUI thread.
TEST_F(FrameTest, TheGameTableViewIsTheMainFramesOnTheGuiThreadOnly)
{
    EXPECT_EQ(table::GetGameTableView(), nullptr) << "no main frame yet";
    auto frame = show_frame();
    ASSERT_NE(frame->GetTableView(), nullptr);
    EXPECT_EQ(table::GetGameTableView(), frame->GetTableView());
    // Starts out non-null on purpose: a null afterwards must have been written by the other
    // thread. The join finishes that write before the value is read.
    client::CGameTableView* elsewhere = frame->GetTableView();
    std::thread([&] { elsewhere = table::GetGameTableView(); }).join();
    EXPECT_EQ(elsewhere, nullptr) << "another thread has no main window";
    m_app.SetMainFrame(nullptr);
    EXPECT_EQ(table::GetGameTableView(), nullptr);
}

TEST_F(FrameTest, TheLobbysPlayerDataGoToTheDetailsOnlyWhenWhole)
{
    // Notes the user id of each record that gets as far as the details, in place of showing them.
    // It is separate from the fixture's application, so it needs its own program and data folders
    // before the frame is made.
    struct DetailsApp : TestQuliApp
    {
        std::vector<int> shown;
        void ShowPlayerDetails(client::PlayerInfo& record) override { shown.push_back(record.user_id()); }
    } app;
    app.program = m_folders.program();
    app.data = m_folders.data();
    table::CMainFrame frame(app);
    ASSERT_TRUE(frame.OnCreate());
    client_test::TablePlayer player;
    player.user_id = 777;
    const client::PlayerInfo record = client_test::player_record(player);
    // A writable copy, because the message carries a plain pointer to the bytes. It has to stay
    // alive through both sends, which finish before they return.
    std::vector<std::uint8_t> bytes(record.bytes().begin(), record.bytes().end());
    // The last argument is the length. The same buffer is sent as 319 bytes and then as 320, so
    // the stated length alone decides: one byte short shows nothing, the whole record shows user
    // 777 once.
    frame.send_to_self(client::kFrameLobbyData, reinterpret_cast<platform::WParam>(bytes.data()), 319);
    EXPECT_TRUE(app.shown.empty());
    frame.send_to_self(client::kFrameLobbyData, reinterpret_cast<platform::WParam>(bytes.data()), 320);
    EXPECT_EQ(app.shown, std::vector<int>({ 777 }));
}

} // namespace
