#include "platform/qt/GuiQueue.h"
#include "QtTestApp.h"
#include "platform/MessageTarget.h"
#include "platform/Messages.h"
#include "platform/qt/BlockingWait.h"
#include "platform/qt/GbkQt.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <atomic>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using platform::Event;
using platform::Message;

namespace {

using platform_test::application;

class GuiTest : public ::testing::Test
{
protected:
    // Runs the GUI thread's event loop until `done` holds or ten seconds passed (what a loaded
    // machine may take; the wait ends as soon as it holds).
    template <typename Done> bool pump_until(Done done)
    {
        auto end = std::chrono::steady_clock::now() + 10s;
        while (!done() && std::chrono::steady_clock::now() < end)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return done();
    }
    void pump_for(std::chrono::milliseconds duration)
    {
        auto end = std::chrono::steady_clock::now() + duration;
        while (std::chrono::steady_clock::now() < end)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }

    QApplication& m_app { application() };
    platform::GuiQueue m_queue; // made before the tests' targets, so it goes after them
};

// Records what a target receives, and whether it came during a wait.
struct Log
{
    std::vector<std::string> entries;
    bool in_wait { false };
    std::atomic<int> during_wait { 0 }; // read by another thread while the wait runs

    platform::LResult record(const std::string& what)
    {
        entries.push_back(what);
        if (in_wait)
            ++during_wait;
        return 0;
    }
};

std::string describe(const Message& m)
{
    if (m.id == platform::timer_message)
        return "timer " + std::to_string(m.wparam);
    return "msg " + std::to_string(m.id);
}

struct Counted final : platform::MessageData
{
    explicit Counted(int& alive) : alive(alive) { ++alive; }
    ~Counted() override { --alive; }
    int& alive;
};

} // namespace

TEST_F(GuiTest, MessagesFromAWorkerArriveOnTheGuiThreadInOrder)
{
    std::vector<long> got;
    std::thread::id delivered_on;
    platform::CallbackTarget target(m_queue, [&](Message& m) {
        got.push_back(m.lparam);
        delivered_on = std::this_thread::get_id();
        return platform::LResult(0);
    });
    std::thread worker([&] {
        for (long i = 0; i < 200; ++i)
            platform::post(target.handle(), 1, 0, i);
    });
    worker.join();
    ASSERT_TRUE(pump_until([&] { return got.size() == 200; }));
    for (long i = 0; i < 200; ++i)
        EXPECT_EQ(got[static_cast<std::size_t>(i)], i);
    EXPECT_EQ(delivered_on, std::this_thread::get_id());
}

TEST_F(GuiTest, BlockOfAGoneTargetIsFreed)
{
    int alive = 0;
    auto target = std::make_unique<platform::CallbackTarget>(m_queue, [](Message&) {
        ADD_FAILURE() << "delivered to a destroyed target";
        return platform::LResult(0);
    });
    EXPECT_TRUE(platform::post(target->handle(), 1, 0, 0, std::make_unique<Counted>(alive)));
    EXPECT_EQ(alive, 1);
    target.reset();
    pump_for(20ms);
    EXPECT_EQ(alive, 0);
}

TEST_F(GuiTest, SendFromAWorkerGetsTheGuiHandlersResult)
{
    platform::CallbackTarget target(m_queue, [](Message& m) { return platform::LResult(m.lparam * 2); });
    platform::SendResult result;
    std::atomic<bool> finished { false };
    std::thread worker([&] {
        result = platform::send(target.handle(), 5, 0, 21, nullptr, 5s);
        finished = true;
    });
    pump_until([&] { return finished.load(); });
    worker.join();
    EXPECT_EQ(result.status, platform::SendStatus::Done);
    EXPECT_EQ(result.value, 42);
    // On the GUI thread itself a send is a direct call.
    EXPECT_EQ(platform::send(target.handle(), 5, 0, 4).value, 8);
}

TEST_F(GuiTest, GuiTimersFireRepeatAndAreReplacedById)
{
    std::map<platform::TimerId, int> ticks;
    platform::CallbackTarget target(m_queue, [&](Message& m) {
        if (m.id == platform::timer_message)
            ++ticks[m.wparam];
        return platform::LResult(0);
    });
    target.set_timer(0, 10ms);
    target.set_timer(10000, 100s);
    target.set_timer(10000, 10ms); // replaces the 100 s timer
    ASSERT_TRUE(pump_until([&] { return ticks[0] >= 3 && ticks[10000] >= 3; }));
    target.kill_timer(0);
    target.set_timer(10000, 100s);
    int zero = ticks[0];
    int game = ticks[10000];
    pump_for(60ms);
    EXPECT_EQ(ticks[0], zero);
    EXPECT_EQ(ticks[10000], game);
}

