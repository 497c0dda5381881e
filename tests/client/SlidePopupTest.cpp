/*
 * Tests the notices that slide up from the bottom of the work area, mainly the look request with
 * its agree and refuse answers. The fixture builds a temporary folder tree, a queue and a
 * CGameApp; each test then opens popups and pumps events, because the slide and the posted answers
 * advance only while the queue runs. Answers travel from a clicked label through the popup to the
 * Owner's message target, which stores them. The list of open popups is shared static state, so
 * the fixture empties it before it takes the app down.
 */
#include "TestApp.h"
#include "client/CGameApp.h"
#include "client/CLinkLabel.h"
#include "client/CLookRequestDlg.h"
#include "client/FrameworkSeams.h"
#include "client/ResourceBitmap.h"
#include "panes/PaneSupport.h"
#include "platform/MessageTarget.h"
#include "platform/qt/GbkQt.h"

#include <gtest/gtest.h>

#include <QEvent>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <fstream>
#include <memory>
#include <vector>

using namespace client;
using namespace std::chrono_literals;
using panes_test::pump_until;

namespace {

struct Answer
{
    platform::WParam user;
    platform::LParam agree;
};

// The pane that the answers go to.
class Owner
{
public:
    // The callback captures this and fills answers, which is declared before m_target: it is built
    // before the target can deliver anything and destroyed after it.
    Owner()
        : m_target(*platform::GuiQueue::current(), [this](platform::Message& m) -> platform::LResult {
              if (m.id == kLookPermission)
                  answers.push_back({ m.wparam, m.lparam });
              return 0;
          })
    {
    }
    platform::Handle handle() const { return m_target.handle(); }
    std::vector<Answer> answers;

private:
    platform::CallbackTarget m_target;
};

// Records the visible height of a popup at every move.
class HeightLog : public QObject
{
public:
    std::vector<int> heights;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // One step can both move and resize the popup. Storing a height only when it differs from
        // the last one keeps a single entry for each step.
        if (event->type() == QEvent::Resize || event->type() == QEvent::Move) {
            const int height = static_cast<QWidget*>(watched)->height();
            if (heights.empty() || heights.back() != height)
                heights.push_back(height);
        }
        // False lets the event go on to the popup, so logging does not disturb the slide.
        return false;
    }
};

class TestPopup : public CSlidePopupDlg
{
protected:
    // Only template 1 can be created, so a test picks success or failure by the id it gives to
    // Show.
    bool OnCreateFromTemplate(int template_id) override { return template_id == 1; }
};

// New popups are added at the back of the list. The result is null when the list is empty or the
// last popup is of another class.
CLookRequestDlg* newest_look()
{
    const auto& open = CSlidePopupDlg::open_popups();
    return open.empty() ? nullptr : qobject_cast<CLookRequestDlg*>(open.back());
}

bool all_gone()
{
    return pump_until([] { return CSlidePopupDlg::open_count() == 0; });
}

class SlidePopup : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = panes_test::test_dir("popup");
        ::setenv("QULI_SYSTEM_DIR", (m_dir / "system").c_str(), 1);
        // The folders, the ini file and the default picture are all in place before CGameApp is
        // constructed at the end.
        std::filesystem::create_directories(m_dir / "system");
        // The temporary stream closes at the end of the statement, so the whole text is on disk
        // before the next step. ExePath names lobby/hall, while the portraits lie beside it under
        // lobby/Share.
        std::ofstream(m_dir / "system" / "Kelf.ini")
            << "[SYSTEM]\r\nExePath=" << (m_dir / "lobby" / "hall").string() << "\r\n";
        std::filesystem::create_directories(m_dir / "lobby" / "Share" / "Image" / "portrait");
        std::filesystem::create_directories(m_dir / "res");
        SetResourceBitmapFolder(m_dir / "res");
        // The grey 162.bmp is the default portrait; a test that wants a user's own picture saves
        // one in another colour.
        square(Qt::gray, 32).save(QString::fromStdString((m_dir / "res" / "162.bmp").string()), "BMP");
        m_app = std::make_unique<CGameApp>("Quli", 21296, 2, 0);
    }
    void TearDown() override
    {
        for (CSlidePopupDlg* popup : CSlidePopupDlg::open_popups())
            popup->Close();
        // Close starts a slide that needs events, so the popups must be pumped away while the app
        // and the queue still exist.
        EXPECT_TRUE(all_gone());
        m_app.reset();
        SetResourceBitmapFolder({});
        std::filesystem::remove_all(m_dir);
    }
    static QImage square(Qt::GlobalColor colour, int size)
    {
        QImage image(size, size, QImage::Format_RGB32);
        image.fill(colour);
        return image;
    }
    panes_test::TestQueue m_gui; // before any widget
    std::filesystem::path m_dir;
    std::unique_ptr<CGameApp> m_app;
};

