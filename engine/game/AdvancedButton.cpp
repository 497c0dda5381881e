/*
 * Runs a button whose face is painted into a text entity's canvas. Create or CreateImage makes the
 * label entity, remembers its id and binds the button to it; the setters then change the stored
 * settings and repaint on request. Events arrive at OnEvent, where HandleEvent updates the state
 * bits, sounds and label alpha and posts the click. Redraw rebuilds the whole face from the
 * settings, so a lasting change of look has to be stored there or in the canvas style. The engine
 * variant adds deletion after a click.
 */
#include "engine/game/AdvancedButton.h"

#include "engine/core/ControlRecord.h"
#include "engine/core/GameCore.h"
#include "engine/entities/Entity.h"
#include "engine/entities/TextEntity.h"
#include "engine/game/GameBase.h"
#include "engine/mouse/MouseControl.h"
#include "engine/text/FitCaption.h"
#include "platform/Gbk.h"

#include <algorithm>

namespace engine {

namespace {

constexpr double kAlphaHovered = 1.0;
constexpr double kAlphaIdle = 0.8;
constexpr double kAlphaPressed = 0.3;
constexpr const char* kLabelName = "高级按钮";
constexpr int kLabelDepth = 1;

} // namespace

void AdvancedButton::ReleaseClassData()
{
    m_extra.clear();
}

void AdvancedButton::Subscribe()
{
    SubscribeButtonEvents();
}

Entity* AdvancedButton::Label() const
{
    // The label is looked up by id at each use instead of being kept as a pointer, so callers have
    // to test for null.
    return m_core && m_label ? m_core->FindEntity(m_label) : nullptr;
}

void AdvancedButton::Create(std::int32_t code, int x, int y, int width, int height, int shown)
{
    if (!m_core)
        return;
    Entity* label = m_core->CreateEntity(static_cast<int>(EntityKind::Text), kLabelName, x, y, width, height,
                                         0.0, kLabelDepth, shown, 1.0);
    if (!label)
        return;
    // Stored before OnHover, which finds the label through this id to set its starting alpha.
    m_label = label->GetId();
    TextEntity canvas(*label);
    // Filling with the key colour makes the new canvas transparent until something is painted on
    // it.
    canvas.CreateCanvas(width, height, 0, kKeyColour);
    label->AttachToLayer(&m_core->GetDisplayList(), GameBase::kTopLayer);
    canvas.SetBackgroundColour(m_settings.blend_colour);
    OnHover();
    Bind(label);
    m_settings.click_code = code;
}

void AdvancedButton::CreateImage(std::int32_t target, std::int32_t code, void* data, int x, int y, int width,
                                 int height, int shown)
{
    GameBase* engine = Engine();
    if (!engine)
        return;
    Entity* label = engine->CreateText(GameBase::kTopLayer, x, y, width, height, kKeyColour, "");
    if (!label)
        return;
    // As in Create, the id has to be known before OnHover can reach the label.
    m_label = label->GetId();
    TextEntity(*label).SetBackgroundColour(m_settings.blend_colour);
    if (shown)
        label->Show();
    else
        label->Hide();
    label->Update();
    OnHover();
    Bind(label);
    // The click data stays its caller's: the button only lends it to the click events.
    m_settings.click_code = code;
    m_settings.click_data = data;
    m_settings.click_target = target;
}

void AdvancedButton::SetText(int x, int y, std::string_view text, int redraw)
{
    m_settings.label_x = x;
    m_settings.label_y = y;
    m_settings.label_text = gbk::cut(text, kMaxLabel);
    if (redraw)
        Redraw();
}

void AdvancedButton::SetTextFit(std::string_view text, int pad_x, int pad_y, int redraw, int size)
{
    // The text is stored even when there is no canvas to measure against; the label position then
    // stays as it was.
    m_settings.label_text = gbk::cut(text, kMaxLabel);
    Entity* label = Label();
    TextCanvas* canvas = label ? TextEntity(*label).Canvas() : nullptr;
    if (canvas) {
        const CaptionPlace place = FitCaption(canvas->width, canvas->height, m_settings.label_text,
                                              canvas->style, pad_x, pad_y, size);
        m_settings.label_x = place.x;
        m_settings.label_y = place.y;
    }
    if (redraw)
        Redraw();
}

void AdvancedButton::SetTextColour(ColourRef colour, int redraw)
{
    Entity* label = Label();
    if (!label)
        return;
    TextEntity(*label).SetTextColour(colour);
    if (redraw)
        Redraw();
}

void AdvancedButton::SetColour(ColourRef colour)
{
    Entity* label = Label();
    if (!label)
        return;
    // Stored as well as applied, because Redraw sets the canvas colour from the settings each
    // time.
    m_settings.blend_colour = colour;
    TextEntity(*label).SetBackgroundColour(colour);
}

void AdvancedButton::SetBackColour(ColourRef colour, int redraw)
{
    if (!Label())
        return;
    // Fill and picture exclude each other: the mode set last decides which background Redraw
    // paints.
    m_settings.background_mode = button_background::kFill;
    m_settings.fill_colour = colour;
    if (redraw)
        Redraw();
}

void AdvancedButton::SetImageFrame(const FrameRect* rect, double angle, double alpha, int redraw)
{
    // A null rectangle keeps the earlier picture, so a caller can change only its angle and alpha.
    if (rect)
        m_settings.picture = *rect;
    m_settings.picture_angle = angle;
    m_settings.picture_alpha = alpha;
    m_settings.background_mode = button_background::kPicture;
    if (redraw)
        Redraw();
}

void AdvancedButton::SetBorderColour(ColourRef colour, int redraw)
{
    if (!Label())
        return;
    m_settings.border_colour = colour;
    if (redraw)
        Redraw();
}

void AdvancedButton::SetSounds(std::int32_t enter, std::int32_t press, std::int32_t leave)
{
    m_settings.enter_sound = enter;
    m_settings.press_sound = press;
    m_settings.leave_sound = leave;
}

void AdvancedButton::OnHover()
{
    // Applies the idle alpha of 0.8; both creation methods call it to give the new label its first
    // look.
    SetLabelAlpha(kAlphaIdle);
}

void AdvancedButton::SetLabelAlpha(double alpha)
{
    if (Entity* label = Label()) {
        label->SetAlpha(alpha);
        label->Update();
    }
}

void AdvancedButton::Redraw()
{
    Entity* label = Label();
    if (!label)
        return;
    TextEntity canvas(*label);
    canvas.SetBackgroundColour(m_settings.blend_colour);
    // The steps paint over one another, so their order decides what stays visible: background,
    // then border, then text on top.
    canvas.Clear();
    if (m_settings.background_mode == button_background::kFill)
        canvas.SetBackColour(m_settings.fill_colour);
    else if (m_settings.background_mode == button_background::kPicture)
        canvas.DrawImageFrame(0, 0, &m_settings.picture, 0, 0, m_settings.picture_angle,
                              m_settings.picture_alpha, kKeyColour);
    // The key colour stands for no border, which is also the default setting.
    if (m_settings.border_colour != kKeyColour)
        canvas.DrawBorder(m_settings.border_colour);
    std::int32_t& state = m_settings.state;
    if (label->GetShown()) {
        // Several bits can be set at once, so the order of the tests is the priority. The default
        // state 0x1 | 0x2 = 0x3 counts as hovered and gives 1.0, while 0x6 counts as pressed and
        // gives 0.3.
        if (state & button_state::kPressed)
            label->SetAlpha(kAlphaPressed);
        else if (state & button_state::kHovered)
            label->SetAlpha(kAlphaHovered);
        else if (state & button_state::kIdle)
            label->SetAlpha(kAlphaIdle);
    } else {
        // A hidden label loses its hovered bit and falls back to idle, but a pressed bit survives.
        // Its alpha depends on whether clicks are enabled, and a missing record counts as
        // disabled.
        state = (state & ~button_state::kHovered) | button_state::kIdle;
        label->SetAlpha(m_record && m_record->IsClickEnabled() ? kAlphaIdle : kAlphaPressed);
    }
    canvas.DrawText(m_settings.label_x, m_settings.label_y, m_settings.label_text);
    label->Update();
}

void AdvancedButton::PlaySound(std::int32_t number)
{
    if (number != 0 && m_core)
        m_core->GetAudio().PlaySoundRes(number, "sound");
}

void AdvancedButton::PostClick()
{
    // The data goes out borrowed, so the event does not own it and the caller has to keep it alive
    // as long as the button may post clicks.
    if (m_core)
        m_core->PostEvent(GameEvent { m_settings.click_code, EventData::Borrowed(m_settings.click_data),
                                      m_settings.click_target },
                          post_mode::kDeliverNow);
}

int AdvancedButton::OnEvent(const GameEvent* event)
{
    // Both variants share HandleEvent; the engine one reaches it through OnEventClose, which adds
    // the deletion.
    return m_variant == Variant::Engine ? OnEventClose(event) : HandleEvent(event);
}

int AdvancedButton::HandleEvent(const GameEvent* event)
{
    if (!event)
        return 1;
    std::int32_t& state = m_settings.state;
    switch (event->type) {
    case mouse_event::kEnter:
        // Entering and leaving swap the two bits and leave the pressed bit alone: 0x3 becomes 0x1
        // on entering, then 0x2 on leaving.
        state = (state & ~button_state::kIdle) | button_state::kHovered;
        PlaySound(m_settings.enter_sound);
        SetLabelAlpha(kAlphaHovered);
        break;
    case mouse_event::kLeave:
        state = (state & ~button_state::kHovered) | button_state::kIdle;
        PlaySound(m_settings.leave_sound);
        SetLabelAlpha(kAlphaIdle);
        break;
    case mouse_event::kLeftPress:
        state |= button_state::kPressed;
        PlaySound(m_settings.press_sound);
        SetLabelAlpha(kAlphaPressed);
        break;
    case mouse_event::kLeftRelease:
        state = button_state::kIdle;
        SetLabelAlpha(kAlphaHovered);
        break;
    case control_event::kDisabled:
        // A disabled button borrows the pressed bit, so a later Redraw keeps it dim without a
        // state of its own.
        state |= button_state::kPressed;
        SetLabelAlpha(kAlphaPressed);
        break;
    case control_event::kEnabled:
        state &= ~button_state::kPressed;
        SetLabelAlpha(kAlphaIdle);
        break;
    case mouse_event::kLeftDrag:
        // The typed access gives null when the event carries other data, and the drag is then
        // ignored.
        if (const MouseState* mouse = event->data.typed<MouseState>())
            MoveTo(mouse->x, mouse->y);
        break;
    case kRedrawEvent:
        Redraw();
        break;
    case mouse_event::kKeyDown: {
        const MouseState* mouse = event->data.typed<MouseState>();
        const Entity* label = Label();
        // A hot key of 0 means none. The key also has to find the button enabled and its label
        // shown, so a hidden or disabled button cannot be triggered from the keyboard.
        if (mouse && m_settings.hot_key != 0 && mouse->key_held == m_settings.hot_key && m_record &&
            m_record->IsClickEnabled() && label && label->GetShown()) {
            PlaySound(m_settings.press_sound);
            // Posts the click directly rather than through a kClick event, so OnEventClose does
            // not delete the button for a hot key.
            PostClick();
        }
        break;
    }
    case mouse_event::kClick:
        PostClick();
        break;
    case button_event::kSetCaption:
        // Fitted with no padding and repainted at once.
        if (const std::string* text = event->data.typed<std::string>())
            SetTextFit(*text, 0, 0, 1, 0);
        break;
    case button_event::kSaveSettings:
        // Copies the whole block, pointers included; what click_data and user_data point to is not
        // duplicated.
        if (auto* out = event->data.typed<AdvancedButtonSettings>())
            *out = m_settings;
        return 0;
    case button_event::kLoadSettings:
        // Replaces every setting, including the state bits and the click target, but paints
        // nothing; the new look appears with the next Redraw.
        if (const auto* in = event->data.typed<AdvancedButtonSettings>())
            m_settings = *in;
        return 0;
    case button_event::kSaveExtra:
        if (auto* out = event->data.typed<std::vector<std::uint8_t>>())
            *out = m_extra;
        return 0;
    case button_event::kLoadExtra:
        if (const auto* in = event->data.typed<std::vector<std::uint8_t>>())
            std::copy_n(in->begin(), std::min(in->size(), m_extra.size()), m_extra.begin());
        return 0;
    default:
        break;
    }
    return 1;
}

int AdvancedButton::OnEventClose(const GameEvent* event)
{
    if (!event || event->type != mouse_event::kClick)
        return HandleEvent(event);
    // The click is posted before anything is deleted, so its receiver still finds the button and
    // its parent in place.
    const int result = HandleEvent(event);
    // Looked up only after the click has been handled, since the receiver may have removed the
    // label itself.
    Entity* label = Label();
    if (!label || !m_core)
        return result;
    // The core keeps this object alive until the delivery that clicked it has returned.
    Entity* parent = label->GetParent();
    // With close-on-click the parent goes, such as a message box around its button; without a
    // parent, or with the setting at 0, only the label is deleted.
    if (m_settings.close_on_click && parent)
        m_core->DeleteEntity(parent->GetId());
    else
        m_core->DeleteEntity(label->GetId());
    return result;
}

} // namespace engine