// The turn clock resumed part-way through a second: the first tick after `first` (at once here),
// the later ones a period apart (never within the test).
TEST_F(GuiTest, AGuiTimersFirstTickComesAfterItsOwnDelay)
{
    int ticks = 0;
    platform::CallbackTarget target(m_queue, [&](Message& m) {
        ticks += m.id == platform::timer_message ? 1 : 0;
        return platform::LResult(0);
    });
    target.set_timer(10000, 100s, 0ms);
    ASSERT_TRUE(pump_until([&] { return ticks == 1; }));
    pump_for(60ms);
    EXPECT_EQ(ticks, 1);
}

TEST_F(GuiTest, BlockingWaitHoldsMessagesAndGameTimersButRunsAllowedOnes)
{
    Log game_log;
    Log status_log;
    platform::CallbackTarget game(m_queue, [&](Message& m) { return game_log.record(describe(m)); });
    platform::CallbackTarget status(m_queue, [&](Message& m) { return status_log.record(describe(m)); });
    m_queue.allow_during_waits(status.handle());

    game.set_timer(10000, 30ms);                   // the turn clock of the game
    status.set_timer(100, 10ms);                   // the status dialog's animation
    ASSERT_TRUE(platform::post(game.handle(), 1)); // queued before the wait

    Event reply(Event::Reset::Manual);
    std::thread server([&] {
        std::this_thread::sleep_for(50ms);
        platform::post(game.handle(), 2);   // the echo that must come after the reply
        platform::post(status.handle(), 7); // a status text: shown at once
        // The reply once the status dialog has animated a while (a busy machine gives the wait
        // fewer turns), and the game's clock has had time to tick several times.
        std::this_thread::sleep_for(150ms);
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (status_log.during_wait < 6 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(5ms);
        reply.set();
    });
    game_log.in_wait = status_log.in_wait = true;
    bool fired = platform::BlockingWait::wait(reply, 15s);
    game_log.in_wait = status_log.in_wait = false;
    server.join();

    EXPECT_TRUE(fired);
    EXPECT_EQ(game_log.during_wait.load(), 0);
    EXPECT_GE(status_log.during_wait.load(), 5); // its timer kept running ...
    EXPECT_NE(std::find(status_log.entries.begin(), status_log.entries.end(), "msg 7"),
              status_log.entries.end());
    EXPECT_TRUE(game_log.entries.empty()); // ... and nothing of the game ran, not even right after

    ASSERT_TRUE(pump_until([&] { return game_log.entries.size() >= 3; }));
    EXPECT_EQ(game_log.entries[0], "msg 1");
    EXPECT_EQ(game_log.entries[1], "msg 2");
    EXPECT_EQ(game_log.entries[2], "timer 10000"); // one held tick, after the messages
}

TEST_F(GuiTest, BlockingWaitTimesOutAndSleeps)
{
    Event never(Event::Reset::Manual);
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(platform::BlockingWait::wait(never, 80ms));
    // Not before its time-out; after it by what a busy machine adds.
    auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, 80ms);
    EXPECT_LT(waited, 80ms + 10s);

    start = std::chrono::steady_clock::now();
    platform::BlockingWait::sleep(30ms);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 30ms);
}

TEST_F(GuiTest, WaitAnyOnTheGuiThreadIsABlockingWait)
{
    Log log;
    platform::CallbackTarget target(m_queue, [&](Message& m) { return log.record(describe(m)); });
    ASSERT_TRUE(platform::post(target.handle(), 3));
    Event a(Event::Reset::Auto);
    Event b(Event::Reset::Auto);
    Event* both[] = { &a, &b };
    std::thread setter([&] {
        std::this_thread::sleep_for(30ms);
        b.set();
    });
    log.in_wait = true;
    EXPECT_EQ(platform::wait_any(both, 5s), 1u);
    log.in_wait = false;
    setter.join();
    EXPECT_TRUE(log.entries.empty()); // held, not lost
    ASSERT_TRUE(pump_until([&] { return log.entries.size() == 1; }));
}

