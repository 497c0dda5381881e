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
    // Releases the entity and removes it from the map, with its cascade.
    virtual void DestroyEntityById(std::int32_t id) = 0;
};

} // namespace engine
