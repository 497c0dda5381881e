// The engine's controls on a running engine: the control base (handlers, hover checks), the image
// button (states, hot key, sounds), the advanced button (state alphas, redraw, saved settings,
// the closing variant) and the button frame (layout, slots, resize, fades).

#include "EngineHostFixture.h"
#include "FakeAudio.h"

#include "engine/audio/ProgramSounds.h"
#include "engine/core/ControlRecord.h"
#include "engine/entities/DisplayList.h"
#include "engine/entities/Entity.h"
#include "engine/entities/EntityKinds.h"
#include "engine/entities/TextEntity.h"
#include "engine/game/AdvancedButton.h"
#include "engine/game/ButtonFrame.h"
#include "engine/game/Control.h"
#include "engine/game/ImageButton.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace engine;
using namespace enginetest;

namespace {

// Shared base of the tests below. They put controls on the fixture's engine, hand events to them
// directly, and then read three things: the entities that show the control, the event queue and
// the log. ButtonFrameTest derives from it for the frame tests.
class ControlsTest : public HostFixture
{
protected:
    // The engine is started in the constructor, so it already runs when a derived fixture's
    // constructor makes pictures and when the test body registers controls.
    ControlsTest() { Start(); }

    // Makes a control of type T and hands its ownership to the core, keeping only a plain pointer
    // for the test. The downcast holds because the object was made as a T just here. The pointer
    // is good only until the control is deleted, which a click or a resize can do in some tests.
    template <typename T, typename... Args> T* Register(Args&&... args)
    {
        return static_cast<T*>(
            scene->Core().RegisterControlObject(std::make_unique<T>(std::forward<Args>(args)...)));
    }
    // The position is the square's centre: one of size 20 at x 52 still covers a cursor at x 50.
    // It is put on a display layer so that the mouse can find it.
    Entity* Square(int x, int y, int size)
    {
        Entity* e = scene->Core().CreateEntity(0, "", x, y, size, size, 0.0, 1, 1, 1.0);
        e->AttachToLayer(&scene->GetDisplayList(), 4);
        return e;
    }
    // Delivers an event of that kind to the control, with a mouse state as the mouse control
    // would give it.
    int Deliver(ControlObject* control, std::int32_t kind, MouseState state = {})
    {
        // The event owns its own copy of the state, so callers can reuse or change theirs between
        // deliveries. The call goes straight to the control's record, past the queue, and its
        // result comes back to the test: a button frame answers 1 when it takes an enter event and
        // 0 when it does not.
        GameEvent event { kind, EventData::Owned(std::make_unique<MouseState>(state)),
                          control->GetControlId() };
        return control->GetRecord()->CallOnEvent(&event);
    }
    // The queued event codes, taken out of the queue.
    std::vector<int> Queued()
    {
        std::vector<int> codes;
        // An event of type 0 marks an empty queue, so it ends the loop. Reading empties the queue,
        // which is why a second call sees only what was posted since the first.
        for (GameEvent e = scene->Core().PopEvent(); e.type != 0; e = scene->Core().PopEvent())
            codes.push_back(e.type);
        return codes;
    }
    // Makes an advanced button with the click code 700, centred on x, y. It is shown through a
    // label entity, which LabelOf looks up by id on each call and which the alpha and pixel checks
    // read.
    AdvancedButton* TableButton(int x, int y, int w, int h)
    {
        auto* button = Register<AdvancedButton>();
        button->CreateImage(0, 700, nullptr, x, y, w, h, 1);
        return button;
    }
    Entity* LabelOf(AdvancedButton* button) { return scene->GetEntity(button->GetLabel()); }
};

// ---- control base ----

TEST_F(ControlsTest, HandlersOfAControlPostToItself)
{
    auto* control = Register<Control>();
    control->Bind(Square(10, 10, 10));
    // A code of 0 set through the control is filled in with the event kind itself, and the target
    // with the control's own id. Setting zeros through the record instead, as later tests do,
    // leaves the kind with no usable handler.
    control->SetHandler(8, 0, nullptr);
    const HandlerSlot* slot = control->GetRecord()->GetHandler(8);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->code, 8);
    EXPECT_EQ(slot->target, control->GetControlId());
    // A handler for kind 30 must not turn up in the neighbouring slot 29.
    control->SetHandler(30, 5, nullptr);
    EXPECT_EQ(control->GetRecord()->GetHandler(29), nullptr);

    // A control with no entity bound must put up with being turned, rotated and moved: the calls
    // do nothing and it stays unbound.
    auto* unbound = Register<Control>();
    unbound->SetAngle(30.0);
    unbound->RotateAround(0, 0, 10.0);
    unbound->MoveTo(5, 5);
    EXPECT_EQ(unbound->Bound(), nullptr);
}

