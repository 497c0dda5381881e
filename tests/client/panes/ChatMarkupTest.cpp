/*
 * Checks how tagged chat text becomes formatted pieces in the rich edit, and how that widget
 * scrolls, trims old text and reports presses on links. The fixture writes two face bitmaps and
 * points one widget at their folder; the tests append markup and mostly compare the strings that
 * fragments() makes of the document with expected ones. Tables of cases share that widget, so it
 * is cleared before each case, and settings are made before the append they are meant for. The
 * scrolling and link tests size and show the widget first, because they depend on a finished
 * layout.
 */
#include "ChatInspect.h"
#include "PaneSupport.h"
#include "client/SystemColors.h"
#include "client/panes/CChatRichEdit.h"
#include "platform/qt/GbkQt.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>
#include <cmath>
#include <string>
#include <vector>

using client::CChatRichEdit;

using panes_test::fragments;

namespace {

// Holds one widget with links off and a size limit of 300. Its folder has faces 7 and 123 only, so
// a tag with 8 finds nothing, while 12345 is expected to give 123, its first three digits.
class ChatMarkup : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_faces = panes_test::test_dir("faces");
        for (int n : { 7, 123 }) {
            QImage face(20, 20, QImage::Format_RGB32);
            face.fill(QColor(n, 200, 40));
            ASSERT_TRUE(
                face.save(QString::fromStdString((m_faces / (std::to_string(n) + ".bmp")).string()), "BMP"));
        }
        m_chat.SetDefaultFont();
        m_chat.SetFaceFolder(m_faces.string() + "/");
        m_chat.SetMaxFontSize(300);
        m_chat.SetLinkFlag(0);
    }

    panes_test::TestQueue m_gui; // before any widget
    std::filesystem::path m_faces;
    // Members are built in the order of declaration and destroyed in reverse, so the widget lives
    // wholly within the life of the queue.
    CChatRichEdit m_chat;
};

TEST_F(ChatMarkup, EachPieceTakesTheFormatOfItsOwnTag)
{
    struct Case
    {
        const char* markup;
        int link_flag;
        int max_size;
        std::vector<std::string> expected;
    };
    // Text ahead of the first tag keeps the widget's own font and is listed with px. After a tag,
    // even an empty one, pieces are listed with an s size, 180 unless the tag sets another.
    const std::string deflt = "{px=12 c=0 f=宋体}";
    const std::vector<Case> cases = {
        { "abc", 0, 300, { "abc" + deflt } },
        { "<c=255>abc<>def", 0, 300, { "abc{s=180 c=255 f=宋体}", "def{s=180 c=0 f=宋体}" } },
        { "<s=3000>x", 0, 300, { "x{s=300 c=0 f=宋体}" } },
        { "<s=3000>x", 0, 3000, { "x{s=3000 c=0 f=宋体}" } },
        { "<s=90>x", 0, 300, { "x{s=90 c=0 f=宋体}" } },
        { "<s=0>x", 0, 300, { "x{s=1 c=0 f=宋体}" } }, // zero and below: the smallest size
        { "<f=黑体,s=200>x", 0, 300, { "x{s=200 c=0 f=黑体}" } },
        { "<f=黑体>x", 0, 300, { "x{s=180 c=0 f=}" } },
        { "<e=l>www", 1, 300, { "www{s=180 c=0 f=宋体 u l}" } },
        { "<e=l>www", 0, 300, { "www{s=180 c=0 f=宋体}" } },
        { "<c=255,e=b,s=300>t", 0, 300, { "t{s=300 c=255 f=宋体 b}" } },
        { "<c=255,c=32768>x", 0, 300, { "x{s=180 c=255 f=宋体}" } },       // the first occurrence counts
        { "<e=b,f=Arial,>x", 1, 300, { "x{s=180 c=0 f=Arial u b i l}" } }, // e= letters to the tag's end
        { "<e=b>a<c=255>b", 0, 300, { "a{s=180 c=0 f=宋体 b}", "b{s=180 c=255 f=宋体}" } },
        { "<c=255", 0, 300, { "<c=255" + deflt } },
        { "a>b<>c", 0, 300, { "a>b" + deflt, "c{s=180 c=0 f=宋体}" } },
        { "<c=abc>x", 0, 300, { "x{s=180 c=0 f=宋体}" } },  // not a number: 0
        { "<癱=255>x", 0, 300, { "x{s=180 c=0 f=宋体}" } }, // "c=" behind a lead byte is no key
        { "<q=1,zz>x", 0, 300, { "x{s=180 c=0 f=宋体}" } },
        { "one\r\ntwo\n", 0, 300, { "one" + deflt, "\\n", "two" + deflt, "\\n" } },
    };
    for (const Case& c : cases) {
        // Settings outlive clear(), so both are set for each case: under a limit of 300 the size
        // 3000 becomes 300, under a limit of 3000 it stays.
        m_chat.clear();
        m_chat.SetLinkFlag(c.link_flag);
        m_chat.SetMaxFontSize(c.max_size);
        m_chat.AppendMarkup(c.markup);
        EXPECT_EQ(fragments(m_chat), c.expected) << c.markup;
    }
}

