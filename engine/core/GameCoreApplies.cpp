// The Apply queue of GameCore: pending and active records, the frame pass, commands, groups,
// cancel, suspend and resume.

#include "engine/base/EngineClock.h"
#include "engine/core/GameCore.h"
#include "engine/entities/EntityDirectory.h"

#include <utility>

namespace engine {

// Gives back the new record's id, or 0 when a non-zero target is not attached; a refusal uses up
// no id. The record only joins m_pending here, so FindActive, cancel and suspend cannot reach it
// until DrainPending has moved it over.
int GameCore::AddApply(std::int32_t target_id, ApplyParams params, ApplyCallback callback, int group,
                       int flags, int hold, int level)
{
    if (target_id != 0 && !m_entities.IsEntityAttached(target_id))
        return 0;
    Apply record;
    record.id = NewApplyId();
    record.flags = static_cast<std::uint32_t>(flags);
    record.params = std::move(params);
    record.target_id = target_id;
    record.callback = callback;
    record.group = group;
    record.hold = hold;
    record.level = level;
    std::int32_t id = record.id;
    m_pending.push_back(std::move(record));
    return id;
}

// The unsigned cast also turns away negative groups: -1 becomes 4294967295, above the counter
// unless it has run that far. Group 0, meaning ungrouped, passes.
int GameCore::AddApplyRec(std::int32_t target_id, ApplyParams params, ApplyCallback callback, int group,
                          int flags, int hold, int level)
{
    // Groups are ids from the event counter.
    if (static_cast<std::uint32_t>(group) > m_event_ids)
        return 0;
    return AddApply(target_id, std::move(params), callback, group, flags, hold, level);
}

void GameCore::PushCommand(const Apply& command)
{
    // The id is left out of the copy because DrainPending takes a record with id 0 for a command;
    // parameters and callback are left out too.
    Apply copy;
    copy.flags = command.flags;
    copy.target_id = command.target_id;
    copy.group = command.group;
    copy.lock = command.lock;
    copy.hold = command.hold;
    copy.waiting = command.waiting;
    copy.level = command.level;
    copy.successor = command.successor;
    m_pending.push_back(std::move(copy));
}

int GameCore::RunApplies()
{
    m_now = GameClock();
    // Draining comes after the clock is read, so records woken by the queued commands are stamped
    // with this pass's time.
    DrainPending();
    if (m_active.empty())
        return 0;
    const std::uint32_t now = m_now;
    const int mode = m_clock.mode();
    m_in_pass = true;
    for (auto it = m_active.begin(); it != m_active.end();) {
        Apply& record = *it;
        // Id 0 marks a cancelled record. The test comes before the waiting test, so a cancelled
        // record that was waiting still ends here and hands on to its successor or lock.
        if (record.id == 0) {
            EndApply(record, 1);
            it = m_active.erase(it);
            continue;
        }
        // A waiting record never reaches StepTimer, so its timer stands still until WakeApply
        // rebases it.
        if (record.waiting || !StepTimer(record.params, now, mode)) {
            ++it;
            continue;
        }
        Entity* target = nullptr;
        if (record.target_id != 0) {
            target = m_entities.FindEntity(record.target_id);
            if (!target) {
                // The target went away: the record ends quietly, its group and lock go on.
                DropApply(record, 0);
                it = m_active.erase(it);
                continue;
            }
        }
        // A record without a callback ends the first time its timer steps; one with a callback
        // stays until the callback returns non-zero.
        if (!record.callback || record.callback(target, &record.params, this, now)) {
            EndApply(record, 1);
            it = m_active.erase(it);
        } else {
            ++it;
        }
    }
    m_in_pass = false;
    return 1;
}

void GameCore::DrainPending()
{
    // Records queued while the drain runs (by handlers of events it posts) wait for the next one.
    std::vector<Apply> batch;
    batch.swap(m_pending);
    // Commands and records are handled in the order they were queued, so a command that changes
    // the current lock affects just the records behind it.
    for (Apply& record : batch) {
        if (record.id == 0)
            RunCommand(record);
        else
            ActivatePending(std::move(record));
    }
}

void GameCore::ActivatePending(Apply record)
{
    bool behind = false;
    if (record.group != 0) {
        for (Apply& active : m_active) {
            // The record without a successor is the tail of the group's chain, and the new one is
            // hooked on there. Cancelled records are passed over.
            if (active.id != 0 && active.group == record.group && active.successor == 0) {
                active.successor = record.id;
                behind = true;
                break;
            }
        }
    }
    record.lock = m_current_lock;
    auto join_current_lock = [&] {
        if (m_current_lock == 0)
            return;
        record.waiting = 1;
        // Only a group's head is counted as a member, since the followers skip this step. Three
        // records of one group queued under the same lock add 1, and the single CloseLock made
        // when the last one ends takes it off again.
        if (auto lock = m_locks.find(m_current_lock); lock != m_locks.end())
            ++lock->second.members;
    };
    if (record.group == 0) {
        join_current_lock();
    } else if (behind) {
        record.waiting = 1;
    } else {
        record.flags |= apply_flag::kGroupHead;
        join_current_lock();
    }
    if (record.hold != 0)
        record.waiting = 1;
    m_active.push_back(std::move(record));
}

// Commands reuse the record's fields as operands: successor carries the Apply or entity id, hold
// the other id for a suspend, and the low byte of waiting the cancel mode.
void GameCore::RunCommand(const Apply& command)
{
    const int mode = command.waiting & 0xFF;
    switch (command.flags) {
    case apply_command::kOpenSequence: {
        // With lock 5 current, opening 8 makes 8 current, counts it as a member of 5 and sets the
        // outer lock to 5. Lock 5 therefore cannot end before 8 does.
        std::int32_t previous = std::exchange(m_current_lock, command.lock);
        if (previous != 0) {
            LinkLock(previous, command.lock);
            m_outer_lock = previous;
        }
        break;
    }
    case apply_command::kNextStep:
        RunNextStepCommand();
        break;
    case apply_command::kCloseSequence:
        m_current_lock = 0;
        // Steps out one level: with 8 current inside 5, lock 5 becomes current again and the outer
        // lock becomes the parent of 5, or 0 if it has none.
        if (std::int32_t outer = m_outer_lock; outer != 0) {
            m_outer_lock = LockParent(outer);
            m_current_lock = outer;
        }
        break;
    case apply_command::kOpenLock:
        OpenLock(command.lock);
        break;
    case apply_command::kWakeGroupHead:
        WakeGroupHead(command.group);
        break;
    case apply_command::kResumeEntity:
        ResumeAppliesOf(command.successor);
        break;
    case apply_command::kCancel:
        // An Apply id takes precedence; the group is looked at only when that id is 0.
        if (command.successor != 0)
            CancelApply(command.successor, command.level, mode);
        else if (command.group != 0)
            CancelGroup(command.group, command.level, mode);
        break;
    case apply_command::kCancelEntity:
        CancelAppliesOf(command.successor, command.level, mode);
        break;
    case apply_command::kSuspendEntity:
        SuspendAppliesOf(command.successor, command.hold);
        break;
    case apply_command::kSuspend:
        SuspendApply(command.successor, command.hold);
        break;
    default:
        break;
    }
}

void GameCore::DropApply(Apply& record, int post)
{
    ApplyParams& p = record.params;
    // The event goes first, while the successor and the lock are still held back, and its data is
    // moved out before the reset below.
    if (post && p[apply_word::kEventCode] != 0)
        PostEvent(
            GameEvent { p[apply_word::kEventCode], std::move(p.event_data), p[apply_word::kEventTarget] },
            post_mode::kDeliverNow);
    // A record with a successor leaves its lock alone, so a group keeps the lock closed until its
    // last record ends. Passing the flags on hands the group head mark to the successor, which is
    // how WakeGroupHead and OpenLockAt find it later.
    if (record.successor != 0)
        ResumeApplyEx(record.successor, record.flags);
    else if (record.lock != 0)
        CloseLock(record.lock);
    p.data.reset();
    p.event_data.reset();
}

void GameCore::EndApply(Apply& record, int post)
{
    DropApply(record, post);
    // The target is destroyed last, so a handler that receives the completion event at once runs
    // before the entity is destroyed.
    if ((record.flags & apply_flag::kDeleteTarget) && record.target_id != 0)
        DestroyEntity(record.target_id);
}

void GameCore::ClearApplies()
{
    // Draining first brings queued records into m_active so that they are cleared as well; queued
    // commands still run.
    DrainPending();
    if (m_in_pass) {
        // Called from inside the frame pass: the pass removes records, so they are only marked.
        for (Apply& record : m_active) {
            record.id = 0;
            record.params[apply_word::kEventCode] = 0;
            record.flags &= ~apply_flag::kDeleteTarget;
        }
        return;
    }
    // The list stays whole during the loop because DropApply looks up successors in it. No
    // completion event of an Apply is posted, but locks still close and may post their own event.
    for (Apply& record : m_active)
        DropApply(record, 0);
    m_active.clear();
}

void GameCore::WakeApply(Apply& record)
{
    record.waiting = 0;
    ApplyParams& p = record.params;
    // The comparison must come before the step base is overwritten. With both stamps at 1000 and
    // m_now at 1500, both become 1500; with start 1000 and base 1200, the start stays and only the
    // base moves to 1500.
    if (p[apply_word::kStartStamp] == p[apply_word::kStepBase])
        p.set_stamp(apply_word::kStartStamp, m_now);
    p.set_stamp(apply_word::kStepBase, m_now);
}

Apply* GameCore::FindActive(std::int32_t id)
{
    // Cancelled records carry id 0 until the pass removes them, so a search for 0 could otherwise
    // return one of them.
    if (id == 0)
        return nullptr;
    for (Apply& record : m_active)
        if (record.id == id)
            return &record;
    return nullptr;
}

const Apply* GameCore::FindActiveApply(std::int32_t id) const
{
    return const_cast<GameCore*>(this)->FindActive(id);
}

int GameCore::ResumeApply(std::int32_t id)
{
    return ResumeApplyEx(id, 0);
}

// Wakes the record whatever it was waiting for, be it a hold, its group or a lock. Returns 0 when
// the id is not active, which includes records still pending.
int GameCore::ResumeApplyEx(std::int32_t id, std::uint32_t flags)
{
    Apply* record = FindActive(id);
    if (!record)
        return 0;
    WakeApply(*record);
    if (flags & apply_flag::kGroupHead)
        record->flags |= apply_flag::kGroupHead;
    return 1;
}

int GameCore::ResumeAppliesOf(std::int32_t entity_id)
{
    int count = 0;
    for (Apply& record : m_active) {
        // Entity 0 matches the records that have no target.
        if (record.target_id == entity_id) {
            WakeApply(record);
            ++count;
        }
    }
    return count;
}

int GameCore::SuspendApply(std::int32_t id, std::int32_t other)
{
    Apply* record = FindActive(id);
    if (!record)
        return 0;
    record->waiting = 1;
    // Without another id the record holds on its own: suspending 12 with other 0 returns 12, with
    // other 7 it returns 7. The result is thus non-zero whenever the record was found.
    record->hold = other != 0 ? other : record->id;
    return record->hold;
}

int GameCore::SuspendAppliesOf(std::int32_t entity_id, std::int32_t other)
{
    int count = 0;
    for (Apply& record : m_active) {
        if (record.target_id == entity_id) {
            record.waiting = 1;
            record.hold = other != 0 ? other : record.id;
            ++count;
        }
    }
    return count;
}

// Cancelling only marks records; RunApplies ends and erases them, so a callback may cancel during
// the pass without upsetting its iterator. Records whose level is above the given one survive:
// level 3 cancels levels up to 3 and leaves a 4 running.
template <typename Match> void GameCore::CancelMatching(Match match, int level, int mode)
{
    const int byte = mode & 0xFF;
    for (Apply& record : m_active) {
        if (!match(record) || record.level > level)
            continue;
        record.id = 0;
        // Mode 0 lets the completion event go out when the record ends, any other mode silences
        // it, and mode 1 also clears the event data right away instead of leaving that to
        // DropApply.
        if (byte != 0)
            record.params[apply_word::kEventCode] = 0;
        if (byte == 1)
            record.params.event_data.reset();
    }
}

void GameCore::CancelApply(std::int32_t id, int level, int mode)
{
    if (id == 0)
        return;
    CancelMatching([id](const Apply& r) { return r.id == id; }, level, mode);
}

void GameCore::CancelAppliesOf(std::int32_t entity_id, int level, int mode)
{
    if (entity_id == 0)
        return;
    CancelMatching([entity_id](const Apply& r) { return r.target_id == entity_id; }, level, mode);
}

void GameCore::CancelGroup(std::int32_t group, int level, int mode)
{
    if (group == 0)
        return;
    CancelMatching([group](const Apply& r) { return r.group == group; }, level, mode);
}

// Waiting records count, and so do cancelled ones the pass has not yet erased; pending ones do
// not.
int GameCore::HasApplyOn(std::int32_t entity_id) const
{
    for (const Apply& record : m_active)
        if (record.target_id == entity_id)
            return 1;
    return 0;
}

// Group 0 matches ungrouped records. As in HasApplyOn, a group whose records are all still pending
// gives 0.
int GameCore::IsGroupActive(std::int32_t group) const
{
    for (const Apply& record : m_active)
        if (record.group == group)
            return 1;
    return 0;
}

} // namespace engine
