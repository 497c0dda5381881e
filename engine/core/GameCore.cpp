/*
 * Keeps the engine's controls, control objects, entities, event queue and frame timing, and the
 * links between them. A binding has two sides, the record's entity id and the entity's control id,
 * and unbinding clears both. Events are either queued for PopEvent or delivered at once through a
 * record to its owner. While a delivery runs, removed objects are parked and entity removals held,
 * so a handler can delete its own object; the outermost delivery carries the removals out when it
 * ends.
 */
#include "engine/core/GameCore.h"

#include "engine/base/EngineClock.h"
#include "engine/base/EngineLog.h"
#include "engine/entities/DisplayList.h"
#include "engine/entities/EntityDirectory.h"
#include "engine/entities/EntityKinds.h"
#include "engine/entities/EntityMap.h"
#include "engine/entities/KeyFrames.h"
#include "engine/entities/ParticleEntity.h"
#include "engine/pixels/BlitImage.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace engine {

namespace {

// Ids are handed out as signed 32-bit values with a maximum of 2,147,483,647, so the alarm starts
// about 147 million ids before they would turn negative.
constexpr std::uint32_t kIdWarningLimit = 2'000'000'000u;

// Pre-increments a counter; 0 is skipped when the counter wraps, so no id is ever 0.
std::int32_t NextId(std::uint32_t& counter)
{
    // A counter at 4,294,967,295 wraps to 0 and is moved on to 1, which leaves 0 free to mean that
    // there is no object.
    if (++counter == 0)
        ++counter;
    return static_cast<std::int32_t>(counter);
}

} // namespace

bool IdCounterAlarm(std::uint32_t value)
{
    // The limit itself is still quiet: 2,000,000,000 gives false and 2,000,000,001 gives true.
    return value > kIdWarningLimit;
}

namespace {

// Draws each particle's texture centred on its world position (base + offset), on the screen of
// the emitter's layer, with the particle's angle and alpha.
void DrawEmitter(const DisplayList& list, PixelBuffer& target, const ParticleEmitter& emitter)
{
    if (emitter.texture.empty())
        return;
    // The view points into the emitter's own texture data without copying it, so that data must
    // stay in place until the loop ends.
    ImageView texture;
    texture.width = static_cast<std::uint16_t>(emitter.texture_width);
    texture.height = static_cast<std::uint16_t>(emitter.texture_height);
    texture.pixels = reinterpret_cast<const std::uint8_t*>(emitter.texture.data());
    // The size is in bytes: a texture of 16 by 16 pixels holds 256 values and gives 1024.
    texture.data_size = emitter.texture.size() * sizeof(std::uint32_t);
    texture.flags = emitter.image_flags & image_flag::kAlpha;
    for (const Particle& p : emitter.particles) {
        const Point at = list.WorldToScreen(emitter.layer, p.base_x + p.x, p.base_y + p.y);
        DrawParticleImage(target, texture, at.x, at.y, p.angle, p.alpha);
    }
}

} // namespace

// m_entities refers to the map created just before it, so the class must declare m_entity_map
// ahead of m_entities; members are initialised in declaration order.
GameCore::GameCore(EngineClock& clock)
    : m_clock(clock), m_display(std::make_unique<DisplayList>()), m_entity_map(std::make_unique<EntityMap>()),
      m_entities(*m_entity_map)
{
    InstallDrawers();
}

// With a directory from outside the core has no entity map. CreateEntity and FindEntity then
// return null and GetEntityCount returns 0, while controls can still be bound through m_entities.
GameCore::GameCore(EngineClock& clock, EntityDirectory& entities)
    : m_clock(clock), m_display(std::make_unique<DisplayList>()), m_entities(entities)
{
    InstallDrawers();
}

// The display list advances quad animations and draws emitters through the engine's own rules.
void GameCore::InstallDrawers()
{
    // Starts from the drawers already in the display list, so those not replaced here are kept.
    DisplayDrawers drawers = m_display->Drawers();
    drawers.step_keyframes = [](FrameListState& state, std::uint32_t now) { StepKeyframes(state, now); };
    const DisplayList* list = m_display.get();
    drawers.particles = [list](PixelBuffer& target, const EntityTransform&, const ParticleEmitter& emitter) {
        DrawEmitter(*list, target, emitter);
    };
    m_display->SetDrawers(std::move(drawers));
}

