/*
 * Runs the core's queue of step functions on a clock set by hand, and checks when records step,
 * wait, end, post their events and free their data. A test queues records with AddApply and
 * command records with PushCommand, and the next pass takes them in the order they were pushed, so
 * a command acts on what came before it. PassAt sets the clock and runs one pass; the test then
 * pops the queued events or looks at the active records. Popping empties the event queue, so a
 * second look shows only what came in between. The expected times count from 1000: an interval of
 * 30 is first due at 1030.
 */
#include "CoreTestSupport.h"

#include "engine/core/Apply.h"
#include "engine/core/GameCore.h"
#include "engine/effects/EffectSteps.h"

#include <gtest/gtest.h>

using namespace engine;
using namespace enginetest;

namespace {

// Words the test callbacks use for their own bookkeeping.
constexpr int kStepsTaken = 12;
constexpr int kStepsToFinish = 13;
constexpr int kLastStepAt = 14;

// Holds no interval check of its own: the queue calls it only when a step is due, so the count
// equals the due steps. It returns 1, which ends the record, once the count reaches the goal. With
// the goal left at 0 the first call already ends it, since 1 >= 0.
int CountSteps(Entity*, ApplyParams* p, GameCore*, std::uint32_t now)
{
    ApplyParams& w = *p;
    w[kStepsTaken] += 1;
    w.set_stamp(kLastStepAt, now);
    return w[kStepsTaken] >= w[kStepsToFinish] ? 1 : 0;
}

// The step that reaches the goal still returns 0; only the next one, for which MoveTowards has no
// further point, returns 1. A move therefore ends one interval after it arrives.
int FakeMove(Entity* target, ApplyParams* p, GameCore*, std::uint32_t)
{
    // The cast holds only for targets from the fixture's own store, whose records are FakeEntity
    // objects.
    auto* e = reinterpret_cast<FakeEntity*>(target);
    std::optional<StepPoint> next = MoveTowards(StepPoint { e->x, e->y }, *p);
    if (!next)
        return 1;
    e->x = next->x;
    e->y = next->y;
    return 0;
}

// Adds short cuts for building parameter blocks and running passes to the shared core fixture.
class ApplyQueueTest : public ::testing::Test, public CoreFixture
{
protected:
    // The block is stamped with the clock's present time, so a test that cares about the start
    // must set the clock before it calls this. The data is moved in and belongs to the block from
    // then on.
    ApplyParams Params(int interval, int event_code = 0, EventData data = {})
    {
        ApplyParams p;
        InitApplyParams(&p, ticks.now_ms(), interval, event_code, std::move(data), 0);
        return p;
    }
    // A goal of 100 steps stands in these tests for a record that does not end by itself within
    // the test.
    ApplyParams Counting(int interval, int steps, int event_code = 0, EventData data = {})
    {
        ApplyParams p = Params(interval, event_code, std::move(data));
        p[kStepsToFinish] = steps;
        return p;
    }
    // One frame at the given time.
    int PassAt(std::uint32_t at)
    {
        ticks.set(at);
        return core.RunApplies();
    }
    // An event of type 0 marks the empty queue, so the loop stops there. Each popped event is
    // dropped together with the data it owns, and the counts of live blocks in CancelModes rely on
    // that.
    std::vector<std::int32_t> QueuedEventTypes()
    {
        std::vector<std::int32_t> types;
        for (GameEvent e = core.PopEvent(); e.type != 0; e = core.PopEvent())
            types.push_back(e.type);
        return types;
    }
    // Gives -1 for a record that is not active, which keeps it apart from an active one that has
    // taken 0 steps.
    int StepsOf(int id)
    {
        const Apply* a = core.FindActiveApply(id);
        return a ? a->params[kStepsTaken] : -1;
    }
};

// Words 0 and 2 both take the current time, word 3 the interval and word 19 the event code. Words
// 4 and 5 start at -100 instead of 0, so a move must set both of them, as the move tests below do.
TEST_F(ApplyQueueTest, InitFillsTheBlock)
{
    ticks.set(5000);
    ApplyParams p = Params(30, 77);
    EXPECT_EQ(p.stamp(0), 5000u);
    EXPECT_EQ(p.stamp(2), 5000u);
    EXPECT_EQ(p[3], 30);
    EXPECT_EQ(p[4], -100);
    EXPECT_EQ(p[5], -100);
    EXPECT_EQ(p[19], 77);
    for (int i : { 1, 6, 10, 16, 17, 18, 21 })
        EXPECT_EQ(p[i], 0) << i;
}

// Mode 1 sets the base to the time of the late step and so drops the missed ones. Mode 0 adds just
// one interval to the base, which leaves the timer due again until it has caught up.
TEST(StepTimer, ModeOneRestartsAtTheLateStepOtherModesCatchUp)
{
    struct Case
    {
        int mode;
        std::uint32_t now;
        int due;
        std::uint32_t base_after;
    };
    // Base 1000, interval 30; a frame at 1100 is late by 70 ms.
    const Case cases[] = {
        { 1, 1029, 0, 1000 },
        { 1, 1030, 1, 1030 },
        { 1, 1100, 1, 1100 },
        { 0, 1100, 1, 1030 }, // the missed steps come one per frame
    };
    for (const Case& c : cases) {
        ApplyParams p;
        p.set_stamp(0, 1000);
        p[3] = 30;
        EXPECT_EQ(StepTimer(p, c.now, c.mode), c.due) << c.mode << " " << c.now;
        EXPECT_EQ(p.stamp(0), c.base_after);
    }
    // Mode 0 after a stall: due on each following frame until caught up.
    ApplyParams p;
    // The clock stands still at 1100 for five calls. The base goes 1000, 1030, 1060, 1090; after
    // that only 10 ms are left, less than the interval, so three calls are due and two are not.
    p.set_stamp(0, 1000);
    p[3] = 30;
    int steps = 0;
    for (int frame = 0; frame < 5; ++frame)
        steps += StepTimer(p, 1100, 0);
    EXPECT_EQ(steps, 3);
    // Across the 32-bit wrap.
    ApplyParams w;
    // The base lies 16 ms before the wrap. At 0x0A the unsigned difference is 16 + 10 = 26, not
    // yet due; at 0x0E it is 16 + 14 = 30, due. Comparing the times themselves instead of their
    // difference would fail here.
    w.set_stamp(0, 0xFFFFFFF0u);
    w[3] = 30;
    EXPECT_EQ(StepTimer(w, 0x0000000Au, 1), 0);
    EXPECT_EQ(StepTimer(w, 0x0000000Eu, 1), 1);
}

// A record counts as pending, and as work, before any pass has run. With an interval of 100 the
// frames at 1040 and 1080 are too early, and the one at 1120 takes the single step that ends it.
TEST_F(ApplyQueueTest, FirstStepComesOneIntervalAfterQueueing)
{
    core.AddApply(0, Counting(100, 1), CountSteps, 0, 0, 0, 2);
    EXPECT_EQ(core.GetPendingCount(), 1);
    EXPECT_EQ(core.HasWork(), 1);
    struct Frame
    {
        std::uint32_t at;
        std::size_t events;
    };
    const Frame frames[] = { { 1040, 0 }, { 1080, 0 }, { 1120, 1 } };
    for (const Frame& f : frames) {
        PassAt(f.at);
        EXPECT_EQ(QueuedEventTypes().size(), 0u);
    }
    EXPECT_EQ(core.HasWork(), 0);
    EXPECT_EQ(core.RunApplies(), 0);
}

// One step is enough to finish, so the event comes in the same pass as that step: 1100 is exactly
// one interval after 1000, and 1080 is not.
TEST_F(ApplyQueueTest, CompletionEventIsPostedWhenItEnds)
{
    core.AddApply(0, Counting(100, 1, 500), CountSteps, 0, 0, 0, 2);
    PassAt(1080);
    EXPECT_TRUE(QueuedEventTypes().empty());
    PassAt(1100);
    EXPECT_EQ(QueuedEventTypes(), std::vector<std::int32_t> { 500 });
}

// Words 4 and 5 are the goal. With 300 in word 7 and an interval of 30 each step covers 3 units.
TEST_F(ApplyQueueTest, MoveArrivesAtItsTimes)
{
    std::int32_t id = entities.Add(1);
    ApplyParams p = Params(30, 600);
    p[4] = 10;
    p[5] = 0;
    p[7] = 300;
    ASSERT_NE(core.AddApply(id, std::move(p), FakeMove, 0, 0, 0, 2), 0);
    struct Frame
    {
        std::uint32_t at;
        int x;
        bool ended;
    };
    // The fourth step has 1 unit left and stops at 10 instead of going on to 12. The event comes
    // only at 1150, with the step that finds nothing left to move.
    const Frame frames[] = {
        { 1030, 3, false }, { 1060, 6, false }, { 1090, 9, false }, { 1120, 10, false }, { 1150, 10, true }
    };
    for (const Frame& f : frames) {
        PassAt(f.at);
        EXPECT_EQ(entities.Get(id)->x, f.x) << f.at;
        EXPECT_EQ(!QueuedEventTypes().empty(), f.ended) << f.at;
    }
}

// Word 1 holds the length of the wait, counted from the first step and not from the queueing: 1030
// + 500 = 1530. The frames near it fall at 1510 and 1540, so 1540 is the first one past it.
TEST_F(ApplyQueueTest, WaitOf500FiresAtTheFirstFramePastIt)
{
    ApplyParams p = Params(30, 700);
    p[1] = 500;
    core.AddApply(0, std::move(p), ApplyWait, 0, 0, 0, 2);
    // Frames every 30 ms; the first step (1030) starts the wait.
    std::uint32_t fired_at = 0;
    for (std::uint32_t at = 1030; at <= 1700 && !fired_at; at += 30) {
        PassAt(at);
        if (!QueuedEventTypes().empty())
            fired_at = at;
    }
    EXPECT_EQ(fired_at, 1540u);
}

// Word 1 stays at the 0 that InitApplyParams gives it, so the step that starts the wait also ends
// it.
TEST_F(ApplyQueueTest, WaitOfZeroFinishesOnItsFirstStep)
{
    ApplyParams p = Params(30, 701);
    core.AddApply(0, std::move(p), ApplyWait, 0, 0, 0, 2);
    PassAt(1030);
    EXPECT_EQ(QueuedEventTypes(), std::vector<std::int32_t> { 701 });
}

// A refusal returns 0 and queues nothing. Both an entity that exists but is unattached and an id
// that was never added are refused, and a group number must have come from NewEventId. Only the
// last call goes through, which gives the pending count of 1.
TEST_F(ApplyQueueTest, UnattachedTargetAndUnissuedGroupAreRefused)
{
    std::int32_t loose = entities.Add(4, false);
    EXPECT_EQ(core.AddApply(loose, Params(30), CountSteps, 0, 0, 0, 2), 0);
    EXPECT_EQ(core.AddApply(99, Params(30), CountSteps, 0, 0, 0, 2), 0);
    std::int32_t group = core.NewEventId();
    EXPECT_EQ(core.AddApplyRec(0, Params(30), CountSteps, group + 1, 0, 0, 2), 0);
    EXPECT_NE(core.AddApplyRec(0, Params(30), CountSteps, group, 0, 0, 2), 0);
    EXPECT_EQ(core.GetPendingCount(), 1);
}

// Members of a group run in the order they were queued: the later one waits as the successor of
// the head, and its interval starts only when the head ends.
TEST_F(ApplyQueueTest, GroupRunsOneAfterAnother)
{
    std::int32_t group = core.NewEventId();
    int first = core.AddApply(0, Counting(30, 2, 801), CountSteps, group, 0, 0, 2);
    int second = core.AddApply(0, Counting(30, 1, 802), CountSteps, group, 0, 0, 2);
    PassAt(1030); // both drained, the first steps
    const Apply* a = core.FindActiveApply(first);
    const Apply* b = core.FindActiveApply(second);
    ASSERT_TRUE(a && b);
    EXPECT_TRUE(a->flags & apply_flag::kGroupHead);
    EXPECT_EQ(a->successor, second);
    EXPECT_EQ(b->waiting, 1);
    EXPECT_FALSE(b->flags & apply_flag::kGroupHead);
    EXPECT_EQ(core.IsGroupActive(group), 1);

    PassAt(1060); // the first ends; the second wakes, inheriting 0x10, its timing from 1060
    EXPECT_EQ(QueuedEventTypes(), std::vector<std::int32_t> { 801 });
    b = core.FindActiveApply(second);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->waiting, 0);
    EXPECT_TRUE(b->flags & apply_flag::kGroupHead);
    EXPECT_EQ(b->params.stamp(0), 1060u);
    EXPECT_EQ(b->params.stamp(2), 1060u);
    // The second was woken at 1060, so 29 ms have passed here and the step is due 1 ms later. Had
    // it kept its stamp from queueing, it would have stepped already.
    PassAt(1089);
    EXPECT_TRUE(QueuedEventTypes().empty());
    PassAt(1090);
    EXPECT_EQ(QueuedEventTypes(), std::vector<std::int32_t> { 802 });
    EXPECT_EQ(core.IsGroupActive(group), 0);
}

