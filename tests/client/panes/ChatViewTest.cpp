/*
 * Drives the chat pane as its frame and user would: notices are handed to it, keys and clicks go
 * to its input box and face picker, and the results are read from the chat text and from what was
 * sent. One fixture prepares the lobby's face folder, a settable clock and the view, and runs over
 * two bases: a scripted connection that collects requests, and a test server that reports the
 * bodies it receives. The clock matters because the pane holds back a line sent too soon after the
 * last one, so tests that send repeatedly advance it in between.
 */
#include "../ConnectFixture.h"
#include "../UrlCatcher.h"
#include "ChatInspect.h"
#include "PaneSupport.h"
#include "client/controls/CFlatButton.h"
#include "client/panes/CFacePopupWnd.h"
#include "client/panes/CGameChatView.h"
#include "client/panes/PaneMessages.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDesktopServices>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <fstream>

using client::CFacePopupWnd;
using client::CGameChatView;
using namespace client_test;
using panes_test::fragments;

namespace {

constexpr int kChatTemplate = 147;

// Paints a 12 × 12 square at pixels 4..15 on white. Centred in the picker's 24-pixel cell the
// bitmap starts at 2, which puts the square at 6..17, where the picker test looks for its colour.
void write_face(const std::filesystem::path& folder, const std::string& name, QColor colour)
{
    QImage face(20, 20, QImage::Format_RGB32);
    face.fill(Qt::white);
    for (int y = 4; y < 16; ++y)
        for (int x = 4; x < 16; ++x)
            face.setPixelColor(x, y, colour);
    ASSERT_TRUE(face.save(QString::fromStdString((folder / name).string()), "BMP"));
}

// The lobby folder of the table: Kelf.ini names its program, the faces lie below it.
std::filesystem::path make_hall(const TestFolders& folders)
{
    const auto hall = folders.root() / "hall";
    std::filesystem::create_directories(hall / "Share/Image/face");
    std::filesystem::create_directories(folders.root() / "system");
    // The tests build the face path again from GetHallDir(), so the folder returned here has to
    // lie below the folder of the program named in this entry.
    std::ofstream(folders.root() / "system/Kelf.ini")
        << "[SYSTEM]\r\nExePath=" << (hall / "Hall.exe").string() << "\r\n";
    return hall / "Share/Image/face";
}

// Takes the last word of the line, turns each pair of hex digits into a byte and reads from the
// text offset up to the first zero: 68 69 00 there gives "hi".
std::string body_text(const std::string& hex_line)
{
    // "body SESSION ID HEX": the chat text is the zero-terminated field at byte 48.
    const std::string hex = hex_line.substr(hex_line.rfind(' ') + 1);
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return std::string(bytes.c_str() + CGameChatView::kChatTextAt);
}

// Builds a notice of the given size with the sender in front. Text that does not fit is dropped,
// so size 50 leaves two bytes after offset 48, and 80 characters in 128 bytes fill the field with
// no zero at the end.
std::vector<std::uint8_t> chat_notice(int sender, const std::string& text, std::size_t size = 128)
{
    std::vector<std::uint8_t> body = le_ints({ sender, 3, 12, 0 }, size);
    for (std::size_t i = 0; i < text.size() && CGameChatView::kChatTextAt + i < body.size(); ++i)
        body[CGameChatView::kChatTextAt + i] = static_cast<std::uint8_t>(text[i]);
    return body;
}

// Converts back to GBK bytes, so that the result can be compared with the string literals of this
// source.
std::string plain(CGameChatView& view)
{
    return gbk::from_qstring(view.ChatText().toPlainText());
}

// Sets up the same view over either base. Members of the base are reached through this->, because
// the base depends on the template parameter.
template <typename Base> class ChatViewFixture : public Base
{
protected:
    void SetUp() override
    {
        // The base comes first because its folders are used next; the faces and their remarks are
        // on disk before the view is initialised.
        Base::SetUp();
        m_faces = make_hall(this->m_folders);
        // The red value is ten times the number, up to 230 for face 23, so a pixel tells which
        // face was drawn.
        for (int n = 1; n <= 23; ++n)
            write_face(m_faces, std::to_string(n) + ".bmp", QColor(10 * n, 0, 0));
        std::ofstream(m_faces / "face.ini") << "[Remark]\r\n7="
                                            << "微笑"
                                            << "\r\n";
        m_view = std::make_unique<CGameChatView>(kChatTemplate);
        m_view->SetClock(m_clock);
        m_view->resize(300, 200);
        m_view->OnInitialUpdate();
        m_view->show();
    }
    void TearDown() override
    {
        // The view goes while the base's application and connection are still there, and only then
        // is the base torn down.
        m_view.reset();
        Base::TearDown();
    }
    // Types a line into the input box and presses Enter.
    void type_and_send(const std::string& line)
    {
        m_view->InputBox()->setEditText(gbk::to_qstring(line));
        QTest::keyClick(m_view->InputBox()->lineEdit(), Qt::Key_Return);
    }
    std::string input_text() const { return gbk::from_qstring(m_view->InputBox()->currentText()); }

    panes_test::TestQueue m_gui; // before any widget
    // The last send time is 0 until something is sent, so a start at 50000 puts the first line
    // well past the send guard.
    platform::FakeClock m_clock { 50000 };
    std::filesystem::path m_faces;
    std::unique_ptr<CGameChatView> m_view;
};

// Runs on the scripted connection: requests end up in m_connect.sent, where a test can count them
// and read their bodies without a server.
class ChatView : public ChatViewFixture<AppAtTableTest<ScriptedConnect>>
{
protected:
    void SetUp() override
    {
        ChatViewFixture::SetUp();
        ASSERT_TRUE(seat_app(m_app, four_seats()));
        m_view->SetFaceFolder(m_app.GetHallDir() + "Share/Image/face/");
    }
};

// Runs against a test server, so what is checked is the bytes that arrived there, after a real
// connection carried them.
class ServerChatView : public ChatViewFixture<ServerTableTest>
{
protected:
    void SetUp() override
    {
        ChatViewFixture::SetUp();
        m_view->SetFaceFolder(m_app.GetHallDir() + "Share/Image/face/");
        // Asks the server to report the bodies of this request before the connection exists, so
        // the first line sent is already recorded.
        ASSERT_TRUE(m_server->command("record 201210"));
        int proxy_failed = 0;
        ASSERT_EQ(m_connect.Connect("", "127.0.0.1", m_server->port(), proxy_failed), 1);
        ASSERT_FALSE(m_server->wait_for("greeting ", nettest::kSettleMs).empty());
    }
    // What the server received of the next chat request.
    std::string next_sent() { return body_text(m_server->wait_for("body 1 201210 ", nettest::kSettleMs)); }
};

TEST_F(ServerChatView, LinesAreCutAt61BytesOnACharacterAndEchoed)
{
    const std::string long_line(70, 'a');
    type_and_send(long_line);
    EXPECT_EQ(next_sent(), long_line.substr(0, 61));
    EXPECT_EQ(input_text(), "");
    EXPECT_EQ(m_view->InputBox()->itemText(0), QString(61, 'a')); // the history

    // Without this step the guard would hold back the second line, whatever its length.
    m_clock.advance(CGameChatView::kSendGuardMs);
    std::string chinese;
    for (int i = 0; i < 31; ++i)
        chinese += "中"; // 62 bytes: the 31st character does not fit
    type_and_send(chinese);
    EXPECT_EQ(next_sent(), chinese.substr(0, 60));
    EXPECT_EQ(plain(*m_view),
              " 我说: " + long_line.substr(0, 61) + "\n 我说: " + chinese.substr(0, 60) + "\n");
    const auto shown = fragments(m_view->ChatText());
    // Piece 0 is the prefix in the default font; the typed text follows as a piece of its own with
    // its own size and colour.
    EXPECT_EQ(shown.at(1), long_line.substr(0, 61) + "{s=180 c=8421440 f=宋体}");
}

TEST_F(ServerChatView, TheInputTakesNoMoreThanALineCarriesSoWhatItShowsIsWhatGoesOut)
{
    QLineEdit* edit = m_view->InputBox()->lineEdit();
    // Typed past the line's 61 bytes: the keys add nothing.
    QTest::keyClicks(edit, QString(70, 'a'));
    EXPECT_EQ(input_text(), std::string(61, 'a'));
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(next_sent(), std::string(61, 'a'));

    // Pasted into the middle of a line: the paste is cut where it ends, on a character.
    m_clock.advance(CGameChatView::kSendGuardMs);
    QTest::keyClicks(edit, QStringLiteral("ab"));
    QTest::keyClick(edit, Qt::Key_Left);
    // The clipboard holds 80 bytes and the line has room for 61 - 2 = 59, so 29 characters, 58
    // bytes, go in and make 60 with the a and the b.
    QApplication::clipboard()->setText(QString(40, QChar(0x4E2D))); // 中, two bytes each
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    std::string chinese;
    for (int i = 0; i < 29; ++i)
        chinese += "中";
    EXPECT_EQ(input_text(), "a" + chinese + "b"); // 60 bytes: a 30th character does not fit
    // The cursor stands behind the pasted text and before the b, as after a paste that was not
    // cut.
    EXPECT_EQ(edit->cursorPosition(), 1 + 29);
    const QImage shot = m_view->grab().toImage();
    // The picture is written only when the environment names a folder; no check depends on it.
    if (const char* dir = std::getenv("QULI_SCREENSHOT_DIR"))
        shot.save(QString::fromLocal8Bit(dir) + "/chat-input-full.png");
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(next_sent(), "a" + chinese + "b");
    EXPECT_EQ(plain(*m_view), " 我说: " + std::string(61, 'a') + "\n 我说: a" + chinese + "b\n");
}

TEST_F(ServerChatView, ASecondLineWithinTwoSecondsStaysInTheBox)
{
    type_and_send("first");
    EXPECT_EQ(next_sent(), "first");
    // One millisecond short of the guard the line is refused; the further step below reaches the
    // guard exactly, which is enough to send.
    m_clock.advance(CGameChatView::kSendGuardMs - 1);
    type_and_send("second");
    EXPECT_EQ(input_text(), "second");
    m_clock.advance(1);
    type_and_send("third");
    EXPECT_EQ(next_sent(), "third"); // "second" never reached the server
    EXPECT_EQ(plain(*m_view), " 我说: first\n 我说: third\n");
}

TEST_F(ServerChatView, IncomingChatInEveryShape)
{
    struct Case
    {
        std::vector<std::uint8_t> body;
        std::vector<std::string> expected; // fragments of the line
    };
    const std::string deflt = "{px=12 c=0 f=宋体}";
    // From byte 48 to the end at 128 there are exactly 80 bytes, all filled, so the text has to
    // end by the 61-byte limit and not by a zero.
    std::vector<std::uint8_t> unterminated = chat_notice(100, std::string(80, 'x'), 128);
    // The sender's number picks the seat name in the prefix. Text without a tag gets the chat
    // colour, a tag replaces it, and a size of 3000 is held to 300. A body of 47 bytes ends before
    // the text and gives no line.
    const std::vector<Case> cases = {
        { chat_notice(100, "你好"), { " 东家说: " + deflt, "你好{s=180 c=8421440 f=宋体}", "\\n" } },
        { chat_notice(102, "<c=255>red"), { " 西家说: " + deflt, "red{s=180 c=255 f=宋体}", "\\n" } },
        { chat_notice(103, "<><z=7>"), { " 北家说: " + deflt, "[face:7]", "\\n" } },
        { chat_notice(100, "<s=3000>big"), { " 东家说: " + deflt, "big{s=300 c=0 f=宋体}", "\\n" } },
        { unterminated, { " 东家说: " + deflt, std::string(61, 'x') + "{s=180 c=8421440 f=宋体}", "\\n" } },
        { chat_notice(100, "cut", 50), { " 东家说: " + deflt, "cu{s=180 c=8421440 f=宋体}", "\\n" } },
        { chat_notice(100, "short", 47), {} },
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        m_view->ChatText().clear();
        ASSERT_TRUE(m_server->command("push 201210 " + hex_of(cases[i].body)));
        // The owner keeps the earlier notices, so the count to wait for grows with each case and
        // the newest one is at the back.
        const auto notices = m_owner.wait(i + 1, nettest::kSettleMs);
        ASSERT_EQ(notices.size(), i + 1);
        ASSERT_EQ(notices.back().id, 201210);
        // The test hands the payload over itself, in place of the frame that would pass it on to
        // the pane.
        m_view->OnChatMessage(notices.back().payload);
        EXPECT_EQ(fragments(m_view->ChatText()), cases[i].expected) << i;
    }
}

TEST_F(ServerChatView, ACallNotificationWritesTheCallLine)
{
    ASSERT_TRUE(m_server->command("push 201200 " + hex_of(le_ints({ 100, 3, 12, 0, 102, 2 }))));
    // Five numbers in 23 bytes are one byte short of the six that the first notice carries; such a
    // notice must add no line.
    ASSERT_TRUE(m_server->command("push 201200 " + hex_of(le_ints({ 100, 3, 12, 0, 102 }, 23))));
    const auto notices = m_owner.wait(2, nettest::kSettleMs);
    ASSERT_EQ(notices.size(), 2u);
    for (const auto& notice : notices)
        m_view->OnCallPlayer(notice.payload);
    EXPECT_EQ(plain(*m_view), " 东家呼叫 西家\n");
    EXPECT_EQ(fragments(m_view->ChatText()).at(1), "西家{s=180 c=32768 f=宋体}");
}

TEST_F(ServerChatView, AFailedSendKeepsTheLineAndTheGuard)
{
    type_and_send("one");
    EXPECT_EQ(next_sent(), "one");
    const std::uint32_t sent_at = m_view->LastSendTime();
    ASSERT_TRUE(m_server->command("close"));
    m_connect.Disconnect(); // as the frame does when the link is lost
    // With the guard run out, the lost connection is the only thing left that can stop the second
    // line.
    m_clock.advance(CGameChatView::kSendGuardMs);
    type_and_send("two");
    EXPECT_EQ(input_text(), "two");
    // The send time moves only when a send succeeds, so a failed try does not make the user wait
    // before the next.
    EXPECT_EQ(m_view->LastSendTime(), sent_at);
    EXPECT_EQ(plain(*m_view), " 我说: one\n 与服务器连接已经断开。\n");
}

TEST_F(ServerChatView, AFaceIsSentAsMarkupAndEchoedWithItsPicture)
{
    m_view->SendFace(7);
    EXPECT_EQ(next_sent(), "<><z=7>");
    const auto shown = fragments(m_view->ChatText());
    // A sent face has a full-width colon in its prefix, unlike typed lines, which have ": ".
    EXPECT_EQ(shown.at(0), " 我说：{px=12 c=0 f=宋体}");
    EXPECT_EQ(shown.at(1), "[face:7]");
    m_view->SendFace(8); // within the guard: dropped
    m_clock.advance(CGameChatView::kSendGuardMs);
    // Face 9 being the next body the server reports also proves that face 8 was not sent later.
    m_view->SendFace(9);
    EXPECT_EQ(next_sent(), "<><z=9>");
}

TEST_F(ChatView, PrefixesOfOwnOtherAndPrivilegedLines)
{
    TableDescription table = four_seats();
    // Seat 2 belongs to player 102, whose line below is therefore expected large, bold and in
    // colour 255 although it has no tag.
    table.seats[2].flags = client::PlayerInfo::kPrivilegedBit;
    table.lookers.push_back({ 301, 2, 1, "贵宾", 0, 0, 0, client::PlayerInfo::kPrivilegedBit });
    ASSERT_TRUE(seat_app(m_app, table));
    m_view->OnChatMessage(chat_notice(102, "hi"));
    m_view->OnLookerJoined(*m_app.FindPlayer(300));
    m_view->OnLookerJoined(*m_app.FindPlayer(301)); // no line for a privileged onlooker
    m_view->OnLookerLeft(*m_app.FindPlayer(300));
    EXPECT_EQ(plain(*m_view), " 西家说: hi\n 旁观进入旁观 \n 旁观退出旁观 \n");
    const auto shown = fragments(m_view->ChatText());
    EXPECT_EQ(shown.at(1), "hi{s=300 c=255 f=宋体 b}");
    // Index 4, because the first line takes three pieces (prefix, text, line break) and the
    // onlooker's line opens with a separate space.
    EXPECT_EQ(shown.at(4), "旁观进入旁观 {s=180 c=2906200 f=宋体}");

    table.seats[1].flags = client::PlayerInfo::kPrivilegedBit; // the own user
    ASSERT_TRUE(seat_app(m_app, table));
    m_view->ChatText().clear();
    m_view->InputBox()->setEditText("me");
    // Called directly, without the Enter key; the own line is echoed with the privileged format
    // too.
    m_view->SendChat();
    EXPECT_EQ(fragments(m_view->ChatText()).at(1), "me{s=300 c=255 f=宋体 b}");
    ASSERT_EQ(m_connect.sent.size(), 1u);
    EXPECT_EQ(m_connect.sent[0].id, 201210);
}

TEST_F(ChatView, WelcomeLineAndSystemTextsWithLinks)
{
    client_test::UrlCatcher catcher;
    // Addresses are caught here, so that the press below does not start a browser.
    QDesktopServices::setUrlHandler("http", &catcher, "open");
    platform::send(m_view->handle(), client::kPaneGameEntered);
    EXPECT_EQ(plain(*m_view), " 欢迎来到东区\n 您的位置： 三号房 第13桌\n");
    EXPECT_EQ(fragments(m_view->ChatText()).at(1), "东区{s=180 c=10715996 f=宋体 b}");

    m_view->ChatText().clear();
    // System text may be larger than chat text and may carry links. Both permissions end with the
    // call: the checks below find the size limit and the link flag back at their chat values.
    m_view->AddSystemText("<c=255,s=3000>big<e=l>http://a.example/x<> and http://b.example/ <>");
    EXPECT_EQ(m_view->ChatText().MaxFontSize(), CGameChatView::kChatFontSize);
    EXPECT_EQ(m_view->ChatText().LinkFlag(), 0);
    const auto shown = fragments(m_view->ChatText());
    EXPECT_EQ(shown.at(0), "big{s=3000 c=255 f=宋体}");
    EXPECT_EQ(shown.at(1), "http://a.example/x{s=180 c=0 f=宋体 u l}");
    EXPECT_EQ(shown.at(3), "http://b.example/{s=180 c=0 f=宋体 u l}"); // found in the text
    // Chat lines make no links.
    client::SendPaneText(m_view->handle(), client::kChatAppend, "<e=l>http://c.example/<>");
    EXPECT_EQ(fragments(m_view->ChatText()).back(), " http://c.example/{s=180 c=0 f=宋体}"); // joins the " "

    // A press on the link opens its address; the selection stays.
    QTextCursor probe(m_view->ChatText().document());
    // "big" takes positions 0 to 2, so 5 lies inside the first link.
    probe.setPosition(5);
    QTest::mouseClick(m_view->ChatText().viewport(), Qt::LeftButton, {},
                      m_view->ChatText().cursorRect(probe).center() + QPoint(2, 0));
    // The handler is global and the catcher is local to this test, so it is taken out before an
    // assertion can leave the function.
    QDesktopServices::unsetUrlHandler("http");
    ASSERT_EQ(catcher.opened.size(), 1u);
    EXPECT_EQ(catcher.opened[0], QUrl("http://a.example/x"));
    EXPECT_FALSE(m_view->ChatText().textCursor().hasSelection());

    platform::send(m_view->handle(), client::kPaneClearChat);
    EXPECT_EQ(plain(*m_view), "");
}

TEST_F(ChatView, InputRowLayoutWithAndWithoutTheFaceButton)
{
    m_view->resize(300, 200);
    EXPECT_EQ(m_view->ChatText().geometry(), QRect(0, 0, 300, 180));
    EXPECT_EQ(m_view->InputBox()->geometry(), QRect(0, 180, 280, 20));
    EXPECT_EQ(m_view->FaceButton()->geometry(), QRect(280, 180, 20, 20));
    m_view->SetFaceButtonVisible(0);
    EXPECT_EQ(m_view->InputBox()->geometry(), QRect(0, 180, 300, 20));
    // Without the button the input box takes the whole width, and the button shrinks to nothing in
    // the bottom right corner.
    EXPECT_EQ(m_view->FaceButton()->geometry(), QRect(300, 200, 0, 0));
    EXPECT_TRUE(m_view->InputBox()->isVisible());
}

TEST_F(ChatView, PickerShowsTheFacesAboveTheButtonAndSendsTheChosenOne)
{
    // Files the picker leaves out: a read-only picture, a name that is no positive number, face
    // zero and a file that is no picture.
    write_face(m_faces, "30.bmp", Qt::blue);
    std::filesystem::permissions(m_faces / "30.bmp", std::filesystem::perms::owner_read);
    write_face(m_faces, "smile.bmp", Qt::blue);
    write_face(m_faces, "0.bmp", Qt::blue);
    std::ofstream(m_faces / "31.bmp") << "not a picture";

    QTest::keyClick(m_view->InputBox()->lineEdit(), Qt::Key_Escape); // Esc opens the picker
    CFacePopupWnd* picker = m_view->FacePicker();
    ASSERT_NE(picker, nullptr);
    EXPECT_TRUE(picker->isVisible());
    EXPECT_EQ(picker->FaceCount(), 23);
    // Ten cells of 24 pixels make the width of 240; 23 faces need three rows, 72 high.
    EXPECT_EQ(picker->GetPopupSize(), QSize(240, 72));
    const QRect button(m_view->FaceButton()->mapToGlobal(QPoint(0, 0)), m_view->FaceButton()->size());
    // QRect::right() is the last pixel inside, hence the + 1. The picker ends flush with the
    // button's right edge and stands directly on its top edge.
    EXPECT_EQ(picker->geometry(), QRect(button.right() + 1 - 240, button.top() - 72, 240, 72));
    // Name order: 1, 10..19, 2, 20..23, 3, 4, 5, 6, 7, ...
    EXPECT_EQ(picker->FaceAt(0), 1);
    EXPECT_EQ(picker->FaceAt(1), 10);
    EXPECT_EQ(picker->FaceAt(11), 2);
    EXPECT_EQ(picker->ButtonAt(11)->geometry(), QRect(24, 24, 24, 24));
    // Counted in name order: 1 is at 0, 10..19 at 1..10, 2 at 11, 20..23 at 12..15, then 3 to 6 at
    // 16..19 and 7 at 20.
    const int seven = 20;
    ASSERT_EQ(picker->FaceAt(seven), 7);
    EXPECT_EQ(picker->ButtonAt(seven)->TipText(), QStringLiteral("微笑"));
    EXPECT_EQ(picker->ButtonAt(0)->TipText(), QString());
    EXPECT_EQ(picker->ButtonAt(seven)->Color(client::CFlatButton::kBackIn), 0u); // black under the pointer
    EXPECT_EQ(picker->ButtonAt(seven)->Color(client::CFlatButton::kBackOut), 0xFFFFFFu);

    // A one-pixel black frame within the picker's size; the faces of the last column and of the
    // last row stay whole inside it (face 12 × 12 squares at 6..17 of their cells).
    const QImage shown = picker->grab().toImage();
    ASSERT_EQ(shown.size(), QSize(240, 72));
    if (const char* dir = std::getenv("QULI_SCREENSHOT_DIR"))
        shown.scaled(480, 144).save(QString::fromLocal8Bit(dir) + "/face-picker.png");
    for (const QPoint corner : { QPoint(0, 0), QPoint(239, 0), QPoint(0, 71), QPoint(239, 71), QPoint(120, 0),
                                 QPoint(120, 71), QPoint(0, 36), QPoint(239, 36) })
        EXPECT_EQ(shown.pixelColor(corner), QColor(Qt::black)) << corner.x() << "," << corner.y();
    EXPECT_EQ(shown.pixelColor(1, 1), QColor(Qt::white));
    EXPECT_EQ(shown.pixelColor(238, 70), QColor(Qt::white));
    // Index 9 holds face 18, so its red is 180. The grid starts one pixel in, behind the frame,
    // and the square runs from 223 to 234, clear of the frame at 239.
    const QColor last_column(10 * picker->FaceAt(9), 0, 0);
    EXPECT_EQ(shown.pixelColor(1 + 9 * 24 + 6, 1 + 6), last_column);
    EXPECT_EQ(shown.pixelColor(1 + 9 * 24 + 17, 1 + 17), last_column);
    // Index 22 holds face 9, in the third row and third column.
    const QColor last_row(10 * picker->FaceAt(22), 0, 0);
    EXPECT_EQ(shown.pixelColor(1 + 2 * 24 + 17, 1 + 2 * 24 + 17), last_row);

    QTest::mouseClick(picker->ButtonAt(seven), Qt::LeftButton, {}, { 12, 12 });
    EXPECT_FALSE(picker->isVisible());
    ASSERT_EQ(m_connect.sent.size(), 1u);
    // The chosen face goes out as markup in the same text field, at byte 48, that typed lines use.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(m_connect.sent[0].body.data() + 48)), "<><z=7>");

    // The face button opens the same picker again.
    QTest::mouseClick(m_view->FaceButton(), Qt::LeftButton, {}, { 5, 5 });
    EXPECT_EQ(m_view->FacePicker(), picker);
    EXPECT_TRUE(picker->isVisible());
}

// The picker never holds the mouse: a press elsewhere hides it and still reaches what was pressed
// (here another window's button, as the table's start button is); a picker without faces is never
// shown at all.
TEST_F(ChatView, APressElsewhereHidesThePickerAndGoesOnAndAnEmptyPickerNeverShows)
{
    QPushButton elsewhere("开始");
    elsewhere.setGeometry(400, 400, 80, 30);
    elsewhere.show();
    int clicks = 0;
    QObject::connect(&elsewhere, &QPushButton::clicked, [&] { ++clicks; });

    QTest::mouseClick(m_view->FaceButton(), Qt::LeftButton, {}, { 5, 5 });
    CFacePopupWnd* picker = m_view->FacePicker();
    ASSERT_NE(picker, nullptr);
    ASSERT_TRUE(picker->isVisible());
    // An active Qt popup or a mouse grab would take the next press for itself, so neither may
    // exist while the picker shows.
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    QTest::mouseClick(&elsewhere, Qt::LeftButton, {}, { 10, 10 });
    EXPECT_FALSE(picker->isVisible());
    // One press did both: it hid the picker and reached the button. The second shows that nothing
    // lingers.
    EXPECT_EQ(clicks, 1);
    QTest::mouseClick(&elsewhere, Qt::LeftButton, {}, { 10, 10 });
    EXPECT_EQ(clicks, 2);

    // No faces in the lobby's folder: the face button opens nothing and takes nothing.
    std::filesystem::remove_all(m_faces);
    std::filesystem::create_directories(m_faces);
    // A new view is needed, since the picker of the other one has already loaded its faces.
    CGameChatView empty(kChatTemplate);
    empty.resize(300, 200);
    empty.OnInitialUpdate();
    empty.show();
    QTest::mouseClick(empty.FaceButton(), Qt::LeftButton, {}, { 5, 5 });
    // The picker object exists after the press, but with no faces it stays hidden.
    ASSERT_NE(empty.FacePicker(), nullptr);
    EXPECT_FALSE(empty.FacePicker()->isVisible());
    EXPECT_EQ(empty.FacePicker()->FaceCount(), 0);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    QTest::mouseClick(&elsewhere, Qt::LeftButton, {}, { 10, 10 });
    EXPECT_EQ(clicks, 3);
}

TEST_F(ChatView, EscOpensThePickerFromEveryControlOfThePane)
{
    QWidget* const controls[] = { &m_view->ChatText(), m_view->FaceButton(), m_view->InputBox()->lineEdit() };
    for (QWidget* control : controls) {
        SCOPED_TRACE(control->metaObject()->className());
        // Hides the picker that the round before left open, so that Esc has to show it again; in
        // the first round there may be none.
        if (m_view->FacePicker())
            m_view->FacePicker()->hide();
        QTest::keyClick(control, Qt::Key_Escape);
        EXPECT_TRUE(m_view->FacePicker() && m_view->FacePicker()->isVisible());
    }
}

TEST_F(ChatView, PickerStopsAt256Faces)
{
    // Together with the 23 of the fixture this makes 270 pictures, 14 more than the picker takes.
    for (int n = 24; n <= 270; ++n)
        write_face(m_faces, std::to_string(n) + ".bmp", Qt::blue);
    CFacePopupWnd picker;
    picker.SetFaceFolder(m_app.GetHallDir() + "Share/Image/face/");
    EXPECT_EQ(picker.OnCreate(), CFacePopupWnd::kMaxFaces);
    // 256 faces at ten to a row need 26 rows, the last one with six faces.
    EXPECT_EQ(picker.GetPopupSize(), QSize(240, 26 * 24));
    EXPECT_EQ(picker.ButtonAt(CFacePopupWnd::kMaxFaces), nullptr);

    CFacePopupWnd empty;
    empty.SetFaceFolder("/nonexistent/");
    EXPECT_EQ(empty.OnCreate(), 0);
    // A missing folder counts as one without faces: the width stays, the height is 0.
    EXPECT_EQ(empty.GetPopupSize(), QSize(240, 0));
}

TEST_F(ChatView, QuickPhrasesAndAddressingAPlayer)
{
    const auto phrases = m_folders.root() / "phrases.txt";
    // Lines longer than 1023 bytes go on as further phrases, cut between two characters.
    std::string long_chinese = "ab";
    for (int i = 0; i < 600; ++i)
        long_chinese += "中";
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // when it is loaded.
    std::ofstream(phrases) << "  快点吧  \r\n\r\nhello\n"
                           << std::string(1100, 'p') << "\n"
                           << long_chinese << "\r\n"
                           << std::string(1023, 'q') << "\nlast";
    m_view->LoadQuickPhrases(phrases.string());
    // A missing file adds nothing and leaves the phrases already loaded, so the count below comes
    // from the first file alone.
    m_view->LoadQuickPhrases((m_folders.root() / "missing.txt").string());
    QComboBox& box = *m_view->InputBox();
    // Nine entries from seven lines: two of the long ones are split in two, blanks around a phrase
    // are dropped and the empty line stays as an empty entry.
    ASSERT_EQ(box.count(), 9);
    EXPECT_EQ(box.itemText(0), QStringLiteral("快点吧"));
    EXPECT_EQ(box.itemText(1), QString());
    EXPECT_EQ(box.itemText(2), QStringLiteral("hello"));
    EXPECT_EQ(box.itemText(3), QString(1023, u'p'));
    // 1100 bytes split into 1023 and 77.
    EXPECT_EQ(box.itemText(4), QString(77, u'p'));
    // Two letters and 510 characters make 1022 bytes; one more would make 1024, over the limit, so
    // the other 90 go to the next entry.
    EXPECT_EQ(box.itemText(5), QStringLiteral("ab") + QString(510, u'中')); // 1022 bytes
    EXPECT_EQ(box.itemText(6), QString(90, u'中'));
    EXPECT_EQ(box.itemText(7), QString(1023, u'q')); // exactly a phrase: no empty one behind it
    EXPECT_EQ(box.itemText(8), QStringLiteral("last"));

    client::SendPaneText(m_view->handle(), client::kChatInputText, "东家,");
    EXPECT_EQ(input_text(), "东家,");
}

TEST_F(ChatView, WithoutAConnectionTheLineStaysAndTheReasonShows)
{
    m_app.connection = nullptr;
    m_view->InputBox()->setEditText("hello");
    m_view->SendChat();
    EXPECT_EQ(input_text(), "hello");
    // Still 0: the attempt did not count as a send.
    EXPECT_EQ(m_view->LastSendTime(), 0u);
    EXPECT_EQ(plain(*m_view), " 与服务器连接已经断开。\n");
}

} // namespace

