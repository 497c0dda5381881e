/*
 * Runs real message boxes in the event loop and checks the answer, the count that is left and the
 * look of the controls. A helper sets up a box with a shortened tick, samples its count label
 * while the modal loop runs, and triggers one action after a delay or at a given count. The tests
 * then cover running out of time, clicks, keys, layout values and a screenshot. As DoModal blocks,
 * whatever has to happen in an open box is scheduled with a timer beforehand.
 */
#include "TestApp.h"
#include "client/CGameMsgDlg.h"
#include "client/Screenshot.h"
#include "platform/MessageTarget.h"
#include "platform/Messages.h"
#include "platform/qt/BlockingWait.h"
#include "platform/qt/GbkQt.h"
#include "platform/qt/GuiQueue.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <unistd.h>

using client::CGameMsgDlg;

namespace {

using client_test::app;

// `left` is the count after the box has closed, and `shown` lists the label texts in order without
// consecutive repeats.
struct Run
{
    int result { 0 };
    int left { 0 };
    std::vector<QString> shown;
};

// Runs a box with `seconds` on a 100 ms tick; `during` runs once, after `after_ms` or, with
// after_ms < 0, as soon as the count left equals -after_ms.
Run run_box(int seconds, int type, int after_ms = 0, std::function<void(CGameMsgDlg&)> during = {})
{
    app();
    CGameMsgDlg dialog;
    dialog.m_text = QStringLiteral("message");
    dialog.m_countdown = seconds;
    dialog.m_type = type;
    // With this tick a count of 5 lasts about half a second.
    dialog.set_tick_ms(100);
    Run run;
    QTimer watch;
    bool done = false;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        // A negative after_ms ties the action to the count rather than to the clock, so a slow
        // machine cannot shift it by a tick. `done` keeps later polls at the same count from
        // repeating it.
        if (during && after_ms < 0 && !done && dialog.m_countdown == -after_ms) {
            done = true;
            during(dialog);
            return;
        }
        QString text = dialog.countdown_label()->text();
        if (run.shown.empty() || run.shown.back() != text)
            run.shown.push_back(text);
    });
    // Polling at 5 ms is much finer than the 100 ms tick, so no count is skipped while the event
    // loop runs freely. The timer fires only once DoModal processes events.
    watch.start(5);
    if (during && after_ms >= 0)
        QTimer::singleShot(after_ms, &dialog, [&] { during(dialog); });
    // The limit lies well above the longest count used here, ten ticks or one second, and -1
    // matches none of the expected answers.
    QTimer::singleShot(5000, &dialog, [&] { dialog.done(-1); }); // a box that never ends fails
    run.result = dialog.DoModal();
    run.left = dialog.m_countdown;
    return run;
}

// The event is delivered directly to the target, so it does not depend on which window the desktop
// has made active. No key release follows; the press alone has to give the answer.
void press(QWidget* target, int key)
{
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(target, &down);
}

} // namespace

TEST(MessageDialog, CountsDownToTheDefaultAnswer)
{
    auto info = run_box(5, client::msgbox_type::kInformation);
    EXPECT_EQ(info.result, client::IDOK);
    EXPECT_EQ(info.left, 0);
    // The box ends on reaching 0, so "0" does not appear among the texts.
    std::vector<QString> expected { "5", "4", "3", "2", "1" };
    EXPECT_EQ(info.shown, expected);

    EXPECT_EQ(run_box(5, client::msgbox_type::kQuestion).result, client::IDCANCEL);
    EXPECT_EQ(run_box(1, client::msgbox_type::kWarning).result, client::IDOK);
    // 0x41 carries the extra 1 that enables Cancel, and the timeout answer changes with it from OK
    // to Cancel.
    EXPECT_EQ(run_box(1, 0x41).result, client::IDCANCEL);
}

TEST(MessageDialog, TypesSetIconAndCancelState)
{
    app();
    // Cancel is enabled for the types with a non-zero low digit. An icon is expected even for 0;
    // of these types 0x04 alone has none.
    const std::pair<int, bool> cases[] = { { 0, false },   { 0x10, false }, { 0x30, false },
                                           { 0x21, true }, { 0x41, true },  { 0x04, true } };
    for (auto [type, cancel] : cases) {
        CGameMsgDlg dialog;
        dialog.m_type = type;
        dialog.m_countdown = 3;
        // A zero delay runs this inside DoModal's event loop, when the controls of the open box
        // can be inspected.
        QTimer::singleShot(0, &dialog, [&] {
            EXPECT_EQ(dialog.cancel_enabled(), cancel) << type;
            // The window's close button follows the same rule as Cancel.
            EXPECT_EQ(dialog.windowFlags().testFlag(Qt::WindowCloseButtonHint), cancel) << type;
            auto* icon = dialog.findChild<QLabel*>(QString::number(client::kMsgIconId));
            EXPECT_EQ(icon->pixmap().isNull(), type == 0x04) << type;
            dialog.done(client::IDOK);
        });
        dialog.DoModal();
    }
}

