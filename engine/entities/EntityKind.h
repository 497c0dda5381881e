#pragma once
// The kind codes of engine entities.

#include <cstdint>

namespace engine {

enum class EntityKind : std::int32_t
{
    Plane = 0,
    Sprite = 1, // "BIT_SINGLE" in the engine's messages
    QuadAnim = 16,
    Points = 256,
    RecordList = 512,
    Clone = 1024,
    Text = 4096,
    Particles = 0x10000,
};

} // namespace engine