TEST_F(ControlsTest, MovingAControlUnderOrAwayFromAStillCursorAsksForOneRefresh)
{
    auto* hovered = Register<Control>();
    Entity* a = Square(50, 50, 20);
    hovered->Bind(a);
    hovered->SetHandler(2, 0, nullptr);
    MoveTo(50, 50);
    // Throws away what the cursor's own arrival queued, so that the checks below count only events
    // caused by moving the control.
    Queued();
    ASSERT_EQ(Mouse().State().hovered_entity, a->GetId());
    hovered->MoveTo(52, 50); // still under the cursor
    EXPECT_TRUE(Queued().empty());
    // The square now spans about 140 to 160, away from the cursor at 50. The mouse itself has not
    // moved, so without the refresh event nothing would tell it that its hovered entity has gone.
    hovered->MoveTo(150, 50);
    EXPECT_EQ(Queued(), (std::vector<int> { kRefreshMouseEvent }));

    auto* other = Register<Control>();
    Entity* b = Square(200, 200, 20);
    other->Bind(b);
    other->SetHandler(2, 0, nullptr);
    // The opposite case: a control that was not hovered comes to lie under the still cursor, and
    // again exactly one refresh is asked for.
    other->MoveTo(50, 50);
    EXPECT_EQ(Queued(), (std::vector<int> { kRefreshMouseEvent }));
    other->Hide(); // not the hovered one, hidden: nothing
    other->MoveTo(51, 50);
    EXPECT_TRUE(Queued().empty());
}

// ---- image button ----

TEST_F(ControlsTest, AnImageButtonShowsItsStatesAndPostsItsClick)
{
    // Two frames of 30 by 10 stacked in one strip, rows 0 to 9 being the first. Four button states
    // must share them, and the checks below agree with the state number wrapping round the frame
    // count: state 3 gives 3 mod 2 = frame 1.
    Strip("two", 30, 10, 2, [](int, int y) { return y < 10 ? 0xFF0000FFu : 0xFF00FF00u; });
    auto* button = Register<ImageButton>();
    ASSERT_NE(button->Create("two", 4100, nullptr, 0), 0);
    Entity* image = scene->GetEntity(button->GetImage());
    Entity* overlay = scene->GetEntity(button->GetOverlay());
    // A new picture button waits far outside the view until it is moved, so it does not appear at
    // a default place first.
    EXPECT_EQ(image->GetX(), -100000);
    // The overlay has the size of one frame, not of the whole strip.
    EXPECT_EQ((std::pair { overlay->GetWidth(), overlay->GetHeight() }), (std::pair { 30, 10 }));
    button->MoveTo(40, 40);
    EXPECT_EQ(overlay->GetX(), 40); // the overlay follows the picture

    Deliver(button, control_event::kDisabled);
    EXPECT_EQ(SpriteEntity(*image).GetFrame(), 1); // state 3 of a 2-frame strip
    Deliver(button, mouse_event::kEnter);
    EXPECT_EQ(SpriteEntity(*image).GetFrame(), 1);
    Deliver(button, mouse_event::kLeftPress);
    EXPECT_EQ(SpriteEntity(*image).GetFrame(), 0);
    // The button answers its own click by posting the code given to Create, here 4100, once. The
    // enter and press before it posted nothing, since the queue holds just this one code.
    Deliver(button, mouse_event::kClick);
    EXPECT_EQ(Queued(), (std::vector<int> { 4100 }));
    // A drag puts the picture at the cursor's position itself. The picture was at 40, 40 and ends
    // at 90, 80, with no offset kept from where it was pressed.
    MouseState dragged;
    dragged.x = 90;
    dragged.y = 80;
    Deliver(button, mouse_event::kLeftDrag, dragged);
    EXPECT_EQ((Point { image->GetX(), image->GetY() }), (Point { 90, 80 }));
}

// The table disables and enables its picture buttons (上局, 排序) through the engine's button
// switch, hand after hand: each time the button must come back with its own handlers.
TEST_F(ControlsTest, APictureButtonSwitchedOffAndOnKeepsItsOwnClick)
{
    Strip("two", 30, 10, 2, [](int, int y) { return y < 10 ? 0xFF0000FFu : 0xFF00FF00u; });
    auto* button = Register<ImageButton>();
    ASSERT_NE(button->Create("two", 4300, nullptr, 0), 0);
    ControlRecord* record = button->GetRecord();
    Entity* image = scene->GetEntity(button->GetImage());
    // Several rounds, because a handler saved wrongly or an alpha scaled at each switch might look
    // right after the first and go wrong only when repeated.
    for (int round = 0; round < 3; ++round) {
        scene->EnableButton(record, 0);
        scene->EnableButton(record, 0); // a second switch-off changes nothing more
        EXPECT_EQ(record->GetHandler(mouse_event::kClick), nullptr) << "a disabled button takes no click";
        EXPECT_EQ(SpriteEntity(*image).GetFrame(), 1) << "its disabled frame (state 3 of two frames)";
        scene->EnableButton(record, 1);
        // A click takes two steps: the handler sends the click kind to the button itself, and the
        // button then posts its own code, 4300. So the restored slot must hold the click kind and
        // the button's id, not 4300.
        const HandlerSlot* click = record->GetHandler(mouse_event::kClick);
        ASSERT_NE(click, nullptr);
        EXPECT_EQ(click->code, mouse_event::kClick);
        EXPECT_EQ(click->target, button->GetControlId()) << "the click still reaches the button";
        EXPECT_EQ(SpriteEntity(*image).GetFrame(), 0);
        EXPECT_DOUBLE_EQ(image->GetAlpha(), 1.0) << "no alpha drift, round " << round;
    }
    // The click carries no mouse state here; the button needs none to post its code.
    GameEvent click { mouse_event::kClick, EventData {}, button->GetControlId() };
    record->CallOnEvent(&click);
    EXPECT_EQ(Queued(), (std::vector<int> { 4300 }));
}