TEST(MessageDialog, OkAfterTwoTicksLeavesTheRestOfTheCount)
{
    // -3 means the click comes when the count reaches 3, two ticks after 5; the count must then
    // stand still.
    auto run = run_box(5, 0, -3, [](CGameMsgDlg& d) { d.ok_button()->click(); });
    EXPECT_EQ(run.result, client::IDOK);
    EXPECT_EQ(run.left, 3);
}

// A blocking wait longer than the whole count holds the box's timer: the count the box shows stays
// until the wait ends, and then the box ends at once, as its time has run out. With a click on OK
// made during the wait, that click is the answer, though the count ran out before it came: the
// wait also held a notification that opens a box of its own (an event loop), in which the first
// box's timer comes before the held click can be delivered.
TEST(MessageDialog, ABlockingWaitDoesNotStretchTheCountNorLoseTheClickItHeld)
{
    app();
    platform::GuiQueue queue;
    constexpr auto kLongerThanTheCount = std::chrono::milliseconds(700); // five ticks of 100 ms
    // The wait starts after 10 ms, before the first tick, and blocks the sampling timer as well.
    // That is why "5" is the one text recorded.
    auto waited = run_box(5, client::msgbox_type::kQuestion, 10,
                          [&](CGameMsgDlg&) { platform::BlockingWait::sleep(kLongerThanTheCount); });
    EXPECT_EQ(waited.result, client::IDCANCEL);
    EXPECT_EQ(waited.left, 0);
    EXPECT_EQ(waited.shown, std::vector<QString> { "5" });

    platform::CallbackTarget notification(queue, [](platform::Message&) {
        // The nested loop runs for 300 ms, long enough for the overdue countdown timer of the
        // first box to fire inside it.
        QEventLoop other_box;
        QTimer::singleShot(300, &other_box, &QEventLoop::quit);
        other_box.exec();
        return platform::LResult(0);
    });
    auto clicked = run_box(5, client::msgbox_type::kQuestion, 10, [&](CGameMsgDlg& d) {
        // Posted ahead of the mouse events so that the nested loop opens while the click is still
        // waiting.
        ASSERT_TRUE(platform::post(notification.handle(), 0x8000));
        const QPointF at(5, 5);
        for (QEvent::Type type : { QEvent::MouseButtonPress, QEvent::MouseButtonRelease }) {
            const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
            // A click needs both press and release. postEvent takes ownership of the
            // heap-allocated events, and they stay queued until the wait is over.
            QCoreApplication::postEvent(d.ok_button(),
                                        new QMouseEvent(type, at, at, Qt::LeftButton, held, Qt::NoModifier));
        }
        platform::BlockingWait::sleep(kLongerThanTheCount);
    });
    // Running out of time would answer Cancel for this type, so OK can only come from the held
    // click.
    EXPECT_EQ(clicked.result, client::IDOK);
}

TEST(MessageDialog, EnterAndSpaceAnswerOkEscapeAnswersCancel)
{
    auto enter = run_box(10, 0x21, 10, [](CGameMsgDlg& d) { press(&d, Qt::Key_Return); });
    EXPECT_EQ(enter.result, client::IDOK);
    auto space = run_box(10, 0x21, 10, [](CGameMsgDlg& d) {
        // Cancel has the focus, and Space would normally press a focused button; the box must
        // answer OK nevertheless.
        d.cancel_button()->setFocus();
        press(d.cancel_button(), Qt::Key_Space);
    });
    EXPECT_EQ(space.result, client::IDOK);
    auto escape = run_box(10, 0, 10, [](CGameMsgDlg& d) { press(&d, Qt::Key_Escape); });
    EXPECT_EQ(escape.result, client::IDCANCEL); // even with Cancel disabled
}

