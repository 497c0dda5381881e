#pragma once
// The draw record of an entity: what the renderer draws for it. Its kind selects the drawing and
// the data it holds. The entity owns the record and the record owns its data: dropping the record
// frees the data with everything the data itself owns. Pointers the data keeps to pictures or
// lists that live elsewhere are borrowed and named so.

#include "engine/entities/EntityKind.h"
#include "engine/entities/EntityListData.h"
#include "engine/entities/FrameList.h"
#include "engine/entities/ParticleEmitter.h"
#include "engine/pixels/Colour.h"
#include "engine/pixels/ImageRes.h"
#include "engine/text/TextCanvas.h"

#include <cstdint>
#include <memory>
#include <variant>

namespace engine {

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
    const ImageRes* bound { nullptr }; // borrowed from the resource manager; null when the id is 0
};

// Clone data: the display item whose draw record the clone draws with its own transform.
struct CloneData
{
    std::int32_t handle { 0 };
    std::int32_t layer { 0 };
};

using DrawData =
    std::variant<std::monostate, std::unique_ptr<SpriteData>, std::unique_ptr<FrameListState>,
                 std::unique_ptr<PointListData>, std::unique_ptr<RecordListData>, std::unique_ptr<CloneData>,
                 std::unique_ptr<TextCanvas>, std::unique_ptr<ParticleEmitter>>;

struct EntityDrawRecord
{
    EntityKind kind { EntityKind::Plane };
    std::int32_t image { 0 };     // sprite: its image; quad animation: the first key's image
    std::int32_t data_size { 0 }; // 32 sprite, 64 quad, 36 points, 4 records, 8 clone, 4 particles
    std::int32_t width { 0 };
    std::int32_t height { 0 };
    DrawData data {};
    std::int32_t extra { 0 }; // sprite: back colour; points, records, particles: 2

    // The data of type T, or null when the record holds another kind of data (or none).
    template <typename T> T* data_as() const
    {
        const std::unique_ptr<T>* p = std::get_if<std::unique_ptr<T>>(&data);
        return p ? p->get() : nullptr;
    }
};

} // namespace engine