// Every member needs one step and starts its interval when the one before it ends, so they end at
// 1030, 1060 and 1090.
TEST_F(ApplyQueueTest, GroupEndsWhenItsLastMemberEnds)
{
    std::int32_t group = core.NewEventId();
    for (int i = 0; i < 3; ++i)
        core.AddApply(0, Counting(30, 1, 810 + i), CountSteps, group, 0, 0, 2);
    std::vector<std::int32_t> ended;
    // The extra test for 1030 makes the first pass run whatever IsGroupActive says while the
    // members are still pending.
    for (std::uint32_t at = 1030; core.IsGroupActive(group) || at == 1030; at += 30) {
        PassAt(at);
        for (std::int32_t type : QueuedEventTypes())
            ended.push_back(type);
    }
    EXPECT_EQ(ended, (std::vector<std::int32_t> { 810, 811, 812 }));
}

// The cancel stands in the queue between the two records. When the pass reaches it, the old record
// is active and the new one has not been taken up yet, so only the old one is hit.
TEST_F(ApplyQueueTest, EntityCancelCommandReachesOnlyRecordsAlreadyActive)
{
    std::int32_t id = entities.Add(2);
    int old_one = core.AddApply(id, Counting(30, 100, 901), CountSteps, 0, 0, 0, 2);
    PassAt(1030);
    Apply cancel;
    cancel.flags = apply_command::kCancelEntity;
    // Command records reuse the fields of an Apply: here successor carries the entity's id and not
    // the id of a following record.
    cancel.successor = id;
    cancel.level = 7;
    core.PushCommand(cancel);
    int new_one = core.AddApply(id, Counting(30, 100, 902), CountSteps, 0, 0, 0, 2);
    PassAt(1060);
    EXPECT_EQ(core.FindActiveApply(old_one), nullptr); // id 0: ends at this pass
    EXPECT_EQ(QueuedEventTypes(), std::vector<std::int32_t> { 901 });
    EXPECT_NE(core.FindActiveApply(new_one), nullptr);
    EXPECT_EQ(core.HasApplyOn(id), 1);
}