// A switch's button (音乐) shows which way it stands: latched, it rests on its pressed frame with
// a lamp lit at its right end, and hovering still shows the hover frame over it.
TEST_F(ControlsTest, ALatchedButtonRestsOnItsPressedFrameWithItsLampLit)
{
    // Four frames give each state a frame of its own, so the frame number can be compared directly
    // with the state constants.
    Strip("four", 30, 10, 4, [](int, int y) { return 0xFF000000u | static_cast<std::uint32_t>(y); });
    auto* button = Register<ImageButton>();
    ASSERT_NE(button->Create("four", 4400, nullptr, 0), 0);
    ControlRecord* record = button->GetRecord();
    scene->EnableButton(record, 1);
    Entity* image = scene->GetEntity(button->GetImage());
    Entity* overlay = scene->GetEntity(button->GetOverlay());
    auto frame = [&] { return SpriteEntity(*image).GetFrame(); };
    // The overlay's lit pixels: its lamp's, none elsewhere.
    auto lit = [&] {
        // A pixel counts as lit when its top byte, the alpha, is not 0. An overlay without pixels
        // counts as having none lit, so the loop must test the pointer before reading.
        const std::uint32_t* pixels = TextEntity(*overlay).GetPixels();
        int n = 0;
        for (int i = 0; pixels && i < overlay->GetWidth() * overlay->GetHeight(); ++i)
            n += (pixels[i] >> 24) != 0;
        return n;
    };
    EXPECT_EQ(lit(), 0);

    button->SetLatched(true);
    EXPECT_EQ(frame(), ImageButton::kStatePressed);
    EXPECT_GT(lit(), 20) << "no lamp";
    struct Step
    {
        int event;
        int frame;
    };
    // The steps run in order, each from the state the last one left. Leaving goes back to the
    // pressed frame, not the normal one, because the latch sets where the button rests; the
    // release shows hover again, since the pointer is still over it.
    for (const Step& step : { Step { mouse_event::kEnter, ImageButton::kStateHover },
                              Step { mouse_event::kLeave, ImageButton::kStatePressed },
                              Step { mouse_event::kLeftPress, ImageButton::kStatePressed },
                              Step { mouse_event::kLeftRelease, ImageButton::kStateHover } }) {
        Deliver(button, step.event);
        EXPECT_EQ(frame(), step.frame) << "event " << step.event;
    }
    button->SetLatched(false); // switched off under the pointer: it shows so at once
    EXPECT_EQ(frame(), ImageButton::kStateNormal);
    EXPECT_EQ(lit(), 0);
    Deliver(button, mouse_event::kLeave);
    EXPECT_EQ(frame(), ImageButton::kStateNormal);

    // The latch has to outlive a switch-off. While disabled, the disabled frame wins over it, and
    // enabling brings back the pressed frame without another call to SetLatched.
    button->SetLatched(true);
    scene->EnableButton(record, 0);
    EXPECT_EQ(frame(), ImageButton::kStateDisabled);
    button->SetLatched(true); // a disabled button keeps its disabled frame
    EXPECT_EQ(frame(), ImageButton::kStateDisabled);
    scene->EnableButton(record, 1);
    EXPECT_EQ(frame(), ImageButton::kStatePressed);
    EXPECT_TRUE(button->IsLatched());
}

// A host tells a press on a tool (a picture button) from one on anything else the game shows: the
// picture button under the point while it takes clicks, else none.
TEST_F(ControlsTest, ThePictureButtonUnderAPointIsToldFromOtherControls)
{
    Strip("two", 30, 10, 2, [](int, int y) { return y < 10 ? 0xFF0000FFu : 0xFF00FF00u; });
    auto* button = Register<ImageButton>();
    ASSERT_NE(button->Create("two", 4400, nullptr, 0), 0);
    // A picture button starts hidden and far outside the view, so it is given a layer, a place and
    // shown before a point can find it.
    button->SetLayer(4);
    button->MoveTo(40, 40);
    button->Show();
    auto* other = TableButton(100, 40, 30, 10); // a control of another kind
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(scene->PictureButtonAt(40, 40), button->GetControlId()); // its middle
    EXPECT_EQ(scene->PictureButtonAt(100, 40), 0) << "another kind of control";
    EXPECT_EQ(scene->PictureButtonAt(5, 5), 0) << "nothing there";
    // Switching the button off takes its click handler away while the picture stays where it was,
    // so this result depends on the handler and not on the position.
    scene->EnableButton(button->GetRecord(), 0);
    EXPECT_EQ(scene->PictureButtonAt(40, 40), 0) << "a button that takes no click";
}

