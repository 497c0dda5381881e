// The engine object's facade for entities, controls, buttons, events and the view: each checks its
// arguments, logs a refusal and forwards to the core or the display list, keeping the mouse state
// right when something under the cursor is shown, hidden or moved.

#include "engine/base/EngineLog.h"
#include "engine/base/PlaneGeometry.h"
#include "engine/entities/DisplayList.h"
#include "engine/entities/Entity.h"
#include "engine/entities/EntityKinds.h"
#include "engine/entities/ParticleEntity.h"
#include "engine/entities/TextEntity.h"
#include "engine/game/AdvancedButton.h"
#include "engine/game/ButtonFrame.h"
#include "engine/game/GameBase.h"
#include "engine/mouse/MouseControl.h"
#include "engine/resources/ResourceManager.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace engine {

namespace {

// Depth that Make passes at creation; each creator below then calls AttachToLayer with the layer
// its caller asked for.
constexpr int kCreatedDepth = 1;
constexpr double kButtonAlphaStep = 0.2;
// Equal to code::kFeedbackFirst in the system callbacks, so the two must change together:
// EnableButton builds on this base and OnButtonFeedback answers the codes.
constexpr int kFeedbackBase = 35;
constexpr unsigned kClickSlot = 8;
constexpr unsigned kPressSlot = 4;
constexpr unsigned kReleaseSlot = 5;
constexpr unsigned kFrameResetSlot = 3;
constexpr int kPendingCancelLevel = 3;
constexpr int kDropEvents = 1;
// What the factory makes for a kind: the facade's entities start at angle 0, depth 1, hidden, opaque.
Entity* Make(GameCore& core, EntityKind kind, const char* name, int x, int y, int width, int height)
{
    return core.CreateEntity(static_cast<int>(kind), name, x, y, width, height, 0.0, kCreatedDepth, 0, 1.0);
}

} // namespace

// ---- entities ----

Entity* GameBase::GetEntity(std::int32_t id)
{
    return m_game_core.FindEntity(id);
}

// Creates the sprite in three steps that each depend on the one before: settle the size, make the
// entity, then give it its image and layer. A missing picture is logged but does not stop the
// creation, so the caller can still get a sprite, with the size it passed in.
Entity* GameBase::CreateSprite(int layer, int x, int y, std::int32_t image, int sx, int sy, int width,
                               int height, const char* name, ColourRef back)
{
    // Each dimension is filled in on its own: width 0 and height 50 with a 200 by 100 picture give
    // 200 by 50. Image 0 means no picture, so nothing is looked up and the size stays as given.
    if (image != 0 && (width <= 0 || height <= 0)) {
        if (const ImageRes* picture = ResourceManager::Instance().GetRes(image)) {
            if (width <= 0)
                width = picture->width;
            if (height <= 0)
                height = picture->height;
        } else {
            WriteDailyLog("创建精灵错误,图片%d不存在", image);
        }
    }
    Entity* sprite = Make(m_game_core, EntityKind::Sprite, name, x, y, width, height);
    if (!sprite)
        return nullptr;
    SpriteEntity(*sprite).SetImage(image, sx, sy, width, height, back);
    sprite->AttachToLayer(&GetDisplayList(), layer);
    return sprite;
}

// The unnamed int is accepted and ignored; the result is the same as from CreateSprite.
Entity* GameBase::CreateSpriteEx(int layer, int x, int y, std::int32_t image, int sx, int sy, int width,
                                 int height, int, const char* name, ColourRef back)
{
    return CreateSprite(layer, x, y, image, sx, sy, width, height, name, back);
}

