// The mouse control against the engine core: entities on display layers, control records with
// handler slots, and the ticks of the host's hover timer. Every handler slot posts an untargeted
// event whose code names the listener and the kind (own record 100 + kind, entity A 200 + kind,
// entity B 300 + kind, the focus control 400 + kind), so a test reads the engine event queue as
// the sequence the listeners heard.

#include "CoreTestSupport.h"

#include "engine/core/ControlRecord.h"
#include "engine/core/GameCore.h"
#include "engine/entities/DisplayList.h"
#include "engine/entities/Entity.h"
#include "engine/mouse/CursorPort.h"
#include "engine/mouse/MouseControl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace engine;
using namespace enginetest;

namespace {

using Codes = std::vector<int>;

// The bases lie 100 apart and kinds end at 23, so the ranges cannot overlap: 204 can only be A
// hearing kind 4. No code is ever 0, which Drain needs as its end mark.
constexpr int kOwn = 100;
constexpr int kA = 200;
constexpr int kB = 300;
constexpr int kFocus = 400;

// Installs itself as the cursor port for its lifetime and keeps each cursor it is given, in order.
struct RecordingCursor final : CursorPort
{
    RecordingCursor() { SetCursorPort(this); }
    ~RecordingCursor() override { SetCursorPort(nullptr); }
    void set_cursor(const Cursor& cursor) override { shown.push_back(cursor); }
    std::vector<Cursor> shown;
};

// Members are built in this order and destroyed in reverse. The cursor port is therefore in place
// before the core and the mouse control exist, and is removed after they are gone.
struct MouseTest : ::testing::Test
{
    platform::FakeClock ticks { 1000 };
    EngineClock clock { ticks };
    RecordingLog log;
    RecordingCursor cursor;
    GameCore core { clock };
    // These three pointers do not own anything: the core holds the objects, and a test that
    // deletes an entity must stop using its pointer.
    MouseControl* mouse { nullptr };
    Entity* a { nullptr };
    Entity* b { nullptr };

    MouseTest()
    {
        core.GetDisplayList().Init(400, 300);
        mouse = static_cast<MouseControl*>(core.RegisterControlObject(std::make_unique<MouseControl>()));
        // The core finds the mouse control by this id, and other control objects reach it the same
        // way. With 0 here they find none.
        core.SetMouseControlId(mouse->GetControlId());
        Listen(mouse->GetRecord(), kOwn, AllKinds());
        // A at (50, 50) and B at (150, 50), both 40 × 40.
        a = Box(50, 50, kA, AllKinds());
        b = Box(150, 50, kB, AllKinds());
    }