// A click handler set on the mouse takes every click: where no clickable control lies, that
// handler alone is what a click there reaches.
TEST_F(ControlsTest, AClickOnNothingIsCaughtOnlyWhileTheMouseHasAHandlerForEveryClick)
{
    auto* other = TableButton(100, 40, 30, 10);
    ASSERT_NE(other, nullptr);
    EXPECT_FALSE(scene->ClickCaughtAt(5, 5)) << "no handler on the mouse";
    // Two conditions must both hold for a click to count as caught: the mouse has a click handler,
    // and no clickable control lies at the point. The points 5, 5 and 100, 40 differ only in the
    // second. A code of 0 takes the handler away again.
    scene->SetMouseHandler(mouse_event::kClick, 7001, 0);
    EXPECT_TRUE(scene->ClickCaughtAt(5, 5)) << "nothing there";
    EXPECT_FALSE(scene->ClickCaughtAt(100, 40)) << "a control there takes the click too";
    scene->SetMouseHandler(mouse_event::kClick, 0, 0);
    EXPECT_FALSE(scene->ClickCaughtAt(5, 5)) << "the handler was taken away";
}

// Knocks out the conditions for the hot key one at a time (shown, click handler, right key) and
// looks for silence and an empty queue each time, before all of them hold and one click and one
// sound come out.
TEST_F(ControlsTest, TheHotKeyClicksOnlyAShownEnabledButtonWithAClickHandler)
{
    FakeAudio audio;
    // The sound folder is a program-wide setting and lives longer than the test, so it is set back
    // at the end; otherwise later tests would look in this test's directory.
    SetProgramSoundFolder(dir.string() + "/");
    std::ofstream(dir / "29010.wav") << "RIFF";
    Strip("one", 20, 10, 1, [](int, int) { return 0xFF808080u; });
    auto* button = Register<ImageButton>();
    button->Create("one", 4200, nullptr, 0);
    button->SetHotKey('K');
    // The first of the three strings is the sound played with the click. A text made of digits is
    // a program sound number, so this one leads to 29010.wav in the folder set above.
    button->SetStrings(ScriptValue().AssignText("29010"), ScriptValue(), ScriptValue());
    MouseState key;
    key.key_held = 'K';

    Deliver(button, mouse_event::kKeyDown, key); // hidden
    button->Show();
    // Zeros set through the record remove the click slot. The key is right and the button is shown
    // now, so only the missing handler keeps it quiet.
    button->GetRecord()->SetHandler(8, 0, 0, nullptr);
    Deliver(button, mouse_event::kKeyDown, key); // no click handler
    EXPECT_TRUE(Queued().empty());
    EXPECT_TRUE(audio.system_sounds.empty());

    button->SetHandler(8, 0, nullptr);
    // Handler and visibility are in order again, so this press fails on the key alone.
    key.key_held = 'J';
    Deliver(button, mouse_event::kKeyDown, key);
    EXPECT_TRUE(Queued().empty());
    key.key_held = 'K';
    Deliver(button, mouse_event::kKeyDown, key);
    EXPECT_EQ(Queued(), (std::vector<int> { 4200 }));
    ASSERT_EQ(audio.system_sounds.size(), 1u);
    EXPECT_NE(audio.system_sounds[0].what.find("29010.wav"), std::string::npos);
    SetProgramSoundFolder("");
}

// The text decides where a sound is looked up: "0" plays nothing, other digits name a file in the
// program sound folder, and a plain file name is taken from the control sound directory. A name
// with a path in it is refused.
TEST_F(ControlsTest, ControlSoundsArePlainFileNamesOrProgramSoundNumbers)
{
    FakeAudio audio;
    SetProgramSoundFolder(dir.string() + "/");
    std::ofstream(dir / "29010.wav") << "RIFF";
    std::filesystem::create_directories(dir / "sfx");
    std::ofstream(dir / "sfx" / "click.wav") << "RIFF";
    scene->Core().GetAudio().SetSoundDir(dir.string() + "/sfx/");
    struct Case
    {
        const char* text;
        const char* played; // a part of the played path, nullptr for nothing
    };
    // The file behind "../29010.wav" does exist, one level above sfx, so silence there shows that
    // the name was refused and not merely that nothing was found. The log line checked at the end
    // confirms it.
    for (const Case& c :
         { Case { "0", nullptr }, Case { "29010", "29010.wav" }, Case { "click.wav", "sfx/click.wav" },
           Case { "../29010.wav", nullptr }, Case { "sub/click.wav", nullptr } }) {
        audio.system_sounds.clear();
        ScriptValue sound;
        sound.AssignText(c.text);
        PlayControlSound(scene->Core(), sound);
        if (!c.played) {
            EXPECT_TRUE(audio.system_sounds.empty()) << c.text;
            continue;
        }
        ASSERT_EQ(audio.system_sounds.size(), 1u) << c.text;
        EXPECT_NE(audio.system_sounds[0].what.find(c.played), std::string::npos) << c.text;
    }
    PlayControlSound(scene->Core(), ScriptValue()); // no type: nothing
    EXPECT_TRUE(audio.system_sounds.empty());
    EXPECT_TRUE(log.Has("音效名称错误:../29010.wav"));
    SetProgramSoundFolder("");
}