// Makes a particle emitter. A texture that cannot be set is logged only for a nonzero image, since
// image 0 is a valid way to ask for none, and the emitter is returned either way. The unnamed int
// is ignored.
Entity* GameBase::CreateAnimation(int layer, int x, int y, std::int32_t image, int sx, int sy, int width,
                                  int height, int, ParticleSpawnFunction spawn, ParticleUpdateFunction update,
                                  const char* name)
{
    Entity* emitter = Make(m_game_core, EntityKind::Particles, name, x, y, width, height);
    if (!emitter)
        return nullptr;
    ParticleEntity particles(*emitter);
    if (!particles.SetTexture(DefaultImageLookup(), image, sx, sy, width, height) && image != 0)
        WriteDailyLog("创建粒子错误,图片%d不存在", image);
    emitter->AttachToLayer(&GetDisplayList(), layer);
    // The two functions work as a pair: if either is null, neither is installed.
    if (spawn && update)
        particles.SetFunctions(spawn, update);
    return emitter;
}

Entity* GameBase::CreateText(int layer, int x, int y, int width, int height, ColourRef colour,
                             const char* name)
{
    Entity* text = Make(m_game_core, EntityKind::Text, name, x, y, width, height);
    if (!text)
        return nullptr;
    TextEntity canvas(*text);
    canvas.CreateCanvas(width, height, 0, colour);
    text->AttachToLayer(&GetDisplayList(), layer);
    canvas.SetRenderer(GetRichText(), 0);
    return text;
}

// The quad takes its size from the record's frame; with a null record it is created at 0 by 0.
Entity* GameBase::CreateQuad(int layer, int x, int y, FrameList* record, const char* name)
{
    const int width = record ? record->frame_width : 0;
    const int height = record ? record->frame_height : 0;
    Entity* quad = Make(m_game_core, EntityKind::QuadAnim, name, x, y, width, height);
    if (!quad)
        return nullptr;
    // The record stays its caller's: it is never handed over for freeing.
    constexpr std::uint32_t kQuadFlags = 20u & ~frame_flag::kOwnsLists;
    QuadAnimEntity(*quad).SetAnimation(record, 1.0, kQuadFlags);
    quad->AttachToLayer(&GetDisplayList(), layer);
    return quad;
}

// Tests the cursor against the entity's rectangle, which is centred on its position. For a turned
// entity the cursor is turned back around that centre instead, so one upright test serves both
// cases. Returns 0 for a null entity or when there is no mouse state.
int GameBase::IsUnderMouse(const Entity* entity) const
{
    const MouseState* mouse = Mouse();
    if (!entity || !mouse)
        return 0;
    const EntityTransform t = entity->GetState();
    int px = mouse->x;
    int py = mouse->y;
    // The angle is in degrees and dy is taken upwards, hence the reversed subtraction and the
    // minus when py is formed. At 90 degrees a cursor 10 right of the centre has dx 10 and dy 0,
    // giving u 0 and v -10, so it is tested as a point 10 below the centre.
    if (t.angle != 0.0) {
        const double r = t.angle * kPi / 180.0;
        const double dx = static_cast<double>(mouse->x - t.x);
        const double dy = static_cast<double>(t.y - mouse->y);
        const double u = dx * std::cos(r) + dy * std::sin(r);
        const double v = dy * std::cos(r) - dx * std::sin(r);
        px = t.x + RoundHalfAway(u);
        py = t.y - RoundHalfAway(v);
    }
    // Rounding the halves up suits the strict comparisons below, which leave out both edges. Width
    // 5 at x 100 gives a half of 3 and accepts 98 to 102, exactly five columns.
    const int half_w = (t.width + 1) / 2;
    const int half_h = (t.height + 1) / 2;
    return t.x - half_w < px && px < t.x + half_w && t.y - half_h < py && py < t.y + half_h ? 1 : 0;
}

bool GameBase::CursorOutside(const Entity& entity) const
{
    return IsUnderMouse(&entity) == 0;
}