TEST_F(SlidePopup, RisesInFiveRowStepsToRestFiveShortAndTheNextStandsFurtherLeft)
{
    Owner owner;
    ASSERT_TRUE(ShowLookRequestPopup(owner.handle(), 42));
    CLookRequestDlg* first = newest_look();
    ASSERT_NE(first, nullptr);
    HeightLog log;
    // Installed before any events are pumped, so that even the first step, height 5, is logged.
    first->installEventFilter(&log);
    const QRect area = first->work_area();
    const int right = area.x() + area.width();
    const int bottom = area.y() + area.height();
    EXPECT_EQ(first->show_ms(), 30000);
    EXPECT_FALSE(first->isVisible()); // nothing shows before the first step

    ASSERT_TRUE(pump_until([&] { return first->height() == 75; }));
    panes_test::pump_for(100ms); // the step that would reach 80 only arms the show timer
    // Fifteen heights, 5, 10 and so on up to 75: a skipped or repeated step would make the vectors
    // differ.
    std::vector<int> expected;
    for (int h = 5; h <= 75; h += 5)
        expected.push_back(h);
    EXPECT_EQ(log.heights, expected);
    // The popup's right edge rests 50 short of the work area's (210 - 160), and its lower edge
    // lies on the bottom. The second one below stands 10 further left, at right - 220.
    EXPECT_EQ(first->geometry(), QRect(right - 210, bottom - 75, 160, 75));
    EXPECT_TRUE(first->rising());

    ASSERT_TRUE(ShowLookRequestPopup(owner.handle(), 43));
    CLookRequestDlg* second = newest_look();
    ASSERT_TRUE(pump_until([&] { return second->height() == 75; }));
    EXPECT_EQ(second->x(), right - 220);
    EXPECT_EQ(CSlidePopupDlg::open_count(), 2);

    // The popup deletes itself after sliding down, so the raw pointer must not be used after the
    // wait; the QPointer turns null instead.
    QPointer<CLookRequestDlg> watch = first;
    // Drops the rising heights, so front and back below describe the way down only: 70 is the
    // first step from 75, and 5 the last height seen.
    log.heights.clear();
    first->Close();
    ASSERT_TRUE(pump_until([&] { return watch.isNull(); }));
    EXPECT_EQ(log.heights.front(), 70);
    EXPECT_EQ(log.heights.back(), 5);
    EXPECT_EQ(CSlidePopupDlg::open_count(), 1);
    // Closing without a click counts as neither agreeing nor refusing: nothing is posted.
    EXPECT_TRUE(owner.answers.empty());
}