TEST_F(ChatMarkup, FacesGoAtTheEndAndNeverReplaceText)
{
    struct Case
    {
        const char* markup;
        std::vector<std::string> expected;
    };
    // A face tag also ends the format before it: in the last case the colour 255 covers a, and b
    // after the face is back at 0.
    const std::vector<Case> cases = {
        { "<><z=7>", { "[face:7]" } },
        { "<><z=8>", {} }, // no such picture
        { "<z=12345>", { "[face:123]" } },
        { "hi<z=7>", { "hi{px=12 c=0 f=宋体}", "[face:7]" } },
        { "<c=255>a<z=7>b", { "a{s=180 c=255 f=宋体}", "[face:7]", "b{s=180 c=0 f=宋体}" } },
    };
    for (const Case& c : cases) {
        m_chat.clear();
        m_chat.AppendMarkup(c.markup);
        EXPECT_EQ(fragments(m_chat), c.expected) << c.markup;
    }
    // The picture is decoded once: removing the file does not take the face away.
    std::filesystem::remove(m_faces / "7.bmp");
    m_chat.clear();
    m_chat.AppendMarkup("<><z=7>");
    EXPECT_EQ(fragments(m_chat), std::vector<std::string> { "[face:7]" });
    // The document finds the picture under the name face:7, so a resource must still be there once
    // the file is gone.
    EXPECT_FALSE(m_chat.document()->resource(QTextDocument::ImageResource, QUrl("face:7")).isNull());
}

TEST_F(ChatMarkup, FaceNameIsCutOnACharacter)
{
    // Sixteen two-byte characters do not fit the 31 bytes of a face name: fifteen stay.
    std::string face;
    for (int i = 0; i < 16; ++i)
        face += "黑";
    m_chat.AppendMarkup("<f=" + face + ",>x");
    // Byte 31 would be the first half of the sixteenth character, so the name ends at byte 30.
    EXPECT_EQ(fragments(m_chat), std::vector<std::string> { "x{s=180 c=0 f=" + face.substr(0, 30) + "}" });
}

TEST_F(ChatMarkup, EmptyTextStillScrollsToTheEnd)
{
    // Forty lines overflow a pane this low. Without a scroll range, value and maximum would both
    // be 0 and the comparisons would prove nothing.
    m_chat.resize(200, 80);
    m_chat.show();
    for (int i = 0; i < 40; ++i)
        m_chat.AppendMarkup("line " + std::to_string(i) + "\n");
    QScrollBar* bar = m_chat.verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum());
    // Moved to the top first, so that only the empty append can bring the bar back to the end.
    bar->setValue(0);
    m_chat.AppendMarkup("");
    EXPECT_EQ(bar->value(), bar->maximum());
}

// The last line's bottom edge inside the viewport: it shows whole.
static bool last_line_in_view(CChatRichEdit& chat)
{
    // A line break at the end of the text leaves an empty block behind it; the last line is the
    // nearest block before it that has text.
    QTextBlock last = chat.document()->lastBlock();
    while (last.isValid() && last.text().isEmpty())
        last = last.previous();
    const QRectF box = chat.document()->documentLayout()->blockBoundingRect(last);
    const int top = chat.verticalScrollBar()->value();
    // The layout measures in fractions and the scroll bar in whole pixels, hence one pixel of
    // slack at the bottom.
    return box.top() >= top && box.bottom() <= top + chat.viewport()->height() + 1;
}

