// The game message handlers of the table. The scene (view kind 2) shares the discard, draw, call,
// meld, kong, flower, look and status handlers and adds its steps through the hooks
// (after_discard_shown, clock_hand_origin); the new round, the closed claim
// window, the own hand and the result are each class's own. The dispatcher has checked every
// record against the table's ranges; a chair without a screen seat here is still refused before
// it indexes.

#include "table/base/CMJTableBase.h"

#include "engine/base/EngineLog.h"
#include "platform/qt/SkinLibrary.h"
#include "table/base/GdiTableView.h"
#include "table/core/CMJSeatPainter.h"
#include "table/core/ChatMarkup.h"
#include "table/core/ClaimChoicesOfDiscard.h"
#include "table/core/HandDump.h"
#include "table/core/TextFormat.h"

#include <algorithm>

namespace table {

namespace {

constexpr std::uint32_t kSoundFlagsNone = 0;
constexpr std::uint32_t kSoundFlagsLook = 5;
constexpr std::uint32_t kSoundFlagsNoStop = 0x11;
// Added to the seconds still left on the clock by a concealed kong, where the other two kongs
// start the full discard time again: with 7 seconds left the clock goes on from 10.
constexpr int kConcealedKongBonusSeconds = 3;
constexpr int kIndicatorShowMs = 2000;
constexpr int kSystemColour = 255;
constexpr int kSystemTextColour = 4953725;

constexpr int kVoicePongCalled = 1;
// OnKong plays this voice itself, as it lays the tiles. The voices of the other two kongs are
// played by OnKongCalled, before their tiles are laid.
constexpr int kVoiceConcealedKong = 3;
constexpr int kVoiceKongOnDiscard = 5;
constexpr int kVoiceKongFromPong = 7;
constexpr int kVoiceChowCalled = 9;
constexpr int kVoiceFlower = 13;

bool has(std::uint32_t word, std::uint32_t bit)
{
    return (word & bit) != 0;
}

// The seat of a chair named by a message; -1 (logged) when the chair has no seat.
int seat_of(const CMJSeatMap& map, int chair, const char* message)
{
    // The range is tested here once, so a handler that gets a seat of 0 or more may index the
    // hands and pending places with it. Handlers return 0 on -1.
    const int seat = map.ChairToSeat(chair);
    if (seat < 0 || seat >= kSeats) {
        engine::WriteDailyLog("错误的游戏数据,%s的座位%d不在桌上", message, chair);
        return -1;
    }
    return seat;
}

} // namespace

MessageLimits CMJTableBase::GetMessageLimits() const
{
    // Both counts are clamped before they are handed out: a configured chair count of 0 is
    // reported as 1, and a tile total above kWallPlaces as kWallPlaces.
    MessageLimits limits;
    limits.chair_count = std::clamp(GetChairCount(), 1, MessageLimits::kMaxChairs);
    limits.tile_total = std::clamp(GetTileTotal(), 0, MessageLimits::kWallPlaces);
    return limits;
}

void CMJTableBase::TurnClockTo(int seat)
{
    // A seat spans two steps of the clock's directions, so seat 3 is direction 6. The hand sets
    // out from the hook's origin, which a derived class may choose, and the new direction is
    // stored after the move.
    const int to = 2 * seat;
    PW_MoveClockHand(clock_hand_origin(), to);
    SetPointTo(to);
}

void CMJTableBase::TurnClockPast(int seat)
{
    // The hand sets out from the seat that has just acted, not from clock_hand_origin(): past seat
    // 1 it starts at direction 2 and goes to twice whatever NextSeat gives.
    const int to = 2 * NextSeat(seat);
    PW_MoveClockHand(2 * seat, to);
    SetPointTo(to);
}

void CMJTableBase::ClearPendingOf(int seat)
{
    // Callers pass the result of ChairToSeat straight in, so a source chair without a seat ends
    // here and does not index the pending places.
    if (!IsSeat(seat))
        return;
    // The record is only marked unused and its tile number stays. The redraw then takes the
    // picture off the screen, since DrawPendingTile skips unused records.
    m_pending[static_cast<std::size_t>(seat)].bUsed = 0;
    RedrawPendingTile(seat);
}

void CMJTableBase::TakeWallPosition(int position)
{
    if (position < 0 || position >= tile_total()) {
        // A position of -1 is passed over in silence, as a message may carry no wall tile. Other
        // values outside 0 to tile_total() - 1 are logged, and in both cases the wall stays as it
        // is.
        if (position != -1)
            engine::WriteDailyLog("错误的游戏数据,牌墙位置%d", position);
        return;
    }
    m_wall[static_cast<std::size_t>(position)].bUsed = 0;
    ShowWall();
}

void CMJTableBase::HideHandFaces(int seat)
{
    if (!IsSeat(seat))
        return;
    HandRow& row = hand(seat);
    for (int i = 0; i < hand_size(); ++i) {
        MJTile& r = row[static_cast<std::size_t>(i)];
        // Slot 0, the drawn tile, is blanked even when it is empty, so no old face stays in it.
        // The other slots are blanked only when they hold a concealed tile, which leaves the laid
        // melds readable.
        if (i == 0 || (r.bInHand && r.bUsed))
            r.nTile = kUnknownTile;
    }
}

void CMJTableBase::EndClaimChoice()
{
    // An onlooker makes no claims, so the buttons, the wait kind and the hand marks are left alone
    // for him.
    if (Host().IsLookOn())
        return;
    EnableClaimButtons(0);
    // Marks are cleared and the hand redrawn only if a choice was really open. This runs at the
    // end of the draw, meld and kong handlers, so the plain case costs no redraw.
    if (GetWaitKind() != wait_kind::kNone) {
        SetWaitKind(wait_kind::kNone);
        ClearHandMarks();
        ShowHandTiles(kOwnSeat);
    }
}

int CMJTableBase::OnNewRound()
{
    if (IGdiTableView* view = View())
        view->ShowControl(gdi_control::kStart, false);
    ClearMessageLog();
    // The table is emptied before the flowers and the own hand are put on it; in the other order
    // the clearing would come after them.
    ClearTable();
    RestoreFlowers();
    DealOwnHand();
    // The dice and the deal pause the GUI thread: the turn and its clock begin after them, and
    // the messages that came meanwhile (the hand's tiles, a quick banker's discard) are seen after.
    ThrowDice();
    BeginTurn();
    StartClock();
    const CMJTableConfig& config = GetTableConfig();
    const int indicator = config.GetIndicatorPosition();
    // The position comes from the configuration and indexes the wall, so it is checked against
    // tile_total(). The mark makes DrawWall show the large indicator tile as long as that wall
    // record is in use and face up; the timer is set for 2000 ms.
    if (config.HasIndicatorTile() && indicator >= 0 && indicator < tile_total()) {
        m_wall[static_cast<std::size_t>(indicator)].bMarked = 1;
        m_services.StartViewTimer(table_timer::kIndicator, kIndicatorShowMs);
    }
    RefreshItems(TableScene::kRefreshAll);
    return 1;
}

int CMJTableBase::OnDiscard(const DiscardNotice& notice)
{
    KillAutoTimers();
    const TileId t = notice.tile;
    const int b = seat_of(*this, notice.chair, "出牌");
    if (b < 0)
        return 0;
    const int onlooker = Host().IsLookOn();
    // A seated player's own discard finds slot 0 empty when there is no drawn tile left to throw.
    // The message then counts as handled, with no sound, redraw or clock change. An onlooker takes
    // the full path for every chair.
    if (!onlooker && notice.chair == OwnChair() && !HasDrawnTile(b))
        return 1;
    PlaySound(table_sound::kDiscard, kSoundFlagsNone);
    PlayTileVoice(b, t);
    // A known hand gives up the thrown tile and takes the drawn one into its row. A hidden hand
    // has no faces to match, so emptying slot 0 below is its whole change.
    if (IsHandKnown(b)) {
        RemoveTileFromHand(b, t);
        InsertDrawnTile(b);
    }
    hand(b)[0].bUsed = 0;
    ShowHandTiles(b);
    // The discard waits in the pending place, not in the river. OnDrawTile moves it to the river
    // when the next seat draws, and a claimed meld clears it through ClearPendingOf.
    MJTile& pending = m_pending[static_cast<std::size_t>(b)];
    pending.bUsed = 1;
    pending.nTile = t;
    pending.nFace = kFaceUp;
    RedrawPendingTile(b);
    after_discard_shown(notice);
    SetWaitKind(wait_kind::kNone);
    SetCounting(0);
    SetNoticeSeconds(GetTableConfig().GetClaimSeconds());
    SetClaimWindow(1);
    // This must come before the claims are offered: OfferClaimsOnDiscard reads the direction
    // stored here to learn whether the own seat is next. It may also shorten the clock and close
    // the window that were set above.
    TurnClockPast(b);
    if (!onlooker && b != kOwnSeat)
        OfferClaimsOnDiscard(notice, b);
    return 1;
}

bool CMJTableBase::OfferClaimsOnDiscard(const DiscardNotice& notice, int seat)
{
    int s1 = -1;
    int s2 = -1;
    GetOtherSeats(seat, s1, s2);
    const bool four = GetChairCount() == 4;
    // Yields 0 for a seat without a valid chair, so an empty seat counts as having nothing to
    // claim and the options array is not indexed out of range.
    auto option_of_seat = [&](int other) -> std::uint32_t {
        const int chair = IsSeat(other) ? SeatToChair(other) : -1;
        return IsChair(chair) ? notice.options[static_cast<std::size_t>(chair)] : 0;
    };
    const std::uint32_t own = IsChair(OwnChair()) ? notice.options[static_cast<std::size_t>(OwnChair())] : 0;
    const std::uint32_t first = option_of_seat(s1);
    // The second other seat counts only at a table of four; with fewer chairs its options are
    // taken as 0 whatever GetOtherSeats returned.
    const std::uint32_t second = four ? option_of_seat(s2) : 0;
    // With this word set and nobody able to claim, the window closes at once. If the clock already
    // points at the own seat, one second is left before its time-out. As the seconds are then not
    // 0, EndNotice does not time out a second time for a late message.
    if (GetTableConfig().GetInfoWord108() != 0 && first == 0 && second == 0 && own == 0) {
        SetClaimWindow(0);
        if (PW_GetPointTo() == kOwnDirection)
            SetSeconds(1);
        return false;
    }
    DiscardClaimFacts facts;
    GetHandTiles(kOwnSeat, facts.own_tiles);
    facts.discard = notice.tile;
    facts.discarder_chair = notice.chair;
    facts.own_options = own;
    facts.other_may_win = has(first, claim_option::kWin) || (four && has(second, claim_option::kWin));
    facts.own_seat_next = NextSeat(seat) == kOwnSeat;
    // Seat 1 has no player at a table of three, so only seat 2 is asked there. Any option of the
    // seats asked sets the flag, not just a win or a pong.
    facts.chow_waits = four ? option_of_seat(1) != 0 || option_of_seat(2) != 0 : option_of_seat(2) != 0;
    m_claims = ClaimChoicesOfDiscard(*this, facts);
    // The kinds from Pong to Pass must stay consecutive, because the same number picks the choice
    // and its button. Kinds not offered are passed too, which switches off buttons left on from an
    // earlier discard.
    for (int k = static_cast<int>(ClaimKind::Pong); k <= static_cast<int>(ClaimKind::Pass); ++k)
        EnableClaimButton(k, m_claims[static_cast<std::size_t>(k)].offered);
    return true;
}

int CMJTableBase::OnDrawTile(const DrawNotice& notice)
{
    KillAutoTimers();
    const int a = seat_of(*this, notice.chair, "摸牌");
    if (a < 0)
        return 0;
    const int p = PrevSeat(a);
    // The counterpart of the test in OnDiscard: if the own drawn tile already lies in slot 0, the
    // message is accepted and changes nothing but the auto timers.
    if (!Host().IsLookOn() && notice.chair == OwnChair() && HasDrawnTile(a))
        return 1;
    // A draw means the previous seat's discard was not claimed, so it goes from the pending place
    // to the river now. Clearing bUsed leaves nTile in place, which is why AddDiscard can still
    // read it afterwards.
    if (IsSeat(p) && m_pending[static_cast<std::size_t>(p)].bUsed) {
        MJTile& pending = m_pending[static_cast<std::size_t>(p)];
        pending.bUsed = 0;
        RedrawPendingTile(p);
        PlaySound(table_sound::kToRiver, kSoundFlagsNoStop);
        AddDiscard(p, pending.nTile);
        RedrawRiver(p);
    }
    MJTile& drawn = hand(a)[0];
    drawn.bUsed = 1;
    drawn.bInHand = 1;
    // For a hidden hand the slot is filled without a face or tile number, so the row shows one
    // more tile but not which.
    if (IsHandKnown(a)) {
        drawn.nFace = kFaceUp;
        drawn.nTile = notice.tile;
    }
    ShowHandTiles(a);
    SetCounting(1);
    SetNoticeSeconds(GetTableConfig().GetDiscardSeconds());
    TurnClockTo(a);
    TakeWallPosition(notice.wall_position);
    EndClaimChoice();
    return 1;
}

int CMJTableBase::OnClaimClosed()
{
    if (!Host().IsLookOn()) {
        for (ClaimKind kind : { ClaimKind::Pong, ClaimKind::Kong, ClaimKind::Chow, ClaimKind::Pass })
            EnableClaimButton(static_cast<int>(kind), 0);
        // The extra buttons are numbered after the claim buttons, from 6 to 10, and one is touched
        // only if this table has it.
        for (int extra = 0; extra < 5; ++extra)
            if (HasExtraButton(extra))
                EnableClaimButton(6 + extra, 0);
    }
    if (GetWaitKind() != wait_kind::kNone)
        SetWaitKind(wait_kind::kNone);
    ClearHandMarks();
    ShowHandTiles(kOwnSeat);
    // The window is over: the own draw that waited on it goes now, not when the clock runs out.
    // In the own turn nothing waits on it, and the time-out would throw the drawn tile.
    if (!HasDrawnTile(kOwnSeat) && m_services.GetClockTimerId() != 0) {
        SetSeconds(0);
        OnTimeOut();
    }
    return 1;
}

int CMJTableBase::OnPongCalled(const ClaimCalledNotice& notice)
{
    KillAutoTimers();
    const int seat = seat_of(*this, notice.chair, "碰牌");
    if (seat < 0)
        return 0;
    // Only the call is voiced here. The tiles are laid, the pending tile cleared and the clock set
    // when OnPong gets the meld.
    PlayClaimVoice(seat, kVoicePongCalled);
    return 1;
}

int CMJTableBase::OnChowCalled(const ClaimCalledNotice& notice)
{
    KillAutoTimers();
    const int seat = seat_of(*this, notice.chair, "吃牌");
    if (seat < 0)
        return 0;
    PlayClaimVoice(seat, kVoiceChowCalled);
    // A chow call starts the claim time again, while a pong call leaves the clock running as it
    // was.
    SetNoticeSeconds(GetTableConfig().GetClaimSeconds());
    return 1;
}

int CMJTableBase::OnKongCalled(const KongCalledNotice& notice)
{
    const int seat = seat_of(*this, notice.chair, "杠牌");
    if (seat < 0)
        return 0;
    const bool from_pong = notice.kind == KongCalledNotice::kFromPong;
    PlayClaimVoice(seat, from_pong ? kVoiceKongFromPong : kVoiceKongOnDiscard);
    const int own = OwnChair();
    // A chance to win on the kong's tile is offered without ClaimChoicesOfDiscard. The kong's
    // kind, its tile and the chair to rob are kept in the win choice for a later click, and Pass
    // is enabled with it so that the player can decline.
    if (!Host().IsLookOn() && IsChair(own) &&
        has(notice.options[static_cast<std::size_t>(own)], claim_option::kWin)) {
        MJClaimChoice& win = ClaimChoice(ClaimKind::Win);
        win.rob_kong = notice.kind;
        win.tile = notice.tile;
        win.chair = notice.rob_chair;
        win.offered = 1;
        EnableClaimButton(static_cast<int>(ClaimKind::Win), 1);
        EnableClaimButton(static_cast<int>(ClaimKind::Pass), 1);
    }
    return 1;
}

int CMJTableBase::TakeClaimedMeld(const MeldNotice& notice, const char* what, MeldPlacer place)
{
    KillAutoTimers();
    const int a = seat_of(*this, notice.meld.chair, what);
    if (a < 0)
        return 0;
    (this->*place)(a, notice.meld);
    ShowHandTiles(a);
    // The claimed tile leaves its pending place here. Were it left in use, a later draw by the
    // seat after the source would also put it into the river.
    ClearPendingOf(ChairToSeat(notice.meld.source_chair));
    SetCounting(0);
    SetNoticeSeconds(GetTableConfig().GetDiscardSeconds());
    TurnClockTo(a);
    EndClaimChoice();
    return 1;
}

int CMJTableBase::OnPong(const MeldNotice& notice)
{
    return TakeClaimedMeld(notice, "碰牌", &MJTableCore::PlacePongMeld);
}

int CMJTableBase::OnChow(const MeldNotice& notice)
{
    return TakeClaimedMeld(notice, "吃牌", &MJTableCore::PlaceChowMeld);
}

int CMJTableBase::OnKong(int message_id, const MeldNotice& notice)
{
    KillAutoTimers();
    const int b = seat_of(*this, notice.meld.chair, "杠牌");
    if (b < 0)
        return 0;
    // Only a kong on a discard has a source whose pending tile must go. The other two kinds leave
    // the pending places untouched.
    switch (message_id) {
    case game_notice::kKongOnDiscard:
        PlaceKongMeld(b, notice.meld);
        ShowHandTiles(b);
        ClearPendingOf(ChairToSeat(notice.meld.source_chair));
        SetCounting(0);
        SetNoticeSeconds(GetTableConfig().GetDiscardSeconds());
        break;
    case game_notice::kUpgradedKong:
        PlaceUpgradedKong(b, notice.meld);
        ShowHandTiles(b);
        SetNoticeSeconds(GetTableConfig().GetDiscardSeconds());
        break;
    case game_notice::kConcealedKong:
        PlayClaimVoice(b, kVoiceConcealedKong);
        PlaceConcealedKong(b, notice.meld);
        ShowHandTiles(b);
        // The seconds are set directly, not through SetNoticeSeconds, so the age of the message is
        // not taken off and the time already used stays used.
        SetSeconds(GetSeconds() + kConcealedKongBonusSeconds);
        break;
    default:
        // An unknown id leaves before the clock, the wall and the claim choice are touched; up to
        // here only the auto timers were stopped.
        engine::WriteDailyLog("错误的游戏数据,未知的杠%d", message_id);
        return 0;
    }
    TurnClockTo(b);
    TakeWallPosition(notice.wall_position);
    EndClaimChoice();
    return 1;
}

int CMJTableBase::OnFlowerReplaced(const FlowerNotice& notice)
{
    KillAutoTimers();
    const int b = seat_of(*this, notice.chair, "补花");
    if (b < 0)
        return 0;
    PlayClaimVoice(b, kVoiceFlower);
    // The drawn tile is merged into the row after the flower has left it, so slot 0 can take the
    // replacement below without losing a tile.
    if (IsHandKnown(b)) {
        RemoveTileFromHand(b, notice.flower);
        InsertDrawnTile(b);
    }
    if (notice.replacement != kNoTile) {
        MJTile& drawn = hand(b)[0];
        drawn.nTile = notice.replacement;
        drawn.bInHand = 1;
        drawn.bUsed = 1;
    }
    ShowHandTiles(b);
    AddFlower(b, notice.flower);
    LayoutFlowerRow(b);
    SetCounting(0);
    SetNoticeSeconds(GetTableConfig().GetDiscardSeconds());
    TurnClockTo(b);
    // Without a replacement the turn moves on as after a discard: the claim time overrides the
    // discard time set just above, and the hand goes past this seat. No wall tile is taken and an
    // open claim choice stays.
    if (notice.replacement == kNoTile) {
        SetNoticeSeconds(GetTableConfig().GetClaimSeconds());
        TurnClockPast(b);
        return 1;
    }
    TakeWallPosition(notice.wall_position);
    EndClaimChoice();
    return 1;
}

int CMJTableBase::OnHandTiles(const HandTilesNotice& notice)
{
    if (notice.chair != OwnChair())
        return 1;
    TileList list = EmptyTileList();
    // The count is held to the list's size before it bounds the loop. With 13 tiles, entries 0 to
    // 12 are filled and the rest keep their empty value.
    const int count = std::clamp(notice.count, 0, kTileListSize);
    for (int i = 0; i < count; ++i)
        list[static_cast<std::size_t>(i)] = notice.tiles[static_cast<std::size_t>(i)];
    CopyTilesAfterDrawnSlot(kOwnSeat, list);
    // Sorting starts at index 1, so the drawn tile in slot 0 keeps its place apart, and ends at
    // the last concealed slot, so laid melds are not mixed in.
    SortHand(hand(kOwnSeat), 1, GetLastConcealed(kOwnSeat));
    ShowHandTiles(kOwnSeat);
    PlaySound(table_sound::kHandTiles, kSoundFlagsNone);
    return 1;
}

int CMJTableBase::OnLookAtHandAnswer(const LookAnswerNotice& notice)
{
    // Acts only on a refusal meant for this onlooker, about the chair he watches. A granted
    // request needs no step here, and a hand that is already hidden is not redrawn.
    if (!Host().IsLookOn() || notice.chair != OwnChair() || notice.asker != m_services.GetOwnUserId() ||
        notice.allowed != 0)
        return 1;
    if (IsHandKnown(kOwnSeat)) {
        HideHandFaces(kOwnSeat);
        ShowHandTiles(kOwnSeat);
        PlaySound(table_sound::kHandTiles, kSoundFlagsLook);
    }
    return 1;
}

int CMJTableBase::OnPlayerStatus(const PlayerStatusNotice& notice)
{
    const char* format = nullptr;
    if (notice.status == player_status::kReturned)
        format = "<c=%d>[系统]<c=%d>%s重新回到了游戏!\r\n";
    else if (notice.status == player_status::kLeft)
        format = "<c=%d>[系统]<c=%d>%s离开了游戏!\r\n";
    if (!format)
        return 1;
    // The line is chat markup, so the name is escaped first; a tag typed into a name would
    // otherwise be read as a colour change.
    const std::string name = EscapeMarkupText(m_services.GetUserDisplayName(notice.user_id));
    m_services.ShowChatText(FormatText(format, kSystemColour, kSystemTextColour, name.c_str()));
    return 1;
}

int CMJTableBase::OnGameResult(const ResultNotice& notice)
{
    if (const int own = OwnChair(); own >= 0 && IsSeat(ChairToSeat(own)))
        DumpOwnHandForTest(own, hand(ChairToSeat(own))); // before the result reveals the hands
    // Nobody is ready for the next hand until its start comes (201160), maybe while the result
    // is still up; 确定 keeps such marks.
    if (CMJSeatPainter* painter = m_services.GetSeatPainter())
        painter->ClearAllReady();
    PlaySound(table_sound::kNoWinner, kSoundFlagsNone);
    EnableClaimButtons(0);
    ClearHandMarks();
    const CMJTableConfig& config = GetTableConfig();
    // The loop index is used on the won array and for the seats, so the chair count is held to
    // kSeats. A chair without a seat is skipped.
    const int chairs = std::clamp(GetChairCount(), 0, kSeats);
    for (int k = 0; k < chairs; ++k) {
        const int s = ChairToSeat(k);
        if (!IsSeat(s))
            continue;
        TileList list = EmptyTileList();
        config.GetResultTiles(k, list);
        if (notice.won[static_cast<std::size_t>(k)] > 0) {
            // The winner's pending place shows the winning tile with the win picture.
            MJTile& pending = m_pending[static_cast<std::size_t>(s)];
            pending.bWin = 1;
            // The winning tile is laid apart by SetDrawnTile below, so in this case it is taken
            // out of the list first; otherwise it would show twice. A negative tile means there is
            // none to remove or to lay apart.
            if (config.IsResultBit25() && notice.tile >= 0)
                RemoveFromTileList(list, notice.tile);
            ShowHandFaceUp(s, list);
            if (notice.tile >= 0)
                SetDrawnTile(s, notice.tile);
            RedrawPendingTile(s);
        } else if (HasDrawnTile(s)) {
            LayoutHandTiles(s, list);
        } else {
            ShowHandFaceUp(s, list);
        }
        ShowHandTiles(s);
    }
    return 1;
}

} // namespace table