TEST(MessageDialog, ACountOfZeroWaitsForTheUser)
{
    auto run = run_box(0, 0, 300, [](CGameMsgDlg& d) { d.ok_button()->click(); });
    EXPECT_EQ(run.result, client::IDOK);
    // The ticks keep counting below zero without ending the box, so 0 is no end condition when the
    // count starts there.
    EXPECT_LT(run.left, 0);
}

TEST(MessageDialog, CaptionsLayoutValuesAndHiddenCancel)
{
    app();
    // The plain box supplies the reference geometry, measured while it is open, so no pixel
    // positions need to be written into the test.
    CGameMsgDlg plain;
    plain.m_countdown = 2;
    QRect ok_before, count_before;
    QSize size_before;
    QTimer::singleShot(0, &plain, [&] {
        ok_before = plain.ok_button()->geometry();
        count_before = plain.countdown_label()->geometry();
        size_before = plain.size();
        plain.done(1);
    });
    plain.DoModal();

    CGameMsgDlg dialog;
    dialog.m_ok_caption = QStringLiteral("Yes");
    dialog.m_cancel_caption = QStringLiteral("No");
    dialog.m_extra_height = 30;
    dialog.m_extra_width = 40;
    dialog.m_hide_cancel = 1;
    dialog.m_focus_ok = 1;
    dialog.m_text_colour = QColor(200, 0, 0);
    dialog.set_caption(QStringLiteral("Table 7"));
    QTimer::singleShot(0, &dialog, [&] {
        EXPECT_EQ(dialog.windowTitle(), "Table 7");
        EXPECT_EQ(dialog.ok_button()->text(), "Yes");
        EXPECT_EQ(dialog.cancel_button()->text(), "No");
        EXPECT_EQ(dialog.size(), size_before + QSize(40, 30));
        // The count label moves by the full extra size, keeping its distance from the bottom right
        // corner, while OK moves down by 30 and is centred because Cancel is hidden.
        EXPECT_EQ(dialog.countdown_label()->geometry().topLeft(), count_before.topLeft() + QPoint(40, 30));
        EXPECT_EQ(dialog.ok_button()->y(), ok_before.y() + 30);
        EXPECT_EQ(dialog.ok_button()->x(), (dialog.width() - dialog.ok_button()->width()) / 2);
        EXPECT_TRUE(dialog.cancel_button()->isHidden());
        EXPECT_EQ(dialog.text_label()->palette().color(QPalette::WindowText), QColor(200, 0, 0));
        dialog.done(1);
    });
    dialog.DoModal();
}

TEST(MessageDialog, ScreenshotOfTheBoxIsAJpegOfItsWindow)
{
    app();
    const char* keep = std::getenv("QULI_SHOT_FILE"); // set to keep the picture
    auto file =
        keep ? std::filesystem::path(keep)
             : std::filesystem::temp_directory_path() / ("quli-box-" + std::to_string(::getpid()) + ".jpg");
    CGameMsgDlg dialog;
    dialog.m_text = gbk::to_qstring("您的网络出现了异常，请重新登录大厅。");
    dialog.m_countdown = 8;
    dialog.m_type = client::msgbox_type::kQuestion;
    dialog.set_caption(gbk::to_qstring("麻将 - 第7桌"));
    int written = 0;
    QSize size;
    // The delay gives the box time to appear on screen before the desktop is captured; the count
    // of 8 keeps it open meanwhile.
    QTimer::singleShot(400, &dialog, [&] {
        size = dialog.frameGeometry().size();
        written = client::SaveDesktopToJpeg(file, 75);
        dialog.done(client::IDOK);
    });
    dialog.DoModal();
    ASSERT_EQ(written, 1);
    // ImageMagick's identify reports the format, quality and width, so the tool must be installed
    // where the test runs.
    FILE* pipe = ::popen(("identify -format '%m %Q %w' " + file.string()).c_str(), "r");
    char line[64] {};
    ASSERT_TRUE(pipe && std::fgets(line, sizeof(line), pipe));
    ::pclose(pipe);
    char format[8] {};
    int quality = 0, width = 0;
    ASSERT_EQ(std::sscanf(line, "%7s %d %d", format, &quality, &width), 3);
    EXPECT_STREQ(format, "JPEG");
    EXPECT_EQ(quality, 75);
    // The picture includes the window frame, so it may be wider than the dialog's client area.
    EXPECT_GE(width, dialog.width());
    if (!keep)
        std::filesystem::remove(file);
}