// ---- advanced button ----

TEST_F(ControlsTest, AnAdvancedButtonsAlphaFollowsItsState)
{
    AdvancedButton* button = TableButton(60, 60, 40, 20);
    Entity* label = LabelOf(button);
    EXPECT_DOUBLE_EQ(label->GetAlpha(), 0.8); // hover look at creation
    button->Redraw();
    EXPECT_DOUBLE_EQ(label->GetAlpha(), 1.0); // state 3: hovered, not pressed

    // The four looks in turn: hovered is full, at rest 0.8, pressed 0.3, and after the release
    // full again because the button still counts as hovered.
    struct Step
    {
        std::int32_t kind;
        double alpha;
    };
    for (const Step& s : { Step { mouse_event::kEnter, 1.0 }, Step { mouse_event::kLeave, 0.8 },
                           Step { mouse_event::kLeftPress, 0.3 }, Step { mouse_event::kLeftRelease, 1.0 } }) {
        Deliver(button, s.kind);
        EXPECT_DOUBLE_EQ(label->GetAlpha(), s.alpha) << s.kind;
    }

    // Enabling sets the label to the resting 0.8 directly without clearing the hovered bit. Alpha
    // and state therefore disagree until the next redraw, which works the alpha out from the state
    // and gives 1.0.
    Deliver(button, mouse_event::kEnter);
    Deliver(button, control_event::kDisabled);
    Deliver(button, control_event::kEnabled);
    EXPECT_DOUBLE_EQ(label->GetAlpha(), 0.8);
    EXPECT_TRUE(button->Settings().state & button_state::kHovered);
    button->Redraw();
    EXPECT_DOUBLE_EQ(label->GetAlpha(), 1.0);

    // Hidden: idle, and dim unless it takes clicks.
    label->Hide();
    // A redraw of a hidden label drops the hovered bit and sets the idle one, as no pointer can be
    // over it. The alpha then hangs on the click slot: 0.8 while it is set, 0.3 once it is
    // removed.
    button->Redraw();
    EXPECT_FALSE(button->Settings().state & button_state::kHovered);
    EXPECT_TRUE(button->Settings().state & button_state::kIdle);
    EXPECT_DOUBLE_EQ(label->GetAlpha(), 0.8); // its own click slot is set
    button->GetRecord()->SetHandler(8, 0, 0, nullptr);
    button->Redraw();
    EXPECT_DOUBLE_EQ(label->GetAlpha(), 0.3);
}

TEST_F(ControlsTest, TheRedrawPaintsFillBorderAndLabel)
{
    AdvancedButton* button = TableButton(60, 60, 20, 10);
    button->SetBackColour(MakeColourRef(10, 20, 30), 1);
    // The canvas pointer is fetched once and read after each setter below, so repainting must
    // reuse the same canvas. No Redraw is called in between: these setters, given 1 as last
    // argument, repaint by themselves.
    const TextCanvas* canvas = TextEntity(*LabelOf(button)).Canvas();
    const std::uint32_t fill = OpaquePixelOf(MakeColourRef(10, 20, 30));
    EXPECT_EQ(canvas->pixels[0], fill); // no border while it is the key colour
    button->SetBorderColour(0xFFFFFF, 1);
    EXPECT_EQ(canvas->pixels[0], 0xFFFFFFFFu);
    // Row 5, column 10 of a canvas 20 wide is index 110, well inside the border; index 0 is the
    // corner, which the border covers.
    EXPECT_EQ(canvas->pixels[static_cast<std::size_t>(5 * 20 + 10)], fill);
    button->SetText(2, 0, "A", 1);
    // The letter's exact shape depends on the font, so it is enough that some pixel is neither
    // fill nor border.
    bool lettered = false;
    for (std::uint32_t p : canvas->pixels)
        lettered = lettered || (p != fill && p != 0xFFFFFFFFu);
    EXPECT_TRUE(lettered);
}

