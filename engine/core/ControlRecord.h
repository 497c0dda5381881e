#pragma once
// The record of one control in the core's control map: its flags, parent, enabled state, the
// table of 30 handler slots, its binding to an entity and the object that receives its events.
// The bound entity is kept by id and reached through the core's entity directory, so a record
// never holds a pointer to an entity that has gone.

#include "engine/core/GameEvent.h"
#include "engine/core/HandlerSlot.h"

#include <array>
#include <cstdint>
#include <memory>

namespace engine {

class ControlBase;
class EntityDirectory;

namespace control_flag {
inline constexpr std::uint32_t kDeletesEntity = 0x10;  // deleting the control deletes its entity
inline constexpr std::uint32_t kOwnsExtra = 0x20;      // the extra block is freed with the record
inline constexpr std::uint32_t kEntityReleases = 0x80; // deleting the entity releases the record
} // namespace control_flag

// Engine event codes delivered to control objects by the engine itself.
namespace control_event {
inline constexpr std::int32_t kCaptureGained = 15;
inline constexpr std::int32_t kCaptureLost = 16;
inline constexpr std::int32_t kDisabled = 69;
inline constexpr std::int32_t kEnabled = 70;
} // namespace control_event

class ControlRecord
{
public:
    using FreeFunction = void (*)(void*);

    ControlRecord() = default;
    ControlRecord(const ControlRecord&) = delete;
    ControlRecord& operator=(const ControlRecord&) = delete;
    ~ControlRecord() { FreeExtra(); }

    void AllocHandlers();
    int AnyHandler() const;
    // The bound entity's hit-test flag, 0 when unbound.
    int IsEntityActive() const;
    // The slot when the record is enabled and the slot is set; index 0 … 29.
    HandlerSlot* GetHandler(int index);
    // Stores {code, data, target} in slot index and returns the slot's previous code; 0 for an
    // index above 29. Setting any slot but 0 makes the bound entity hit-testable; setting slot 0
    // when no slot is set any more makes it not hit-testable.
    int SetHandler(unsigned index, int code, int target, void* data);
    int SetHandlerOffset(unsigned index, int base, int target, void* data);
    // Clears id, parent, binding and flags and frees owned extra data; keeps the enabled flag, the
    // handler table and the owner.
    void Reset();
    int IsClickEnabled() const;
    // Stores the flag and tells the owner (event 70 on, 69 off).
    void SetEnabled(int on);
    int CallOnEvent(const GameEvent* event);
    int SendToOwner(int code, void* data);
    void FreeExtra();

    std::uint32_t GetFlags() const { return m_flags; }
    void SetFlags(std::uint32_t flags) { m_flags = flags; }
    std::int32_t GetParentId() const { return m_parent_id; }
    void SetParentId(std::int32_t id) { m_parent_id = id; }
    int GetEnabled() const { return m_enabled; }
    void SetEnabledFlag(int on) { m_enabled = on; }
    std::int32_t GetId() const { return m_id; }
    void SetId(std::int32_t id) { m_id = id; }
    std::int32_t GetEntityId() const { return m_entity_id; }
    void SetEntityId(std::int32_t id) { m_entity_id = id; }
    EntityDirectory* GetEntities() const { return m_entities; }
    void SetEntities(EntityDirectory* entities) { m_entities = entities; }
    ControlBase* GetOwner() const { return m_owner; }
    void SetOwner(ControlBase* owner) { m_owner = owner; }
    void* GetExtra() const { return m_extra; }
    // The block is freed with free_function while the record's flags hold kOwnsExtra.
    void SetExtra(void* extra, FreeFunction free_function);

private:
    void SetBoundHitTest(int on);
    int BoundHitTest() const;

    std::uint32_t m_flags { 0 };
    std::int32_t m_parent_id { 0 };
    int m_enabled { 0 };
    std::unique_ptr<std::array<HandlerSlot, kHandlerSlotCount>> m_handlers;
    std::int32_t m_id { 0 };
    std::int32_t m_entity_id { 0 };
    EntityDirectory* m_entities { nullptr };
    ControlBase* m_owner { nullptr };
    void* m_extra { nullptr };
    FreeFunction m_free_extra { nullptr };
};

} // namespace engine
