/*
 * Checks the engine core: id counters, the frame gate, control records and their handler slots,
 * the binding of records to entities, the event queue, and who frees what. A test makes a bare
 * record with NewControl or AllocControl, or a record with an owning object through Register, acts
 * on it through the core, and then reads the record, the entity table, the events the control has
 * seen, or the log. Refusals are checked by their exact log text, so rewording a message in the
 * core fails tests here. Ownership tests count live CountedBlock objects in a static counter,
 * which they set to zero first.
 */
#include "CoreTestSupport.h"

#include "engine/core/ControlRecord.h"
#include "engine/core/GameCore.h"

#include <gtest/gtest.h>

using namespace engine;
using namespace enginetest;

namespace {

// gtest builds a new fixture for each test, so the core, entity table, log and clock start fresh.
// Tests rely on this when they expect the first id to be 1.
class GameCoreTest : public ::testing::Test, public CoreFixture
{
};

TEST_F(GameCoreTest, IdsOfEachKindStartAtOneAndCountApart)
{
    // Interleaving the kinds shows the counters are separate: after two entity ids the first apply
    // id is still 1.
    EXPECT_EQ(core.NewEntityId(), 1);
    EXPECT_EQ(core.NewEntityId(), 2);
    EXPECT_EQ(core.NewApplyId(), 1);
    EXPECT_EQ(core.NewEventId(), 1);
    EXPECT_EQ(core.NewControlId(), 1);
    EXPECT_EQ(core.NewControlId(), 2);
    EXPECT_TRUE(log.lines.empty());
}

TEST(GameCoreIds, CounterWarnsAboveTwoThousandMillion)
{
    // The limit is exclusive: 2,000,000,000 passes and one more warns. The first value is ten
    // times smaller, so it catches a limit written with a zero missing. Ids are held as signed
    // 32-bit numbers, which end at 2,147,483,647, so the warning comes with about 147 million ids
    // left.
    EXPECT_FALSE(IdCounterAlarm(200'000'001u));
    EXPECT_FALSE(IdCounterAlarm(2'000'000'000u));
    EXPECT_TRUE(IdCounterAlarm(2'000'000'001u));
    EXPECT_TRUE(IdCounterAlarm(4'000'000'000u));
}

TEST_F(GameCoreTest, FrameGateKeepsNoBacklog)
{
    // The stall from 1030 to 1500 is 470 ms, more than fifteen intervals, yet the call at 1510 is
    // refused. The gate therefore stamps the time of the passing call instead of adding 30 to the
    // old stamp.
    core.SetFrameInterval(30);
    struct Step
    {
        std::uint32_t at;
        int due;
    };
    // Stamped at 1000; 29 ms later is early, 30 ms passes; a stall passes once, then a whole
    // interval again.
    const Step steps[] = { { 1000, 1 }, { 1029, 0 }, { 1030, 1 }, { 1500, 1 },
                           { 1510, 0 }, { 1529, 0 }, { 1530, 1 } };
    // The steps share one gate, so their order matters. The refused call at 1029 must not move the
    // stamp, or 1030 would be refused too.
    for (const Step& s : steps) {
        ticks.set(s.at);
        EXPECT_EQ(core.FrameDue(), s.due) << "at " << s.at;
    }
}

TEST_F(GameCoreTest, HandlerSlotsAndHitTesting)
{
    std::int32_t entity = entities.Add(5);
    ControlRecord* record = core.AllocControl(entity, 0);
    ASSERT_NE(record, nullptr);
    // Slots run from 0 to 29. An index of 30 is refused without storing anything, which AnyHandler
    // confirms.
    EXPECT_EQ(record->SetHandler(30, 99, 0, nullptr), 0);
    EXPECT_EQ(record->AnyHandler(), 0);

    // Filling slot 8 also switches on hit testing for the bound entity, so a record becomes
    // clickable without a separate call.
    EXPECT_EQ(record->SetHandler(8, 77, 3, nullptr), 0);
    EXPECT_EQ(entities.Get(entity)->hit_test, 1);
    EXPECT_EQ(record->IsClickEnabled(), 1);
    EXPECT_EQ(record->SetHandler(8, 0, 0, nullptr), 77); // previous code
    EXPECT_EQ(entities.Get(entity)->hit_test, 1);        // clearing slot 8 leaves it
    // Slot 8 was emptied just before, so the table is now empty. Writing slot 0 in that state is
    // what switches hit testing off.
    record->SetHandler(0, 0, 0, nullptr);
    EXPECT_EQ(entities.Get(entity)->hit_test, 0); // slot 0 with nothing set clears it

    // The stored code is the base plus the slot number: 100 + 4 = 104.
    EXPECT_EQ(record->SetHandlerOffset(4, 100, 0, nullptr), 0);
    ASSERT_NE(record->GetHandler(4), nullptr);
    EXPECT_EQ(record->GetHandler(4)->code, 104);
    // Both ends are out of range. The getter answers null there, so a caller can pass an unchecked
    // index but must test the result.
    EXPECT_EQ(record->GetHandler(-1), nullptr);
    EXPECT_EQ(record->GetHandler(30), nullptr);
}

TEST_F(GameCoreTest, DisabledRecordGivesNoHandlerButStillReceivesDirectEvents)
{
    RecordingControl* control = Register();
    ControlRecord* record = control->GetRecord();
    record->SetHandler(8, 50, 0, nullptr);
    record->SetEnabled(0);
    // The slot still holds its code, but the getter hides it while the record is disabled.
    EXPECT_EQ(record->GetHandler(8), nullptr);
    EXPECT_EQ(record->IsClickEnabled(), 0);
    EXPECT_EQ(core.SendEvent(record->GetId(), 123, EventData {}, post_mode::kDeliverNow), 1);
    // There are two events because disabling the record sent its own notice to the owner before
    // event 123. Direct delivery by id does not look at the enabled flag.
    ASSERT_EQ(control->seen.size(), 2u);
    EXPECT_EQ(control->seen[0].type, control_event::kDisabled);
    EXPECT_EQ(control->seen[1].type, 123);
    record->SetEnabled(1);
    EXPECT_EQ(control->seen.back().type, control_event::kEnabled);
}

TEST_F(GameCoreTest, ResetKeepsEnabledHandlersAndOwner)
{
    RecordingControl* control = Register();
    ControlRecord* record = control->GetRecord();
    std::int32_t entity = entities.Add(12);
    // The flag makes the record responsible for its extra block. Without it Reset would leave the
    // block alive and the count below would be 1.
    core.BindControl(record, entity, control_flag::kOwnsExtra);
    record->SetHandler(8, 5, 0, nullptr);
    record->SetParentId(3);
    CountedBlock::alive = 0;
    record->SetExtra(new CountedBlock, [](void* p) { delete static_cast<CountedBlock*>(p); });
    // Reset undoes the binding on both sides and frees the extra block, but the record keeps its
    // handler table, enabled flag and owner.
    record->Reset();
    EXPECT_EQ(record->GetId(), 0);
    EXPECT_EQ(record->GetParentId(), 0);
    EXPECT_EQ(record->GetEntityId(), 0);
    EXPECT_EQ(record->GetFlags(), 0u);
    EXPECT_EQ(CountedBlock::alive, 0);
    EXPECT_EQ(entities.Get(entity)->control, 0);
    EXPECT_EQ(entities.Get(entity)->hit_test, 0);
    EXPECT_EQ(record->GetEnabled(), 1);
    // The handler outlives the binding while the entity's hit testing is already off. Binding the
    // record again would switch it back on, because binding looks at the handler table.
    EXPECT_NE(record->GetHandler(8), nullptr);
    EXPECT_EQ(record->GetOwner(), control);
}

TEST_F(GameCoreTest, RecordWithoutOwnerChangesFlagOnly)
{
    // NewControl makes a record with no owner, so switching it off has nobody to notify and must
    // cope with that.
    ControlRecord* record = core.NewControl();
    EXPECT_EQ(record->GetEnabled(), 1);
    record->SetEnabled(0);
    EXPECT_EQ(record->GetEnabled(), 0);
    EXPECT_EQ(record->SendToOwner(1, nullptr), 0);
    // An object that was never registered has no record, and its id reads as 0 instead of
    // following a null pointer.
    RecordingControl loose;
    EXPECT_EQ(loose.GetControlId(), 0);
}

TEST_F(GameCoreTest, RegistrationFollowsTheSequence)
{
    // Registration links both ways: the object gets the core and a record, and the record gets the
    // object as its owner. Records and objects are counted separately, so both counts are checked.
    RecordingControl* control = Register();
    EXPECT_EQ(control->GetCore(), &core);
    ASSERT_NE(control->GetRecord(), nullptr);
    EXPECT_EQ(control->GetRecord()->GetOwner(), control);
    EXPECT_EQ(control->GetControlId(), 1);
    EXPECT_EQ(control->subscribed, 1);
    EXPECT_EQ(core.GetControlObjectCount(), 1);
    EXPECT_EQ(core.GetControlCount(), 1);
}

TEST_F(GameCoreTest, BindingAnEntityHeldByAnotherRecordStripsIt)
{
    std::int32_t entity = entities.Add(7);
    ControlRecord* first = core.AllocControl(entity, 0);
    ControlRecord* second = core.NewControl();
    // The handler is set before there is any entity, so binding has to work out hit testing from
    // the table itself.
    second->SetHandler(8, 1, 0, nullptr);
    // A conflict is logged but not refused: the newcomer wins and the call answers 1. The first
    // record loses its entity id but is not deleted, so the pointer to it stays usable below.
    EXPECT_EQ(core.BindControl(second, entity, 0x10), 1);
    EXPECT_TRUE(log.Has("控件申请冲突，申请绑定实体已被其他控件绑定!"));
    EXPECT_TRUE(log.Has("强制解除原有绑定，可能造成逻辑错误，care!"));
    EXPECT_EQ(first->GetEntityId(), 0);
    EXPECT_EQ(second->GetEntityId(), entity);
    EXPECT_EQ(second->GetFlags(), 0x10u);
    EXPECT_EQ(entities.Get(entity)->control, second->GetId());
    EXPECT_EQ(entities.Get(entity)->hit_test, 1); // it has a handler

    // Binding the same record again keeps it bound.
    EXPECT_EQ(core.BindControl(second, entity, 0), 1);
    EXPECT_EQ(second->GetEntityId(), entity);
}

TEST_F(GameCoreTest, BindAndAllocRefusals)
{
    // No entity has id 42. The refusal must not leave a half-made record behind, hence the count
    // of 0.
    EXPECT_EQ(core.AllocControl(42, 0), nullptr);
    EXPECT_TRUE(log.Has("控件申请失败，未能获取指定实体"));
    EXPECT_EQ(core.GetControlCount(), 0);
    EXPECT_EQ(core.BindControl(nullptr, 1, 0), 0);
    EXPECT_TRUE(log.Has("控件绑定失败，控件不存在"));
    // The record is real here, so the refusal comes from entity id 0, which stands for no entity.
    EXPECT_EQ(core.BindControl(core.NewControl(), 0, 0), 0);
    EXPECT_TRUE(log.Has("控件绑定失败，指定实体不能为空"));
    EXPECT_EQ(core.UnbindControl(99), 0);
    EXPECT_TRUE(log.Has("控件解除失败，控件不存在"));
}

TEST_F(GameCoreTest, UnbindAfterEntityWentBehindItsBack)
{
    std::int32_t entity = entities.Add(3);
    ControlRecord* record = core.AllocControl(entity, 0);
    // Erasing straight from the table bypasses the core, so the record is not told and keeps a
    // stale id. The failed unbind leaves that id in place.
    entities.Erase(entity);
    EXPECT_EQ(core.UnbindControl(record->GetId()), 0);
    EXPECT_TRUE(log.Has("控件解除失败，未能获取指定实体"));
    EXPECT_EQ(record->GetEntityId(), entity);

    std::int32_t other = entities.Add(4);
    ControlRecord* bound = core.AllocControl(other, 0x10);
    // The record has no handlers, so hit testing is set by hand to give the unbind something to
    // clear.
    entities.Get(other)->hit_test = 1;
    EXPECT_EQ(core.UnbindRecord(bound), 1);
    EXPECT_EQ(entities.Get(other)->control, 0);
    EXPECT_EQ(entities.Get(other)->hit_test, 0);
    EXPECT_EQ(bound->GetFlags(), 0u);
}

TEST_F(GameCoreTest, DeletingEntityReleasesRecordWithFlag80)
{
    int destroyed = 0;
    RecordingControl* control = Register(&destroyed);
    std::int32_t entity = entities.Add(9);
    core.BindControl(control->GetRecord(), entity, control_flag::kEntityReleases);
    // The id is copied first, because deleting the entity also destroys the control object it
    // would be read from.
    std::int32_t id = control->GetControlId();
    core.DeleteEntity(entity);
    EXPECT_EQ(entities.Get(entity), nullptr);
    EXPECT_EQ(core.FindControl(id), nullptr);
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(core.GetControlObjectCount(), 0);
}

TEST_F(GameCoreTest, DeletingEntityLeavesPlainRecordUnbound)
{
    std::int32_t entity = entities.Add(9);
    ControlRecord* record = core.AllocControl(entity, 0);
    core.DeleteEntity(entity);
    // Without the release flag the record outlives its entity, and its entity id is zeroed so it
    // cannot point at a deleted one.
    ASSERT_EQ(core.FindControl(record->GetId()), record);
    EXPECT_EQ(record->GetEntityId(), 0);
}

TEST_F(GameCoreTest, DeleteControlWithFlag10DeletesItsEntity)
{
    int destroyed = 0;
    RecordingControl* control = Register(&destroyed);
    std::int32_t entity = entities.Add(11);
    // This is the opposite direction: deleting the control takes the entity with it, along with
    // the owning object.
    core.BindControl(control->GetRecord(), entity, control_flag::kDeletesEntity);
    EXPECT_EQ(core.DeleteControl(control->GetControlId()), 1);
    EXPECT_EQ(entities.Get(entity), nullptr);
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(core.GetControlCount(), 0);
    // The first control of a fresh core has id 1, so this is a second delete of the same control.
    EXPECT_EQ(core.DeleteControl(1), 0);
    EXPECT_TRUE(log.Has("控件删除错误：目标控件不存在"));
}

TEST_F(GameCoreTest, ChildControls)
{
    ControlRecord* parent = core.NewControl();
    ControlRecord* child = core.NewControl();
    // Success is answered with 999999, not 1, while a refusal is 0. Callers should test for
    // non-zero.
    EXPECT_EQ(core.AddChildControl(parent, child), 999999);
    EXPECT_EQ(child->GetParentId(), parent->GetId());
    EXPECT_EQ(core.AddChildControl(nullptr, child), 0);
    EXPECT_EQ(core.AddChildControlById(50, child->GetId()), 0);
    EXPECT_TRUE(log.Has("控件添加错误：父控件不存在"));
    EXPECT_EQ(core.AddChildControlById(parent->GetId(), 50), 0);
    EXPECT_TRUE(log.Has("控件添加错误：子控件不存在"));
}

TEST_F(GameCoreTest, OwnedRecordExtraIsFreedWithTheRecord)
{
    CountedBlock::alive = 0;
    ControlRecord* owned = core.NewControl();
    owned->SetFlags(control_flag::kOwnsExtra);
    owned->SetExtra(new CountedBlock(1), [](void* p) { delete static_cast<CountedBlock*>(p); });
    // This block lives on the stack. Its record gets a deleter but not the owning flag, so running
    // that deleter would delete memory that never came from new.
    CountedBlock borrowed(2);
    ControlRecord* lender = core.NewControl();
    lender->SetExtra(&borrowed, [](void* p) { delete static_cast<CountedBlock*>(p); });
    EXPECT_EQ(CountedBlock::alive, 2);
    core.DeleteAllControls();
    EXPECT_EQ(CountedBlock::alive, 1); // the borrowed block is left alone
    EXPECT_EQ(core.GetControlCount(), 0);
}

TEST_F(GameCoreTest, QueueRoutesAndPopsInOrder)
{
    RecordingControl* control = Register();
    std::int32_t id = control->GetControlId();
    // Type 0 is refused because PopEvent answers type 0 for an empty queue, so a queued one would
    // read as the end.
    EXPECT_EQ(core.PostEvent(GameEvent { 0, EventData {}, id }, 0), 0);
    EXPECT_EQ(core.PostEvent(GameEvent { 40, EventData {}, 0 }, 0), 1);  // untargeted: queued
    EXPECT_EQ(core.PostEvent(GameEvent { 41, EventData {}, id }, 1), 1); // targeted, mode 1: queued
    EXPECT_EQ(core.SendEvent(0, 42, EventData {}, 2), 1);
    EXPECT_EQ(core.PostFocusEvent(43, EventData {}), 1);
    EXPECT_EQ(core.PostFocusEvent(0, EventData {}), 0);
    // A targeted event in mode 0 skips the queue, so it reaches the control before event 41, which
    // was posted earlier. That leaves four queued events.
    EXPECT_EQ(core.PostEvent(GameEvent { 44, EventData {}, id }, 0), 1); // delivered at once
    EXPECT_EQ(control->seen.size(), 1u);
    EXPECT_EQ(core.GetEventCount(), 4);
    const std::int32_t expected[][2] = { { 40, 0 }, { 41, id }, { 42, 0 }, { 43, 0 } };
    for (const auto& e : expected) {
        GameEvent ev = core.PopEvent();
        EXPECT_EQ(ev.type, e[0]);
        EXPECT_EQ(ev.target, e[1]);
    }
    EXPECT_EQ(core.PopEvent().type, 0);
}

TEST_F(GameCoreTest, OwnedEventDataIsFreedOnceWhetherDroppedOrDelivered)
{
    CountedBlock::alive = 0;
    RecordingControl* control = Register();
    std::int32_t id = control->GetControlId();
    // Dropped: missing target, type 0, queue cleared at cleanup.
    EXPECT_EQ(core.SendEvent(99, 5, OwnedBlock(), 0), 0);
    EXPECT_EQ(core.PostEvent(GameEvent { 0, OwnedBlock(), id }, 0), 0);
    // An untargeted event waits in the queue with its block, so one block is alive while the two
    // refused ones are already freed.
    core.SendEvent(0, 6, OwnedBlock(), 0);
    EXPECT_EQ(CountedBlock::alive, 1);
    // Delivered, handled or not.
    control->handled = 0;
    // The answer is 1 even though the control reports the event as not handled: it says the event
    // was delivered, not what the control made of it.
    EXPECT_EQ(core.SendEvent(id, 7, OwnedBlock(3), 0), 1);
    control->handled = 1;
    EXPECT_EQ(core.SendEvent(id, 8, OwnedBlock(4), 0), 1);
    EXPECT_EQ(CountedBlock::alive, 1);
    // The popped event is a temporary, so it frees its block at the end of this statement.
    core.PopEvent();
    EXPECT_EQ(CountedBlock::alive, 0);
}

TEST_F(GameCoreTest, BorrowedSlotDataSurvivesAHandledDelivery)
{
    RecordingControl* control = Register();
    CountedBlock hint(5);
    // The slot lends a pointer to a stack object and targets its own control, so each post below
    // is delivered at once. Freeing the data after a handled delivery would break on the first
    // round.
    control->GetRecord()->SetHandler(8, 91, control->GetControlId(), &hint);
    HandlerSlot* slot = control->GetRecord()->GetHandler(8);
    ASSERT_NE(slot, nullptr);
    for (int i = 0; i < 3; ++i)
        core.PostEvent(slot->ToEvent(), 0);
    ASSERT_EQ(control->seen.size(), 3u);
    EXPECT_EQ(control->seen[2].data, &hint);
    EXPECT_EQ(hint.value, 5);
}

TEST_F(GameCoreTest, HandlerDeletingItsOwnControlIsDestroyedAfterDelivery)
{
    int destroyed = 0;
    RecordingControl* control = Register(&destroyed);
    int destroyed_inside = -1;
    // The running lambda is stored inside the control. Destroying the control at once would
    // destroy the lambda under its own feet, so the core has to wait until delivery has returned.
    control->on_event = [&](const GameEvent&) {
        control->Destroy();
        destroyed_inside = destroyed;
        control->seen.clear(); // still a live object here
    };
    EXPECT_EQ(core.SendEvent(control->GetControlId(), 93, EventData {}, 0), 1);
    // The copy taken inside the handler shows no destruction yet, while the count read after the
    // call shows exactly one.
    EXPECT_EQ(destroyed_inside, 0);
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(core.GetControlCount(), 0);
    EXPECT_EQ(core.GetControlObjectCount(), 0);
}

TEST_F(GameCoreTest, ObjectsTheCoreDoesNotOwnAreNeverDeleted)
{
    int destroyed = 0;
    {
        RecordingControl member(&destroyed);
        // The object is on the stack and not in the core's list, so the call must ignore it
        // instead of deleting it. The one destruction counted later comes from the end of the
        // scope.
        core.RemoveControlObject(&member);
        member.Destroy(); // never attached: nothing happens
        EXPECT_EQ(destroyed, 0);
    }
    EXPECT_EQ(destroyed, 1);
}

TEST_F(GameCoreTest, RemovingAListedObjectReleasesItsClassDataFirst)
{
    struct ClassDataControl : RecordingControl
    {
        // The results go through pointers to outside variables, because the object itself is gone
        // when they are checked.
        ClassDataControl(int* destroyed, int* released) : RecordingControl(destroyed), m_released(released) {}
        void ReleaseClassData() override { *m_released = 1; }
        int* m_released;
    };
    int destroyed = 0;
    int released = 0;
    ControlObject* control = core.AddControlObject(std::make_unique<ClassDataControl>(&destroyed, &released));
    core.RemoveControlObject(control);
    EXPECT_EQ(released, 1);
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(core.GetControlObjectCount(), 0);
}

TEST_F(GameCoreTest, FocusIsStoredAndReturnsThePrevious)
{
    // The first answer of 0 means nothing had the focus. Controls 4 and 9 do not exist, so the id
    // is stored without a lookup.
    EXPECT_EQ(core.SetFocus(4), 0);
    EXPECT_EQ(core.SetFocus(9), 4);
    EXPECT_EQ(core.GetFocus(), 9);
}

TEST_F(GameCoreTest, CleanupDeletesEveryControlAndObject)
{
    int destroyed = 0;
    Register(&destroyed);
    Register(&destroyed);
    // This record has no owner, so cleanup must clear records as well as objects. Only the two
    // owned controls add to the destroyed count.
    core.NewControl();
    core.Cleanup();
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(core.GetControlCount(), 0);
    EXPECT_EQ(core.GetControlObjectCount(), 0);
}

} // namespace
