#pragma once
// The entity kinds: the sprite (kind 1), the quad key-frame animation (16), the point list (256),
// the record list (512) and the clone (1024). A kind adds no fields to the entity: each makes
// the entity's draw record and the data it points to, which the display list draws. The classes
// here are views over a stored entity: `SpriteEntity(entity).SetFrame(2)`.
//
// Pictures are found through an ImageLookup (the resource manager by default).

#include "engine/base/BlockPool.h"
#include "engine/entities/DisplayList.h"
#include "engine/entities/Entity.h"
#include "engine/entities/EntityListData.h"
#include "engine/entities/FrameList.h"
#include "engine/entities/PointList.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace engine {

// The resource manager's pictures by id.
ImageLookup DefaultImageLookup();

// The release function of each kind the engine builds; null for a kind it does not know.
DrawFreeFunction FreeFunctionForKind(EntityKind kind);

class SpriteEntity
{
public:
    static constexpr std::int32_t kDataSize = 32;
    static constexpr std::int32_t kDefaultFrameMs = 100;

    explicit SpriteEntity(Entity& entity, ImageLookup images = DefaultImageLookup())
        : m_entity(entity), m_images(std::move(images))
    {
    }

    void SetImage(std::int32_t image, int sx, int sy, int frame_width, int frame_height, ColourRef back);
    void SetImageArgs(std::int32_t image, int sx, int sy, int frame_width, int frame_height, int ignored,
                      ColourRef back);
    ColourRef GetBackColour() const;
    void SetBackColour(ColourRef colour);
    int GetFrame() const;
    int GetFrameCount() const;
    int SetFrame(int n);
    int NextFrame();
    int FrameDuration(int index) const;
    int TotalDuration() const;
    int DurationBetween(int a, int b) const;
    int FrameAtTime(std::uint32_t elapsed);
    SpriteData* Data() const;

private:
    const ImageRes* Image() const;
    int ShowFrame(int frame, bool update);

    Entity& m_entity;
    ImageLookup m_images;
};

class QuadAnimEntity
{
public:
    static constexpr std::int32_t kDataSize = 64;

    explicit QuadAnimEntity(Entity& entity) : m_entity(entity) {}

    // `flags` are frame_flag bits; a list passed with kOwnsLists is deleted with the animation.
    int SetAnimation(FrameList* list, double speed, std::uint32_t flags);
    int SetAnimationRecord(FrameList* list, double speed, std::uint32_t flags);
    void Step(std::uint32_t now);
    void Play();
    int IsPlaying() const;
    FrameListState* State() const;

private:
    Entity& m_entity;
};

class PointsEntity
{
public:
    static constexpr std::int32_t kDataSize = 36;
    static constexpr std::int32_t kItemsPerBlock = 32;

    explicit PointsEntity(Entity& entity) : m_entity(entity) {}
    void Setup();
    PointListData* Data() const;

private:
    Entity& m_entity;
};

class Kind512Entity
{
public:
    static constexpr std::int32_t kDataSize = 4;

    explicit Kind512Entity(Entity& entity) : m_entity(entity) {}
    // Copies the records; the list calls their release functions when it is released.
    void Setup(std::span<const Kind512Record> records);
    RecordListData* Data() const;

private:
    Entity& m_entity;
};

class CloneEntity
{
public:
    static constexpr std::int32_t kDataSize = 8;

    explicit CloneEntity(Entity& entity) : m_entity(entity) {}
    // Draws the source's item with the clone's own geometry; a missing source or a clone source is
    // refused (0). With `copy` the clone takes the source's size, angle and alpha.
    int SetSource(Entity* source, int copy);
    CloneData* Data() const;

private:
    Entity& m_entity;
};

} // namespace engine