TEST_F(SlidePopup, AgreeAndRefusePostTheAnswerOnlyToALivingOwner)
{
    // Held by pointer so that the owner can be destroyed while a notice is still open.
    auto owner = std::make_unique<Owner>();
    ASSERT_TRUE(ShowLookRequestPopup(owner->handle(), 42));
    CLookRequestDlg* agree = newest_look();
    ASSERT_TRUE(ShowLookRequestPopup(owner->handle(), 43));
    CLookRequestDlg* refuse = newest_look();
    emit agree->agree_label()->clicked(kLookAgreeId);
    emit refuse->refuse_label()->clicked(kLookRefuseId);
    EXPECT_FALSE(agree->rising());
    // The answers are posted, not delivered inside the click, so the queue has to run first. They
    // arrive in the order of the clicks, 42 before 43.
    ASSERT_TRUE(pump_until([&] { return owner->answers.size() == 2; }));
    EXPECT_EQ(owner->answers[0].user, 42u);
    EXPECT_EQ(owner->answers[0].agree, 1);
    EXPECT_EQ(owner->answers[1].user, 43u);
    EXPECT_EQ(owner->answers[1].agree, 0);
    EXPECT_TRUE(all_gone());

    ASSERT_TRUE(ShowLookRequestPopup(owner->handle(), 44));
    CLookRequestDlg* orphan = newest_look();
    // From here the handle names no living target. The click must still send the notice away,
    // though nobody receives the answer.
    owner.reset();
    emit orphan->agree_label()->clicked(kLookAgreeId);
    EXPECT_TRUE(all_gone());
}

TEST_F(SlidePopup, OneNoticePerAskerAndAtMostFive)
{
    Owner owner;
    ASSERT_TRUE(ShowLookRequestPopup(owner.handle(), 1));
    // Refused because user 1 already has an open notice; the limit of five is not yet in play.
    EXPECT_FALSE(ShowLookRequestPopup(owner.handle(), 1));
    for (int user = 2; user <= 5; ++user)
        ASSERT_TRUE(ShowLookRequestPopup(owner.handle(), user));
    EXPECT_EQ(CSlidePopupDlg::open_count(), 5);
    // User 6 has no notice yet, so only the limit can refuse this one.
    EXPECT_FALSE(ShowLookRequestPopup(owner.handle(), 6));
    // Once answered, the asker may ask again while the old notice slides away.
    emit CSlidePopupDlg::open_popups()
        .front()
        ->findChild<CLinkLabel*>(QString(), Qt::FindDirectChildrenOnly)
        ->clicked(0);
    CLookRequestDlg* first = qobject_cast<CLookRequestDlg*>(CSlidePopupDlg::open_popups().front());
    first->OnRefuse();
    // Waits until the answered notice has left the list. That frees both a place among the five
    // and user 1's right to ask.
    ASSERT_TRUE(pump_until([] { return CSlidePopupDlg::open_count() == 4; }));
    EXPECT_TRUE(ShowLookRequestPopup(owner.handle(), 1));
}

// The program's end closes the notices still open, one sliding away among them: none is left
// behind (the sanitizer build would report it as a leak).
TEST_F(SlidePopup, TheProgramsEndDeletesEveryNoticeStillOpen)
{
    Owner owner;
    ASSERT_TRUE(ShowLookRequestPopup(owner.handle(), 1));
    ASSERT_TRUE(ShowLookRequestPopup(owner.handle(), 2));
    qobject_cast<CLookRequestDlg*>(CSlidePopupDlg::open_popups().front())->OnRefuse();
    QPointer<CSlidePopupDlg> open = CSlidePopupDlg::open_popups().back();
    // No events are pumped between this call and the checks, so the deletion has to happen inside
    // CloseAll, without waiting for a slide.
    CSlidePopupDlg::CloseAll();
    EXPECT_EQ(CSlidePopupDlg::open_count(), 0);
    EXPECT_TRUE(open.isNull());
}