GameCore::~GameCore()
{
    // Records first: they point at the objects, never the other way round. Entities leave their
    // display layers before the display list goes.
    m_controls.clear();
    m_deferred_destroys.clear();
    m_objects.clear();
    if (m_entity_map)
        m_entity_map->ReleaseAll();
    m_display->ReleaseSurfaces();
}

void GameCore::Cleanup()
{
    // Groups end first, because an active one cancels its applies by id and those must still be
    // there. Controls go before entities, since deleting a control may delete its bound entity
    // too.
    EndDeferredGroups();
    ClearApplies();
    DeleteAllControls();
    if (m_entity_map)
        m_entity_map->ReleaseAll();
}

void GameCore::EndDeferredGroups()
{
    constexpr int kDeferredCancelLevel = 3;
    // The groups are moved out before any of them is ended, so a group added by a cancel lands in
    // the emptied member and does not disturb this loop.
    std::vector<DeferredGroup> groups = std::move(m_deferred_groups);
    m_deferred_groups.clear();
    for (DeferredGroup& group : groups) {
        // A type of 0 means the group has no event to send. The event is queued with target 0, and
        // the default target is not filled in on this path.
        if (group.event_type != 0)
            Enqueue(GameEvent { group.event_type, std::move(group.event_data), 0 });
        group.data.reset();
        if (group.active)
            for (std::int32_t id : group.applies)
                CancelApply(id, kDeferredCancelLevel, 0);
    }
}

std::int32_t GameCore::NewEntityId()
{
    return NextId(m_entity_ids);
}

std::int32_t GameCore::NewApplyId()
{
    std::int32_t id = NextId(m_apply_ids);
    if (IdCounterAlarm(m_apply_ids))
        WriteLogText("Apply数量超过2亿，警戒!");
    return id;
}

std::int32_t GameCore::NewEventId()
{
    std::int32_t id = NextId(m_event_ids);
    if (IdCounterAlarm(m_event_ids))
        WriteLogText("Event数量超过2亿，警戒!");
    return id;
}

std::int32_t GameCore::NewControlId()
{
    return NextId(m_control_ids);
}

std::uint32_t GameCore::GameClock()
{
    return m_clock.GetTickMs();
}

int GameCore::FrameDue()
{
    std::uint32_t now = GameClock();
    // Kept even when no frame is due, because Render draws with this time and does not read the
    // clock.
    m_now = now;
    // A negative interval counts as 0 and makes each call due. With the last frame at 1000 and an
    // interval of 16, time 1015 gives 0 and 1016 gives 1.
    if (TicksSince(now, m_last_frame) < static_cast<std::uint32_t>(std::max(m_frame_interval, 0)))
        return 0;
    // Set to the current time, so lateness is not carried into the next frame.
    m_last_frame = now;
    return 1;
}

int GameCore::MsUntilFrameDue()
{
    const std::uint32_t interval = static_cast<std::uint32_t>(std::max(m_frame_interval, 0));
    const std::uint32_t elapsed = TicksSince(GameClock(), m_last_frame);
    // The comparison keeps the unsigned subtraction from wrapping: with an interval of 16, 10
    // elapsed gives 6 and 20 elapsed gives 0.
    return elapsed >= interval ? 0 : static_cast<int>(interval - elapsed);
}

int GameCore::FramesDueSince(std::uint32_t now) const
{
    if (m_frame_interval <= 0)
        return 0;
    // Only whole intervals count: 50 ms at an interval of 16 gives 3 frames, and the last 2 ms are
    // left out. The check above also prevents a division by zero.
    const std::uint32_t frames = TicksSince(now, m_last_frame) / static_cast<std::uint32_t>(m_frame_interval);
    return static_cast<int>(std::min<std::uint32_t>(frames, std::numeric_limits<int>::max()));
}

