#pragma once
// One of a control record's 30 handler slots: for mouse event kind k on the control, slot k names
// the engine event to post. Its data belongs to whoever set the slot: it is posted borrowed.

#include "engine/core/GameEvent.h"

#include <cstdint>

namespace engine {

inline constexpr unsigned kHandlerSlotCount = 30;

struct HandlerSlot
{
    std::int32_t code { 0 }; // 0 = slot empty
    void* data { nullptr };  // nullptr: the mouse control posts a copy of its mouse state
    std::int32_t target { 0 };

    GameEvent ToEvent() const { return GameEvent { code, EventData::Borrowed(data), target }; }
};

} // namespace engine