// Mode 0 ends the record with its event, and the data lives on for that event. Mode 1 drops the
// event and frees the data within the call. Mode 2 drops the event too, but the data is still
// there when the call returns.
TEST_F(ApplyQueueTest, CancelModes)
{
    struct Case
    {
        int mode;
        int level;
        bool event_posted;
        int data_alive_after_cancel;
    };
    // Level 3 reaches records of level 2; level 1 does not.
    const Case cases[] = { { 0, 3, true, 1 }, { 1, 3, false, 0 }, { 2, 3, false, 1 }, { 1, 1, false, 1 } };
    for (const Case& c : cases) {
        CountedBlock::alive = 0;
        int id = core.AddApply(0, Counting(30, 100, 950, OwnedBlock()), CountSteps, 0, 0, 0, 2);
        // The clock runs on from case to case, so the passes are set relative to it; fixed times
        // would make later cases go back in time.
        PassAt(ticks.now_ms() + 30);
        core.CancelApply(id, c.level, c.mode);
        EXPECT_EQ(CountedBlock::alive, c.data_alive_after_cancel) << c.mode;
        PassAt(ticks.now_ms() + 30);
        // Equal levels count as reached: the group cancel of level 2 in the next test ends records
        // of level 2.
        bool reached = c.level >= 2;
        EXPECT_EQ(core.FindActiveApply(id) == nullptr, reached) << c.mode;
        EXPECT_EQ(!QueuedEventTypes().empty(), c.event_posted) << c.mode;
        // Clears away the record that the level 1 cancel left running, so that the next case
        // starts with an empty queue and no live block.
        core.ClearApplies();
        QueuedEventTypes();
        EXPECT_EQ(CountedBlock::alive, 0) << c.mode;
    }
}

