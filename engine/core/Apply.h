#pragma once
// A timed effect: a record of the core's Apply queue naming a target entity (by id), a step
// callback and its parameter block, stepped once per rendered frame until the callback reports
// completion. A record with id 0 in the pending list is a command record (cancel, suspend,
// resume, sequence locks) whose flags word is the command code.

#include "engine/core/ApplyParams.h"

#include <cstdint>

namespace engine {

class Entity;
class GameCore;

// One step; nonzero means finished. The target is nullptr for an Apply without target.
using ApplyCallback = int (*)(Entity* target, ApplyParams* params, GameCore* core, std::uint32_t now);

namespace apply_flag {
inline constexpr std::uint32_t kDeleteTarget = 0x1; // delete the target entity when the Apply ends
inline constexpr std::uint32_t kGroupHead = 0x10;
} // namespace apply_flag

// Codes of command records.
namespace apply_command {
inline constexpr std::uint32_t kOpenSequence = 1;
inline constexpr std::uint32_t kNextStep = 2;
inline constexpr std::uint32_t kCloseSequence = 4;
inline constexpr std::uint32_t kOpenLock = 8;
inline constexpr std::uint32_t kWakeGroupHead = 16;
inline constexpr std::uint32_t kResumeEntity = 64;
inline constexpr std::uint32_t kCancel = 256;
inline constexpr std::uint32_t kCancelEntity = 512;
inline constexpr std::uint32_t kSuspendEntity = 4096;
inline constexpr std::uint32_t kSuspend = 8192;
} // namespace apply_command

struct Apply
{
    std::int32_t id { 0 };     // 0 in the active list: cancelled, ended at the next pass
    std::uint32_t flags { 0 }; // apply_flag bits; the command code of a command record
    ApplyParams params;
    std::int32_t target_id { 0 }; // 0 = no target; looked up at every step
    ApplyCallback callback { nullptr };
    std::int32_t group { 0 };
    std::int32_t lock { 0 };
    std::int32_t hold { 0 };      // nonzero: enters the active list waiting; a command's other id
    std::int32_t waiting { 0 };   // low byte: a command's mode
    std::int32_t level { 0 };     // cancel operations reach records of at most their level
    std::int32_t successor { 0 }; // the next Apply of the group; a command's id
};

// A sequence lock: the Applies queued while it is current wait until it opens.
struct SequenceLock
{
    std::int32_t parent { 0 };
    std::int32_t members { 0 };
    std::int32_t predecessor { 0 };
    std::int32_t successor { 0 };
    std::int32_t group { 0 };
    std::int32_t apply { 0 };
    std::int32_t event_type { 0 };
    std::int32_t event_target { 0 };
};

} // namespace engine