// Shows or hides an entity and refreshes the mouse only when the change can affect what is
// hovered. Showing asks whether the entity now lies under the cursor; hiding asks whether it is
// the one recorded as hovered.
void GameBase::ShowEntity(Entity* entity, int show)
{
    if (!entity) {
        Log("物体隐藏错误，一个不存在的物体");
        return;
    }
    const std::int32_t id = entity->GetId();
    if (show) {
        entity->Show();
        entity->Update();
        if (entity->GetHitTestable() && IsUnderMouse(entity) && m_mouse)
            m_mouse->Refresh();
        return;
    }
    entity->Hide();
    entity->Update();
    // The hovered id is compared, not the position, because an entity under the cursor may be
    // covered by another and then its hiding changes nothing for the mouse.
    const MouseState* mouse = Mouse();
    if (entity->GetHitTestable() && mouse && mouse->hovered_entity == id)
        m_mouse->Refresh();
}

int GameBase::MoveEntityTo(Entity* entity, int x, int y)
{
    if (!entity) {
        Log("物体移动错误，一个不存在的物体");
        return 0;
    }
    entity->MoveTo(x, y);
    return AfterMove(*entity);
}

int GameBase::MoveEntityBy(Entity* entity, int dx, int dy)
{
    if (!entity) {
        Log("物体移动错误，一个不存在的物体");
        return 0;
    }
    entity->MoveBy(dx, dy);
    return AfterMove(*entity);
}

// Shared end of both moves: applies the new position, then lets the mouse look again if the entity
// is not under the cursor. The return value tells whether the entity is the hovered one.
int GameBase::AfterMove(Entity& entity)
{
    entity.Update();
    const std::int32_t id = entity.GetId();
    if (entity.GetHitTestable() && CursorOutside(entity) && m_mouse)
        m_mouse->Refresh();
    // Read after the refresh, so that the answer reflects any change of hover it caused.
    const MouseState* mouse = Mouse();
    return mouse && mouse->hovered_entity == id ? 1 : 0;
}

int GameBase::AddChildById(std::int32_t parent, std::int32_t child, int link_flags)
{
    return m_game_core.AddChild(parent, child, link_flags);
}

int GameBase::AddChild(Entity* parent, Entity* child, int link_flags)
{
    if (!parent || !child)
        return 0;
    return m_game_core.AddChildPtr(parent, child, link_flags);
}

// Goes through the pending ids once: each gets a command at the cancel level with its events
// dropped, then an ApplyGame call with zero arguments if the entity can still be found.
void GameBase::FlushPending()
{
    // The list is taken out of the member first, so an id added while the loop runs cannot upset
    // the iteration; it waits for the next flush.
    const std::vector<std::int32_t> pending = std::move(m_pending_entities);
    m_pending_entities.clear();
    for (std::int32_t id : pending) {
        AddCommand(id, kPendingCancelLevel, kDropEvents);
        // Looked up only after the command, so an id with no entity behind it is skipped.
        if (Entity* entity = GetEntity(id))
            ApplyGame(entity, 0, 0, 0, EventData {});
    }
}

// ---- controls and buttons ----

ControlRecord* GameBase::AllocControl(std::int32_t entity_id, int flags)
{
    return m_game_core.AllocControl(entity_id, flags);
}

ControlRecord* GameBase::NewControl()
{
    return m_game_core.NewControl();
}

// A null entity is passed on as id 0 instead of being refused here.
int GameBase::BindControl(ControlRecord* record, Entity* entity, int flags)
{
    return m_game_core.BindControl(record, entity ? entity->GetId() : 0, flags);
}

int GameBase::UnbindControl(std::int32_t control_id)
{
    return m_game_core.UnbindControl(control_id);
}

int GameBase::SetControlHandler(ControlRecord* record, int slot, int code)
{
    // Negative slots must be stopped before the cast, which would turn -1 into the largest
    // unsigned value. No upper limit is tested here.
    if (!record || slot < 0)
        return 0;
    return record->SetHandler(static_cast<unsigned>(slot), code, 0, nullptr);
}

int GameBase::SetControlHandlerOffset(ControlRecord* record, int slot, int base)
{
    if (!record || slot < 0)
        return 0;
    return record->SetHandlerOffset(static_cast<unsigned>(slot), base, 0, nullptr);
}