TEST_F(SlidePopup, TheNoticeIsFilledWithItsColourAndShowsAPortrait)
{
    Owner owner;
    // Red tells this picture from the grey default, and it is saved before the popup opens and
    // loads its portrait.
    square(Qt::red, 32)
        .save(QString::fromStdString((m_dir / "lobby/Share/Image/portrait/0_0.bmp").string()), "BMP");
    ASSERT_TRUE(ShowLookRequestPopup(owner.handle(), 42));
    CLookRequestDlg* look = newest_look();
    ASSERT_TRUE(pump_until([&] { return look->height() == 75; }));
    ASSERT_EQ(look->portrait()->pixmap().size(), QSize(32, 32));
    EXPECT_EQ(look->portrait()->pixmap().toImage().pixelColor(5, 5), QColor(Qt::red));
    EXPECT_EQ(look->agree_label()->text_colour(), 0u);
    EXPECT_EQ(look->name_label()->text_colour(), 0xFFFFFFu);
    const QImage shot = look->grab().toImage();
    // Red is in the lowest byte of the colour value: 0x00 red, 0x80 green, 0x80 blue.
    const QColor teal(0, 128, 128); // 0x808000
    for (QPoint at : { QPoint(0, 74), QPoint(159, 0), QPoint(159, 74), QPoint(80, 70), QPoint(40, 5) })
        EXPECT_EQ(shot.pixelColor(at), teal) << at.x() << "," << at.y();

    // Without the user's portrait the default one shows.
    std::filesystem::remove(m_dir / "lobby/Share/Image/portrait/0_0.bmp");
    // Called again by hand on the open popup: the picture is looked up on disk anew, so the
    // removed file gives way to the default.
    look->LoadPortrait();
    EXPECT_EQ(look->portrait()->pixmap().toImage().pixelColor(5, 5), QColor(Qt::gray));
}

TEST_F(SlidePopup, TheNoticeNamesAnUnknownAskerByIdAndShowsAllItHoldsInWhatShows)
{
    Owner owner;
    ASSERT_TRUE(ShowLookRequestPopup(owner.handle(), 42)); // no record of user 42
    CLookRequestDlg* look = newest_look();
    ASSERT_TRUE(pump_until([&] { return look->height() == 75; }));
    EXPECT_EQ(look->name_label()->text(), QStringLiteral("42"));

    // The caption, the name and both answers lie whole inside the 160 x 75 that shows (the name's
    // box runs on past the right edge, as its template's does: its text does not), the caption in
    // two lines of the face's full height, the answers side by side.
    const QRect shown(0, 0, 160, 75);
    const int line = QFontMetrics(look->font()).lineSpacing();
    EXPECT_EQ(look->caption()->text(), gbk::to_qstring("请求\n看牌"));
    EXPECT_GE(look->caption()->height(), 2 * line);
    const std::vector<const QWidget*> parts { look->caption(), look->agree_label(), look->refuse_label() };
    for (const QWidget* part : parts)
        EXPECT_TRUE(shown.contains(part->geometry())) << part->geometry().x() << "," << part->geometry().y();
    const QRect name = look->name_label()->geometry();
    EXPECT_GE(name.height(), line);
    // Measures the text rather than the label: a rectangle as wide as "42" in the popup's font,
    // placed at the label's corner, has to fit.
    EXPECT_TRUE(shown.contains(
        QRect(name.topLeft(), QSize(QFontMetrics(look->font()).horizontalAdvance("42"), name.height()))));
    EXPECT_FALSE(look->agree_label()->geometry().intersects(look->refuse_label()->geometry()));
    EXPECT_FALSE(look->caption()->geometry().intersects(look->agree_label()->geometry()));
}

TEST_F(SlidePopup, AShowTimeEndsInTheSlideDownAndAFailedNoticeIsNotCounted)
{
    // Not deleted here: once Show succeeds, the popup deletes itself at the end of its slide down.
    auto* popup = new TestPopup;
    popup->SetStartColour(0x000000);
    popup->SetSize(100, 30);
    // With no time to rest, the popup goes down as soon as it has risen, and the test need not
    // wait.
    popup->SetShowTime(0);
    QPointer<TestPopup> watch = popup;
    ASSERT_TRUE(popup->Show(1, nullptr, nullptr));
    EXPECT_EQ(CSlidePopupDlg::open_count(), 1);
    EXPECT_TRUE(pump_until([&] { return watch.isNull(); }));
    EXPECT_EQ(CSlidePopupDlg::open_count(), 0);

    // Can live on the stack because its Show fails: it never joins the open list and is destroyed
    // with the test's scope.
    TestPopup failed;
    EXPECT_FALSE(failed.Show(2, nullptr, nullptr));
    EXPECT_EQ(CSlidePopupDlg::open_count(), 0);
}

} // namespace
