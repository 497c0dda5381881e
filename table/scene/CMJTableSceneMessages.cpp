// The scene's own handlers of the game server's mahjong messages: the new round, the closed claim
// window, the kong call, the own hand and the result. The others are the table's
// (CMJTableBaseMessages.cpp), with the scene's steps through its hooks.

#include "table/scene/CMJTableScene.h"

#include "engine/base/EngineLog.h"
#include "engine/entities/Entity.h"
#include "rules/GameUtil.h"
#include "table/core/HandDump.h"

#include <algorithm>

namespace table {

namespace {

constexpr std::uint32_t kSoundFlagsNone = 0;
constexpr int kStandaloneRiverTiles = 10;
constexpr int kStandaloneTileIds = 136;

} // namespace

void CMJTableScene::EndFlowerReveal()
{
    // A deal that no longer runs (the table was restored or cleared meanwhile) starts nothing.
    if (!m_dealing)
        return;
    if (Services().IsStandalone()) {
        for (int seat = 0; seat < kSeats; ++seat)
            for (int i = 0; i < kStandaloneRiverTiles; ++i)
                AddDiscard(seat, rules::UT_RandomRange(0, kStandaloneTileIds - 1));
    }
    m_dealing = false;
    OnSortButton();
    BeginTurn();
    StartClock();
    DrawCentreTexts();
    RefreshItems(refresh_kind::kAll);
    // What the server sent while the deal ran is shown now, in order, each clock counted from when
    // its message came.
    Services().ReplayHeldNotices();
    if (IsHandDumpOn())
        DumpDealtCounts();
}

void CMJTableScene::DumpDealtCounts() const
{
    std::string line = "dealt";
    for (int chair = 0; chair < kSeats; ++chair) {
        const int seat = ChairToSeat(chair);
        int used = 0;
        if (IsSeat(seat))
            for (const MJTile& record : hand(seat))
                used += record.bUsed && record.bInHand ? 1 : 0;
        line += " " + std::to_string(used);
    }
    DumpStateForTest(line);
}

int CMJTableScene::OnNewRound()
{
    ShowStartButton(0);
    ClearMessageLog();
    ClearTable();
    RestoreFlowers();
    DealOwnHand();
    for (const SeatPlate& plate : m_plates)
        for (std::int32_t icon : plate.icons)
            if (engine::Entity* e = GetEntity(icon))
                ShowEntity(e, 0);
    RefreshItems(refresh_kind::kWall);
    SetHandRunning(1);
    m_dealing = true;
    DumpStateForTest("deal");
    ThrowDice();
    return 1;
}

int CMJTableScene::OnClaimClosed()
{
    SetSeconds(0);
    OnTimeOut();
    return 1;
}

int CMJTableScene::OnKongCalled(const KongCalledNotice& notice)
{
    const int handled = CMJTableBase::OnKongCalled(notice);
    // A kong made from a pong may be robbed: the others get the claim time again.
    if (handled && notice.kind == KongCalledNotice::kFromPong)
        SetNoticeSeconds(GetTableConfig().GetClaimSeconds());
    return handled;
}

int CMJTableScene::OnHandTiles(const HandTilesNotice& notice)
{
    if (notice.chair != OwnChair())
        return 1;
    note_for_next_frame("own hand");
    TileList list = EmptyTileList();
    const int count = std::clamp(notice.count, 0, kTileListSize);
    for (int i = 0; i < count; ++i)
        list[static_cast<std::size_t>(i)] = notice.tiles[static_cast<std::size_t>(i)];
    CopyTilesAfterDrawnSlot(kOwnSeat, list);
    OnSortButton();
    ShowHandTiles(kOwnSeat);
    PlaySound(table_sound::kHandTiles, kSoundFlagsNone);
    if (Host().IsLookOn())
        DumpOwnHandForTest(OwnChair(), hand(kOwnSeat)); // the watched hand's faces, as shown
    return 1;
}

int CMJTableScene::AfterRender()
{
    const int changed = CMJTableBase::AfterRender();
    if (!m_frame_note.empty()) {
        const auto waited = std::chrono::duration_cast<std::chrono::microseconds>(
            std::chrono::steady_clock::now() - m_frame_note_since);
        engine::WriteDailyLog("frame shows %s, %lld us after it arrived", m_frame_note.c_str(),
                              static_cast<long long>(waited.count()));
        m_frame_note.clear();
    }
    return changed;
}

void CMJTableScene::after_discard_shown(const DiscardNotice& notice)
{
    note_for_next_frame("discard " + std::to_string(notice.tile) + " of chair " +
                        std::to_string(notice.chair));
}

void CMJTableScene::note_for_next_frame(std::string what)
{
    m_frame_note = std::move(what);
    m_frame_note_since = std::chrono::steady_clock::now();
}

int CMJTableScene::OnGameResult(const ResultNotice& notice)
{
    if (const int own = OwnChair(); own >= 0 && IsSeat(ChairToSeat(own)))
        DumpOwnHandForTest(own, hand(ChairToSeat(own))); // before the result reveals the hands
    for (int seat = 0; seat < kSeats; ++seat)
        if (seat != kOwnSeat)
            DumpOtherSeatForTest(SeatToChair(seat), hand(seat), m_rivers[seat], m_pending[seat]);
    m_dealing = false;
    // The hand is over: nobody is ready for the next one until its start comes (201160), which
    // may come while the result panel is still up.
    if (CMJSeatPainter* painter = Services().GetSeatPainter())
        painter->ClearAllReady();
    if (notice.winners == 0)
        PlaySound(table_sound::kNoWinner, kSoundFlagsNone);
    EnableClaimButtons(0);
    ClearHandMarks();
    const CMJTableConfig& config = GetTableConfig();
    const int chairs = std::clamp(GetChairCount(), 0, kSeats);
    for (int k = 0; k < chairs; ++k) {
        const int s = ChairToSeat(k);
        if (!IsSeat(s))
            continue;
        TileList list = EmptyTileList();
        config.GetResultTiles(k, list);
        if (notice.won[static_cast<std::size_t>(k)] > 0) {
            ShowWinEffect(s);
            if (config.IsResultBit25() && notice.tile >= 0)
                RemoveFromTileList(list, notice.tile);
            ShowHandFaceUp(s, list);
            if (notice.tile >= 0)
                SetDrawnTile(s, notice.tile);
        } else if (HasDrawnTile(s)) {
            LayoutHandTiles(s, list);
        } else {
            ShowHandFaceUp(s, list);
        }
        ShowHandTiles(s);
    }
    SetHandRunning(0);
    return 1;
}

} // namespace table