void GameBase::ShowControl(ControlRecord* record, int show)
{
    if (!record) {
        Log("控件操作（显示）错误，控件不存在");
        return;
    }
    Entity* entity = GetEntity(record->GetEntityId());
    if (!entity) {
        Log("控件操作（显示）错误，控件未与实体绑定");
        return;
    }
    ShowEntity(entity, show);
}

int GameBase::MoveControl(ControlRecord* record, int x, int y)
{
    if (!record) {
        Log("控件移动错误，控件不存在");
        return 0;
    }
    // An unbound record needs no test of its own: a null entity makes MoveEntityTo log and return
    // 0.
    return MoveEntityTo(GetEntity(record->GetEntityId()), x, y);
}

// Turns a button on or off in one of two ways, depending on whether the record's owner is a
// Control. Plain buttons have three handlers switched and their alpha moved by 0.2 as the visible
// sign.
void GameBase::EnableButton(ControlRecord* record, int enable)
{
    Entity* entity = record ? GetEntity(record->GetEntityId()) : nullptr;
    if (!entity) {
        Log("控件操作（使能）错误，控件未与实体绑定");
        return;
    }
    // A button that is a control of its own (a picture button) keeps the handlers it subscribed:
    // pointing them at the feedback codes would cut its clicks off for good. Its record's enabled
    // flag turns its events off and on, and it shows its disabled frame meanwhile.
    if (auto* control = dynamic_cast<Control*>(record->GetOwner())) {
        // Passed on only when the state really changes, so repeating the same request has no
        // effect.
        if ((enable ? 1 : 0) != record->GetEnabled())
            control->SetEnabled(enable ? 1 : 0);
        return;
    }
    // Nothing records the state of a plain button, so each call moves the alpha again. From 1.0,
    // disabling twice gives 0.6 and enabling once gives 0.8; the result is kept between 0 and 1.
    if (enable) {
        entity->SetAlpha(std::min(entity->GetAlpha() + kButtonAlphaStep, 1.0));
        entity->Update();
        // Base 35 plus slots 4, 5 and 8 makes 39, 40 and 43, which OnButtonFeedback answers with
        // the pressed alpha, the full alpha and the event of slot 25.
        for (unsigned slot : { kClickSlot, kPressSlot, kReleaseSlot })
            record->SetHandlerOffset(slot, kFeedbackBase, 0, nullptr);
        return;
    }
    for (unsigned slot : { kClickSlot, kPressSlot, kReleaseSlot })
        record->SetHandler(slot, 0, 0, nullptr);
    entity->SetAlpha(std::max(std::min(entity->GetAlpha(), 1.0) - kButtonAlphaStep, 0.0));
    entity->Update();
}

// Works only for a control bound to a sprite; an entity of another kind is logged and left alone.
void GameBase::BT_SetBackColor(ControlRecord* record, ColourRef colour)
{
    if (!record) {
        Log("BT_SetBackColor::error，控件不存在");
        return;
    }
    Entity* entity = GetEntity(record->GetEntityId());
    if (!entity || entity->GetKind() != EntityKind::Sprite) {
        Log("BT_SetBackColor::error,Object is not a BIT_SINGLE");
        return;
    }
    SpriteEntity(*entity).SetBackColour(colour);
    entity->Update();
}

// Puts a frame's buttons back to back colour 0 and enabled, then delivers each one's slot 3 event
// at once. Slots without a button or with a non-sprite entity are skipped.
void GameBase::ResetBackColours(BUTTONFRAME* frame)
{
    if (!frame)
        return;
    for (int slot = 0; slot < frame->GetSlotCount(); ++slot) {
        ControlRecord* record = frame->GetButton(static_cast<std::uint32_t>(slot));
        Entity* entity = record ? GetEntity(record->GetEntityId()) : nullptr;
        if (!entity || entity->GetKind() != EntityKind::Sprite)
            continue;
        SpriteEntity(*entity).SetBackColour(0);
        entity->Update();
        record->SetEnabled(1);
        // The handlers of the enabled button may have deleted it.
        record = frame->GetButton(static_cast<std::uint32_t>(slot));
        if (const HandlerSlot* handler = record ? record->GetHandler(kFrameResetSlot) : nullptr) {
            // The event is built from the slot before posting, so delivery works on this local
            // event and not on the slot.
            GameEvent event = handler->ToEvent();
            PostEvent(&event, post_mode::kDeliverNow);
        }
    }
}

