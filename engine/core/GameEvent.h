#pragma once
// An engine event: a type code (0 = no event), a data block and the id of the control it is for
// (0 = untargeted: the engine's system callbacks or the game take it). Events move; an owned data
// block goes with the event and is freed with it.

#include "engine/core/EventData.h"

#include <cstdint>

namespace engine {

struct GameEvent
{
    std::int32_t type { 0 };
    EventData data;
    std::int32_t target { 0 };
};

// How PostEvent and SendEvent deliver (the mode argument).
namespace post_mode {
inline constexpr int kDeliverNow = 0; // a targeted event is delivered at once
inline constexpr int kQueue = 1;      // a targeted event is queued
inline constexpr int kNoDefault = 2;  // an untargeted event keeps target 0
} // namespace post_mode

} // namespace engine