TEST_F(ChatMarkup, TheEndStaysInViewWhenTheTextIsLaidOutAgainAndAPlaceScrolledBackStays)
{
    m_chat.resize(320, 160);
    m_chat.show();
    for (int i = 0; i < 40; ++i)
        m_chat.AppendMarkup("line " + std::to_string(i) + " with words enough to wrap in a narrow pane\n");
    QScrollBar* bar = m_chat.verticalScrollBar();
    ASSERT_TRUE(last_line_in_view(m_chat));
    // Narrower and lower, as a restored window makes the pane: the text grows longer.
    const int before = bar->maximum();
    m_chat.resize(160, 90);
    // Makes sure the narrower pane really lengthened the text; otherwise a bar that never moved
    // would pass the next check.
    ASSERT_GT(bar->maximum(), before);
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_TRUE(last_line_in_view(m_chat));
    m_chat.resize(320, 160); // and back: shorter again
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_TRUE(last_line_in_view(m_chat));
    // Scrolled back, the reader's place stays through a resize.
    const int place = bar->maximum() / 3;
    bar->setValue(place);
    m_chat.resize(160, 90);
    EXPECT_EQ(bar->value(), place);
    EXPECT_FALSE(last_line_in_view(m_chat));
    // A line that arrives shows the end, as every append does.
    m_chat.AppendMarkup("the newest line\n");
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_TRUE(last_line_in_view(m_chat));
}

TEST_F(ChatMarkup, TextKeepsAtMostTheBlockBound)
{
    const int lines = CChatRichEdit::kMaxBlocks + 150;
    for (int i = 0; i < lines; ++i) {
        m_chat.AppendMarkup("<c=255>line " + std::to_string(i) + "<>\n");
        // Checked after every append, since the bound must hold all the time and not only once the
        // loop is over.
        ASSERT_LE(m_chat.document()->blockCount(), CChatRichEdit::kMaxBlocks) << i;
    }
    // The oldest went, a chunk at a time; what stays runs up to the last line.
    const int kept = m_chat.document()->blockCount();
    EXPECT_GE(kept, CChatRichEdit::kMaxBlocks - CChatRichEdit::kTrimChunk);
    EXPECT_EQ(m_chat.document()->begin().text(), QString("line %1").arg(lines - (kept - 1)));
    EXPECT_EQ(m_chat.document()->lastBlock().previous().text(), QString("line %1").arg(lines - 1));
    // A face and its format survive the trim.
    m_chat.AppendMarkup("<><z=7>");
    EXPECT_EQ(fragments(m_chat).back(), "[face:7]");
}

TEST_F(ChatMarkup, AddressesBecomeLinksOnlyWhileDetectionIsOn)
{
    // Detection works without the link flag, which is 0 here, and applies to text as it is
    // appended: switching it off leaves the first link in place.
    m_chat.SetAutoUrlDetect(1);
    m_chat.AppendMarkup("see http://a.example/x?y=1 now");
    m_chat.SetAutoUrlDetect(0);
    m_chat.AppendMarkup(" http://b.example/");
    const std::string deflt = "{px=12 c=0 f=宋体}";
    // The second address has the same format as the words before it, so both come out as one
    // piece.
    EXPECT_EQ(fragments(m_chat),
              (std::vector<std::string> { "see " + deflt, "http://a.example/x?y=1{px=12 c=0 f=宋体 u l}",
                                          " now http://b.example/" + deflt }));
}

TEST_F(ChatMarkup, PressOnALinkReportsTheWholeLinkAndKeepsTheSelection)
{
    m_chat.SetLinkFlag(1);
    m_chat.resize(400, 120);
    m_chat.show();
    // The link consists of two pieces that differ in colour; a press on either part has to give
    // the joined text.
    m_chat.AppendMarkup("go <e=l>http://a.example/<e=l,c=255>long/path<> tail");
    QTextCursor selection(m_chat.document());
    selection.setPosition(0);
    selection.setPosition(2, QTextCursor::KeepAnchor);
    m_chat.setTextCursor(selection);

    std::vector<QString> pressed;
    QObject::connect(&m_chat, &CChatRichEdit::linkPressed,
                     [&](const QString& text) { pressed.push_back(text); });
    // A point inside the second piece of the link.
    QTextCursor probe(m_chat.document());
    // Three characters of "go " and seventeen of the first piece come before the second piece, so
    // position 22 is two characters into it.
    probe.setPosition(3 + 17 + 2);
    const QRect where = m_chat.cursorRect(probe);
    // A cursor rectangle stands at the edge between two characters; two pixels to the right put
    // the press on the character itself.
    QTest::mouseClick(m_chat.viewport(), Qt::LeftButton, {}, where.center() + QPoint(2, 0));
    ASSERT_EQ(pressed.size(), 1u);
    EXPECT_EQ(pressed[0], "http://a.example/long/path");
    EXPECT_EQ(m_chat.textCursor().selectionStart(), 0);
    EXPECT_EQ(m_chat.textCursor().selectionEnd(), 2);

    probe.setPosition(1); // plain text: no link
    QTest::mouseClick(m_chat.viewport(), Qt::LeftButton, {}, m_chat.cursorRect(probe).center());
    EXPECT_EQ(pressed.size(), 1u);
}

} // namespace