void GameCore::SkipFrames(int frames)
{
    // Moves on by whole intervals and so keeps the remainder: from 1000, 3 frames of 16 give 1048.
    if (frames > 0 && m_frame_interval > 0)
        m_last_frame += static_cast<std::uint32_t>(frames) * static_cast<std::uint32_t>(m_frame_interval);
}

bool GameCore::HasRunningApplies() const
{
    // An active apply is left out only when both its id and its waiting value are nonzero. HasWork
    // counts such applies too, so it can be 1 while this is false.
    return !m_pending.empty() || std::any_of(m_active.begin(), m_active.end(),
                                             [](const Apply& a) { return a.id == 0 || a.waiting == 0; });
}

int GameCore::HasWork() const
{
    return !m_active.empty() || !m_pending.empty() || !m_deferred_groups.empty() ? 1 : 0;
}

int GameCore::GetApplyCount() const
{
    return static_cast<int>(m_active.size() + m_locks.size());
}

// ---- entities ----

void GameCore::DeleteEntity(std::int32_t id)
{
    constexpr int kEntityDeleteLevel = 7;
    // Runs before the existence check, so applies of an id that no longer has an entity are
    // cancelled as well.
    CancelAppliesOf(id, kEntityDeleteLevel, 0);
    if (!m_entities.FindEntity(id))
        return;
    // The capture is released while the entity still exists, because the handle is read from it.
    if (Entity* entity = FindEntity(id); entity && m_display->GetCaptured() == id)
        m_display->ReleaseCapture(entity->GetHandle());
    DestroyEntity(id);
}

void GameCore::DestroyEntity(std::int32_t id)
{
    if (!m_entities.FindEntity(id))
        return;
    std::int32_t child = 0;
    std::uint32_t link_flags = 0;
    // Each pass must get rid of the first link, or the loop would not end. With children 5
    // (kDeleteWithParent) and 6 (without it), the first pass deletes 5 and its link, so nothing is
    // left to unlink; the second only unlinks 6, which survives its parent.
    while (m_entities.FirstChildLink(id, child, link_flags)) {
        if (link_flags & link_flag::kDeleteWithParent)
            DeleteEntity(child); // releasing the child takes its link away
        std::int32_t first = 0;
        std::uint32_t ignored = 0;
        if (m_entities.FirstChildLink(id, first, ignored) && first == child)
            m_entities.RemoveChildLink(id, child);
    }
    // The record is handled before the entity goes, since both branches look the entity up to
    // clear its side of the binding. With kEntityReleases the record goes too; otherwise it stays
    // in the map, unbound and with its flags cleared.
    std::int32_t control_id = m_entities.GetEntityControl(id);
    if (ControlRecord* record = control_id ? FindControl(control_id) : nullptr) {
        if (record->GetFlags() & control_flag::kEntityReleases)
            ReleaseControl(record);
        else
            UnbindRecord(record);
    }
    m_entities.DestroyEntityById(id);
}

int GameCore::GetEntityCount() const
{
    return m_entity_map ? m_entity_map->Count() : 0;
}

namespace {

// The release function of each kind the factory builds; false for a kind it does not build.
bool FreeFunctionOfKind(int kind, DrawFreeFunction& free_function)
{
    switch (static_cast<EntityKind>(kind)) {
    case EntityKind::Plane:
    case EntityKind::Sprite:
    case EntityKind::Clone:
    case EntityKind::QuadAnim:
    case EntityKind::Points:
    case EntityKind::RecordList:
    case EntityKind::Text:
    case EntityKind::Particles:
        free_function = FreeFunctionForKind(static_cast<EntityKind>(kind));
        return true;
    default:
        return false;
    }
}

} // namespace

Entity* GameCore::CreateEntity(int kind, const char* name, int x, int y, int width, int height, double angle,
                               int z, int shown, double alpha)
{
    DrawFreeFunction free_function = nullptr;
    // Checked before an id is drawn, so a refused kind uses none up.
    if (!m_entity_map || !FreeFunctionOfKind(kind, free_function))
        return nullptr;
    Entity entity(static_cast<EntityKind>(kind), free_function);
    entity.SetGeometry(name, x, y, width, height, angle, z, shown, alpha);
    entity.SetId(NewEntityId());
    return m_entity_map->Store(std::move(entity));
}

