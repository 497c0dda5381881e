#pragma once
// The core's entity map: every entity by id, stored by value, so a pointer to a stored entity
// stays valid until the entity is removed. While an event is being delivered, removed entities
// are only unlinked from the map and freed once the delivery has returned, so a handler that
// deletes the entity it was called for never leaves its caller with a freed entity.

#include "engine/entities/Entity.h"
#include "engine/entities/EntityDirectory.h"

#include <cstdint>
#include <map>
#include <vector>

namespace engine {

class EntityMap final : public EntityDirectory
{
public:
    EntityMap() = default;
    EntityMap(const EntityMap&) = delete;
    EntityMap& operator=(const EntityMap&) = delete;

    // Stores the entity under its id (an existing entity of that id is released first).
    Entity* Store(Entity entity);
    int Count() const { return static_cast<int>(m_entities.size()); }
    // The id of the entity stored at that address (compared by address only), 0 when none is.
    std::int32_t IdAtAddress(const void* entity) const;
    // Releases every entity and empties the map.
    void ReleaseAll();
    // While held, removed entities wait in a list; Flush frees them.
    void HoldRemovals(bool hold) { m_hold = hold; }
    void FlushRemovals() { m_removed.clear(); }

    Entity* FindEntity(std::int32_t id) override;
    bool IsEntityAttached(std::int32_t id) override;
    int GetEntityHitTest(std::int32_t id) override;
    void SetEntityHitTest(std::int32_t id, int on) override;
    std::int32_t GetEntityControl(std::int32_t id) override;
    void SetEntityControl(std::int32_t id, std::int32_t control_id) override;
    bool FirstChildLink(std::int32_t id, std::int32_t& child_id, std::uint32_t& flags) override;
    void RemoveChildLink(std::int32_t parent_id, std::int32_t child_id) override;
    void DestroyEntityById(std::int32_t id) override;

private:
    using Map = std::map<std::int32_t, Entity>;

    Map m_entities;
    std::vector<Map::node_type> m_removed;
    bool m_hold { false };
};

} // namespace engine