    static std::vector<int> AllKinds()
    {
        // Counting starts at 1 because slot 0 is special in a handler table: writing it while the
        // table is empty switches hit testing off.
        std::vector<int> kinds;
        for (int k = 1; k <= 23; ++k)
            kinds.push_back(k);
        return kinds;
    }
    // Target 0 sends the event to the queue instead of a control, and null data lets the mouse
    // control attach a copy of its state.
    static void Listen(ControlRecord* record, int base, const std::vector<int>& kinds)
    {
        for (int k : kinds)
            record->SetHandler(static_cast<unsigned>(k), base + k, 0, nullptr);
    }
    // The position is the centre of the box, so A spans 30 to 70 across and a move to (40, 45)
    // already hits it. Listening comes after the record is bound, and setting the handlers makes
    // the entity hit-testable.
    Entity* Box(int x, int y, int base, const std::vector<int>& kinds, int layer = 1)
    {
        Entity* e = core.CreateEntity(0, "box", x, y, 40, 40, 0.0, 1, 1, 1.0);
        e->AttachToLayer(&core.GetDisplayList(), layer);
        Listen(core.AllocControl(e->GetId(), 0), base, kinds);
        return e;
    }
    ControlRecord* RecordOf(Entity* e) { return core.FindControl(e->GetControlId()); }
    // Empties the queue until the type 0 that marks its end. Tests also call it with the result
    // ignored, to drop events from their set-up steps.
    Codes Drain()
    {
        Codes codes;
        for (GameEvent e = core.PopEvent(); e.type != 0; e = core.PopEvent())
            codes.push_back(e.type);
        return codes;
    }
    // Time passes for the mouse control through these calls, 100 ms each, while the fake clock
    // stands still. Four ticks are 400 ms.
    void Ticks(int n)
    {
        for (int i = 0; i < n; ++i)
            mouse->OnTimer(0);
    }
    // The zero arguments do not place the click. It lands on whatever the last OnMove left
    // hovered.
    void Click()
    {
        mouse->OnLButtonDown(0, 0, 0);
        mouse->OnLButtonUp(0, 0, 0);
    }
};

TEST_F(MouseTest, EnterMoveAndLeaveAcrossTwoEntities)
{
    struct Step
    {
        int x, y;
        Codes heard;
    };
    // Each row starts from the hover state the row before it left. The own record is told first,
    // then the entity being left, then the one being entered, whose enter comes before its move.
    // The own record hears leaves but no enters.
    const Step steps[] = {
        { 10, 250, { kOwn + 1 } },                                   // nothing under the cursor
        { 50, 50, { kOwn + 1, kA + 2, kA + 1 } },                    // onto A
        { 55, 52, { kOwn + 1, kA + 1 } },                            // within A
        { 150, 50, { kOwn + 1, kOwn + 3, kA + 3, kB + 2, kB + 1 } }, // A to B
        { 150, 250, { kOwn + 1, kOwn + 3, kB + 3 } },                // off B
        { 150, 250, { kOwn + 1 } },                                  // same place again
    };
    for (const Step& s : steps) {
        mouse->OnMove(s.x, s.y, 0);
        EXPECT_EQ(Drain(), s.heard) << s.x << "," << s.y;
    }
    // The last two rows use the same point, so the difference is 150 - 150 = 0.
    EXPECT_EQ(mouse->State().dx, 0);
    EXPECT_EQ(mouse->State().y, 250);
}

TEST_F(MouseTest, EventsCarryACopyOfTheMouseStateOrTheSlotsOwnData)
{
    int mine = 7;
    RecordOf(a)->SetHandler(mouse_event::kMove, kA + 1, 0, &mine);
    // This first move uses up the enter event and sets the starting point for the differences: 50
    // - 40 = 10 across and 50 - 45 = 5 down.
    mouse->OnMove(40, 45, 0);
    Drain();
    mouse->OnMove(50, 50, 0);
    // The events are kept whole here because Drain keeps nothing but the codes. The state read
    // below lives inside the first event, so this vector must outlive the reference.
    std::vector<GameEvent> events;
    for (GameEvent e = core.PopEvent(); e.type != 0; e = core.PopEvent())
        events.push_back(std::move(e));
    ASSERT_EQ(events.size(), 2u); // own 1, A 1 (with the slot's data)
    EXPECT_EQ(events[0].type, kOwn + 1);
    ASSERT_TRUE(events[0].data.owned());
    const MouseState& s = *events[0].data.as<MouseState>();
    EXPECT_EQ(s.hovered_entity, a->GetId());
    EXPECT_EQ(s.hovered_control, a->GetControlId());
    EXPECT_EQ(s.x, 50);
    EXPECT_EQ(s.dx, 10);
    EXPECT_EQ(s.dy, 5);
    EXPECT_EQ(s.entity_state.x, 50);
    EXPECT_EQ(s.entity_state.width, 40);
    EXPECT_EQ(events[1].type, kA + 1);
    // Data set on the slot replaces the state copy and is only lent, so dropping the event leaves
    // the local variable alone.
    EXPECT_FALSE(events[1].data.owned());
    EXPECT_EQ(events[1].data.get(), &mine);
}

TEST_F(MouseTest, ClickOnAnEntity)
{
    mouse->OnMove(50, 50, 0);
    Drain();
    mouse->OnLButtonDown(0, 0, 0);
    EXPECT_EQ(Drain(), (Codes { kOwn + 4, kA + 4 }));
    EXPECT_EQ(mouse->State().pressed_entity, a->GetId());
    mouse->OnLButtonUp(0, 0, 0);
    // A release over the pressed entity also makes a click, kind 8. The own record hears release
    // and click before A hears either, and the capture ends.
    EXPECT_EQ(Drain(), (Codes { kOwn + 5, kOwn + 8, kA + 5, kA + 8 }));
    EXPECT_EQ(mouse->State().pressed_entity, 0);
}

TEST_F(MouseTest, PressCaptureWithoutADragHandler)
{
    // The own record listens to 3, 4, 5, 8 and 10 only; A has no drag handler.
    mouse->GetRecord()->SetHandler(mouse_event::kMove, 0, 0, nullptr);
    // With no drag handler on A the drag cannot be delivered to it, so the mouse control goes on
    // hit testing while the button is down.
    RecordOf(a)->SetHandler(mouse_event::kLeftDrag, 0, 0, nullptr);
    mouse->OnMove(50, 50, 0);
    Drain();
    mouse->OnLButtonDown(0, 0, 0);
    EXPECT_EQ(Drain(), (Codes { kOwn + 4, kA + 4 }));
    mouse->OnMove(150, 50, 0); // onto B: A hears its leave, B nothing
    EXPECT_EQ(Drain(), (Codes { kOwn + 10, kOwn + 3, kA + 3 }));
    mouse->OnMove(152, 50, 0);
    EXPECT_EQ(Drain(), (Codes { kOwn + 10 }));
    // While A holds the press, it alone among the entities hears enters and leaves. B was under
    // the cursor but was never told, so it has no leave to hear.
    mouse->OnMove(50, 50, 0); // back onto A: A enters again, B hears no leave
    EXPECT_EQ(Drain(), (Codes { kOwn + 10, kOwn + 3, kA + 2, kA + 1 }));
    mouse->OnMove(150, 50, 0);
    Drain();
    // The release ends the capture, and only then is B told that the cursor is on it. A misses
    // both release and click, though the own record hears both.
    mouse->OnLButtonUp(0, 0, 0); // released over B: no release for A, B enters
    EXPECT_EQ(Drain(), (Codes { kOwn + 5, kOwn + 8, kB + 2 }));
    EXPECT_EQ(mouse->State().hovered_entity, b->GetId());
}

TEST_F(MouseTest, ADeliveredDragKeepsTheDraggedControlHovered)
{
    mouse->OnMove(50, 50, 0);
    mouse->OnLButtonDown(0, 0, 0);
    Drain();
    // Here A does have a drag handler, in contrast to the test above. The drag goes to A and the
    // search for an entity under the cursor is skipped.
    mouse->OnMove(300, 250, 0); // far off A: no hit test, A stays the hovered one
    EXPECT_EQ(Drain(), (Codes { kOwn + 1, kOwn + 10, kA + 10 }));
    EXPECT_EQ(mouse->State().hovered_entity, a->GetId());
    // A is still the hovered entity, so it gets the release and the click although the cursor is
    // far outside its box.
    mouse->OnLButtonUp(0, 0, 0);
    EXPECT_EQ(Drain(), (Codes { kOwn + 5, kOwn + 8, kA + 5, kA + 8 }));
    mouse->OnMove(301, 250, 0); // the next plain move finds nothing under the cursor
    EXPECT_EQ(Drain(), (Codes { kOwn + 1, kOwn + 3, kA + 3 }));
}

TEST_F(MouseTest, DoubleClickNeedsAStillCursorAndLessThanTheDoubleClickTime)
{
    struct Case
    {
        int ticks_between;
        bool moved_between;
        Codes second_press;
    };
    const Case cases[] = {
        { 4, false, { kOwn + 9, kA + 9 } }, // 400 ms
        { 5, false, { kOwn + 4, kA + 4 } }, // 500 ms: not below the double-click time
        { 1, true, { kOwn + 4, kA + 4 } },  // any movement in between
    };
    for (const Case& c : cases) {
        // Moving off A and back counts as movement, so the last press of the row before cannot
        // pair with the first press of this one.
        mouse->OnMove(300, 250, 0);
        mouse->OnMove(50, 50, 0);
        Click();
        Ticks(c.ticks_between);
        // The cursor ends exactly where it started, so the row shows that the movement itself
        // breaks the pair, not the distance between the two presses.
        if (c.moved_between) {
            mouse->OnMove(51, 50, 0);
            mouse->OnMove(50, 50, 0);
        }
        Drain();
        mouse->OnLButtonDown(0, 0, 0);
        EXPECT_EQ(Drain(), c.second_press) << c.ticks_between << " ticks, moved " << c.moved_between;
        // The button must be up again before the next row, or its moves would be treated as drags.
        mouse->OnLButtonUp(0, 0, 0);
        Drain();
    }
}

TEST_F(MouseTest, DoubleClickFallsBackToAPressForListenersWithoutIt)
{
    // Code 0 empties the slot. With both listeners lacking kind 9, the second press must arrive as
    // an ordinary press, kind 4, and not be lost.
    mouse->GetRecord()->SetHandler(mouse_event::kDoubleClick, 0, 0, nullptr);
    RecordOf(a)->SetHandler(mouse_event::kDoubleClick, 0, 0, nullptr);
    mouse->OnMove(50, 50, 0);
    Click();
    Drain();
    mouse->OnLButtonDown(0, 0, 0);
    EXPECT_EQ(Drain(), (Codes { kOwn + 4, kA + 4 }));
}

TEST_F(MouseTest, RefreshFindsTheEntityUnderAStillCursorAgain)
{
    mouse->OnMove(50, 50, 0);
    Click();
    Drain();
    mouse->Refresh(); // nothing changed: a move to the same place, the press counter kept
    EXPECT_EQ(Drain(), (Codes { kOwn + 1, kA + 1 }));
    // A double click comes out, so the refresh did not count as movement. A real move would have
    // turned this into a plain press.
    mouse->OnLButtonDown(0, 0, 0);
    EXPECT_EQ(Drain(), (Codes { kOwn + 9, kA + 9 }));
    mouse->OnLButtonUp(0, 0, 0);
    Drain();

    a->MoveTo(300, 200); // A moved away
    a->Update();
    b->MoveTo(50, 50); // B came under the cursor
    b->Update();
    // Changing what lies under a still cursor gives A its leave and B its enter, but B hears no
    // move, unlike when OnMove brings the cursor onto it.
    mouse->Refresh();
    EXPECT_EQ(Drain(), (Codes { kOwn + 1, kOwn + 3, kA + 3, kB + 2 }));

    // A hidden entity is no longer found under the cursor, so the refresh reports a leave as if
    // the cursor had moved off.
    b->Hide();
    b->Update();
    mouse->Refresh();
    EXPECT_EQ(Drain(), (Codes { kOwn + 1, kOwn + 3, kB + 3 }));

    // A now stands at (300, 200), so this hovers and presses it before it is moved away under the
    // held button.
    mouse->OnMove(300, 200, 0);
    mouse->OnLButtonDown(0, 0, 0);
    Drain();
    a->MoveTo(50, 50);
    a->Update();
    mouse->Refresh(); // a held button keeps things as they are
    EXPECT_EQ(Drain(), Codes {});
}

TEST_F(MouseTest, ReleaseAllReleasesButtonsAndParksTheCursor)
{
    mouse->OnMove(50, 50, 0);
    mouse->OnRButtonDown(0, 0, 0);
    mouse->OnLButtonDown(0, 0, 0);
    Drain();
    // The right button is released first, then the left, then the cursor moves away. The right
    // release has no click event, so it gives kind 7 alone, while the left gives 5 and 8. The move
    // to the parked position is what makes A hear its leave.
    mouse->ReleaseAll();
    EXPECT_EQ(Drain(),
              (Codes { kOwn + 7, kA + 7, kOwn + 5, kOwn + 8, kA + 5, kA + 8, kOwn + 1, kOwn + 3, kA + 3 }));
    EXPECT_EQ(mouse->State().x, MouseControl::kParked);
    EXPECT_EQ(mouse->State().y, MouseControl::kParked);
    EXPECT_EQ(mouse->State().flags & (mouse_flag::kLeftHeld | mouse_flag::kRightHeld), 0u);
}

TEST_F(MouseTest, LongHoverComesOnceOnTheSixteenthTick)
{
    mouse->OnMove(50, 50, 0);
    Drain();
    Ticks(15);
    EXPECT_EQ(Drain(), Codes {});
    Ticks(1);
    EXPECT_EQ(Drain(), (Codes { kOwn + 12, kA + 12 }));
    // The mark set by the first long hover stops it from being reported again on each later tick.
    Ticks(3);
    EXPECT_EQ(Drain(), Codes {});
    mouse->OnMove(52, 50, 0); // moving within A: the mark stays, the counter runs on
    // The own record hears the end of the long hover, kind 13, on any move, but A does not hear it
    // until the cursor leaves it.
    EXPECT_EQ(Drain(), (Codes { kOwn + 1, kOwn + 13, kA + 1 }));
    mouse->OnRButtonDown(0, 0, 0); // a press clears the mark but not the counter
    mouse->OnRButtonUp(0, 0, 0);
    Drain();
    // The counter had reached 19 and was not reset by the press, so with the mark cleared a single
    // tick is enough for a second long hover.
    Ticks(1);
    EXPECT_EQ(Drain(), (Codes { kOwn + 12, kA + 12 }));
    mouse->OnMove(300, 250, 0); // leaving while long-hovering
    EXPECT_EQ(Drain(), (Codes { kOwn + 1, kOwn + 13, kOwn + 3, kA + 3, kA + 13 }));
    // Entering A again starts the counter from zero. Otherwise the 20 ticks already counted would
    // pass the shorter limit at once.
    mouse->OnMove(50, 50, 0);
    Drain();
    // The limit must be passed, not just reached: two ticks make 200 ms and stay silent, and the
    // third makes 300 ms.
    mouse->SetHoverTime(200);
    Ticks(2);
    EXPECT_EQ(Drain(), Codes {});
    Ticks(1);
    EXPECT_EQ(Drain(), (Codes { kOwn + 12, kA + 12 }));
}

TEST_F(MouseTest, RightButtonNeverCapturesThirdButtonDoes)
{
    mouse->OnMove(50, 50, 0);
    Drain();
    mouse->OnRButtonDown(0, 0, 0);
    EXPECT_EQ(Drain(), (Codes { kOwn + 6, kA + 6 }));
    mouse->OnMove(150, 50, 0); // right drag: A takes it and stays hovered
    EXPECT_EQ(Drain(), (Codes { kOwn + 1, kOwn + 11, kA + 11 }));
    // The right drag left A hovered, so A gets this release although the cursor is over B. The
    // next move searches again and finds B.
    mouse->OnRButtonUp(0, 0, 0);
    EXPECT_EQ(Drain(), (Codes { kOwn + 7, kA + 7 }));
    mouse->OnMove(151, 50, 0);
    EXPECT_EQ(Drain(), (Codes { kOwn + 1, kOwn + 3, kA + 3, kB + 2, kB + 1 }));

    mouse->OnButton3Down(0, 0, 0);
    EXPECT_EQ(Drain(), (Codes { kOwn + 19, kB + 19 }));
    EXPECT_EQ(mouse->State().pressed_entity, b->GetId());
    mouse->OnMove(50, 50, 0); // captured by B: A hears nothing
    EXPECT_EQ(Drain(), (Codes { kOwn + 1, kOwn + 3, kB + 3 }));
    // The cursor is over A but B holds the capture, so neither entity is told and the own record
    // hears the release alone.
    mouse->OnButton3Up(0, 0, 0);
    EXPECT_EQ(Drain(), (Codes { kOwn + 20 }));
    EXPECT_EQ(mouse->State().pressed_entity, 0);
    // A was hovered silently during the capture, so it now hears a move without an enter before
    // it. This differs from the left button, whose release sends the late enter.
    mouse->OnMove(51, 50, 0);
    EXPECT_EQ(Drain(), (Codes { kOwn + 1, kA + 1 }));
}

TEST_F(MouseTest, WheelGoesToTheCapturedItemsControl)
{
    Entity* top = Box(300, 200, kFocus, AllKinds(), 4);
    // The cursor has not been moved onto this box, so the wheel events below reach it through the
    // capture and not through hovering.
    core.CaptureOn(top->GetControlId());
    mouse->OnWheel(0, 0, 0, 0);
    mouse->OnWheel(0, 0, 0x10000, 0); // only the low 16 bits count
    EXPECT_EQ(Drain(), Codes {});
    mouse->OnWheel(0, 0, 120, 0);
    EXPECT_EQ(Drain(), (Codes { kOwn + 17, kFocus + 17 }));
    // The low 16 bits are read as a signed number: 0xFF88 is 65416, and 65416 - 65536 = -120.
    // Negative turns arrive as kind 18, positive ones as kind 17.
    mouse->OnWheel(0, 0, 0xFF88, 0); // -120
    EXPECT_EQ(Drain(), (Codes { kOwn + 18, kFocus + 18 }));
}

TEST_F(MouseTest, KeysGoToTheFocusControlAndRepeatFromTheSixthTick)
{
    // This record has no entity, so keys reach it by focus alone, whatever the cursor is over.
    ControlRecord* focus = core.NewControl();
    Listen(focus, kFocus, AllKinds());
    core.SetFocus(focus->GetId());
    mouse->OnKeyDown(65, 1, 0x1e0001);
    EXPECT_EQ(Drain(), (Codes { kOwn + 22, kFocus + 22 }));
    EXPECT_EQ(mouse->State().key_held, 65);
    EXPECT_EQ(mouse->State().key_count, 1);
    Ticks(5);
    EXPECT_EQ(Drain(), Codes {});
    Ticks(1);
    EXPECT_EQ(Drain(), (Codes { kOwn + 21, kFocus + 21 }));
    // The repeat keeps the flags from the key press and adds the repeat bit to them.
    EXPECT_EQ(mouse->State().key_flags, 0x1e0001u | kKeyRepeatFlag);
    // Once repeating has begun, each tick gives one repeat. The bit is set again each time without
    // changing the flags further.
    Ticks(2);
    EXPECT_EQ(Drain(), (Codes { kOwn + 21, kFocus + 21, kOwn + 21, kFocus + 21 }));
    EXPECT_EQ(mouse->State().key_flags, 0x1e0001u | kKeyRepeatFlag);
    // The release clears the held key, which stops the repeats even though the timer goes on
    // ticking.
    mouse->OnKeyUp(65, 0, 0xc01e0001);
    EXPECT_EQ(Drain(), (Codes { kOwn + 23, kFocus + 23 }));
    EXPECT_EQ(mouse->State().key_held, 0);
    EXPECT_EQ(mouse->State().key_released, 65);
    Ticks(10);
    EXPECT_EQ(Drain(), Codes {});
    mouse->OnKeyDown(65, 1, 0);
    EXPECT_EQ(mouse->State().key_released, 0);
}

TEST_F(MouseTest, TargetedSlotsAreDeliveredAtOnceAndMissingTargetsDropTheCopy)
{
    auto* listener =
        static_cast<RecordingControl*>(core.RegisterControlObject(std::make_unique<RecordingControl>()));
    // A non-zero target is delivered inside OnMove, so these events show up in the listener's list
    // and not in Drain.
    RecordOf(a)->SetHandler(mouse_event::kEnter, 555, listener->GetControlId(), nullptr);
    RecordOf(b)->SetHandler(mouse_event::kEnter, 556, 9999, nullptr); // no such control
    mouse->OnMove(50, 50, 0);
    ASSERT_EQ(listener->seen.size(), 1u);
    EXPECT_EQ(listener->seen[0].type, 555);
    mouse->OnMove(150, 50, 0); // refused post: its mouse-state copy is freed with it (LSan)
    // Neither enter code is here: A's went to the listener and B's was refused. The refusal does
    // not stop the rest of the move, as B still hears kind 1.
    EXPECT_EQ(Drain(), (Codes { kOwn + 1, kA + 1, kOwn + 1, kOwn + 3, kA + 3, kB + 1 }));
}

TEST_F(MouseTest, HandlersThatDeleteTheHoveredEntityLeaveNothingDangling)
{
    auto* listener =
        static_cast<RecordingControl*>(core.RegisterControlObject(std::make_unique<RecordingControl>()));
    // The id is copied because the pointer is dead once the handler has run.
    const std::int32_t a_id = a->GetId();
    // Since the enter event is targeted, this runs in the middle of OnMove. The mouse control has
    // to look the entity up again by id afterwards instead of keeping a pointer.
    listener->on_event = [&](const GameEvent&) { core.DeleteEntity(a_id); };
    RecordOf(a)->SetHandler(mouse_event::kEnter, 555, listener->GetControlId(), nullptr);
    mouse->OnMove(50, 50, 0); // A is deleted inside its own enter event
    Drain();
    EXPECT_EQ(core.FindEntity(a_id), nullptr);
    mouse->OnLButtonDown(0, 0, 0); // the hovered id finds no entity: nothing for A
    mouse->OnLButtonUp(0, 0, 0);
    mouse->OnMove(150, 50, 0);
    Codes heard = Drain();
    // Only B's enter is counted, so the test does not fix what else is reported around the deleted
    // entity.
    EXPECT_EQ(std::count(heard.begin(), heard.end(), kB + 2), 1);
    EXPECT_EQ(mouse->State().hovered_entity, b->GetId());
}

TEST_F(MouseTest, CursorThroughAnyControlObject)
{
    auto* other =
        static_cast<RecordingControl*>(core.RegisterControlObject(std::make_unique<RecordingControl>()));
    // Drops any cursor shown during set-up, so the counts below start from zero.
    cursor.shown.clear();
    // The call is made on an unrelated control, which passes it on to the mouse control. The
    // cursor kept there is the one checked further down.
    other->SetCursor(system_cursor::kHand);
    ASSERT_EQ(cursor.shown.size(), 1u);
    EXPECT_EQ(cursor.shown[0], (Cursor { Cursor::Source::System, system_cursor::kHand }));
    other->SetCursorRes("nocursor"); // no value under that name: the hand stays
    EXPECT_EQ(cursor.shown.size(), 1u);
    EXPECT_EQ(mouse->GetCursor().id, system_cursor::kHand);
    EXPECT_TRUE(log.Has("光标资源nocursor不存在"));
    // This sends the current cursor to the port again without changing it, which raises the count
    // to 2.
    mouse->ApplyCursor();
    EXPECT_EQ(cursor.shown.size(), 2u);

    EXPECT_EQ(other->FindMouseControl(), mouse);
    ASSERT_NE(other->GetMouseState(), nullptr);
    mouse->OnMove(50, 50, 0);
    EXPECT_EQ(other->GetMouseState()->hovered_entity, a->GetId());
    // Clearing the id cuts the link for all control objects, though the mouse control itself still
    // exists. The cursor call below then shows nothing and the count stays at 2.
    core.SetMouseControlId(0);
    EXPECT_EQ(other->FindMouseControl(), nullptr);
    EXPECT_EQ(other->GetMouseState(), nullptr);
    other->SetCursor(system_cursor::kArrow); // nothing to ask
    EXPECT_EQ(cursor.shown.size(), 2u);
}

TEST_F(MouseTest, ResetRecordEmptiesTheOwnRecordsBindingAndRefreshes)
{
    mouse->OnMove(50, 50, 0);
    Drain();
    // The record's id drops to 0 but its handlers stay. The refresh that follows still finds A
    // under the cursor, so both listeners hear a move without any new mouse input.
    mouse->ResetRecord();
    EXPECT_EQ(mouse->GetRecord()->GetId(), 0);
    EXPECT_EQ(Drain(), (Codes { kOwn + 1, kA + 1 })); // the handler table stays
}

} // namespace
