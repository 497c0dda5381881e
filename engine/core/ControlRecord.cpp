/*
 * Stores handler slots, adjusts the bound entity's hit-test flag as slots change, and passes
 * events on to the owner object. The slot table is allocated by the first SetHandler, so a null
 * table reads as no handler set. The entity is reached by id through the directory, and is left
 * alone while the id is 0 or no directory is set. Events go through the owner's core when it has
 * one, so its delivery bookkeeping covers the handler.
 */
#include "engine/core/ControlRecord.h"

#include "engine/core/ControlBase.h"
#include "engine/core/GameCore.h"
#include "engine/entities/EntityDirectory.h"

namespace engine {

void ControlRecord::AllocHandlers()
{
    m_handlers = std::make_unique<std::array<HandlerSlot, kHandlerSlotCount>>();
}

int ControlRecord::AnyHandler() const
{
    if (!m_handlers)
        return 0;
    for (const HandlerSlot& slot : *m_handlers)
        if (slot.code != 0)
            return 1;
    return 0;
}

int ControlRecord::BoundHitTest() const
{
    if (m_entity_id == 0 || !m_entities)
        return 0;
    return m_entities->GetEntityHitTest(m_entity_id);
}

void ControlRecord::SetBoundHitTest(int on)
{
    if (m_entity_id != 0 && m_entities)
        m_entities->SetEntityHitTest(m_entity_id, on);
}

int ControlRecord::IsEntityActive() const
{
    return BoundHitTest();
}

HandlerSlot* ControlRecord::GetHandler(int index)
{
    if (index < 0 || index >= static_cast<int>(kHandlerSlotCount))
        return nullptr;
    // Disabling only hides the slots; enabling the record again brings the same handlers back.
    if (!m_enabled || !m_handlers)
        return nullptr;
    HandlerSlot& slot = (*m_handlers)[static_cast<unsigned>(index)];
    return slot.code != 0 ? &slot : nullptr;
}

int ControlRecord::SetHandler(unsigned index, int code, int target, void* data)
{
    if (index >= kHandlerSlotCount)
        return 0;
    if (!m_handlers)
        AllocHandlers();
    HandlerSlot& slot = (*m_handlers)[index];
    int previous = slot.code;
    slot = HandlerSlot { code, data, target };
    if (index != 0) {
        if (!BoundHitTest())
            SetBoundHitTest(1);
    } else if (!AnyHandler()) {
        // AnyHandler looked after the store, so a nonzero code just put in slot 0 prevents this.
        SetBoundHitTest(0);
    }
    return previous;
}

int ControlRecord::SetHandlerOffset(unsigned index, int base, int target, void* data)
{
    // With base 100, index 8 stores code 108.
    return SetHandler(index, static_cast<int>(index) + base, target, data);
}

void ControlRecord::Reset()
{
    m_id = 0;
    m_parent_id = 0;
    if (m_entity_id != 0 && m_entities) {
        m_entities->SetEntityControl(m_entity_id, 0);
        m_entities->SetEntityHitTest(m_entity_id, 0);
    }
    m_entity_id = 0;
    // Must run before the flags are cleared, since kOwnsExtra decides whether the block is freed.
    FreeExtra();
    m_flags = 0;
}

int ControlRecord::IsClickEnabled() const
{
    constexpr unsigned kClickSlot = 8;
    return m_enabled && m_handlers && (*m_handlers)[kClickSlot].code != 0 ? 1 : 0;
}

void ControlRecord::SetEnabled(int on)
{
    // Stored first, so the owner's handler already reads the new state.
    m_enabled = on;
    SendToOwner(on ? control_event::kEnabled : control_event::kDisabled, nullptr);
}

int ControlRecord::CallOnEvent(const GameEvent* event)
{
    ControlBase* owner = m_owner;
    if (!owner)
        return 0;
    // The handler may delete this record; nothing of it is touched after the call.
    if (GameCore* core = owner->GetCore())
        return core->DeliverToObject(*owner, *event);
    return owner->OnEvent(event);
}

int ControlRecord::SendToOwner(int code, void* data)
{
    GameEvent event { code, EventData::Borrowed(data), 0 };
    return CallOnEvent(&event);
}

void ControlRecord::SetExtra(void* extra, FreeFunction free_function)
{
    // The old block is freed or merely forgotten according to the flags at this moment.
    FreeExtra();
    m_extra = extra;
    m_free_extra = free_function;
}

void ControlRecord::FreeExtra()
{
    if ((m_flags & control_flag::kOwnsExtra) && m_extra && m_free_extra)
        m_free_extra(m_extra);
    m_extra = nullptr;
    m_free_extra = nullptr;
}

} // namespace engine