// The core takes ownership of the new button, and the caller gets a plain pointer it must not
// delete. Registration comes first, so CreateImage runs on an object the core already knows.
AdvancedButton* GameBase::CreateButton(std::int32_t code, std::int32_t target, int x, int y, int width,
                                       int height, int shown)
{
    auto* button = static_cast<AdvancedButton*>(
        m_game_core.RegisterControlObject(std::make_unique<AdvancedButton>(AdvancedButton::Variant::Engine)));
    button->CreateImage(target, code, nullptr, x, y, width, height, shown);
    return button;
}

BUTTONFRAME* GameBase::CreateButtonFrame(int slots, const ButtonFrameDescription* description)
{
    auto* frame =
        static_cast<BUTTONFRAME*>(m_game_core.RegisterControlObject(std::make_unique<BUTTONFRAME>()));
    frame->Create(slots, description, 0);
    return frame;
}

void GameBase::SetMouseHandler(unsigned slot, std::int32_t code, std::int32_t target)
{
    // The slot is unsigned, so this one test also catches a negative number converted by the
    // caller.
    if (slot >= kHandlerSlotCount) {
        Log("鼠标控件设置错误，不合理的状态值");
        return;
    }
    if (m_mouse && m_mouse->GetRecord())
        m_mouse->GetRecord()->SetHandler(slot, code, target, nullptr);
}

void GameBase::SetHoverDelay(int ms)
{
    // Clamped before the conversion: a delay of -1 would otherwise become about 4.3 billion ms.
    if (m_mouse)
        m_mouse->SetHoverTime(static_cast<std::uint32_t>(std::max(ms, 0)));
}

// Returns the mouse position from the current state, or a default Point when there is none.
Point GameBase::GetLogicalSize() const
{
    const MouseState* mouse = Mouse();
    return mouse ? Point { mouse->x, mouse->y } : Point {};
}

// ---- events ----

int GameBase::PostEvent(GameEvent* event, int mode)
{
    if (!event)
        return 0;
    // The event is handed over by move, so the caller must treat it as used up afterwards.
    return m_game_core.PostEvent(std::move(*event), mode);
}

int GameBase::SendEvent(std::int32_t code, EventData data, std::int32_t target, int mode)
{
    // The core takes the target before the code, the reverse of this method's order.
    return m_game_core.SendEvent(target, code, std::move(data), mode);
}

// ---- view ----

ViewRecord GameBase::GetViewInfo()
{
    return GetDisplayList().GetView();
}

// Reads the screen size of the view, which ShowMessageBox halves to centre its box; the world size
// comes from GetViewWidth and GetViewHeight.
int GameBase::GetWorldWidth()
{
    return GetViewInfo().screen_width;
}

int GameBase::GetWorldHeight()
{
    return GetViewInfo().screen_height;
}

int GameBase::GetViewWidth()
{
    return GetViewInfo().world_width;
}

int GameBase::GetViewHeight()
{
    return GetViewInfo().world_height;
}

// Works by setting the view centre to the given point.
void GameBase::InvalidateArea(int x, int y)
{
    GetDisplayList().SetViewCentre(x, y, 1);
}

void GameBase::InvalidateAll()
{
    GetDisplayList().InvalidateAll();
}

void GameBase::SetInvalidateMode(int whole)
{
    GetDisplayList().SetFullScreenRefresh(whole != 0 ? 1 : 0);
}

void GameBase::RunScreenEffect()
{
    GetDisplayList().RedrawBackgroundBuffer();
}

} // namespace engine
