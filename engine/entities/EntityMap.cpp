/*
 * Keeps entities in a map by id and serves lookups, attribute changes and removals from it. The
 * accessors by id go through FindEntity, so an unknown id gives null, zero or false, and a setter
 * then does nothing. Removal releases the entity first, then either erases its map node or, during
 * a hold, parks the node until the removals are flushed.
 */
#include "engine/entities/EntityMap.h"

namespace engine {

Entity* EntityMap::Store(Entity entity)
{
    const std::int32_t id = entity.GetId();
    // Emplace would leave an existing entry of the same id unchanged, so the old entity has to go
    // first.
    DestroyEntityById(id);
    auto [it, inserted] = m_entities.emplace(id, std::move(entity));
    return &it->second;
}

void EntityMap::ReleaseAll()
{
    for (auto& [id, entity] : m_entities)
        entity.Release();
    m_entities.clear();
    m_removed.clear();
}

Entity* EntityMap::FindEntity(std::int32_t id)
{
    auto it = m_entities.find(id);
    return it == m_entities.end() ? nullptr : &it->second;
}

bool EntityMap::IsEntityAttached(std::int32_t id)
{
    Entity* e = FindEntity(id);
    return e && e->IsAttached();
}

int EntityMap::GetEntityHitTest(std::int32_t id)
{
    Entity* e = FindEntity(id);
    return e ? e->GetHitTestable() : 0;
}

void EntityMap::SetEntityHitTest(std::int32_t id, int on)
{
    if (Entity* e = FindEntity(id))
        e->SetHitTest(on);
}

std::int32_t EntityMap::GetEntityControl(std::int32_t id)
{
    Entity* e = FindEntity(id);
    return e ? e->GetControlId() : 0;
}

void EntityMap::SetEntityControl(std::int32_t id, std::int32_t control_id)
{
    if (Entity* e = FindEntity(id))
        e->SetControlId(control_id);
}

bool EntityMap::FirstChildLink(std::int32_t id, std::int32_t& child_id, std::uint32_t& flags)
{
    Entity* e = FindEntity(id);
    const EntityLink* link = e ? e->GetLink(0) : nullptr;
    if (!link)
        return false;
    child_id = link->child_id;
    flags = link->flags;
    return true;
}

void EntityMap::RemoveChildLink(std::int32_t parent_id, std::int32_t child_id)
{
    if (Entity* e = FindEntity(parent_id))
        e->RemoveLink(child_id);
}

void EntityMap::DestroyEntityById(std::int32_t id)
{
    auto it = m_entities.find(id);
    if (it == m_entities.end())
        return;
    it->second.Release();
    // Extracting the node keeps the entity at its address, so pointers to it stay valid until the
    // flush, while its id is already free for a new entity.
    if (m_hold)
        m_removed.push_back(m_entities.extract(it));
    else
        m_entities.erase(it);
}

std::int32_t EntityMap::IdAtAddress(const void* entity) const
{
    for (const auto& [id, stored] : m_entities)
        if (&stored == entity)
            return id;
    return 0;
}

} // namespace engine
