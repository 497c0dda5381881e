#pragma once
// The draw record of an entity: what the renderer draws for it. Its kind selects the drawing and
// the data it points to. The entity owns the record and its data (the entity's release function
// frees them); the record itself only points.

#include "engine/Colour.h"
#include "engine/EntityKind.h"

#include <cstdint>
#include <variant>

namespace engine {

struct ImageRes;
struct FrameListState;
struct PointListData;
struct RecordListData;
struct TextCanvas;
struct ParticleEmitter;

// Sprite data: a frame of an image. Frames lie one below the other (frame n at source y =
// n × image height).
struct SpriteData
{
    std::int32_t image { 0 }; // resource id
    std::int32_t source_x { 0 };
    std::int32_t source_y { 0 };
    std::int32_t frame_width { 0 };
    std::int32_t frame_height { 0 };
    ColourRef back_colour { kKeyColour }; // blend colour for the blitter, kKeyColour = none
    std::uint16_t frame { 0 };
    const ImageRes* bound { nullptr }; // null when the id is 0
};

// Clone data: the display item whose draw record the clone draws with its own transform.
struct CloneData
{
    std::int32_t handle { 0 };
    std::int32_t layer { 0 };
};

using DrawData = std::variant<std::monostate, SpriteData*, FrameListState*, PointListData*, RecordListData*,
                              CloneData*, TextCanvas*, ParticleEmitter*>;

struct EntityDrawRecord
{
    EntityKind kind { EntityKind::Plane };
    std::int32_t image { 0 };     // sprite: its image; quad animation: the first key's image
    std::int32_t data_size { 0 }; // 32 sprite, 64 quad, 36 points, 4 records, 8 clone, 4 particles
    std::int32_t width { 0 };
    std::int32_t height { 0 };
    DrawData data {};
    std::int32_t extra { 0 }; // sprite: back colour; points, records, particles: 2

    // The data pointer of type T*, or null when the record holds another kind of data.
    template <typename T> T* data_as() const
    {
        T* const* p = std::get_if<T*>(&data);
        return p ? *p : nullptr;
    }
};

} // namespace engine