namespace {

class ClickCounter final : public QWidget
{
public:
    explicit ClickCounter(QWidget* parent = nullptr) : QWidget(parent) {}
    int presses { 0 };
    int releases { 0 };
    int closes { 0 };
    std::vector<std::string>* order { nullptr };

protected:
    void mousePressEvent(QMouseEvent*) override { note(++presses, "press"); }
    void mouseReleaseEvent(QMouseEvent*) override { note(++releases, "release"); }
    void closeEvent(QCloseEvent* event) override
    {
        note(++closes, "close");
        event->ignore();
    }

private:
    void note(int, const char* what)
    {
        if (order)
            order->push_back(objectName().toStdString() + " " + what);
    }
};

void post_mouse(QObject* receiver, QEvent::Type type)
{
    const QPointF at(5, 5);
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QCoreApplication::postEvent(receiver,
                                new QMouseEvent(type, at, at, Qt::LeftButton, held, Qt::NoModifier));
}

void post_click(QObject* receiver)
{
    post_mouse(receiver, QEvent::MouseButtonPress);
    post_mouse(receiver, QEvent::MouseButtonRelease);
}

} // namespace

TEST_F(GuiTest, InputAndOtherQtTimersAreHeldDuringTheWait)
{
    ClickCounter widget;
    widget.resize(50, 50);
    widget.show();

    int plain_ticks = 0;
    QTimer plain;
    QObject::connect(&plain, &QTimer::timeout, [&] { ++plain_ticks; });
    plain.start(10);

    QObject dialog;
    int dialog_ticks = 0;
    QTimer animation(&dialog); // a child of an allowed object
    QObject::connect(&animation, &QTimer::timeout, [&] { ++dialog_ticks; });
    animation.start(10);
    m_queue.allow_during_waits(&dialog);

    QPointF at(10, 10);
    QCoreApplication::postEvent(&widget, new QMouseEvent(QEvent::MouseButtonPress, at, at, Qt::LeftButton,
                                                         Qt::LeftButton, Qt::NoModifier));
    int plain_before = plain_ticks;
    // Blocking waits (and nothing else) until the allowed animation has ticked a few times.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    do
        platform::BlockingWait::sleep(50ms);
    while (dialog_ticks < 5 && std::chrono::steady_clock::now() < deadline);
    EXPECT_EQ(widget.presses, 0);
    EXPECT_EQ(plain_ticks, plain_before);
    EXPECT_GE(dialog_ticks, 5);

    ASSERT_TRUE(pump_until([&] { return widget.presses == 1 && plain_ticks > plain_before; }));
}

