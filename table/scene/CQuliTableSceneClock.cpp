// The turn clock of the game's scene: its start for the player whose turn it is, the hand's
// stepped turn (one step every 100 ms through a repeat-event effect whose step list travels as
// the effect's own data and is freed with it), and the face, hand and digits drawn from the state.
//
// The turns queue in the clock's effect group: a turn that follows while the hand still steps
// starts once the running one has ended, so the hand ends on the last turn's direction. A clock
// set at once (its start or reset) drops the steps still queued.

#include "table/scene/CQuliTableScene.h"

#include "engine/base/EngineLog.h"
#include "engine/core/Apply.h"
#include "engine/effects/EffectSteps.h"
#include "engine/entities/Entity.h"
#include "engine/entities/EntityKinds.h"
#include "table/core/HandDump.h"
#include "table/core/TextFormat.h"

#include <memory>

namespace table {

namespace {

constexpr int kClockStepMs = 100;
constexpr int kFaceHalf = 32;
constexpr int kHandCell = 56;
constexpr int kDigitCell = 8;
constexpr int kDigitHeight = 17;
constexpr std::uint32_t kStateMustDiscard = 0x100;
constexpr int kCancelLevel = 3;
constexpr int kCancelDropData = 1;

// The steps of one turn of the hand and the clock setting they belong to.
struct ClockStepList
{
    ClockSteps steps {};
    int generation { 0 };
};

} // namespace

int CQuliTableScene::PW_GetPointTo() const
{
    const int direction = CMJTableScene::PW_GetPointTo();
    if (direction % 2 == 1)
        engine::WriteDailyLog("Error:PW_GetPointTo():nPointTo%%2==1");
    return direction;
}

void CQuliTableScene::DropClockSteps()
{
    ++m_clock_generation;
    if (m_clock_hand)
        AddCommand(m_clock_hand, kCancelLevel, kCancelDropData);
}

void CQuliTableScene::ResetClock()
{
    CMJTableScene::ResetClock();
    DropClockSteps();
    m_clock_shown = 0;
    m_shown_direction = 0;
    DrawClock();
}

void CQuliTableScene::StartClock()
{
    const CMJTableConfig& config = GetTableConfig();
    const int seat = ChairToSeat(config.GetTurnChair());
    if (!IsSeat(seat)) {
        engine::WriteDailyLog("错误的游戏数据,出牌玩家%d", config.GetTurnChair());
        return;
    }
    const bool discard = (static_cast<std::uint32_t>(config.GetStateWord()) & kStateMustDiscard) != 0;
    SetSeconds(discard ? config.GetDiscardSeconds() : config.GetClaimSeconds());
    const int direction = 2 * seat;
    DropClockSteps();
    SetPointTo(direction);
    m_shown_direction = direction;
    m_clock_shown = 1;
    SetCounting(1);
    if (PW_GetPointTo() == kOwnDirection)
        RefreshTileControls();
    DrawClock();
    Services().StartClockTimer();
}

void CQuliTableScene::PW_MoveClockHand(int from, int to)
{
    CMJTableBase::SetPointTo(to);
    if (from == kOwnDirection || to == kOwnDirection)
        RefreshTileControls();
    if (from == to)
        return;
    if (to % 2 == 1)
        engine::WriteDailyLog("PW_MoveClockHand()ERROR,nEnd%%2==1");
    auto list = std::make_unique<ClockStepList>();
    list->steps = MakeClockSteps(from, to);
    list->generation = m_clock_generation;
    const int count = CountClockSteps(list->steps);
    if (count == 0)
        return;
    engine::ApplyParams p =
        NewParams(kClockStepMs, scene_event::kClockStep, engine::EventData::Owned(std::move(list)), 0);
    p[engine::apply_word::kFree1] = count;
    QueueApply(m_clock_hand, std::move(p), &engine::ApplyRepeatEvent, m_clock_group, 0);
}

void CQuliTableScene::PW_Moveing(const engine::EventData& data)
{
    auto* list = data.typed<ClockStepList>();
    if (!list) {
        engine::WriteDailyLog("一个错误的数据PW_Moveing");
        return;
    }
    // A step queued before the clock was set at once is dropped.
    if (list->generation != m_clock_generation)
        return;
    const int step = TakeClockStep(list->steps);
    if (step < 0)
        return;
    m_shown_direction = step;
    DrawClock();
}

void CQuliTableScene::DrawClock()
{
    engine::Entity* face = GetEntity(m_clock_face);
    if (!face)
        return;
    if (!m_clock_shown) {
        ShowEntity(face, 0);
        return;
    }
    const engine::Rect rect = GetClockRect();
    face->MoveTo(rect.left + kFaceHalf + 1, rect.top + kFaceHalf + 1);
    if (engine::Entity* hand_sprite = GetEntity(m_clock_hand)) {
        const int direction = std::clamp(m_shown_direction, 0, kClockDirections - 1);
        engine::SpriteEntity(*hand_sprite)
            .SetImage(m_table_pictures.clock_hand, direction * kHandCell, 0, kHandCell, kHandCell, kNoColour);
    }
    const int seconds = std::clamp(GetSeconds(), 0, 99);
    const std::array<int, 2> digits { seconds / 10, seconds % 10 };
    for (std::size_t i = 0; i < digits.size(); ++i)
        if (engine::Entity* digit = GetEntity(m_clock_digits[i]))
            engine::SpriteEntity(*digit).SetImage(m_common_pictures.digits, digits[i] * kDigitCell, 0,
                                                  kDigitCell, kDigitHeight, kNoColour);
    ShowEntity(face, 1);
    face->Update();
    if (IsHandDumpOn())
        DumpPlaceSpan(FormatText("clock-%02d", seconds), GetEntity(m_clock_digits[0]),
                      GetEntity(m_clock_digits[1]));
}

} // namespace table