Entity* GameCore::FindEntity(std::int32_t id)
{
    return m_entity_map ? m_entity_map->FindEntity(id) : nullptr;
}

std::int32_t GameCore::EntityIdAtAddress(const void* entity) const
{
    return m_entity_map && entity ? m_entity_map->IdAtAddress(entity) : 0;
}

int GameCore::AddChild(std::int32_t parent_id, std::int32_t child_id, int link_flags)
{
    Entity* parent = FindEntity(parent_id);
    if (!parent) {
        WriteLogText("添加子实体错误，父体不存在");
        return 0;
    }
    Entity* child = FindEntity(child_id);
    if (!child) {
        WriteLogText("添加子实体错误，子体不存在");
        return 0;
    }
    return AddChildPtr(parent, child, link_flags);
}

int GameCore::AddChildPtr(Entity* parent, Entity* child, int link_flags)
{
    // The parent must not be null here; AddChild makes that check for callers that only have ids.
    return static_cast<int>(parent->AddLink(child, static_cast<std::uint32_t>(link_flags)));
}

void GameCore::RemoveChild(std::int32_t parent_id, std::int32_t child_id)
{
    Entity* parent = FindEntity(parent_id);
    if (!parent) {
        WriteLogText("去除子实体错误，父体不存在");
        return;
    }
    parent->RemoveLink(child_id);
}

int GameCore::Render(PixelBuffer& target)
{
    return m_display->Render(m_now, target);
}

Entity* GameCore::BoundOnTopLayer(ControlRecord* record)
{
    constexpr int kTopLayer = 4;
    Entity* entity = record ? FindEntity(record->GetEntityId()) : nullptr;
    // A missing record, an unbound one and an entity on another layer all give null, and CaptureOn
    // and CaptureOff then do nothing.
    return entity && entity->GetDisplayLayer() == kTopLayer ? entity : nullptr;
}

void GameCore::CaptureOn(std::int32_t control_id)
{
    Entity* entity = BoundOnTopLayer(FindControl(control_id));
    if (!entity)
        return;
    // The holder is told before the display switches, because GetFocusEntity answers from the
    // display's captured entity and would afterwards name the new one.
    if (std::int32_t holder = GetFocusEntity())
        SendEvent(holder, control_event::kCaptureLost, EventData {}, post_mode::kDeliverNow);
    m_display->CaptureItem(entity->GetHandle());
    // Looked up again by id, because the previous holder's handler has run in between and may have
    // deleted the record.
    if (ControlRecord* record = FindControl(control_id))
        record->SendToOwner(control_event::kCaptureGained, nullptr);
}

void GameCore::CaptureOff(std::int32_t control_id)
{
    Entity* entity = BoundOnTopLayer(FindControl(control_id));
    if (!entity)
        return;
    m_display->ReleaseCapture(entity->GetHandle());
    if (ControlRecord* record = FindControl(control_id))
        record->SendToOwner(control_event::kCaptureLost, nullptr);
    // Asked again after the release: if the display now reports another captured entity, its
    // control learns that it has the capture.
    if (std::int32_t holder = GetFocusEntity())
        SendEvent(holder, control_event::kCaptureGained, EventData {}, post_mode::kDeliverNow);
}

std::int32_t GameCore::GetFocusEntity()
{
    Entity* entity = FindEntity(m_display->GetCaptured());
    // This is the id of the control bound to the captured entity, not the entity's own id, and it
    // is unrelated to the value SetFocus stores.
    return entity ? entity->GetControlId() : 0;
}

// ---- control records ----

ControlRecord* GameCore::NewControl()
{
    std::int32_t id = NewControlId();
    // Built in place inside the map, since a record can be neither copied nor moved.
    auto [it, inserted] = m_controls.try_emplace(id);
    ControlRecord& record = it->second;
    // The silent setter is used because the record has no owner to notify yet.
    record.SetEnabledFlag(1);
    record.SetId(id);
    record.SetEntities(&m_entities);
    return &record;
}

