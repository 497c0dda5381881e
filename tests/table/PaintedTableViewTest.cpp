// The table view of view kind 1 around a recording base table: form 140's places, the commands
// of its buttons, the right button that reaches the table only while it waits for nothing, and
// the back buffer painted with the table colour.
#include "AppFixture.h"
#include "scene/SceneFixture.h"

#include "table/base/CMJTableBase.h"
#include "table/frame/CMJGameTableView.h"

#include <QAbstractButton>
#include <QMouseEvent>
#include <gtest/gtest.h>

namespace {

// Each override only notes its name, so one list shows both which handlers the view reached and in
// what order. The int handlers return 0.
class RecordingBaseTable final : public table::CMJTableBase
{
public:
    using CMJTableBase::CMJTableBase;
    std::vector<std::string> calls;
    void OnStartButton() override { calls.push_back("start"); }
    int OnPongButton() override
    {
        calls.push_back("pong");
        return 0;
    }
    int OnKongButton() override
    {
        calls.push_back("kong");
        return 0;
    }
    void OnChowButton() override { calls.push_back("chow"); }
    void OnPassButton() override { calls.push_back("pass"); }
    int OnHuButton() override
    {
        calls.push_back("hu");
        return 0;
    }
    int RunExtraOperation(int index) override
    {
        calls.push_back("extra " + std::to_string(index));
        return 0;
    }
    // The three arguments are dropped, so the tests prove that a drag starts or ends, not where.
    int BeginTileDrag(int, int, int) override
    {
        calls.push_back("drag");
        return 0;
    }
    int EndTileDrag(int, int, int) override
    {
        calls.push_back("drop");
        return 0;
    }
    // Draws nothing, which leaves the view's own background in the buffer for the pixel check.
    void PaintTable(gdi::Dc&) override { calls.push_back("paint"); }
};

class PaintedTableView : public tabletest::AppTest
{
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        // From here the application's GetTableScene() answers with the recording table.
        m_app.scene = &m_table;
    }
    // Must stay declared before `m_table`, whose constructor takes a reference to it.
    scenetest::FakeSceneHost m_services;
    RecordingBaseTable m_table { m_app, m_services };
};

// Sends one half of a click, a press or a release, straight to the view, so the view need not be
// shown. The held-buttons argument is empty for a release, because Qt reports the state after the
// event.
void click(QWidget& view, Qt::MouseButton button, QEvent::Type type)
{
    QMouseEvent event(type, QPointF(50, 50), view.mapToGlobal(QPointF(50, 50)), button,
                      type == QEvent::MouseButtonPress ? button : Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &event);
}

TEST_F(PaintedTableView, FormButtonsLayOutAndCarryTheirCommands)
{
    table::CMJGameTableView view(m_app);
    view.resize(800, 600);
    // Called directly because Qt holds back the resize event of a widget that has not been shown.
    view.OnSize(0, 800, 600);
    const QRect look = view.Control(table::gdi_control::kLookAtHand)->geometry();
    EXPECT_EQ(look, QRect(0, 600 - 24, 70, 24));
    // Centred across the view: (800 - 80) / 2 = 360.
    EXPECT_EQ(view.Control(table::gdi_control::kStart)->geometry(), QRect(360, 440, 80, 30));
    EXPECT_EQ(view.ControlText(table::gdi_control::kLookAtHand), "请求看牌");
    // The ids are not in the order of the actions: 1813 is pong and 1812 kong. From 1815 on the
    // extra operation's index is the id minus 1815, so 1819 runs number 4.
    for (int id : { 1800, 1813, 1812, 1814, 1811, 1810, 1815, 1816, 1817, 1818, 1819 })
        view.OnCommand(id);
    EXPECT_EQ(m_table.calls,
              (std::vector<std::string> { "start", "pong", "kong", "chow", "hu", "pass", "extra 0", "extra 1",
                                          "extra 2", "extra 3", "extra 4" }));
    for (int id : { 1800, 1801, 1810, 1811, 1812, 1813, 1814 })
        EXPECT_FALSE(view.IsControlVisible(id)) << id << " is hidden at creation";
}

TEST_F(PaintedTableView, TheRightButtonReachesTheTableOnlyWhileItWaitsForNothing)
{
    table::CMJGameTableView view(m_app);
    view.resize(800, 600);
    // A new table waits for nothing, so the press starts a drag and the release ends it.
    click(view, Qt::RightButton, QEvent::MouseButtonPress);
    click(view, Qt::RightButton, QEvent::MouseButtonRelease);
    EXPECT_EQ(m_table.calls, (std::vector<std::string> { "drag", "drop" }));
    m_table.calls.clear();
    // With a wait kind set, the same release must no longer reach the table.
    m_table.SetWaitKind(table::wait_kind::kKong);
    click(view, Qt::RightButton, QEvent::MouseButtonRelease);
    EXPECT_TRUE(m_table.calls.empty());
}

TEST_F(PaintedTableView, AWholePaintFillsTheBufferWithTheTableColourThenPaintsTheTable)
{
    table::CMJGameTableView view(m_app);
    view.resize(320, 240);
    view.RedrawTable();
    // grab() renders the widget off screen, which forces a paint without showing a window.
    view.grab();
    // The buffer is read below, so the test stops here if no paint took place.
    ASSERT_TRUE(view.Painted());
    EXPECT_EQ(m_table.calls, (std::vector<std::string> { "paint" }));
    // COLORREF 0x4000 is RGB(0, 64, 0).
    EXPECT_EQ(view.Buffer().pixelColor(5, 5), QColor(0, 64, 0));
}

} // namespace