// A non-zero value in the sixth argument holds the head from the start, and the member behind it
// waits as well. The wake is taken at 1060 and restarts the head's interval, so its first step
// comes at 1090.
TEST_F(ApplyQueueTest, GroupCommandsCancelAndWake)
{
    std::int32_t group = core.NewEventId();
    int head = core.AddApply(0, Counting(30, 100, 1301), CountSteps, group, 0, 7, 2); // held
    int next = core.AddApply(0, Counting(30, 100, 1302), CountSteps, group, 0, 0, 2);
    PassAt(1030);
    EXPECT_EQ(StepsOf(head), 0);
    Apply wake;
    wake.flags = apply_command::kWakeGroupHead;
    wake.group = group;
    core.PushCommand(wake);
    PassAt(1060);
    PassAt(1090);
    EXPECT_EQ(StepsOf(head), 1);
    EXPECT_EQ(StepsOf(next), 0);
    Apply cancel;
    cancel.flags = apply_command::kCancel;
    cancel.group = group;
    cancel.level = 2;
    cancel.waiting = 1; // mode 1: no completion events
    core.PushCommand(cancel);
    PassAt(1120);
    PassAt(1150);
    EXPECT_EQ(core.IsGroupActive(group), 0);
    EXPECT_TRUE(QueuedEventTypes().empty());
    // A command of an unknown kind is taken from the queue and dropped; if it stayed there,
    // HasWork would not go back to 0.
    Apply unknown;
    unknown.flags = 3;
    core.PushCommand(unknown);
    PassAt(1180);
    EXPECT_EQ(core.HasWork(), 0);
}

