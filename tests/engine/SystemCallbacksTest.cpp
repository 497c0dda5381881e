// The engine object's system callbacks through its pump: button feedback on the control under the
// cursor, the checks on the data that arrives with a callback, message boxes (text cut, fade
// speeds), the debug console, edge scrolling and the chat print-out.

#include "CoreTestSupport.h"
#include "EngineHostFixture.h"

#include "engine/core/ControlRecord.h"
#include "engine/entities/DisplayList.h"
#include "engine/entities/Entity.h"
#include "engine/entities/EntityKinds.h"
#include "engine/entities/TextEntity.h"
#include "engine/game/ButtonFrame.h"
#include "engine/game/ImageButton.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace engine;
using namespace enginetest;

namespace {

// Starts the engine in the constructor, so each test has a running scene. Both Callback overloads
// post an event and pump at once, which means that its effects can be checked on the next line.
// Square and AllocControl give the tests an entity and a control bound to it, and On names that
// control as the one under the cursor.
class SystemCallbacksTest : public HostFixture
{
protected:
    SystemCallbacksTest() { Start(); }

    Entity* Square(int x, int y, int size)
    {
        Entity* e = scene->Core().CreateEntity(0, "", x, y, size, size, 0.0, 1, 1, 1.0);
        // The pointer returned below is borrowed: once the entity is deleted through the core it
        // is stale, so tests that delete keep the id.
        e->AttachToLayer(&scene->GetDisplayList(), 1);
        return e;
    }
    // Posts a system callback with the mouse control's kind of data and pumps it.
    void Callback(std::int32_t code, const MouseState& state)
    {
        // The event owns a copy of the state, so callers may pass a temporary.
        scene->Core().PostEvent(GameEvent { code, EventData::Owned(std::make_unique<MouseState>(state)), 0 },
                                0);
        scene->PumpMessages();
    }
    void Callback(std::int32_t code, EventData data)
    {
        // Here the caller decides on ownership: Owned hands the data to the event, Borrowed leaves
        // it with the caller.
        scene->Core().PostEvent(GameEvent { code, std::move(data), 0 }, 0);
        scene->PumpMessages();
    }
    static MouseState On(std::int32_t control, int x = 0, int y = 0)
    {
        MouseState state;
        state.hovered_control = control;
        state.x = x;
        state.y = y;
        return state;
    }
    // The alpha of the box after each frame, from its first change on.
    std::vector<double> AlphaTrace(std::int32_t box, int frames)
    {
        std::vector<double> alphas;
        for (int i = 0; i < frames; ++i) {
            Run(30);
            Entity* e = scene->GetEntity(box);
            // A box that is gone is recorded as -1.0, a value no alpha has, so the index still
            // equals the frame number.
            alphas.push_back(e ? e->GetAlpha() : -1.0);
        }
        return alphas;
    }
};

TEST_F(SystemCallbacksTest, FeedbackCodesChangeTheControlUnderTheCursor)
{
    Entity* e = Square(50, 50, 10);
    ControlRecord* record = scene->AllocControl(e->GetId(), 0);
    // Code 39 comes twice on purpose: after 37 the alpha is already 1.0, and without dimming it
    // again the check of 40 would pass even if 40 did nothing.
    for (auto [code, alpha] : { std::pair { 39, 0.3 }, std::pair { 38, 0.8 }, std::pair { 37, 1.0 },
                                std::pair { 39, 0.3 }, std::pair { 40, 1.0 } }) {
        Callback(code, On(record->GetId()));
        EXPECT_DOUBLE_EQ(e->GetAlpha(), alpha) << code;
    }
    MouseState moved = On(record->GetId());
    moved.dx = 7;
    moved.dy = -3;
    // The offsets are added to the position: 50 + 7 = 57 and 50 - 3 = 47.
    Callback(45, moved);
    EXPECT_EQ((Point { e->GetX(), e->GetY() }), (Point { 57, 47 }));

    // Code 43 reaches the control as its event 25, and the handler set for that event sends 3300
    // to the scene.
    record->SetHandler(25, 3300, 0, nullptr);
    Callback(43, On(record->GetId()));
    EXPECT_EQ(scene->Codes(), (std::vector<int> { 3300 }));

    // A control without entity, or one that does not exist: nothing.
    ControlRecord* bare = scene->NewControl();
    Callback(39, On(bare->GetId()));
    Callback(39, On(9999));
    EXPECT_DOUBLE_EQ(e->GetAlpha(), 1.0);
}

TEST_F(SystemCallbacksTest, DataThatIsNotWhatTheCodeReadsIsRefused)
{
    Entity* e = Square(50, 50, 10);
    ControlRecord* record = scene->AllocControl(e->GetId(), 0);
    // A block of the wrong kind for a mouse-state code is not read.
    std::int32_t words[2] = { 0, 0 };
    // The words are readable memory but not a MouseState. The unchanged alpha and the log line
    // show that the kind of the data is checked before it is used.
    Callback(39, EventData::Borrowed(words));
    EXPECT_DOUBLE_EQ(e->GetAlpha(), 1.0);
    EXPECT_TRUE(log.Has("系统回调错误：39的数据不是鼠标状态"));

    // Codes that name an engine object act only on objects the core holds.
    const int objects = scene->Core().GetControlObjectCount();
    const int entities = scene->Core().GetEntityCount();
    Callback(93, EventData::Borrowed(words));
    Callback(93, EventData::Borrowed(scene.get())); // the engine object is nobody's to destroy
    Callback(94, EventData::Borrowed(words));
    Callback(95, EventData::Borrowed(words));
    Callback(67, EventData::Borrowed(words));
    EXPECT_EQ(scene->Core().GetControlObjectCount(), objects);
    EXPECT_EQ(scene->Core().GetEntityCount(), entities);
    for (const char* line : { "系统回调错误：要销毁的控件对象不存在", "系统回调错误：要删除的实体不存在",
                              "系统回调错误：要删除的控件不存在", "系统回调错误：按键框不存在" })
        EXPECT_TRUE(log.Has(line)) << line;

    // The ids are copied first, because the callbacks below destroy the objects that e and record
    // point to.
    const std::int32_t entity_id = e->GetId();
    const std::int32_t record_id = record->GetId();
    Callback(94, EventData::Borrowed(e));
    EXPECT_EQ(scene->GetEntity(entity_id), nullptr);
    EXPECT_EQ(scene->Core().FindControl(record_id), record); // bound without 0x80: it stays, unbound

    Callback(95, EventData::Borrowed(record));
    EXPECT_EQ(scene->Core().FindControl(record_id), nullptr);
    auto* victim = static_cast<RecordingControl*>(
        scene->Core().RegisterControlObject(std::make_unique<RecordingControl>()));
    Callback(93, EventData::Borrowed(victim));
    // Registering the victim raised the count by one, and code 93 brings it back to the earlier
    // figure.
    EXPECT_EQ(scene->Core().GetControlObjectCount(), objects);
}

TEST_F(SystemCallbacksTest, AFrameIsResetThroughCode67)
{
    const std::int32_t pieces = Picture("pieces", 10, 10, [](int, int) { return 0xFF303030u; });
    const ButtonFrameDescription description { FrameRect { pieces, 0, 0, 10, 10, nullptr },
                                               FrameRect { pieces, 0, 0, 10, 10, nullptr },
                                               FrameRect { pieces, 0, 0, 10, 10, nullptr } };
    BUTTONFRAME* frame = scene->CreateButtonFrame(1, &description);
    Strip("dot", 10, 10, 1, [](int, int) { return 0xFFFFFFFFu; });
    auto* button =
        static_cast<ImageButton*>(scene->Core().RegisterControlObject(std::make_unique<ImageButton>()));
    button->Create("dot", 0, nullptr, 0);
    // The reset has to send this control's event 3, which is how 3400 gets into the list checked
    // at the end.
    button->GetRecord()->SetHandler(3, 3400, 0, nullptr);
    // The button must already be created here, since its record is what the frame is given.
    frame->OnButton(0, button->GetRecord());
    frame->FadeTo(-0.1, 0.0); // disabled, back colour cleared
    // FadeTo left the button disabled, so the enabled state and the event checked below can come
    // from the reset alone.
    Callback(67, EventData::Borrowed(frame));
    EXPECT_EQ(SpriteEntity(*scene->GetEntity(button->GetImage())).GetBackColour(), 0u);
    EXPECT_EQ(button->GetRecord()->GetEnabled(), 1);
    EXPECT_EQ(scene->Codes(), (std::vector<int> { 3400 }));
}

TEST_F(SystemCallbacksTest, AMessageBoxTextIsCutTo1023BytesOnACharacterBoundary)
{
    Callback(88, EventData::Owned(std::make_unique<std::string>(std::string(1500, 'x'))));
    ASSERT_EQ(scene->box_texts.size(), 1u);
    EXPECT_EQ(scene->box_texts[0].size(), 1023u);
    // The first Chinese character starts at byte 1022 and takes more than one byte, so it crosses
    // the limit of 1023. It is dropped whole, and just the 1022 letters are left.
    std::string mixed(1022, 'y');
    mixed += "中文";
    Callback(88, EventData::Owned(std::make_unique<std::string>(mixed)));
    EXPECT_EQ(scene->box_texts[1], std::string(1022, 'y'));
    // A plain borrowed C string is a text too.
    static const char kBorrowed[] = "借来的";
    Callback(88, EventData::Borrowed(const_cast<char*>(kBorrowed)));
    EXPECT_EQ(scene->box_texts[2], "借来的");
}

TEST_F(SystemCallbacksTest, ABoxWithoutButtonsFadesOutAtTheSpeedOfItsTime)
{
    struct Case
    {
        std::uint32_t time;
        double step;
    };
    // The longer the display time, the smaller the step: 0.1, 0.02 and 0.01 a frame. Fourteen
    // frames cover the ten of the fade-in and leave room for the first steps down.
    for (const Case& c : { Case { 500, 0.1 }, Case { 5000, 0.02 }, Case { 20000, 0.01 } }) {
        scene->ShowMessageBox("淡出", 0, c.time, GameBase::kCentred, GameBase::kCentred, 100, 80, 0, 0, 0);
        const std::int32_t box = scene->box_entities.back();
        const std::vector<double> alphas = AlphaTrace(box, 14);
        // Faded in from 0.1 by 0.1 a frame (the first frame only takes it up: its first step is
        // due an interval after it was queued), then out by the step.
        const auto full = std::find_if(alphas.begin(), alphas.end(), [](double a) { return a > 1.0 - 1e-9; });
        ASSERT_NE(full, alphas.end()) << c.time;
        // The trace starts at 0.1 in frame 0 and gains 0.1 a frame, which makes 1.0 in frame 9.
        EXPECT_EQ(full - alphas.begin(), 9) << c.time;
        // The search starts at the full frame, since the rising alphas before it are below 1.0
        // too. The tolerance is there because repeated steps of 0.1 do not add up exactly in
        // binary.
        const auto falling = std::find_if(full, alphas.end(), [](double a) { return a < 1.0 - 1e-9; });
        // Two falling frames are needed, because the second one shows that the step repeats: with
        // 0.02 they are 0.98 and 0.96.
        ASSERT_LT(falling + 1, alphas.end()) << c.time;
        EXPECT_NEAR(*falling, 1.0 - c.step, 1e-9) << c.time;
        EXPECT_NEAR(*(falling + 1), 1.0 - 2 * c.step, 1e-9) << c.time;
        if (c.time == 500) {
            // At 0.1 a frame the box is gone within ten more frames. The slower ones would need 50
            // and 100 frames from full alpha, so they are deleted by hand.
            AlphaTrace(box, 10);
            EXPECT_EQ(scene->GetEntity(box), nullptr) << "deleted once faded out";
        } else {
            scene->Core().DeleteEntity(box);
        }
    }
    // Without buttons the box has no child.
    scene->ShowMessageBox("无按钮", 0, 500, 100, 100, 100, 80, 0, 0, 0);
    EXPECT_EQ(scene->GetEntity(scene->box_entities.back())->GetLinkCount(), 0u);
}

TEST_F(SystemCallbacksTest, OkAndCancelPostTheirCodesToTheButtonTarget)
{
    scene->ShowMessageBox("确认吗", message_box_flag::kStays | message_box_flag::kWithCancel, 1000, 200, 150,
                          100, 80, 5101, 5102, 0);
    Entity* box = scene->GetEntity(scene->box_entities.back());
    ASSERT_EQ(box->GetLinkCount(), 2u);
    // The OK button is the first child and Cancel the second; the order decides which code the
    // click below brings.
    Entity* ok = box->GetChild(0);
    Entity* cancel = box->GetChild(1);
    const int s = scene->RichTextCount();
    EXPECT_EQ(ok->GetX(), box->GetLeft() + box->GetWidth() / 3);
    // The product is formed before the integer division. For a width of 101 this gives 67, while
    // doubling 101 / 3 would give 66.
    EXPECT_EQ(cancel->GetX(), box->GetLeft() + 2 * box->GetWidth() / 3);
    EXPECT_EQ(ok->GetY(), box->GetBottom() - s);
    EXPECT_EQ((std::pair { ok->GetWidth(), ok->GetHeight() }), (std::pair { 3 * s, 2 * s }));
    EXPECT_EQ(ok->GetLayer(), box->GetLayer() + 1);
    EXPECT_LE(ok->GetRight(), cancel->GetLeft()); // a short text still keeps the buttons apart
    EXPECT_GE(box->GetLayer(), 10000);
    Run(600);
    Click(cancel->GetX(), cancel->GetY());
    Run(1);
    EXPECT_EQ(scene->Codes(), (std::vector<int> { 5102 }));
    // The click sends the Cancel code alone and also removes the box, although its flags say that
    // it stays.
    EXPECT_EQ(scene->GetEntity(scene->box_entities.back()), nullptr);
}

TEST_F(SystemCallbacksTest, TheConsoleKnowsExactlyItsCommands)
{
    // Commands match exactly: a trailing space or capital letters give 0, the answer for an
    // unknown command.
    EXPECT_EQ(scene->DebugCommand("/showfps "), 0);
    EXPECT_EQ(scene->DebugCommand("/SHOWFPS"), 0);
    EXPECT_EQ(scene->DebugCommand("/showfps"), 1);
    EXPECT_EQ(scene->DebugCommand("/invalidate fullscreen"), 1);
    // A small area is marked, yet in full-screen mode the dirty list holds the whole 400 × 300
    // view.
    scene->GetDisplayList().InvalidateRect(0, 0, 10, 10);
    Run(1);
    EXPECT_EQ(scene->GetDisplayList().DirtyList(), (std::vector<Rect> { Rect { 0, 0, 400, 300 } }));
    EXPECT_EQ(scene->DebugCommand("/invalidate need"), 1);
    EXPECT_EQ(scene->DebugCommand("/endgame"), 1);
    EXPECT_EQ(window.quits, 1);
    EXPECT_EQ(scene->DebugCommand("/logoff"), 1);
    EXPECT_EQ(scene->GetLogFlag(), 0);

    EXPECT_EQ(scene->DebugCommand("/showgameset"), 1);
    // Single fragments are compared, so the test does not depend on the rest of the settings text.
    EXPECT_NE(scene->box_texts.back().find("屏幕逻辑宽度:<color=255>400<color=16777215;break>"),
              std::string::npos);
    EXPECT_NE(scene->box_texts.back().find("鼠标移动速度:<color=255>5<color=16777215;break>"),
              std::string::npos);
    EXPECT_EQ(scene->DebugCommand("/showsystem"), 1);
    // The reference points into box_texts, so no further box may be opened while it is in use.
    const std::string& info = scene->box_texts.back();
    EXPECT_EQ(info.rfind("<rightmargin=20;leftmargin=20> 实体：<color=255>", 0), 0u);
    EXPECT_NE(info.find(" 运行脚本：<color=255>0<color=16777215;break>"), std::string::npos);
}

TEST_F(SystemCallbacksTest, EdgeScrollParksTheCursorTenPixelsInsideAndScrollsOnce)
{
    // The world is larger than the 400 × 300 view, which gives the view room to scroll.
    scene->GetDisplayList().SetWorldSize(800, 600);
    ControlRecord* record = scene->AllocControl(Square(10, 10, 4)->GetId(), 0);
    const int centre_x = scene->GetViewInfo().centre_x;
    const int centre_y = scene->GetViewInfo().centre_y;
    // x = 395 lies 5 pixels beyond the line at 390, so the view moves by those 5 and the cursor
    // goes back to 390. Parking uses screen coordinates, and with the window at (100, 50) that is
    // (490, 150).
    Callback(86, On(record->GetId(), 400 - 5, 100));
    ASSERT_EQ(port.parked.size(), 1u);
    EXPECT_EQ(port.parked[0], (Point { 100 + 400 - 10, 50 + 100 }));
    EXPECT_EQ(scene->GetViewInfo().centre_x, centre_x + 5);
    // Exactly on the line nothing happens. Otherwise the parked cursor would set off the next
    // scroll by itself.
    Callback(86, On(record->GetId(), 400 - 10, 100));
    EXPECT_EQ(port.parked.size(), 1u);
    EXPECT_EQ(scene->GetViewInfo().centre_x, centre_x + 5);
    // The same rule holds downwards: y = 295 is 5 beyond 290, and the cursor is parked at 50 + 290
    // = 340.
    Callback(86, On(record->GetId(), 200, 300 - 5));
    EXPECT_EQ(port.parked.back(), (Point { 100 + 200, 50 + 300 - 10 }));
    EXPECT_EQ(scene->GetViewInfo().centre_y, centre_y + 5);
    Callback(86, On(9999, 0, 0)); // no such control: nothing
    EXPECT_EQ(port.parked.size(), 2u);
}

TEST_F(SystemCallbacksTest, MousePointAndDragComeFromTheMouseState)
{
    Entity* e = Square(10, 10, 4);
    ControlRecord* record = scene->AllocControl(e->GetId(), 0);
    Callback(82, On(record->GetId(), 33, 44));
    EXPECT_EQ(window.chat,
              (std::vector<std::string> { "MousePoint:(33,44)\r\n",
                                          "GetObject:" + std::to_string(record->GetId()) + "\r\n" }));
    scene->GetDisplayList().SetWorldSize(800, 600);
    // The view's centre moves from x = 200 to 300 while y stays at 150.
    scene->InvalidateArea(300, 150); // the view scrolled 100 to the right
    // The drag position is in view coordinates, so the scroll is added: 20 + 100 = 120, and y
    // remains 30.
    Callback(83, On(record->GetId(), 20, 30));
    EXPECT_EQ((Point { e->GetX(), e->GetY() }), (Point { 120, 30 }));
}

} // namespace