TEST_F(ControlsTest, SettingsAreSavedAndRestoredThroughTypedBlocks)
{
    AdvancedButton* button = TableButton(60, 60, 40, 20);
    button->SetText(3, 4, "旧", 0);
    button->SetBackColour(0x123456, 0);
    AdvancedButtonSettings saved;
    // The event only borrows the block: the button writes its settings straight into saved, which
    // must therefore outlive the call. The same block is lent again for loading.
    GameEvent save { button_event::kSaveSettings, EventData::BorrowedAs(&saved), 0 };
    EXPECT_EQ(button->GetRecord()->CallOnEvent(&save), 0);
    button->SetText(9, 9, "新", 0);
    button->SetBackColour(0x654321, 0);
    // Changed after the save along with text and colour, so that finding it back at 0 shows that
    // loading restores the behaviour settings as well as the looks.
    button->SetCloseOnClick(1);
    GameEvent load { button_event::kLoadSettings, EventData::BorrowedAs(&saved), 0 };
    EXPECT_EQ(button->GetRecord()->CallOnEvent(&load), 0);
    EXPECT_EQ(button->Settings().label_text, "旧");
    EXPECT_EQ(button->Settings().label_x, 3);
    EXPECT_EQ(button->Settings().fill_colour, 0x123456u);
    EXPECT_EQ(button->Settings().close_on_click, 0);

    // A block of another kind is not taken for settings.
    int not_settings[4] = { 1, 2, 3, 4 };
    // Lent without a settings type, unlike the blocks above. The button must see this and leave
    // its settings alone, as reading four ints as a settings block would run past their end.
    GameEvent wrong { button_event::kLoadSettings, EventData::Borrowed(not_settings), 0 };
    button->GetRecord()->CallOnEvent(&wrong);
    EXPECT_EQ(button->Settings().label_text, "旧");

    std::vector<std::uint8_t> extra { 9, 9 };
    GameEvent save_extra { button_event::kSaveExtra, EventData::BorrowedAs(&extra), 0 };
    EXPECT_EQ(button->GetRecord()->CallOnEvent(&save_extra), 0);
    EXPECT_TRUE(extra.empty()); // the button's extra block is empty

    GameEvent caption { button_event::kSetCaption, EventData::Owned(std::make_unique<std::string>("确定")),
                        0 };
    EXPECT_EQ(button->GetRecord()->CallOnEvent(&caption), 1);
    EXPECT_EQ(button->Settings().label_text, "确定");
}

TEST_F(ControlsTest, TheEngineButtonDeletesItselfOrItsBoxAfterItsClick)
{
    // The count before any button exists. Both halves must come back to it, which shows that the
    // control objects go too and not just their entities.
    const int objects = scene->Core().GetControlObjectCount();
    AdvancedButton* lone = scene->CreateButton(0, 0, 30, 30, 20, 10, 1);
    lone->SetCloseOnClick(1); // without a parent it still removes only itself
    // The id is read first because the click deletes the button, after which its pointer may not
    // be used. The inner button below is handled the same way.
    const std::int32_t lone_label = lone->GetLabel();
    Deliver(lone, mouse_event::kClick);
    EXPECT_EQ(scene->GetEntity(lone_label), nullptr);
    EXPECT_EQ(scene->Core().GetControlObjectCount(), objects);

    Entity* box = Square(100, 100, 60);
    const std::int32_t box_id = box->GetId();
    AdvancedButton* inner = scene->CreateButton(4300, 0, 100, 110, 20, 10, 1);
    inner->SetCloseOnClick(1);
    // The link flag marks the label as the box's button. With it, closing on click removes the box
    // as a whole, while the lone button above took away only itself.
    scene->AddChild(box, LabelOf(inner), static_cast<int>(link_flag::kMessageBoxButton));
    const std::int32_t inner_label = inner->GetLabel();
    Deliver(inner, mouse_event::kClick);
    EXPECT_EQ(scene->GetEntity(box_id), nullptr);
    EXPECT_EQ(scene->GetEntity(inner_label), nullptr);
    // The code posted by the inner button is still in the queue although the button is gone. The
    // lone button's click was not drained before, so this also shows that a click code of 0 posts
    // nothing.
    EXPECT_EQ(Queued(), (std::vector<int> { 4300 }));
    EXPECT_EQ(scene->Core().GetControlObjectCount(), objects);
}

// ---- button frame ----

class ButtonFrameTest : public ControlsTest
{
protected:
    // One picture of 40 by 60 holds three pieces in rows of 20: the left end 10 wide, the right
    // end 12 wide, and the slot piece 40 wide, repeated for each slot. A frame of n slots is thus
    // 22 + 40n wide and 20 high.
    ButtonFrameTest()
    {
        pieces = Picture("pieces", 40, 60, [](int, int) { return 0xFF404040u; });
        description = ButtonFrameDescription { FrameRect { pieces, 0, 0, 10, 20, nullptr },
                                               FrameRect { pieces, 0, 20, 12, 20, nullptr },
                                               FrameRect { pieces, 0, 40, 40, 20, nullptr } };
    }
    // The buttons post nothing (code 0) and at 30 by 16 fit inside a 40 by 20 slot. The records
    // belong to the core, so a pointer from here is good only until its button is deleted.
    std::vector<ControlRecord*> Buttons(int n)
    {
        std::vector<ControlRecord*> records;
        for (int k = 0; k < n; ++k)
            records.push_back(scene->CreateButton(0, 0, 0, 0, 30, 16, 1)->GetRecord());
        return records;
    }
    std::int32_t pieces { 0 };
    ButtonFrameDescription description;
};