// The time spent held does not count towards the interval, so a long hold causes no burst of steps
// on resuming.
TEST_F(ApplyQueueTest, HeldApplyStepsOnlyOnceResumed)
{
    int id = core.AddApply(0, Counting(30, 100), CountSteps, 0, 0, 5, 2);
    PassAt(1030);
    PassAt(1300);
    EXPECT_EQ(StepsOf(id), 0);
    ticks.set(1310);
    // Called after the clock moves to 1310 and before the resume, whose stamp is expected to be
    // the new time and not that of the pass at 1300.
    core.FrameDue();
    EXPECT_EQ(core.ResumeApply(id), 1);
    EXPECT_EQ(core.FindActiveApply(id)->params.stamp(0), 1310u); // timing restarts
    PassAt(1339);
    EXPECT_EQ(StepsOf(id), 0);
    PassAt(1340);
    EXPECT_EQ(StepsOf(id), 1);
    EXPECT_EQ(core.ResumeApply(12345), 0);
}

// With a second argument of 0 SuspendApply returns the record's own id, with another value that
// value, and 0 for an unknown record. ResumeAppliesOf frees both records whatever they were held
// with, and returns how many it reached.
TEST_F(ApplyQueueTest, SuspendAndResume)
{
    std::int32_t entity = entities.Add(3);
    int a = core.AddApply(entity, Counting(30, 100), CountSteps, 0, 0, 0, 2);
    int b = core.AddApply(entity, Counting(30, 100), CountSteps, 0, 0, 0, 2);
    PassAt(1030);
    EXPECT_EQ(core.SuspendApply(a, 0), a);
    EXPECT_EQ(core.SuspendApply(b, 77), 77);
    EXPECT_EQ(core.SuspendApply(999, 0), 0);
    PassAt(1060);
    EXPECT_EQ(StepsOf(a), 1);
    EXPECT_EQ(StepsOf(b), 1);
    EXPECT_EQ(core.ResumeAppliesOf(entity), 2);
    PassAt(1090);
    EXPECT_EQ(StepsOf(a), 2);
    EXPECT_EQ(core.SuspendAppliesOf(entity, 0), 2);
    PassAt(1200);
    EXPECT_EQ(StepsOf(b), 2);
    // Through command records.
    Apply resume;
    resume.flags = apply_command::kResumeEntity;
    resume.successor = entity;
    // Taken up at 1230, where the interval starts again, so the third step comes at 1260.
    core.PushCommand(resume);
    PassAt(1230);
    PassAt(1260);
    EXPECT_EQ(StepsOf(a), 3);
    Apply suspend;
    suspend.flags = apply_command::kSuspend;
    // For this command successor names the record itself, so the other record on the same entity
    // runs on.
    suspend.successor = a;
    core.PushCommand(suspend);
    PassAt(1290);
    EXPECT_EQ(core.FindActiveApply(a)->waiting, 1);
    EXPECT_EQ(core.FindActiveApply(b)->waiting, 0);
}

