// Whole scenes through the host on a fake clock: pixel-exact frames against goldens, a click that
// reaches the game, a delayed event, the engine's own message box and a button frame that fades
// with the cursor.

#include "EngineHostFixture.h"

#include "engine/core/ControlRecord.h"
#include "engine/entities/DisplayList.h"
#include "engine/entities/Entity.h"
#include "engine/entities/EntityKinds.h"
#include "engine/entities/TextEntity.h"
#include "engine/game/AdvancedButton.h"
#include "engine/game/ButtonFrame.h"
#include "engine/game/ImageButton.h"

#include <gtest/gtest.h>

using namespace engine;
using namespace enginetest;

namespace {

constexpr std::uint32_t kClear = 0x00FF00FFu; // the key colour, transparent

class EngineSceneTest : public HostFixture
{
protected:
    EngineSceneTest()
    {
        port.size = HostSize { 320, 240 };
        port.window = Rect { 0, 0, 320, 240 };
    }

    // A strip of four 40 × 20 frames: blue, green, orange, grey, each with a transparent corner.
    std::int32_t Strip()
    {
        return HostFixture::Strip("strip", 40, 20, 4, [](int x, int y) -> std::uint32_t {
            static constexpr std::uint32_t colours[] = { 0xFF2040C0u, 0xFF20C040u, 0xFFE08020u, 0xFF808080u };
            if (x < 4 && y % 20 < 4)
                return kClear;
            return colours[y / 20];
        });
    }
    ImageButton* MakeImageButton(std::int32_t code, int x, int y)
    {
        auto* button =
            static_cast<ImageButton*>(scene->Core().RegisterControlObject(std::make_unique<ImageButton>()));
        button->Create("strip", code, nullptr, 0);
        button->MoveTo(x, y);
        button->Show();
        return button;
    }
    // Runs the render timer until the game has seen `code`; the milliseconds it took, -1 if never.
    int RunUntil(std::int32_t code, int limit)
    {
        for (int ms = 1; ms <= limit; ++ms) {
            Run(1);
            for (const SeenGameEvent& e : scene->events)
                if (e.code == code)
                    return ms;
        }
        return -1;
    }
    Entity* Box()
    {
        return scene->box_entities.empty() ? nullptr : scene->GetEntity(scene->box_entities.back());
    }
    // The advanced buttons linked to the entity.
    std::vector<Entity*> ChildButtons(Entity* parent)
    {
        std::vector<Entity*> buttons;
        for (std::uint32_t i = 0; parent && i < parent->GetLinkCount(); ++i)
            buttons.push_back(parent->GetChild(i));
        return buttons;
    }
};

TEST_F(EngineSceneTest, ASceneOfSpritesTextAndButtonsMatchesItsGolden)
{
    Start();
    const std::int32_t gradient = Picture("gradient", 64, 32, [](int x, int y) {
        return MakePixel(static_cast<std::uint8_t>(x * 4), static_cast<std::uint8_t>(y * 8), 200, 255);
    });
    const std::int32_t red = Picture("red", 30, 30, [](int, int) { return 0xFFD02020u; });
    Strip();

    Entity* flat = scene->CreateSprite(1, 60, 40, gradient, 0, 0, 0, 0, "", kKeyColour);
    scene->ShowEntity(flat, 1);
    Entity* turned = scene->CreateSprite(1, 170, 50, gradient, 0, 0, 0, 0, "", kKeyColour);
    turned->SetAngle(30.0);
    scene->ShowEntity(turned, 1);
    Entity* faded = scene->CreateSprite(2, 80, 55, red, 0, 0, 0, 0, "", kKeyColour);
    faded->SetAlpha(0.5);
    scene->ShowEntity(faded, 1);

    Entity* caption = scene->CreateText(3, 260, 30, 100, 24, kKeyColour, "");
    TextEntity text(*caption);
    text.SetTextColour(MakeColourRef(250, 220, 40));
    text.DrawText(2, 2, "牌桌AB");
    scene->ShowEntity(caption, 1);

    AdvancedButton* ok = scene->CreateButton(0, 0, 60, 120, 60, 30, 1);
    ok->SetBackColour(MakeColourRef(40, 90, 160), 0);
    ok->SetBorderColour(0xFFFFFF, 0);
    ok->SetTextFit("确定", 0, 0, 1, 0);

    ImageButton* strip = MakeImageButton(5000, 160, 120);
    strip->SetState(ImageButton::kStatePressed);

    const std::int32_t pieces = Picture("pieces", 10, 60, [](int x, int y) -> std::uint32_t {
        return y < 20 ? 0xFF603010u : y < 40 ? 0xFF306010u : (x % 2 ? 0xFF404040u : 0xFF505050u);
    });
    static const ButtonFrameDescription description {
        FrameRect { pieces, 0, 0, 10, 20, nullptr },
        FrameRect { pieces, 0, 20, 10, 20, nullptr },
        FrameRect { pieces, 0, 40, 10, 20, nullptr },
    };
    BUTTONFRAME* frame = scene->CreateButtonFrame(3, &description);
    frame->MoveTo(160, 190);
    frame->Show();

    Run(1);
    ExpectMatchesGolden("scene", Output());
}

TEST_F(EngineSceneTest, AClickThroughTheHostReachesTheGame)
{
    Start();
    Strip();
    ImageButton* button = MakeImageButton(210024, 100, 100);
    Run(1);
    MoveTo(100, 100);
    scene->PumpMessages();
    // Hovered: frame 1 of the strip.
    EXPECT_EQ(SpriteEntity(*scene->GetEntity(button->GetImage())).GetFrame(), ImageButton::kStateHover);
    host.OnLButtonDown(1, 100, 100);
    host.OnLButtonUp(0, 100, 100);
    Run(1);
    EXPECT_EQ(scene->Codes(), (std::vector<int> { 210024 }));
    // Elsewhere nothing is clicked.
    Click(10, 10);
    Run(1);
    EXPECT_EQ(scene->Codes().size(), 1u);
}

TEST_F(EngineSceneTest, ADelayOf500MsFiresAbout530MsOfFramesLater)
{
    Start();
    Run(1); // a frame: the delay is queued right after it
    scene->ApplyDelay(500, 777, EventData {}, 0, 0);
    // Its first step comes with the next frame, 30 ms later; it ends at the first frame 500 ms
    // or more after that (17 frames), and the event is pumped at the next tick.
    EXPECT_EQ(RunUntil(777, 1000), 30 + 17 * 30 + 1);
}

TEST_F(EngineSceneTest, Event88ShowsABoxWithItsOkButtonUntilItIsClosed)
{
    Start();
    scene->Core().PostEvent(
        GameEvent { 88, EventData::Owned(std::make_unique<std::string>("脚本错误:行3")), 0 }, 0);
    Run(1);
    Entity* box = Box();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(scene->box_texts.back(), "脚本错误:行3");
    const std::vector<Entity*> buttons = ChildButtons(box);
    ASSERT_EQ(buttons.size(), 1u);
    const std::int32_t box_id = box->GetId();
    const std::int32_t button_id = buttons[0]->GetId();

    // It fades in and then stays: its fade-out is suspended.
    Run(3000);
    ASSERT_NE(scene->GetEntity(box_id), nullptr);
    EXPECT_DOUBLE_EQ(scene->GetEntity(box_id)->GetAlpha(), 1.0);
    ExpectMatchesGolden("messagebox", Output());

    // Its OK button closes it, button and all.
    const int objects = scene->Core().GetControlObjectCount();
    Entity* ok = scene->GetEntity(button_id);
    Click(ok->GetX(), ok->GetY());
    Run(1);
    EXPECT_EQ(scene->GetEntity(box_id), nullptr);
    EXPECT_EQ(scene->GetEntity(button_id), nullptr);
    EXPECT_EQ(scene->Core().GetControlObjectCount(), objects - 1);
}

TEST_F(EngineSceneTest, AButtonFrameLaysOutAndFadesWithTheCursor)
{
    Start();
    const std::int32_t pieces = Picture("pieces", 40, 60, [](int, int y) -> std::uint32_t {
        return y < 20 ? 0xFF603010u : y < 40 ? 0xFF306010u : 0xFF404040u;
    });
    static ButtonFrameDescription description;
    description = ButtonFrameDescription { FrameRect { pieces, 0, 0, 10, 20, nullptr },
                                           FrameRect { pieces, 0, 20, 12, 20, nullptr },
                                           FrameRect { pieces, 0, 40, 40, 20, nullptr } };
    BUTTONFRAME* frame = scene->CreateButtonFrame(3, &description);
    frame->AddFlags(frame_behaviour::kFadeWithCursor | frame_behaviour::kEnableAfterFadeIn);
    frame->SetButtonHandler(2, 2, frame->GetControlId());
    frame->SetButtonHandler(3, 3, frame->GetControlId());
    std::vector<AdvancedButton*> buttons;
    for (int k = 0; k < 3; ++k) {
        AdvancedButton* button = scene->CreateButton(100 + k, 0, 0, 0, 30, 16, 1);
        button->SetBackColour(0xFFFFFF, 1);
        button->GetRecord()->SetHandler(8, 100 + k, 0, nullptr);
        frame->OnButton(static_cast<std::uint32_t>(k), button->GetRecord());
        buttons.push_back(button);
    }
    frame->MoveTo(160, 100);
    frame->SetAlpha(0.0);
    frame->Show();
    EXPECT_EQ(frame->GetWidth(), 142);
    EXPECT_EQ(scene->GetEntity(buttons[1]->GetLabel())->GetX(), 159);

    // The cursor on the left end (no button there) fades the frame in, 0.1 per frame.
    Run(1);
    MoveTo(160 - 68, 100);
    Run(1);
    Run(30 * 4);
    const double partway = scene->GetEntity(frame->GetFrameEntity())->GetAlpha();
    EXPECT_GT(partway, 0.2);
    EXPECT_LT(partway, 0.8);
    Run(30 * 10);
    EXPECT_DOUBLE_EQ(scene->GetEntity(frame->GetFrameEntity())->GetAlpha(), 1.0);
    // The completed fade-in enabled the buttons; their alpha follows the frame.
    for (AdvancedButton* button : buttons)
        EXPECT_EQ(button->GetRecord()->GetEnabled(), 1);

    // Leaving disables them and fades the frame out.
    MoveTo(10, 10);
    Run(30 * 12);
    EXPECT_DOUBLE_EQ(scene->GetEntity(frame->GetFrameEntity())->GetAlpha(), 0.0);
    for (AdvancedButton* button : buttons)
        EXPECT_EQ(button->GetRecord()->GetEnabled(), 0);
}

} // namespace