TEST_F(ButtonFrameTest, ThePiecesAndSlotsAreLaidOutFromTheLeftEnd)
{
    BUTTONFRAME* frame = scene->CreateButtonFrame(3, &description);
    frame->MoveTo(200, 100);
    EXPECT_EQ(frame->GetWidth(), 142);
    EXPECT_EQ(frame->GetHeight(), 20);
    std::vector<int> centres;
    for (std::int32_t part : frame->Parts())
        centres.push_back(scene->GetEntity(part)->GetX() - 200);
    // The frame is 142 wide, so it runs from -71 to 71 about its centre. The left end is centred
    // at -71 + 5 = -66 and the right end at 71 - 6 = 65. The slots start at -61, so the first is
    // centred at -41 and the others follow 40 apart. Parts lists both ends first, then the slots.
    EXPECT_EQ(centres, (std::vector<int> { -66, 65, -41, -1, 39 }));
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(frame->SlotAt(k).x_offset, (std::vector<int> { -41, -1, 39 })[static_cast<std::size_t>(k)]);
}

TEST_F(ButtonFrameTest, SlotsHoldButtonsThatMoveWithTheFrame)
{
    BUTTONFRAME* frame = scene->CreateButtonFrame(3, &description);
    const std::vector<ControlRecord*> buttons = Buttons(2);
    // Slots count from 0, so 3 is the first index past the end. An empty slot gives a null pointer
    // too; the log line is what tells the two apart.
    EXPECT_EQ(frame->OnButton(3, buttons[0]), nullptr);
    EXPECT_TRUE(log.Has("BUTTONFRAME::OnButton()错误,一个越界的请求"));
    EXPECT_EQ(frame->GetButton(3), nullptr);
    EXPECT_TRUE(log.Has("BUTTONFRAME::GetButton错误,一个越界的请求"));

    EXPECT_EQ(frame->OnButton(1, buttons[0]), nullptr);
    // Putting a button into a filled slot returns the one it replaces. That one is no longer in
    // the slot but stays linked to the frame, so it still moves along; only OffButton unlinks.
    EXPECT_EQ(frame->OnButton(1, buttons[1]), buttons[0]);
    Entity* first = scene->GetEntity(buttons[0]->GetEntityId());
    Entity* second = scene->GetEntity(buttons[1]->GetEntityId());
    frame->MoveTo(300, 200);
    // Slot 1 is centred at offset -1, which gives 300 - 1 = 299.
    EXPECT_EQ(second->GetX(), 299);
    EXPECT_EQ(first->GetParent(), scene->GetEntity(frame->GetFrameEntity())); // still linked, moved along
    EXPECT_EQ(first->GetY(), 200);

    EXPECT_EQ(frame->OffButton(1), buttons[1]);
    EXPECT_EQ(second->GetParent(), nullptr);
    EXPECT_EQ(frame->OffButton(1), nullptr);
    // A button deleted elsewhere leaves its slot empty.
    frame->OnButton(0, buttons[1]);
    // The button is deleted behind the frame's back, so the slot must notice that its control no
    // longer exists and not hand out a stale pointer.
    scene->Core().DeleteControl(buttons[1]->GetId());
    EXPECT_EQ(frame->GetButton(0), nullptr);
}

TEST_F(ButtonFrameTest, ResizingKeepsOrDeletesTheButtonsLeftOver)
{
    // With mode 1 the buttons whose slots disappear are deleted; with mode 0 they live on,
    // unlinked from the frame.
    for (int mode : { 1, 0 }) {
        BUTTONFRAME* frame = scene->CreateButtonFrame(4, &description);
        const std::vector<ControlRecord*> buttons = Buttons(4);
        // Ids are kept because some of the records are deleted by the resize; looking an id up
        // afterwards is a sound way to ask whether its control still exists.
        std::vector<std::int32_t> ids;
        for (int k = 0; k < 4; ++k) {
            frame->OnButton(static_cast<std::uint32_t>(k), buttons[static_cast<std::size_t>(k)]);
            ids.push_back(buttons[static_cast<std::size_t>(k)]->GetId());
        }
        // The same slot count with the same description changes nothing and is answered with -1. A
        // null description, as in the next call, keeps the present one.
        EXPECT_EQ(frame->Resize(4, &description, mode, 0), -1);
        EXPECT_EQ(frame->Resize(2, nullptr, mode, 0), 2);
        EXPECT_EQ(frame->GetWidth(), 2 * 40 + 22);
        EXPECT_EQ(frame->GetButton(0)->GetId(), ids[0]);
        EXPECT_EQ(frame->GetButton(1)->GetId(), ids[1]);
        for (int k = 2; k < 4; ++k) {
            ControlRecord* left_over = scene->Core().FindControl(ids[static_cast<std::size_t>(k)]);
            if (mode == 1) {
                EXPECT_EQ(left_over, nullptr);
            } else {
                ASSERT_NE(left_over, nullptr);
                EXPECT_EQ(scene->GetEntity(left_over->GetEntityId())->GetParent(), nullptr);
            }
        }
        // A count of -1 keeps the present number of slots and forces a rebuild. Two ends and two
        // slots give four parts, and the buttons must still sit in their slots.
        EXPECT_EQ(frame->Resize(-1, nullptr, mode, 0), 0); // rebuilt with the same values
        EXPECT_EQ(frame->Parts().size(), 4u);
        EXPECT_EQ(frame->GetButton(1)->GetId(), ids[1]);
    }
}

