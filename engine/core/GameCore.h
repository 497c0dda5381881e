#pragma once
// The store at the centre of the engine: the control records (by id) and the control objects
// registered with it, the Apply queue of timed effects with its sequence locks, the engine event
// queue, the id counters and the frame gate. Entities are reached through the entity directory
// by id. Everything runs on the user-interface thread; nothing locks.
//
// Ownership: the core owns the control objects added with AddControlObject and nothing else. An
// object deleted while an event is being delivered (a handler deleting its own control) is moved
// to a deferred destroy list and destroyed when the outermost delivery returns.

#include "engine/core/Apply.h"
#include "engine/core/AudioPlayer.h"
#include "engine/core/ControlBase.h"
#include "engine/core/ControlRecord.h"
#include "engine/core/GameEvent.h"
#include "engine/pixels/PixelBuffer.h"

#include <cstdint>
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <vector>

namespace engine {

class DisplayList;
class EngineClock;
class Entity;
class EntityDirectory;
class EntityMap;

// Whether a new value of the Apply or event id counter earns the log warning.
bool IdCounterAlarm(std::uint32_t value);

// A group of Applies whose end waits for the core's clean-up. The engine itself hands the core
// none; a game may (`GameCore::AddDeferredGroup`). At clean-up its completion event is queued
// untargeted with its event data, its own data is freed and, while it is active, each of its
// Applies is cancelled (level 3, mode 0).
struct DeferredGroup
{
    int active { 0 };
    std::vector<std::int32_t> applies;
    EventData data;
    std::int32_t event_type { 0 };
    EventData event_data;
};

class GameCore
{
public:
    // The engine's core: it owns the entity map and the display list. The clock is borrowed.
    explicit GameCore(EngineClock& clock);
    // A core over someone else's entities (tests of the control and effect logic); the operations
    // that need stored entities themselves (factory, links, capture) do nothing then.
    GameCore(EngineClock& clock, EntityDirectory& entities);
    GameCore(const GameCore&) = delete;
    GameCore& operator=(const GameCore&) = delete;
    ~GameCore();

    // Shutdown: ends the deferred groups, then every Apply without completion events, then
    // deletes every control and releases every entity.
    void Cleanup();
    // The core keeps the group until its clean-up; while it holds one it has work (HasWork).
    void AddDeferredGroup(DeferredGroup group) { m_deferred_groups.push_back(std::move(group)); }

    // Ids: pre-incremented, the first of each kind is 1; 0 is never issued.
    std::int32_t NewEntityId();
    std::int32_t NewApplyId();
    std::int32_t NewEventId();
    std::int32_t NewControlId();

    std::uint32_t GameClock();
    std::uint32_t GetNow() const { return m_now; }
    void SetFrameInterval(int ms) { m_frame_interval = ms; }
    int GetFrameInterval() const { return m_frame_interval; }
    // 1 once a frame interval has passed since the last frame that passed; no backlog.
    int FrameDue();
    // Milliseconds from now until the frame gate opens, 0 when it is open.
    int MsUntilFrameDue();
    // Frames the gate would have opened since the last frame that passed, had it been asked every
    // millisecond; SkipFrames moves the gate on by that many, as if they had passed.
    int FramesDueSince(std::uint32_t now) const;
    void SkipFrames(int frames);
    int HasWork() const;
    // Whether an Apply would step or a command would run in the next pass: a queued record, or an
    // active one that does not wait (for a resume, its group or a lock).
    bool HasRunningApplies() const;

    int GetApplyCount() const;
    int GetEventCount() const { return static_cast<int>(m_events.size()); }
    int GetControlObjectCount() const { return static_cast<int>(m_objects.size()); }
    int GetControlCount() const { return static_cast<int>(m_controls.size()); }

    EntityDirectory& Entities() { return m_entities; }
    // The engine's sound; stopped when the core ends.
    AudioPlayer& GetAudio() { return m_audio; }
    DisplayList& GetDisplayList() { return *m_display; }
    int GetEntityCount() const;

