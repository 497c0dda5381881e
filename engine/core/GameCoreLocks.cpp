// The sequence locks of GameCore's Apply queue: a lock holds back the Applies queued while it was
// current until it opens; a lock whose last member ends opens its successor and closes its parent.

#include "engine/core/GameCore.h"

#include <utility>

namespace engine {

int GameCore::SetCurrentLock(std::int32_t lock)
{
    return std::exchange(m_current_lock, lock);
}

int GameCore::SetOuterLock(std::int32_t lock)
{
    return std::exchange(m_outer_lock, lock);
}

int GameCore::NewLock()
{
    std::int32_t id = NewEventId();
    m_locks.try_emplace(id);
    return id;
}

void GameCore::LinkLock(std::int32_t parent, std::int32_t child)
{
    // A lock that is its own parent would open and close itself for ever.
    if (child == 0 || parent == child)
        return;
    auto p = m_locks.find(parent);
    auto c = m_locks.find(child);
    if (p == m_locks.end() || c == m_locks.end())
        return;
    ++p->second.members;
    c->second.parent = parent;
}

void GameCore::ChainLocks(std::int32_t a, std::int32_t b)
{
    if (a == 0 || b == 0)
        return;
    auto la = m_locks.find(a);
    auto lb = m_locks.find(b);
    if (la == m_locks.end() || lb == m_locks.end())
        return;
    la->second.successor = b;
    lb->second.predecessor = a;
}

void GameCore::OpenLock(std::int32_t id)
{
    OpenLockAt(id, 0);
}

void GameCore::OpenLockAt(std::int32_t id, int depth)
{
    // Parent links can form a cycle through LinkLock on existing locks; no chain is longer than
    // the map, so a deeper walk is a cycle and stops.
    if (depth > static_cast<int>(m_locks.size()))
        return;
    auto it = m_locks.find(id);
    if (it == m_locks.end())
        return;
    it->second.predecessor = 0;
    if (it->second.parent != 0 && it->second.parent == m_current_lock)
        return;
    for (Apply& record : m_active)
        if (record.lock == id && (record.group == 0 || (record.flags & apply_flag::kGroupHead)))
            WakeApply(record);
    std::vector<std::int32_t> children;
    for (const auto& [child_id, lock] : m_locks)
        if (lock.parent == id && child_id != id)
            children.push_back(child_id);
    for (std::int32_t child : children)
        OpenLockAt(child, depth + 1);
}

// What a lock does when it ends: its successor opens, its group head and Apply wake, its event
// is posted. The lock has already left the map.
void GameCore::FinishLock(std::int32_t, const SequenceLock& lock)
{
    if (lock.successor != 0)
        OpenLock(lock.successor);
    if (lock.group != 0)
        WakeGroupHead(lock.group);
    if (lock.apply != 0)
        ResumeApply(lock.apply);
    if (lock.event_type != 0)
        PostEvent(GameEvent { lock.event_type, EventData {}, lock.event_target }, post_mode::kDeliverNow);
}

void GameCore::CloseLock(std::int32_t id)
{
    while (id != 0) {
        auto it = m_locks.find(id);
        if (it == m_locks.end())
            return;
        SequenceLock& lock = it->second;
        if (lock.members > 0)
            --lock.members;
        if (lock.members != 0)
            return;
        SequenceLock ended = lock;
        m_locks.erase(it);
        FinishLock(id, ended);
        id = ended.parent;
    }
}

void GameCore::ReleaseLock(std::int32_t id, int mode)
{
    auto it = m_locks.find(id);
    if (it == m_locks.end())
        return;
    SequenceLock ended = it->second;
    m_locks.erase(it);
    if (mode == 0) {
        if (ended.predecessor != 0 && ended.successor != 0)
            ChainLocks(ended.predecessor, ended.successor);
        return;
    }
    FinishLock(id, ended);
}

void GameCore::WakeGroupHead(std::int32_t group)
{
    for (Apply& record : m_active) {
        if (record.group == group && (record.flags & apply_flag::kGroupHead)) {
            WakeApply(record);
            return;
        }
    }
}

int GameCore::LockCount(std::int32_t id) const
{
    auto it = m_locks.find(id);
    return it == m_locks.end() ? 0 : it->second.members;
}

int GameCore::LockPredecessor(std::int32_t id) const
{
    auto it = m_locks.find(id);
    return it == m_locks.end() ? 0 : it->second.predecessor;
}

int GameCore::LockParent(std::int32_t id) const
{
    auto it = m_locks.find(id);
    return it == m_locks.end() ? 0 : it->second.parent;
}

void GameCore::RunNextStepCommand()
{
    std::int32_t next = NewLock();
    std::int32_t previous = std::exchange(m_current_lock, next);
    if (previous == 0)
        return;
    if (LockCount(previous) > 0) {
        ChainLocks(previous, next);
        return;
    }
    std::int32_t before = LockPredecessor(previous);
    if (before == 0) {
        m_current_lock = previous;
        return;
    }
    ReleaseLock(previous, 0);
    ChainLocks(before, next);
}

} // namespace engine