// Takes the entity away from any record that holds it, then binds it to this record.
void GameCore::BindRecord(ControlRecord& record, std::int32_t entity_id, int flags)
{
    std::int32_t old_id = m_entities.GetEntityControl(entity_id);
    // The old record loses only its entity id and keeps its flags and handlers. If the record
    // already holds this entity, old is the record itself and the id is put back just below.
    if (ControlRecord* old = old_id ? FindControl(old_id) : nullptr) {
        WriteLogText("控件申请冲突，申请绑定实体已被其他控件绑定!");
        WriteLogText("强制解除原有绑定，可能造成逻辑错误，care!");
        old->SetEntityId(0);
    }
    record.SetEntityId(entity_id);
    m_entities.SetEntityControl(entity_id, record.GetId());
    // Handlers set while the record was unbound had no entity to mark, so the hit-test flag is
    // made up for here.
    if (!m_entities.GetEntityHitTest(entity_id) && record.AnyHandler())
        m_entities.SetEntityHitTest(entity_id, 1);
    // Flags are replaced, not merged: a record with an owned extra block needs kOwnsExtra passed
    // again, or the block is no longer freed with it.
    record.SetFlags(static_cast<std::uint32_t>(flags));
}

ControlRecord* GameCore::AllocControl(std::int32_t entity_id, int flags)
{
    if (!m_entities.FindEntity(entity_id)) {
        WriteLogText("控件申请失败，未能获取指定实体");
        return nullptr;
    }
    ControlRecord* record = NewControl();
    BindRecord(*record, entity_id, flags);
    return record;
}

int GameCore::BindControl(ControlRecord* record, std::int32_t entity_id, int flags)
{
    if (!record) {
        WriteLogText("控件绑定失败，控件不存在");
        return 0;
    }
    if (entity_id == 0 || !m_entities.FindEntity(entity_id)) {
        WriteLogText("控件绑定失败，指定实体不能为空");
        return 0;
    }
    BindRecord(*record, entity_id, flags);
    return 1;
}

int GameCore::UnbindControl(std::int32_t control_id)
{
    return UnbindRecord(FindControl(control_id));
}

int GameCore::UnbindRecord(ControlRecord* record)
{
    if (!record) {
        WriteLogText("控件解除失败，控件不存在");
        return 0;
    }
    // A record without an entity succeeds and just has its flags cleared. One whose entity cannot
    // be found fails and keeps both its entity id and its flags.
    if (std::int32_t entity_id = record->GetEntityId()) {
        if (!m_entities.FindEntity(entity_id)) {
            WriteLogText("控件解除失败，未能获取指定实体");
            return 0;
        }
        m_entities.SetEntityControl(entity_id, 0);
        m_entities.SetEntityHitTest(entity_id, 0);
    }
    record->SetEntityId(0);
    record->SetFlags(0);
    return 1;
}

ControlRecord* GameCore::FindControl(std::int32_t id)
{
    auto it = m_controls.find(id);
    return it == m_controls.end() ? nullptr : &it->second;
}

std::uint64_t GameCore::ClickableDigest() const
{
    // FNV-1a over the ids of each clickable control and its entity, in id order.
    constexpr std::uint64_t kOffset = 14695981039346656037ULL;
    constexpr std::uint64_t kPrime = 1099511628211ULL;
    std::uint64_t digest = kOffset;
    for (const auto& [id, record] : m_controls) {
        if (!record.IsClickEnabled() || record.GetEntityId() == 0)
            continue;
        // Whole 32-bit ids are mixed in, one multiplication each, where standard FNV-1a goes byte
        // by byte, so the result matches only digests made here.
        for (std::int32_t word : { id, record.GetEntityId() })
            digest = (digest ^ static_cast<std::uint32_t>(word)) * kPrime;
    }
    return digest;
}

int GameCore::AddChildControl(ControlRecord* parent, ControlRecord* child)
{
    if (!parent || !child)
        return 0;
    return AddChildControlById(parent->GetId(), child->GetId());
}

int GameCore::AddChildControlById(std::int32_t parent, std::int32_t child)
{
    if (!FindControl(parent)) {
        WriteLogText("控件添加错误：父控件不存在");
        return 0;
    }
    ControlRecord* record = FindControl(child);
    if (!record) {
        WriteLogText("控件添加错误：子控件不存在");
        return 0;
    }
    // The link is kept only in the child, so a second call moves it to the new parent.
    record->SetParentId(parent);
    return 999999;
}