    // Entities. The factory builds kinds 0 (plane), 1 (sprite), 16 (quad animation), 256 (point
    // list), 512 (record list), 1024 (clone), 4096 (text) and 0x10000 (particle emitter); any other
    // kind gives nullptr and issues no id. The entity is not yet on a display layer.
    Entity* CreateEntity(int kind, const char* name, int x, int y, int width, int height, double angle, int z,
                         int shown, double alpha);
    Entity* FindEntity(std::int32_t id);
    // The id of the stored entity at that address (compared by address only), 0 when none is.
    std::int32_t EntityIdAtAddress(const void* entity) const;
    // Deletion cancels the entity's Applies (level <= 7, mode 0), releases its capture, then
    // destroys it.
    void DeleteEntity(std::int32_t id);
    // Children linked with bit 0 are deleted, the others unlinked; the bound control is released
    // (flag 0x80) or unbound; then the entity is released and removed.
    void DestroyEntity(std::int32_t id);
    int AddChild(std::int32_t parent_id, std::int32_t child_id, int link_flags);
    int AddChildPtr(Entity* parent, Entity* child, int link_flags);
    void RemoveChild(std::int32_t parent_id, std::int32_t child_id);
    // One frame of the display list at the current time stamp; negative on failure.
    int Render(PixelBuffer& target);

    // Mouse capture on the top display layer (4).
    void CaptureOn(std::int32_t control_id);
    void CaptureOff(std::int32_t control_id);
    // The control bound to the entity that holds the capture, 0 when none.
    std::int32_t GetFocusEntity();

    // Control records.
    ControlRecord* NewControl();
    ControlRecord* AllocControl(std::int32_t entity_id, int flags);
    int BindControl(ControlRecord* record, std::int32_t entity_id, int flags);
    int UnbindControl(std::int32_t control_id);
    int UnbindRecord(ControlRecord* record);
    ControlRecord* FindControl(std::int32_t id);
    // A digest of the controls a click can reach now (enabled, bound to an entity, with a click
    // handler): it changes when a button lights or goes out or a tile becomes playable, so that a
    // host can tell whether a click made earlier would still press what the player saw.
    std::uint64_t ClickableDigest() const;
    int AddChildControl(ControlRecord* parent, ControlRecord* child);
    int AddChildControlById(std::int32_t parent, std::int32_t child);
    int ReleaseControl(ControlRecord* record);
    int DeleteControl(std::int32_t id);
    void DeleteAllControls();
    // The core owns the object from now on.
    ControlObject* AddControlObject(std::unique_ptr<ControlObject> object);
    // Destroys a listed object (deferred while a delivery runs); an object the core does not own
    // is left alone.
    void RemoveControlObject(ControlBase* object);
    // The registration sequence: add, attach, new record, owner, subscribe.
    ControlObject* RegisterControlObject(std::unique_ptr<ControlObject> object);
    int SetFocus(std::int32_t control_id);
    std::int32_t GetFocus() const { return m_focus; }
    std::int32_t GetDefaultTarget() const { return m_default_target; }
    // The record id of the engine's mouse control (set when the engine registers it), 0 = none.
    void SetMouseControlId(std::int32_t id) { m_mouse_control_id = id; }
    std::int32_t GetMouseControlId() const { return m_mouse_control_id; }
    // The engine object that owns this core (set at its start-up; not owned), null when none.
    void SetEngineObject(ControlObject* object) { m_engine_object = object; }
    ControlObject* GetEngineObject() const { return m_engine_object; }
    // The control object the core owns at that address (compared by address only, as its
    // ControlObject or as its whole object), nullptr when it owns none there.
    ControlObject* ControlObjectAt(const void* address) const;
    // The record stored at that address, nullptr when the map holds none there.
    ControlRecord* FindControlByAddress(const void* record);

    // Events. Owned data is freed whenever the event is dropped or delivered; borrowed data never.
    int PostEvent(GameEvent event, int mode);
    int SendEvent(std::int32_t target, std::int32_t type, EventData data, int mode);
    int PostFocusEvent(std::int32_t type, EventData data);
    // The first queued event; type 0 when the queue is empty.
    GameEvent PopEvent();
    // Delivers an event to an object, deferring the destruction of objects deleted meanwhile.
    int DeliverToObject(ControlBase& object, const GameEvent& event);
    bool InDelivery() const { return m_delivery_depth > 0; }