namespace {

// A small smiling face on white, in the given colour.
void write_smiley(const std::filesystem::path& file, QColor colour)
{
    QImage face(20, 20, QImage::Format_RGB32);
    face.fill(Qt::white);
    QPainter painter(&face);
    // Smoothing blends the pixels along the edges, so only those inside the disc keep the exact
    // colour that the screenshot test counts.
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(colour);
    painter.setPen(Qt::black);
    painter.drawEllipse(1, 1, 17, 17);
    painter.setBrush(Qt::black);
    painter.drawEllipse(6, 6, 2, 3);
    painter.drawEllipse(12, 6, 2, 3);
    painter.setBrush(Qt::NoBrush);
    // Qt takes angles in sixteenths of a degree, counter-clockwise: from 200 over 140 degrees the
    // arc passes the bottom at 270, which makes the smile.
    painter.drawArc(5, 7, 10, 8, 200 * 16, 140 * 16);
    // The painter has to finish before the image is saved; left to its destructor, it would end
    // only after the save.
    painter.end();
    ASSERT_TRUE(face.save(QString::fromStdString(file.string()), "BMP"));
}

TEST_F(ChatView, ScreenshotOfChatWithFaces)
{
    write_smiley(m_faces / "1.bmp", QColor(255, 210, 0));
    write_smiley(m_faces / "2.bmp", QColor(120, 200, 255));
    m_view->resize(360, 220);
    platform::send(m_view->handle(), client::kPaneGameEntered);
    m_view->OnChatMessage(chat_notice(100, "大家好<><z=1>"));
    m_view->OnChatMessage(chat_notice(102, "<c=255>快点出牌<><z=2><z=1>"));
    m_view->OnCallPlayer(le_ints({ 103, 3, 12, 3, 100, 0 }));
    m_view->AddSystemText("<c=16711680>[系统]<>规则见 http://example.com/rules\r\n");
    // The clock is left alone because this is the only send in the test, so the guard cannot stop
    // it.
    m_view->SendFace(2);
    m_view->InputBox()->setEditText(QStringLiteral("你好"));
    // Lets pending layout and paint events run before the picture is taken.
    QCoreApplication::processEvents();

    const QImage shot = m_view->grab().toImage();
    if (const char* dir = std::getenv("QULI_SCREENSHOT_DIR"))
        shot.save(QString::fromLocal8Bit(dir) + "/chat-with-faces.png");
    // Both faces are drawn, on the white of the chat text.
    int yellow = 0, blue = 0;
    // Counts exact matches only. Of a disc 17 pixels wide, about 227 pixels, the eyes, mouth and
    // blended rim take a part, so 60 for each face is a low bar that a missing picture still
    // fails.
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            yellow += c == QColor(255, 210, 0);
            blue += c == QColor(120, 200, 255);
        }
    EXPECT_GT(yellow, 2 * 60); // three yellow faces
    EXPECT_GT(blue, 2 * 60);   // two blue faces
    // Near the top of the chat text, half way across: a plain background pixel there shows that
    // the pane is painted white.
    EXPECT_EQ(shot.pixelColor(shot.width() / 2, 3), QColor(Qt::white));
}

} // namespace