int GameCore::ReleaseControl(ControlRecord* record)
{
    if (!record)
        return 0;
    if (std::int32_t entity_id = record->GetEntityId(); entity_id && m_entities.FindEntity(entity_id)) {
        m_entities.SetEntityHitTest(entity_id, 0);
        // The entity may already name another control, and that binding must survive.
        if (m_entities.GetEntityControl(entity_id) == record->GetId())
            m_entities.SetEntityControl(entity_id, 0);
    }
    record->SetEntityId(0);
    // The owner is read now because erasing the record destroys it and frees its owned extra
    // block; afterwards its address may only be compared.
    ControlBase* owner = record->GetOwner();
    record->SetOwner(nullptr);
    // The record is found by address: Reset may have cleared its id.
    for (auto it = m_controls.begin(); it != m_controls.end(); ++it) {
        if (&it->second == record) {
            m_controls.erase(it);
            break;
        }
    }
    if (owner) {
        // Clears the object's pointer to the erased record before the object itself is released,
        // so its cleanup cannot reach it.
        if (owner->GetRecord() == record)
            owner->SetRecord(nullptr);
        RemoveControlObject(owner);
    }
    return 1;
}

int GameCore::DeleteControl(std::int32_t id)
{
    ControlRecord* record = FindControl(id);
    if (!record) {
        WriteLogText("控件删除错误：目标控件不存在");
        return 0;
    }
    std::int32_t entity_id = record->GetEntityId();
    // The entity is deleted only if it still names this control, so one that has since been bound
    // elsewhere is spared.
    if ((record->GetFlags() & control_flag::kDeletesEntity) && entity_id &&
        m_entities.GetEntityControl(entity_id) == id)
        DeleteEntity(entity_id);
    // Deleting the entity may already have released this record through kEntityReleases. The fresh
    // lookup by id tells, without reading the old pointer.
    if (ControlRecord* still = FindControl(id); still == record)
        ReleaseControl(record);
    return 1;
}

void GameCore::DeleteAllControls()
{
    // Starts again from the first entry each time, because deleting one control can remove others
    // and would invalidate a kept iterator.
    while (!m_controls.empty()) {
        std::int32_t id = m_controls.begin()->first;
        DeleteControl(id);
        // A record whose id no longer matches its key is released directly.
        if (!m_controls.empty() && m_controls.begin()->first == id)
            ReleaseControl(&m_controls.begin()->second);
    }
}

ControlObject* GameCore::AddControlObject(std::unique_ptr<ControlObject> object)
{
    ControlObject* raw = object.get();
    if (raw)
        m_objects.push_back(std::move(object));
    return raw;
}

void GameCore::RemoveControlObject(ControlBase* object)
{
    for (auto it = m_objects.begin(); it != m_objects.end(); ++it) {
        if (it->get() != object)
            continue;
        // Taken out of the list before any cleanup runs, so code called from that cleanup no
        // longer finds the object there.
        std::unique_ptr<ControlObject> owned = std::move(*it);
        m_objects.erase(it);
        // During a delivery this may be the very object whose OnEvent is still running, so it is
        // parked until the outermost delivery ends.
        if (m_delivery_depth > 0) {
            m_deferred_destroys.push_back(std::move(owned));
        } else {
            owned->ReleaseClassData();
            owned.reset();
        }
        return;
    }
    // Not ours (the engine object itself, a member of someone else): never deleted here.
}

ControlObject* GameCore::RegisterControlObject(std::unique_ptr<ControlObject> object)
{
    ControlObject* raw = AddControlObject(std::move(object));
    if (!raw)
        return nullptr;
    // Core, record and owner must all be in place before Subscribe, which sets up handler slots.
    raw->Attach(this);
    ControlRecord* record = NewControl();
    raw->SetRecord(record);
    record->SetOwner(raw);
    raw->Subscribe();
    return raw;
}