// A new skin rebuilds a bar in place: the new pieces are shown exactly when the bar is.
TEST_F(ButtonFrameTest, ARebuiltFrameShowsItsNewPiecesOnlyWhileItIsShown)
{
    BUTTONFRAME* frame = scene->CreateButtonFrame(3, &description);
    for (bool shown : { true, false, true }) {
        SCOPED_TRACE(shown);
        shown ? frame->Show() : frame->Hide();
        // The count of -1 rebuilds the frame even though the description is the same one. The old
        // part ids may be stale after this, so Parts is read anew.
        ASSERT_EQ(frame->Resize(-1, &description, 0, 0), 0);
        ASSERT_EQ(frame->Parts().size(), 5u);
        for (std::int32_t part : frame->Parts())
            EXPECT_EQ(scene->GetEntity(part)->GetShown(), shown ? 1 : 0);
        // Showing the frame must reach the new pieces as well, which matters most in the round
        // where they were made hidden.
        frame->Show();
        for (std::int32_t part : frame->Parts())
            EXPECT_EQ(scene->GetEntity(part)->GetShown(), 1) << "shown with the bar afterwards";
    }
}

// The test point is turned back into the frame's own axes. A one-slot-longer view helps here: 142
// by 20 reaches 71 along and 10 across. At 90 degrees the point 60 to the right is too far across,
// while the point 60 below lies along the bar.
TEST_F(ButtonFrameTest, TheEnterTestTurnsTheCursorWithTheFrame)
{
    BUTTONFRAME* frame = scene->CreateButtonFrame(3, &description);
    frame->AddFlags(frame_behaviour::kFadeWithCursor);
    frame->MoveTo(200, 150);
    frame->SetAngle(90.0);
    MouseState beside;
    beside.x = 260; // inside the unturned bar, outside the turned one
    beside.y = 150;
    // The event counts as taken, with result 1, even though the point misses the turned bar; only
    // the fade-in is held back.
    EXPECT_EQ(Deliver(frame, mouse_event::kEnter, beside), 1);
    EXPECT_EQ(frame->IsFadedIn(), 0);
    MouseState below;
    below.x = 200;
    below.y = 210;
    Deliver(frame, mouse_event::kEnter, below);
    EXPECT_EQ(frame->IsFadedIn(), 1);
    // Without the behaviour bit the frame does not take the event.
    BUTTONFRAME* still = scene->CreateButtonFrame(1, &description);
    EXPECT_EQ(Deliver(still, mouse_event::kEnter, below), 0);
}

TEST_F(ButtonFrameTest, AFadeOutResetsTheButtonsAndAHandlerBeforeCreationIsRefused)
{
    auto* early = Register<BUTTONFRAME>();
    // A frame that was registered but never built has no pieces to put handlers on, so the call is
    // refused with 0 and a log line.
    EXPECT_EQ(early->SetButtonHandler(2, 2, 0), 0);
    EXPECT_TRUE(log.Has("按键框控件设定错误，框体尚未初始化"));

    BUTTONFRAME* frame = scene->CreateButtonFrame(2, &description);
    const std::vector<ControlRecord*> buttons = Buttons(1);
    Strip("dot", 10, 10, 1, [](int, int) { return 0xFFFFFFFFu; });
    auto* picture = Register<ImageButton>();
    picture->Create("dot", 0, nullptr, 0);
    frame->OnButton(0, buttons[0]);
    frame->OnButton(1, picture->GetRecord());
    // Gives the picture a back colour other than the key colour, so that the check after the fade
    // shows a real reset.
    SpriteEntity(*scene->GetEntity(picture->GetImage())).SetBackColour(0x00FF00);
    // Fading out reaches the buttons in the slots, whichever kind they are: back or blend colour
    // returns to the key colour, and both are disabled so that they take no clicks while faded.
    frame->FadeTo(-0.1, 0.0);
    EXPECT_EQ(SpriteEntity(*scene->GetEntity(picture->GetImage())).GetBackColour(), kKeyColour);
    EXPECT_EQ(TextEntity(*scene->GetEntity(buttons[0]->GetEntityId())).Canvas()->blend_colour, kKeyColour);
    EXPECT_EQ(buttons[0]->GetEnabled(), 0);
    EXPECT_EQ(picture->GetRecord()->GetEnabled(), 0);
}

} // namespace