    // Timed effects.
    int AddApply(std::int32_t target_id, ApplyParams params, ApplyCallback callback, int group, int flags,
                 int hold, int level);
    int AddApplyRec(std::int32_t target_id, ApplyParams params, ApplyCallback callback, int group, int flags,
                    int hold, int level);
    void PushCommand(const Apply& command);
    int RunApplies();
    void DrainPending();
    void RunCommand(const Apply& command);
    void EndApply(Apply& record, int post);
    void DropApply(Apply& record, int post);
    void ClearApplies();
    void WakeApply(Apply& record);
    int ResumeApply(std::int32_t id);
    int ResumeApplyEx(std::int32_t id, std::uint32_t flags);
    int ResumeAppliesOf(std::int32_t entity_id);
    int SuspendApply(std::int32_t id, std::int32_t other);
    int SuspendAppliesOf(std::int32_t entity_id, std::int32_t other);
    void CancelApply(std::int32_t id, int level, int mode);
    void CancelAppliesOf(std::int32_t entity_id, int level, int mode);
    void CancelGroup(std::int32_t group, int level, int mode);
    int HasApplyOn(std::int32_t entity_id) const;
    int IsGroupActive(std::int32_t group) const;
    // The active record with that id, nullptr when none (for callers that inspect it).
    const Apply* FindActiveApply(std::int32_t id) const;
    int GetPendingCount() const { return static_cast<int>(m_pending.size()); }

    // Sequence locks.
    int SetCurrentLock(std::int32_t lock);
    int SetOuterLock(std::int32_t lock);
    int GetCurrentLock() const { return m_current_lock; }
    int GetOuterLock() const { return m_outer_lock; }
    int NewLock();
    void LinkLock(std::int32_t parent, std::int32_t child);
    void ChainLocks(std::int32_t a, std::int32_t b);
    void OpenLock(std::int32_t id);
    void CloseLock(std::int32_t id);
    void ReleaseLock(std::int32_t id, int mode);
    void WakeGroupHead(std::int32_t group);
    int LockCount(std::int32_t id) const;
    int LockPredecessor(std::int32_t id) const;
    int LockParent(std::int32_t id) const;
    bool HasLock(std::int32_t id) const { return m_locks.count(id) != 0; }

private:
    using ApplyList = std::list<Apply>;

    int DeliverToRecord(std::int32_t target, GameEvent event);
    void Enqueue(GameEvent event);
    void FlushDeferredDestroys();
    void BindRecord(ControlRecord& record, std::int32_t entity_id, int flags);
    Apply* FindActive(std::int32_t id);
    template <typename Match> void CancelMatching(Match match, int level, int mode);
    void ActivatePending(Apply record);
    void OpenLockAt(std::int32_t id, int depth);
    void FinishLock(std::int32_t id, const SequenceLock& lock);
    void RunNextStepCommand();

    void EndDeferredGroups();
    void EndDelivery();
    void InstallDrawers();
    Entity* BoundOnTopLayer(ControlRecord* record);

    EngineClock& m_clock;
    std::unique_ptr<DisplayList> m_display;
    std::unique_ptr<EntityMap> m_entity_map; // null when the entities are someone else's
    EntityDirectory& m_entities;
    std::map<std::int32_t, ControlRecord> m_controls;
    std::vector<DeferredGroup> m_deferred_groups;
    ApplyList m_active;
    std::vector<Apply> m_pending;
    std::map<std::int32_t, SequenceLock> m_locks;
    std::deque<GameEvent> m_events;
    std::list<std::unique_ptr<ControlObject>> m_objects;
    std::vector<std::unique_ptr<ControlObject>> m_deferred_destroys;
    std::uint32_t m_entity_ids { 0 };
    std::uint32_t m_apply_ids { 0 };
    std::uint32_t m_event_ids { 0 };
    std::uint32_t m_control_ids { 0 };
    std::int32_t m_focus { 0 };
    std::uint32_t m_now { 0 };
    int m_frame_interval { 40 };
    std::uint32_t m_last_frame { 0 };
    std::int32_t m_outer_lock { 0 };
    std::int32_t m_current_lock { 0 };
    std::int32_t m_default_target { 0 };
    std::int32_t m_mouse_control_id { 0 };
    ControlObject* m_engine_object { nullptr };
    AudioPlayer m_audio;
    int m_delivery_depth { 0 };
    bool m_in_pass { false };
};

} // namespace engine