ControlObject* GameCore::ControlObjectAt(const void* address) const
{
    if (!address)
        return nullptr;
    // The address is only compared, not dereferenced. The dynamic_cast gives the start of the
    // complete object, which can differ from its ControlObject part under multiple inheritance, so
    // either address is accepted.
    for (const auto& owned : m_objects)
        if (static_cast<const void*>(owned.get()) == address ||
            dynamic_cast<const void*>(owned.get()) == address)
            return owned.get();
    return nullptr;
}

ControlRecord* GameCore::FindControlByAddress(const void* record)
{
    if (!record)
        return nullptr;
    for (auto& [id, stored] : m_controls)
        if (&stored == record)
            return &stored;
    return nullptr;
}

int GameCore::SetFocus(std::int32_t control_id)
{
    return std::exchange(m_focus, control_id);
}

// ---- events ----

void GameCore::Enqueue(GameEvent event)
{
    m_events.push_back(std::move(event));
}

int GameCore::DeliverToRecord(std::int32_t target, GameEvent event)
{
    ControlRecord* record = FindControl(target);
    if (!record)
        return 0; // dropped: owned data goes with the event
    // The handler's result is dropped: 1 means that a record was found, not that the event was
    // handled. Owned data is freed when this call returns.
    record->CallOnEvent(&event);
    return 1;
}

int GameCore::PostEvent(GameEvent event, int mode)
{
    if (event.type == 0)
        return 0;
    // Without a target the event is queued whatever the mode, even kDeliverNow; kNoDefault only
    // leaves the target at 0.
    if (event.target == 0) {
        if (mode != post_mode::kNoDefault)
            event.target = m_default_target;
        Enqueue(std::move(event));
        return 1;
    }
    if (mode == post_mode::kQueue) {
        Enqueue(std::move(event));
        return 1;
    }
    // Copied out first, because the arguments of one call have no fixed evaluation order and the
    // event is moved from there.
    std::int32_t target = event.target;
    return DeliverToRecord(target, std::move(event));
}

int GameCore::SendEvent(std::int32_t target, std::int32_t type, EventData data, int mode)
{
    if (type == 0)
        return 0;
    // Only kDeliverNow delivers at once here. PostEvent does so for any mode but kQueue, so a
    // nonzero target with kNoDefault is queued here but delivered there.
    if (target != 0 && mode == post_mode::kDeliverNow)
        return DeliverToRecord(target, GameEvent { type, std::move(data), target });
    if (target == 0 && mode != post_mode::kNoDefault)
        target = m_default_target;
    Enqueue(GameEvent { type, std::move(data), target });
    return 1;
}

int GameCore::PostFocusEvent(std::int32_t type, EventData data)
{
    if (type == 0)
        return 0;
    // Goes to the default target, not to the control stored by SetFocus.
    Enqueue(GameEvent { type, std::move(data), m_default_target });
    return 1;
}

GameEvent GameCore::PopEvent()
{
    if (m_events.empty())
        return GameEvent {};
    GameEvent event = std::move(m_events.front());
    m_events.pop_front();
    return event;
}

int GameCore::DeliverToObject(ControlBase& object, const GameEvent& event)
{
    // Only the outermost delivery starts the hold. A handler that sends an event at once raises
    // the depth to 2, and its return to 1 releases nothing.
    if (m_delivery_depth++ == 0 && m_entity_map)
        m_entity_map->HoldRemovals(true);
    int handled = object.OnEvent(&event);
    if (--m_delivery_depth == 0)
        EndDelivery();
    return handled;
}

void GameCore::EndDelivery()
{
    // Objects are destroyed while entity removals are still held, so entities they delete on the
    // way out are covered by the flush below.
    FlushDeferredDestroys();
    if (m_entity_map) {
        m_entity_map->HoldRemovals(false);
        m_entity_map->FlushRemovals();
    }
}

void GameCore::FlushDeferredDestroys()
{
    while (!m_deferred_destroys.empty()) {
        std::vector<std::unique_ptr<ControlObject>> batch;
        // The batch is swapped out so that cleanup code can add to the member list without
        // changing the vector being walked; the outer loop picks up what was added.
        batch.swap(m_deferred_destroys);
        for (auto& object : batch) {
            object->ReleaseClassData();
            object.reset();
        }
    }
}

} // namespace engine
