/*
 * Puts a picture button on the top layer as two linked entities, a sprite for the state's frame
 * and a text entity over it that carries the latch lamp. Create makes both, keeps their ids and
 * binds the button to the sprite. After that OnEvent drives it: enter, leave, press and release
 * choose a sound or a frame, while a click or the hot key ends in PostClick. Entities are looked
 * up by id at each use, so Create has to come first and a vanished entity turns the call into a
 * no-op.
 */
#include "engine/game/ImageButton.h"

#include "engine/base/EngineLog.h"
#include "engine/core/ControlRecord.h"
#include "engine/core/GameCore.h"
#include "engine/entities/Entity.h"
#include "engine/entities/EntityKinds.h"
#include "engine/entities/TextEntity.h"
#include "engine/game/GameBase.h"
#include "engine/mouse/MouseControl.h"
#include "engine/resources/ResourceManager.h"
#include "platform/Gbk.h"

namespace engine {

namespace {

constexpr int kFarAway = -100000;
constexpr std::uint32_t kOverlayLinks = link_flag::kImageButtonOverlay;
// A latched button's lamp: a lit disc with a dark rim, centred this far from the right edge.
constexpr int kLampRadius = 3;
// With radius 3 the disc stays inside the overlay: at width 60 the centre is column 55, the disc
// covers 52 to 58, and column 59 stays free.
constexpr int kLampInset = 5;
constexpr ColourRef kLampLit = MakeColourRef(120, 255, 90);
constexpr ColourRef kLampRim = MakeColourRef(20, 60, 20);

// A sound name from a game or a script names a file of the sound folder, nothing else.
bool IsPlainFileName(std::string_view name)
{
    // The searches go through the GBK helper because the second byte of a GBK character can equal
    // the code of a backslash.
    return ResourceManager::IsSafeRelativeName(name) && gbk::find_byte(name, '/') == std::string_view::npos &&
           gbk::find_byte(name, '\\') == std::string_view::npos;
}

} // namespace

void PlayControlSound(GameCore& core, const ScriptValue& sound)
{
    if (sound.type() == ScriptType::None)
        return;
    // Type detection runs on a copy because the caller's value is const; an integer then selects a
    // program sound and everything else is treated as a file name.
    ScriptValue value = sound;
    value.DetectType();
    if (value.type() == ScriptType::Integer) {
        if (const std::int32_t number = value.ToInt(); number != 0)
            core.GetAudio().PlaySoundRes(number, "sound");
        return;
    }
    if (!IsPlainFileName(value.text())) {
        WriteDailyLog("音效名称错误:%s", value.text().c_str());
        return;
    }
    core.GetAudio().PlaySoundInDir(value.text());
}

void ImageButton::ReleaseClassData()
{
    m_extra.clear();
}

void ImageButton::Subscribe()
{
    SubscribeButtonEvents();
}

int ImageButton::Create(std::string_view picture, std::int32_t code, void* data, std::int32_t target)
{
    GameBase* engine = Engine();
    if (!engine)
        return 0;
    // The rectangle of frame 0 supplies both the source area and the size of the sprite, and the
    // overlay below copies that size.
    const FrameRect r = engine->GetFrameRectByName(picture, 0);
    Entity* image = engine->CreateSpriteEx(GameBase::kTopLayer, kFarAway, kFarAway, r.image, r.x, r.y,
                                           r.width, r.height, 0, "", kKeyColour);
    if (!image)
        return 0;
    m_image = image->GetId();
    m_click_code = code;
    m_click_data = data;
    m_click_target = target;
    Bind(image);
    Entity* overlay = engine->CreateText(GameBase::kTopLayer, image->GetX(), image->GetY(), image->GetWidth(),
                                         image->GetHeight(), kKeyColour, "");
    if (!overlay)
        return 0;
    m_overlay = overlay->GetId();
    return m_core->AddChildPtr(image, overlay, static_cast<int>(kOverlayLinks));
}

int ImageButton::SetState(int state)
{
    Entity* image = m_core ? m_core->FindEntity(m_image) : nullptr;
    if (!image || image->GetKind() != EntityKind::Sprite)
        return 0;
    return SpriteEntity(*image).SetFrame(state);
}

void ImageButton::SetLatched(bool latched)
{
    m_latched = latched;
    DrawLamp();
    // A disabled button keeps its disabled frame; the new latch state reaches the frame later,
    // when the kEnabled event asks for RestingState.
    if (m_record && m_record->IsClickEnabled())
        SetState(RestingState());
}

void ImageButton::DrawLamp()
{
    Entity* overlay = m_core ? m_core->FindEntity(m_overlay) : nullptr;
    if (!overlay || overlay->GetKind() != EntityKind::Text)
        return;
    TextEntity canvas(*overlay);
    // Clearing first is also what removes the lamp when the button is no longer latched.
    canvas.Clear();
    if (m_latched) {
        const int cx = overlay->GetWidth() - kLampInset;
        const int cy = overlay->GetHeight() / 2;
        for (int dy = -kLampRadius; dy <= kLampRadius; ++dy)
            for (int dx = -kLampRadius; dx <= kLampRadius; ++dx) {
                // Squared distances avoid a root: up to 9 is inside the disc, and from 6 on it is
                // rim. Offset (2,1) gives 5 and is lit, (2,2) gives 8 and is rim, (3,1) gives 10
                // and is left unpainted.
                const int d2 = dx * dx + dy * dy;
                if (d2 <= kLampRadius * kLampRadius)
                    canvas.SetPixel(cx + dx, cy + dy,
                                    d2 >= (kLampRadius - 1) * kLampRadius ? kLampRim : kLampLit);
            }
    }
    overlay->Update();
}

void ImageButton::SetStrings(const ScriptValue& press, const ScriptValue& enter, const ScriptValue& leave)
{
    m_leave_sound = leave;
    m_enter_sound = enter;
    m_press_sound = press;
}

void ImageButton::PostClick()
{
    // The data pointer is only borrowed, so its owner must keep it valid until the event has been
    // delivered.
    if (m_core && m_click_code != 0)
        m_core->PostEvent(GameEvent { m_click_code, EventData::Borrowed(m_click_data), m_click_target },
                          post_mode::kDeliverNow);
}

int ImageButton::OnEvent(const GameEvent* event)
{
    if (!event || !m_core)
        return 1;
    switch (event->type) {
    case mouse_event::kEnter:
        PlayControlSound(*m_core, m_enter_sound);
        SetState(kStateHover);
        break;
    case mouse_event::kLeave:
        PlayControlSound(*m_core, m_leave_sound);
        SetState(RestingState());
        break;
    case mouse_event::kLeftPress:
        PlayControlSound(*m_core, m_press_sound);
        SetState(kStatePressed);
        break;
    case mouse_event::kLeftRelease:
        // The mouse control sends a release only to the control still under the cursor, so hover
        // is the right frame even for a latched button; RestingState returns on leave.
        SetState(kStateHover);
        break;
    case mouse_event::kLeftDrag:
        if (const MouseState* state = event->data.typed<MouseState>())
            MoveTo(state->x, state->y);
        break;
    case mouse_event::kKeyDown: {
        const MouseState* state = event->data.typed<MouseState>();
        const Entity* image = m_core->FindEntity(m_image);
        // A hot key of 0 means none, and key_held is also 0 when no key is down, so the two must
        // not be allowed to match. A hidden or disabled button ignores its key.
        if (state && m_hot_key != 0 && state->key_held == m_hot_key && m_record &&
            m_record->IsClickEnabled() && image && image->GetShown()) {
            PlayControlSound(*m_core, m_press_sound);
            PostClick();
        }
        break;
    }
    case mouse_event::kClick:
        PostClick();
        break;
    case control_event::kDisabled:
        SetState(kStateDisabled);
        break;
    case control_event::kEnabled:
        SetState(RestingState());
        break;
    default:
        break;
    }
    return 1;
}

} // namespace engine