// Erase takes the entity out of the store without telling the core. The pass has to look the
// target up again before it steps, then end both records without events and free their two blocks.
TEST_F(ApplyQueueTest, TargetDeletedBehindItsBackEndsQuietly)
{
    std::int32_t id = entities.Add(5);
    CountedBlock::alive = 0;
    ApplyParams p = Params(30, 960, OwnedBlock());
    p[4] = 1000;
    p[5] = 0;
    p[7] = 300;
    core.AddApply(id, Counting(30, 100, 960, OwnedBlock()), CountSteps, 0, 0, 0, 2);
    int move = core.AddApply(id, std::move(p), FakeMove, 0, 0, 0, 2);
    PassAt(1030);
    PassAt(1060);
    EXPECT_EQ(entities.Get(id)->x, 6);
    entities.Erase(id); // the stored record is gone: a step would read freed memory
    PassAt(1090);
    EXPECT_EQ(core.FindActiveApply(move), nullptr);
    EXPECT_EQ(core.HasApplyOn(id), 0);
    EXPECT_TRUE(QueuedEventTypes().empty());
    EXPECT_EQ(CountedBlock::alive, 0);
}

// DeleteEntity cancels at a level that reaches the level 2 record but not the level 8 one. The
// group's other member has no target, so it takes over at 1060 and ends at 1090.
TEST_F(ApplyQueueTest, DeletingTheTargetCancelsItsAppliesWithTheirEvents)
{
    std::int32_t id = entities.Add(6);
    std::int32_t group = core.NewEventId();
    core.AddApply(id, Counting(30, 100, 970), CountSteps, group, 0, 0, 2);
    int next = core.AddApply(0, Counting(30, 1, 971), CountSteps, group, 0, 0, 2);
    int high = core.AddApply(id, Counting(30, 100, 972), CountSteps, 0, 0, 0, 8);
    PassAt(1030);
    core.DeleteEntity(id);
    EXPECT_EQ(entities.Get(id), nullptr);
    PassAt(1060); // the cancelled one posts; the level-8 one finds no target and ends quietly
    EXPECT_EQ(QueuedEventTypes(), std::vector<std::int32_t> { 970 });
    EXPECT_EQ(core.FindActiveApply(high), nullptr);
    ASSERT_NE(core.FindActiveApply(next), nullptr); // the group goes on
    PassAt(1090);
    EXPECT_EQ(QueuedEventTypes(), std::vector<std::int32_t> { 971 });
}

TEST_F(ApplyQueueTest, FlagOneDeletesTheTargetAtTheEnd)
{
    std::int32_t id = entities.Add(8);
    core.AddApply(id, Counting(30, 1), CountSteps, 0, apply_flag::kDeleteTarget, 0, 2);
    PassAt(1030);
    EXPECT_EQ(entities.Get(id), nullptr);
    EXPECT_EQ(entities.destroyed, 1);
}

// An event addressed to a control goes to it during the pass, so the test finds it there without
// popping anything.
TEST_F(ApplyQueueTest, TargetedCompletionEventIsDeliveredAtOnce)
{
    RecordingControl* control = Register();
    ApplyParams p;
    InitApplyParams(&p, ticks.now_ms(), 30, 980, OwnedBlock(9), control->GetControlId());
    p[kStepsToFinish] = 1;
    CountedBlock::alive = 0;
    core.AddApply(0, std::move(p), CountSteps, 0, 0, 0, 2);
    // The block was made before the counter was cleared, so its count is put in by hand; freeing
    // it after delivery brings the counter back to 0.
    CountedBlock::alive = 1;
    PassAt(1030);
    ASSERT_EQ(control->seen.size(), 1u);
    EXPECT_EQ(control->seen[0].type, 980);
    EXPECT_EQ(CountedBlock::alive, 0);
}