// The table is guarded, the chat beside it is not. A click on the table held by a wait is
// delivered when nothing of the table changed before it came to be delivered, and dropped with
// its release when something did (a notification the wait held, delivered first, changed it),
// unless it was on a steady control (a tool button) that is still under it; input for other
// widgets and the window manager's close come after the held messages either way, in the order
// they came.
TEST_F(GuiTest, AHeldClickOnTheGuardedTableIsDroppedWhenTheTableChangedBeforeIt)
{
    ClickCounter window;
    window.resize(200, 100);
    ClickCounter table(&window);
    ClickCounter chat(&window);
    table.setObjectName("table");
    chat.setObjectName("chat");
    window.setObjectName("window");
    table.setGeometry(0, 0, 100, 100);
    chat.setGeometry(100, 0, 100, 100);
    window.show();
    std::uint64_t seen = 1;
    std::uint64_t steady = 0; // the key of the control under the click
    std::optional<QPoint> asked_at;
    m_queue.set_input_guard(
        &table, [&] { return seen; },
        [&](QPoint at) {
            asked_at = at;
            return steady;
        });
    std::vector<std::string> notes;
    m_queue.set_log([&](std::string_view text) { notes.emplace_back(text); });

    struct Case
    {
        const char* name;
        bool table_changes;
        std::uint64_t steady_before, steady_after;
        bool delivered;
    };
    for (const Case& c :
         { Case { "the table stays", false, 0, 0, true }, Case { "the table changes", true, 0, 0, false },
           Case { "the table changes, the click's tool stays", true, 7, 7, true },
           Case { "the table changes, the click's tool goes", true, 7, 0, false } }) {
        SCOPED_TRACE(c.name);
        const bool table_changes = !c.delivered;
        std::vector<std::string> order;
        table.order = chat.order = window.order = &order;
        table.presses = table.releases = chat.presses = 0;
        notes.clear();
        steady = c.steady_before;
        asked_at.reset();
        platform::CallbackTarget notification(m_queue, [&](Message&) {
            order.push_back("notification");
            if (c.table_changes)
                ++seen;
            steady = c.steady_after;
            return platform::LResult(0);
        });
        ASSERT_TRUE(platform::post(notification.handle(), 1));
        post_click(&table);
        post_mouse(&chat, QEvent::MouseButtonPress);
        platform::BlockingWait::sleep(30ms);
        EXPECT_TRUE(order.empty());
        // A close of the window as the window manager asks for it (the widget's window).
        ASSERT_TRUE(window.windowHandle());
        QCoreApplication::postEvent(window.windowHandle(), new QCloseEvent);
        platform::BlockingWait::sleep(30ms);
        EXPECT_TRUE(order.empty()) << order.front();
        ASSERT_TRUE(pump_until([&] { return order.size() >= (table_changes ? 3u : 5u); }));
        pump_for(50ms);
        std::vector<std::string> expected { "notification" };
        if (!table_changes)
            expected.insert(expected.end(), { "table press", "table release" });
        expected.insert(expected.end(), { "chat press", "window close" });
        EXPECT_EQ(order, expected);
        EXPECT_EQ(notes.size(), table_changes ? 2u : 1u) << "a close held, and a dropped click";
        if (c.steady_before != 0) {
            EXPECT_EQ(asked_at, QPoint(5, 5)) << "the press in the table's own pixels";
        }
    }
    steady = 0;

    // The release of a dropped press that comes after the wait is swallowed too.
    table.order = chat.order = window.order = nullptr;
    table.presses = table.releases = 0;
    platform::CallbackTarget changes(m_queue, [&](Message&) { return platform::LResult(++seen != 0); });
    ASSERT_TRUE(platform::post(changes.handle(), 1));
    post_mouse(&table, QEvent::MouseButtonPress);
    platform::BlockingWait::sleep(30ms);
    ASSERT_TRUE(pump_until([&] { return !m_queue.input_pending(); }));
    post_mouse(&table, QEvent::MouseButtonRelease);
    post_click(&table);
    ASSERT_TRUE(pump_until([&] { return table.releases == 1; }));
    EXPECT_EQ(table.presses, 1);
    m_queue.clear_input_guard(&table);
    m_queue.set_log(nullptr);
}

TEST(GbkQt, ConvertsAtTheQtBoundary)
{
    QString text = gbk::to_qstring("无法连接游戏服务器，请稍后再试。");
    EXPECT_EQ(text, QString::fromUtf8(reinterpret_cast<const char*>(u8"无法连接游戏服务器，请稍后再试。")));
    EXPECT_EQ(gbk::from_qstring(text), "无法连接游戏服务器，请稍后再试。");
    EXPECT_EQ(gbk::from_qstring(QString::fromUtf8("\xF0\x9F\x98\x80")), "?");
    EXPECT_EQ(gbk::to_qstring("礬\\"), QString::fromUtf8(reinterpret_cast<const char*>(u8"礬\\")));
}

TEST_F(GuiTest, AWaitInsideAHandlerKeepsTheRestHeldAndInOrder)
{
    std::vector<std::string> order;
    platform::CallbackTarget target(m_queue, [&](Message& m) {
        order.push_back("begin " + std::to_string(m.id));
        if (m.id == 1) {
            platform::post(target.handle(), 4); // comes in during the inner wait
            platform::BlockingWait::sleep(30ms);
        }
        order.push_back("end " + std::to_string(m.id));
        return platform::LResult(0);
    });
    Event never(Event::Reset::Manual);
    for (platform::MessageId id : { 1u, 2u, 3u })
        ASSERT_TRUE(platform::post(target.handle(), id));
    EXPECT_FALSE(platform::BlockingWait::wait(never, 20ms)); // holds 1, 2, 3
    ASSERT_TRUE(pump_until([&] { return order.size() == 8; }));
    const std::vector<std::string> expected = { "begin 1", "end 1", "begin 2", "end 2",
                                                "begin 3", "end 3", "begin 4", "end 4" };
    EXPECT_EQ(order, expected);
}
