#pragma once
// What the core's control records and timed effects need of the entity map, reached by entity id
// only. Records and effects keep ids, never entity pointers: an entity deleted behind their back
// is simply not found any more.

#include <cstdint>

namespace engine {

class Entity;

class EntityDirectory
{
public:
    virtual ~EntityDirectory() = default;

    // The stored entity, nullptr when there is none with that id.
    virtual Entity* FindEntity(std::int32_t id) = 0;
    // Whether the entity exists and lies on a display layer.
    virtual bool IsEntityAttached(std::int32_t id) = 0;
    virtual int GetEntityHitTest(std::int32_t id) = 0;
    virtual void SetEntityHitTest(std::int32_t id, int on) = 0;
    // The id of the control record bound to the entity (0 = none).
    virtual std::int32_t GetEntityControl(std::int32_t id) = 0;
    virtual void SetEntityControl(std::int32_t id, std::int32_t control_id) = 0;
    // The first child link of the entity: false when it has none.
    virtual bool FirstChildLink(std::int32_t id, std::int32_t& child_id, std::uint32_t& flags) = 0;
    virtual void RemoveChildLink(std::int32_t parent_id, std::int32_t child_id) = 0;
    // Releases one entity (its children are the caller's business) and removes it from the map.
    virtual void DestroyEntityById(std::int32_t id) = 0;
};

} // namespace engine