// Records queued between the open and the close belong to the step they are queued in, and
// kNextStep starts a new one. The first step waits for its lock, the second for the end of the
// first, which needs two steps and ends at 1190.
TEST_F(ApplyQueueTest, SequenceWaitsForItsLock)
{
    std::int32_t first_lock = core.NewLock();
    Apply open;
    open.flags = apply_command::kOpenSequence;
    open.lock = first_lock;
    core.PushCommand(open);
    int a = core.AddApply(0, Counting(30, 2, 1001), CountSteps, 0, 0, 0, 2);
    Apply next;
    next.flags = apply_command::kNextStep;
    core.PushCommand(next);
    int b = core.AddApply(0, Counting(30, 1, 1002), CountSteps, 0, 0, 0, 2);
    Apply close;
    close.flags = apply_command::kCloseSequence;
    core.PushCommand(close);

    PassAt(1030);
    EXPECT_EQ(core.GetCurrentLock(), 0);
    EXPECT_EQ(core.LockCount(first_lock), 1);
    EXPECT_EQ(core.FindActiveApply(a)->waiting, 1);
    EXPECT_EQ(core.FindActiveApply(b)->waiting, 1);
    PassAt(1100);
    EXPECT_EQ(StepsOf(a), 0); // nothing runs until the lock opens

    Apply unlock;
    unlock.flags = apply_command::kOpenLock;
    unlock.lock = first_lock;
    core.PushCommand(unlock);
    PassAt(1130); // opened at 1130: a waits a whole interval from here
    EXPECT_EQ(StepsOf(a), 0);
    PassAt(1160);
    EXPECT_EQ(StepsOf(a), 1);
    EXPECT_EQ(StepsOf(b), 0);
    PassAt(1190); // a ends: its lock closes and opens the next step
    EXPECT_EQ(QueuedEventTypes(), std::vector<std::int32_t> { 1001 });
    EXPECT_FALSE(core.HasLock(first_lock));
    EXPECT_EQ(core.FindActiveApply(b)->waiting, 0);
    PassAt(1220);
    EXPECT_EQ(QueuedEventTypes(), std::vector<std::int32_t> { 1002 });
    EXPECT_EQ(core.GetApplyCount(), 0);
}

// A lock can have a parent, which counts it as a member, and a predecessor, which it waits behind.
// The first half shows opening and closing passed along these links.
TEST_F(ApplyQueueTest, LockOperations)
{
    int a = core.NewLock();
    int b = core.NewLock();
    EXPECT_EQ(core.LockCount(a), 0);
    core.LinkLock(a, b);
    EXPECT_EQ(core.LockCount(a), 1);
    EXPECT_EQ(core.LockParent(b), a);
    core.LinkLock(a, a); // refused: a lock is never its own parent
    EXPECT_EQ(core.LockCount(a), 1);
    core.ChainLocks(a, b);
    EXPECT_EQ(core.LockPredecessor(b), a);
    EXPECT_EQ(core.LockPredecessor(999), 0);
    core.OpenLock(a); // opens b too (its parent is a)
    EXPECT_EQ(core.LockPredecessor(b), 0);
    core.CloseLock(b); // no members: removed, then a loses its member and goes
    EXPECT_FALSE(core.HasLock(b));
    EXPECT_FALSE(core.HasLock(a));

    int p = core.NewLock();
    int q = core.NewLock();
    int r = core.NewLock();
    core.ChainLocks(p, q);
    core.ChainLocks(q, r);
    // Taking out the middle of the chain joins its neighbours, so r now waits behind p.
    core.ReleaseLock(q, 0);
    EXPECT_FALSE(core.HasLock(q));
    EXPECT_EQ(core.LockPredecessor(r), p);
    EXPECT_EQ(core.SetCurrentLock(r), 0);
    EXPECT_EQ(core.SetOuterLock(p), 0);
    EXPECT_EQ(core.GetOuterLock(), p);
}

// Three blocks are alive before the clean-up: the event data and the own data of the active
// record, and the event data of the one still pending. The clean-up must reach both lists, and it
// leaves the delete flag of the first record without effect.
TEST_F(ApplyQueueTest, ClearAppliesPostsNothingAndFreesOwnedData)
{
    CountedBlock::alive = 0;
    std::int32_t id = entities.Add(7);
    ApplyParams p = Counting(30, 100, 990, OwnedBlock());
    p.data = OwnedBlock();
    core.AddApply(id, std::move(p), CountSteps, 0, apply_flag::kDeleteTarget, 0, 2);
    PassAt(1030);
    core.AddApply(0, Counting(30, 100, 991, OwnedBlock()), CountSteps, 0, 0, 0, 2);
    EXPECT_EQ(CountedBlock::alive, 3);
    core.Cleanup();
    EXPECT_TRUE(QueuedEventTypes().empty());
    EXPECT_EQ(CountedBlock::alive, 0);
    EXPECT_NE(entities.Get(id), nullptr); // targets are kept
    EXPECT_EQ(core.HasWork(), 0);
}

// Only the first group has an event, so the queue is empty after one pop. HasWork is 0 while that
// event still waits, so queued events do not count as work.
TEST_F(ApplyQueueTest, CleanupEndsTheDeferredGroupsFirst)
{
    CountedBlock::alive = 0;
    EXPECT_EQ(core.HasWork(), 0);
    DeferredGroup group;
    group.active = 1;
    group.data = OwnedBlock();
    group.event_type = 995;
    group.event_data = OwnedBlock(7);
    core.AddDeferredGroup(std::move(group));
    core.AddDeferredGroup(DeferredGroup {}); // no event, nothing to free
    EXPECT_EQ(core.HasWork(), 1);            // a deferred group alone is work
    core.Cleanup();
    EXPECT_EQ(core.HasWork(), 0);
    EXPECT_EQ(CountedBlock::alive, 1); // the group's own data is freed, the event's goes with it
    GameEvent end = core.PopEvent();
    EXPECT_EQ(end.type, 995);
    EXPECT_EQ(end.target, 0);
    ASSERT_NE(end.data.get(), nullptr);
    EXPECT_EQ(static_cast<CountedBlock*>(end.data.get())->value, 7);
    EXPECT_EQ(core.PopEvent().type, 0);
}

// Word 1 is the number of repeats here, so the passes at 1030, 1060 and 1090 deliver and the later
// ones do not. Each delivery lends the same block; the record owns it and frees it at the end, so
// the test compares the pointers without reading through them.
TEST_F(ApplyQueueTest, RepeatedEventLendsItsDataAndFreesItAtTheEnd)
{
    RecordingControl* control = Register();
    CountedBlock::alive = 0;
    ApplyParams p;
    InitApplyParams(&p, ticks.now_ms(), 30, 1100, OwnedBlock(4), control->GetControlId());
    p[1] = 3;
    core.AddApply(0, std::move(p), ApplyRepeatEvent, 0, 0, 0, 2);
    std::vector<int> seen_per_pass;
    for (std::uint32_t at = 1030; at <= 1150; at += 30) {
        PassAt(at);
        seen_per_pass.push_back(static_cast<int>(control->seen.size()));
    }
    EXPECT_EQ(seen_per_pass, (std::vector<int> { 1, 2, 3, 3, 3 }));
    ASSERT_EQ(control->seen.size(), 3u);
    EXPECT_EQ(control->seen[0].data, control->seen[2].data);
    EXPECT_EQ(CountedBlock::alive, 0);
    EXPECT_EQ(core.HasWork(), 0);
}

// The handler runs inside the pass, when the last record ends, and empties the list the pass is
// still working on. The pass must not touch the cleared records afterwards, nor deliver the event
// a second time.
TEST_F(ApplyQueueTest, HandlerThatCancelsDuringThePassIsSafe)
{
    RecordingControl* control = Register();
    int other = core.AddApply(0, Counting(30, 100), CountSteps, 0, 0, 0, 2);
    control->on_event = [&](const GameEvent&) {
        core.CancelApply(other, 9, 1);
        core.ClearApplies();
    };
    ApplyParams p;
    InitApplyParams(&p, ticks.now_ms(), 30, 1200, EventData {}, control->GetControlId());
    p[kStepsToFinish] = 1;
    core.AddApply(0, std::move(p), CountSteps, 0, 0, 0, 2);
    PassAt(1030);
    PassAt(1060);
    EXPECT_EQ(core.HasWork(), 0);
    EXPECT_EQ(control->seen.size(), 1u);
}

} // namespace
