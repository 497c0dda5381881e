// The scene's handlers of the game server's mahjong messages. The dispatcher has checked every
// record against the table's ranges; a chair that has no screen seat here (a three-chair table)
// is still refused before it can index a seat's arrays.

#include "table/scene/CMJTableScene.h"

#include "engine/base/EngineLog.h"
#include "engine/entities/Entity.h"
#include "rules/GameUtil.h"
#include "table/core/ChatMarkup.h"
#include "table/core/HandDump.h"
#include "table/core/TextFormat.h"

#include <algorithm>

namespace table {

namespace {

constexpr std::uint32_t kSoundFlagsNone = 0;
constexpr std::uint32_t kSoundFlagsLook = 5;
constexpr std::uint32_t kSoundFlagsNoStop = 0x11;
constexpr int kConcealedKongBonusSeconds = 3;
constexpr int kStandaloneRiverTiles = 10;
constexpr int kStandaloneTileIds = 136;
constexpr int kSystemColour = 255;
constexpr int kSystemTextColour = 4953725;

// Claim voice kinds.
constexpr int kVoicePongCalled = 1;
constexpr int kVoiceConcealedKong = 3;
constexpr int kVoiceKongOnDiscard = 5;
constexpr int kVoiceKongFromPong = 7;
constexpr int kVoiceChowCalled = 9;
constexpr int kVoiceFlower = 13;

bool has(std::uint32_t word, std::uint32_t bit)
{
    return (word & bit) != 0;
}

} // namespace

// The counts are clamped so that later range checks stay within the fixed array sizes: at least
// one chair, possibly no tiles, and no more than kMaxChairs and kWallPlaces.
MessageLimits CMJTableScene::GetMessageLimits() const
{
    MessageLimits limits;
    limits.chair_count = std::clamp(GetChairCount(), 1, MessageLimits::kMaxChairs);
    limits.tile_total = std::clamp(GetTileTotal(), 0, MessageLimits::kWallPlaces);
    return limits;
}

// The seat of a chair named by a message; -1 (logged) when the chair has no seat.
static int seat_of(const CMJSeatMap& map, int chair, const char* message)
{
    const int seat = map.ChairToSeat(chair);
    if (seat < 0 || seat >= kSeats) {
        engine::WriteDailyLog("错误的游戏数据,%s的座位%d不在桌上", message, chair);
        return -1;
    }
    return seat;
}

// Clock directions count two per seat, so seat 3 is direction 6. The new direction is stored after
// the move because TurnClockTo starts the next move from it.
void CMJTableScene::TurnClock(int from_direction, int seat)
{
    const int to = 2 * seat;
    PW_MoveClockHand(from_direction, to);
    SetPointTo(to);
}

void CMJTableScene::TurnClockTo(int seat)
{
    TurnClock(PW_GetPointTo(), seat);
}

// Callers pass ChairToSeat results straight in, so a chair without a seat is ignored here. Only
// the flag is cleared; the tile number stays in the slot.
void CMJTableScene::MarkPendingUnused(int seat)
{
    if (!IsSeat(seat))
        return;
    m_pending[static_cast<std::size_t>(seat)].bUsed = 0;
    RedrawPendingTile(seat);
}

// An onlooker has no choice to close. For a player the buttons are always dimmed, but the marks
// are cleared and the hand redrawn only if a wait kind was still set.
void CMJTableScene::EndClaimChoice()
{
    if (Host().IsLookOn())
        return;
    EnableClaimButtons(0);
    if (GetWaitKind() != wait_kind::kNone) {
        SetWaitKind(wait_kind::kNone);
        ClearHandMarks();
        ShowHandTiles(kOwnSeat);
    }
}

void CMJTableScene::EndFlowerReveal()
{
    if (Services().IsStandalone()) {
        for (int seat = 0; seat < kSeats; ++seat)
            for (int i = 0; i < kStandaloneRiverTiles; ++i)
                AddDiscard(seat, rules::UT_RandomRange(0, kStandaloneTileIds - 1));
    }
    // BeginTurn dims the claim buttons and StartClock sets a fresh clock: an offer on a discard
    // that came during the deal is put back afterwards, with what is left of its clock (an offer
    // whose time ran out stays dim, as at a time-out).
    const std::optional<StandingOffer> offer = m_dealing && m_deal_offer ? standing_offer() : std::nullopt;
    // Both flags are cleared only after the offer has been read, since that test depends on them.
    // From here on a new discard is no longer recorded as an offer made during the deal.
    m_dealing = false;
    m_deal_offer = false;
    OnSortButton();
    BeginTurn();
    StartClock();
    if (offer)
        show_standing_offer(*offer);
    DrawCentreTexts();
    RefreshItems(refresh_kind::kAll);
}

// Rebuilds the current offer from the claim choices' offered flags. The result is empty for an
// onlooker, with the claim window closed, with nothing offered, or with no time left.
std::optional<CMJTableScene::StandingOffer> CMJTableScene::standing_offer()
{
    if (Host().IsLookOn() || !IsClaimWindowOpen())
        return std::nullopt;
    StandingOffer offer;
    bool any = false;
    for (int k = static_cast<int>(ClaimKind::Pong); k <= static_cast<int>(ClaimKind::Pass); ++k) {
        const bool on = ClaimChoice(static_cast<ClaimKind>(k)).offered != 0;
        offer.offered[static_cast<std::size_t>(k)] = on;
        any = any || on;
    }
    if (!any)
        return std::nullopt;
    // The server's clock ran since the offer came, whether or not the countdown ran meanwhile.
    const auto elapsed_seconds = static_cast<int>((Core().GameClock() - m_deal_offer_at) / 1000u);
    // Whole elapsed seconds are subtracted: an offer of 10 seconds that came 7500 ms ago has 10 -
    // 7 = 3 left. Taking the minimum keeps a countdown that is already lower from being raised.
    offer.seconds = std::min(GetSeconds(), m_deal_offer_seconds - elapsed_seconds);
    if (offer.seconds <= 0)
        return std::nullopt;
    offer.counting = IsCounting();
    offer.point_to = PW_GetPointTo();
    return offer;
}

// Only the offered buttons are switched on; the others stay as BeginTurn left them. The clock is
// drawn last, once its seconds, counting state and direction are all restored.
void CMJTableScene::show_standing_offer(const StandingOffer& offer)
{
    for (int k = static_cast<int>(ClaimKind::Pong); k <= static_cast<int>(ClaimKind::Pass); ++k)
        if (offer.offered[static_cast<std::size_t>(k)])
            EnableClaimButton(k, 1);
    SetSeconds(offer.seconds);
    SetCounting(offer.counting);
    PW_MoveClockHand(PW_GetPointTo(), offer.point_to);
    SetPointTo(offer.point_to);
    DrawClock();
}

// The table is cleared before the flowers and the own hand are set out on it. m_dealing is set
// before the dice are thrown, so a discard arriving from then until EndFlowerReveal has its offer
// remembered.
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
    ThrowDice();
    return 1;
}

// Moves the tile from the hand to the seat's pending slot, not to the river: OnDrawTile sends it
// there if nobody claims it, while a meld or kong clears the slot. For a player at the table,
// another seat's discard then sets up the claim choices. Returns 0 only for a chair without a
// seat.
int CMJTableScene::OnDiscard(const DiscardNotice& notice)
{
    KillAutoTimers();
    const TileId t = notice.tile;
    const int b = seat_of(*this, notice.chair, "出牌");
    if (b < 0)
        return 0;
    const int onlooker = Host().IsLookOn();
    // With the own drawn slot empty, the notice changes nothing but the timers, so a discard
    // already carried out here does not take a second tile from the hand.
    if (!onlooker && notice.chair == OwnChair() && !HasDrawnTile(b))
        return 1;
    PlaySound(table_sound::kDiscard, kSoundFlagsNone);
    PlayTileVoice(b, t);
    if (IsHandKnown(b)) {
        RemoveTileFromHand(b, t);
        InsertDrawnTile(b);
    }
    // Slot 0 holds the drawn tile. In a known hand that tile has just been sorted in; in an
    // unknown hand emptying this slot is the only change, as there is no tile to look for.
    hand(b)[0].bUsed = 0;
    ShowHandTiles(b);
    MJTile& pending = m_pending[static_cast<std::size_t>(b)];
    pending.bUsed = 1;
    pending.nTile = t;
    pending.nFace = kFaceUp;
    RedrawPendingTile(b);
    note_for_next_frame("discard " + std::to_string(t) + " of chair " + std::to_string(notice.chair));
    SetWaitKind(wait_kind::kNone);
    SetCounting(0);
    SetSeconds(GetTableConfig().GetClaimSeconds());
    SetClaimWindow(1);
    // The hand sweeps from the discarder's direction, wherever it stood before, to the next seat.
    TurnClock(2 * b, NextSeat(b));
    if (onlooker || b == kOwnSeat)
        return 1;

    int s1 = -1;
    int s2 = -1;
    GetOtherSeats(b, s1, s2);
    const bool four = GetChairCount() == 4;
    // A missing seat or chair counts as having no options, so the options array is never indexed
    // with -1.
    auto option_of_seat = [&](int seat) -> std::uint32_t {
        const int chair = IsSeat(seat) ? SeatToChair(seat) : -1;
        return IsChair(chair) ? notice.options[static_cast<std::size_t>(chair)] : 0;
    };
    const std::uint32_t own = IsChair(OwnChair()) ? notice.options[static_cast<std::size_t>(OwnChair())] : 0;
    const std::uint32_t first = option_of_seat(s1);
    const std::uint32_t second = four ? option_of_seat(s2) : 0;
    // With the discard flag set and no options for anyone, the claim window closes at once. If the
    // hand now points at the own direction, the clock is also cut to one second.
    if (GetTableConfig().GetDiscardFlag() != 0 && first == 0 && second == 0 && own == 0) {
        SetClaimWindow(0);
        if (PW_GetPointTo() == kOwnDirection)
            SetSeconds(1);
        return 1;
    }
    TileList own_tiles = EmptyTileList();
    GetHandTiles(kOwnSeat, own_tiles);
    // Set when another seat could win on this tile, so that a lesser claim made here may have to
    // wait for that seat. A second seat counts only at a table of four.
    const int wait = has(first, claim_option::kWin) || (four && has(second, claim_option::kWin)) ? 1 : 0;
    // Starting from fresh choices drops the candidates and the rob_kong value left by an earlier
    // offer.
    m_claims = ClaimChoices {};
    for (int k = static_cast<int>(ClaimKind::Pong); k <= static_cast<int>(ClaimKind::Pass); ++k) {
        MJClaimChoice& c = m_claims[static_cast<std::size_t>(k)];
        c.chair = notice.chair;
        c.tile = t;
        c.wait = wait;
    }
    MJClaimChoice& pong = ClaimChoice(ClaimKind::Pong);
    // Candidates are worked out from the own tiles whether or not the claim is allowed; which
    // buttons light up is decided below by the notice's options alone.
    CanPong(own_tiles, t, pong.candidates);
    pong.count = CountTiles(pong.candidates);
    MJClaimChoice& kong = ClaimChoice(ClaimKind::Kong);
    CanKong(own_tiles, t, kong.candidates);
    kong.count = CountTiles(kong.candidates);
    if (NextSeat(b) == kOwnSeat) {
        MJClaimChoice& chow = ClaimChoice(ClaimKind::Chow);
        CanChow(own_tiles, t, chow.candidates);
        chow.count = CountTiles(chow.candidates);
        // A chow ranks below pong, kong and win, so here any option of the other seats makes it
        // wait, not just a win. If seat 2 may only pong, wait is 0 for the other choices but 1 for
        // chow.
        chow.wait = four ? (option_of_seat(1) != 0 || option_of_seat(2) != 0 ? 1 : 0)
                         : (option_of_seat(2) != 0 ? 1 : 0);
    }
    EnableClaimButton(static_cast<int>(ClaimKind::Pong), has(own, claim_option::kPong));
    EnableClaimButton(static_cast<int>(ClaimKind::Kong), has(own, claim_option::kKong));
    EnableClaimButton(static_cast<int>(ClaimKind::Chow), has(own, claim_option::kChow));
    EnableClaimButton(static_cast<int>(ClaimKind::Win), has(own, claim_option::kWin));
    EnableClaimButton(static_cast<int>(ClaimKind::Pass), has(own, claim_option::kPass));
    // EndFlowerReveal will dim these buttons and restart the clock, so the arrival time and the
    // seconds granted are kept for standing_offer to work out what is left.
    if (m_dealing) {
        m_deal_offer = true;
        m_deal_offer_at = Core().GameClock();
        m_deal_offer_seconds = GetSeconds();
    }
    return 1;
}

// A draw shows that the previous seat's discard went unclaimed, so that tile goes to the river
// before the new one is placed. The drawing seat then gets the discard time and any open claim
// choice ends.
int CMJTableScene::OnDrawTile(const DrawNotice& notice)
{
    KillAutoTimers();
    const int a = seat_of(*this, notice.chair, "摸牌");
    if (a < 0)
        return 0;
    const int p = PrevSeat(a);
    // If the own drawn slot is already filled, the notice is ignored, so the tile there is not
    // overwritten and the clock is not restarted.
    if (!Host().IsLookOn() && notice.chair == OwnChair() && HasDrawnTile(a))
        return 1;
    if (IsSeat(p) && m_pending[static_cast<std::size_t>(p)].bUsed) {
        MJTile& pending = m_pending[static_cast<std::size_t>(p)];
        // Clearing the flag keeps nTile, which AddDiscard still reads below, and stops a later
        // draw from adding the same tile to the river again.
        pending.bUsed = 0;
        RedrawPendingTile(p);
        PlaySound(table_sound::kToRiver, kSoundFlagsNoStop);
        AddDiscard(p, pending.nTile);
        RedrawRiver(p);
    }
    // In an unknown hand the slot is only marked as occupied; its face and tile number are left as
    // they were.
    MJTile& drawn = hand(a)[0];
    drawn.bUsed = 1;
    drawn.bInHand = 1;
    if (IsHandKnown(a)) {
        drawn.nFace = kFaceUp;
        drawn.nTile = notice.tile;
    }
    ShowHandTiles(a);
    SetCounting(1);
    SetSeconds(GetTableConfig().GetDiscardSeconds());
    TurnClockTo(a);
    // A position outside the wall removes nothing, but the rest of the draw still takes effect.
    if (notice.wall_position >= 0 && notice.wall_position < tile_total())
        m_wall[static_cast<std::size_t>(notice.wall_position)].bUsed = 0;
    ShowWall();
    EndClaimChoice();
    return 1;
}

// Ends the claim through the same handler as a time-out, with the clock set to zero first.
int CMJTableScene::OnClaimClosed()
{
    SetSeconds(0);
    OnTimeOut();
    return 1;
}

// Only announces the claim by voice; the tiles move when OnPong arrives.
int CMJTableScene::OnPongCalled(const ClaimCalledNotice& notice)
{
    KillAutoTimers();
    const int seat = seat_of(*this, notice.chair, "碰牌");
    if (seat < 0)
        return 0;
    PlayClaimVoice(seat, kVoicePongCalled);
    return 1;
}

// Like a pong call this moves no tiles, but it also sets the clock to the claim time.
int CMJTableScene::OnChowCalled(const ClaimCalledNotice& notice)
{
    KillAutoTimers();
    const int seat = seat_of(*this, notice.chair, "吃牌");
    if (seat < 0)
        return 0;
    PlayClaimVoice(seat, kVoiceChowCalled);
    SetSeconds(GetTableConfig().GetClaimSeconds());
    return 1;
}

// Announces a kong before OnKong lays it. A kong made from a pong can still be robbed, so it gets
// its own voice and a new claim time.
int CMJTableScene::OnKongCalled(const KongCalledNotice& notice)
{
    const int seat = seat_of(*this, notice.chair, "杠牌");
    if (seat < 0)
        return 0;
    const bool from_pong = notice.kind == KongCalledNotice::kFromPong;
    PlayClaimVoice(seat, from_pong ? kVoiceKongFromPong : kVoiceKongOnDiscard);
    if (from_pong)
        SetSeconds(GetTableConfig().GetClaimSeconds());
    const int own = OwnChair();
    // If the own player may win on the kong tile, the win choice is filled with that tile and the
    // chair to rob. Pass is enabled with it so that the win can be declined.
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

// Shared by pong and chow, which differ only in how the meld is placed and in the log text. The
// meld is placed before the hand is redrawn, so the redraw shows the hand after the claim.
int CMJTableScene::LayClaimedMeld(const MeldNotice& notice, bool pong)
{
    KillAutoTimers();
    const int a = seat_of(*this, notice.meld.chair, pong ? "碰牌" : "吃牌");
    if (a < 0)
        return 0;
    if (pong)
        PlacePongMeld(a, notice.meld);
    else
        PlaceChowMeld(a, notice.meld);
    ShowHandTiles(a);
    // The claimed tile must leave the pending slot, or the next OnDrawTile after that seat would
    // put it in the river as well.
    MarkPendingUnused(ChairToSeat(notice.meld.source_chair));
    SetCounting(0);
    SetSeconds(GetTableConfig().GetDiscardSeconds());
    TurnClockTo(a);
    EndClaimChoice();
    return 1;
}

int CMJTableScene::OnPong(const MeldNotice& notice)
{
    return LayClaimedMeld(notice, true);
}

int CMJTableScene::OnChow(const MeldNotice& notice)
{
    return LayClaimedMeld(notice, false);
}

// Three messages end here. Only the kong on a discard takes a pending tile and stops the
// countdown; the upgraded and concealed ones leave both alone. All three then turn the clock to
// the seat, take a tile off the wall and end the claim choice.
int CMJTableScene::OnKong(int message_id, const MeldNotice& notice)
{
    KillAutoTimers();
    const int b = seat_of(*this, notice.meld.chair, "杠牌");
    if (b < 0)
        return 0;
    switch (message_id) {
    case game_notice::kKongOnDiscard:
        PlaceKongMeld(b, notice.meld);
        ShowHandTiles(b);
        MarkPendingUnused(ChairToSeat(notice.meld.source_chair));
        SetCounting(0);
        SetSeconds(GetTableConfig().GetDiscardSeconds());
        break;
    case game_notice::kUpgradedKong:
        PlaceUpgradedKong(b, notice.meld);
        ShowHandTiles(b);
        SetSeconds(GetTableConfig().GetDiscardSeconds());
        break;
    case game_notice::kConcealedKong:
        PlayClaimVoice(b, kVoiceConcealedKong);
        PlaceConcealedKong(b, notice.meld);
        ShowHandTiles(b);
        // Time is added to what is left instead of being set anew: with 7 seconds on the clock the
        // player gets 10.
        SetSeconds(GetSeconds() + kConcealedKongBonusSeconds);
        break;
    default:
        // An unknown kind leaves before the clock, wall and claim buttons are touched, though the
        // automatic timers have already been stopped.
        engine::WriteDailyLog("错误的游戏数据,未知的杠%d", message_id);
        return 0;
    }
    TurnClockTo(b);
    if (notice.wall_position >= 0 && notice.wall_position < tile_total())
        m_wall[static_cast<std::size_t>(notice.wall_position)].bUsed = 0;
    ShowWall();
    EndClaimChoice();
    return 1;
}

// Moves the flower from the hand to the seat's flower row and puts the replacement, if there is
// one, in the drawn slot. In an unknown hand no tile is removed, as its tiles cannot be matched.
int CMJTableScene::OnFlowerReplaced(const FlowerNotice& notice)
{
    KillAutoTimers();
    const int b = seat_of(*this, notice.chair, "补花");
    if (b < 0)
        return 0;
    PlayClaimVoice(b, kVoiceFlower);
    if (IsHandKnown(b)) {
        RemoveTileFromHand(b, notice.flower);
        InsertDrawnTile(b);
    }
    if (notice.replacement != kNoTile) {
        MJTile& drawn = hand(b)[0];
        // The number is stored even for an unknown hand; nFace is not changed here.
        drawn.nTile = notice.replacement;
        drawn.bInHand = 1;
        drawn.bUsed = 1;
    }
    ShowHandTiles(b);
    AddFlower(b, notice.flower);
    LayoutFlowerRow(b);
    SetCounting(0);
    SetSeconds(GetTableConfig().GetDiscardSeconds());
    TurnClockTo(b);
    // Without a replacement the turn moves on as after a discard: the claim time replaces the
    // discard time just set, and the clock turns to the next seat. The wall and the claim choice
    // are left alone.
    if (notice.replacement == kNoTile) {
        SetSeconds(GetTableConfig().GetClaimSeconds());
        TurnClock(2 * b, NextSeat(b));
        return 1;
    }
    if (notice.wall_position >= 0 && notice.wall_position < tile_total())
        m_wall[static_cast<std::size_t>(notice.wall_position)].bUsed = 0;
    ShowWall();
    EndClaimChoice();
    return 1;
}

// Takes over the own hand as sent; a notice for another chair is accepted but ignored. The count
// is clamped to the list's size, and places beyond it keep their empty value.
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
    return 1;
}

// Acts only when this onlooker's own request was refused, by turning a known hand face down again.
// A granted request changes nothing here.
int CMJTableScene::OnLookAtHandAnswer(const LookAnswerNotice& notice)
{
    if (!Host().IsLookOn() || notice.chair != OwnChair() || notice.asker != Services().GetOwnUserId() ||
        notice.allowed != 0)
        return 1;
    if (IsHandKnown(kOwnSeat)) {
        HideHandFaces(kOwnSeat);
        ShowHandTiles(kOwnSeat);
        PlaySound(table_sound::kHandTiles, kSoundFlagsLook);
    }
    return 1;
}

int CMJTableScene::OnPlayerStatus(const PlayerStatusNotice& notice)
{
    const char* format = nullptr;
    if (notice.status == player_status::kReturned)
        format = "<c=%d>[系统]<c=%d>%s重新回到了游戏!\r\n";
    else if (notice.status == player_status::kLeft)
        format = "<c=%d>[系统]<c=%d>%s离开了游戏!\r\n";
    if (!format)
        return 1;
    // The name is escaped because the chat text carries colour tags, and tag characters in a name
    // would otherwise be read as markup.
    const std::string name = EscapeMarkupText(Services().GetUserDisplayName(notice.user_id));
    Services().ShowChatText(FormatText(format, kSystemColour, kSystemTextColour, name.c_str()));
    return 1;
}

// The note is logged after the base class has finished its work for the frame, then cleared, so
// each note is reported once.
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

// There is room for one note: a second one before the next frame replaces the first and restarts
// its time. The steady clock keeps the measured wait independent of changes to the system time.
void CMJTableScene::note_for_next_frame(std::string what)
{
    m_frame_note = std::move(what);
    m_frame_note_since = std::chrono::steady_clock::now();
}

// Reveals the hands at the end of a round. Chairs index the notice and the result tiles, seats
// index the screen, so each chair is converted and skipped if it has no seat.
int CMJTableScene::OnGameResult(const ResultNotice& notice)
{
    if (const int own = OwnChair(); own >= 0 && IsSeat(ChairToSeat(own)))
        DumpOwnHandForTest(own, hand(ChairToSeat(own))); // before the result reveals the hands
    for (int seat = 0; seat < kSeats; ++seat)
        if (seat != kOwnSeat)
            DumpOtherSeatForTest(SeatToChair(seat), hand(seat), m_rivers[seat], m_pending[seat]);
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
        // The winning tile is shown apart in the drawn slot, so it is first taken out of the list
        // when the list includes it: tiles 5, 9, 12 won on 9 become a row of 5, 12 with 9 beside
        // it.
        if (notice.won[static_cast<std::size_t>(k)] > 0) {
            ShowWinEffect(s);
            if (config.IsResultTileShown() && notice.tile >= 0)
                RemoveFromTileList(list, notice.tile);
            ShowHandFaceUp(s, list);
            if (notice.tile >= 0)
                SetDrawnTile(s, notice.tile);
        } else if (HasDrawnTile(s)) {
            // A seat that did not win but still holds a drawn tile is laid out by LayoutHandTiles
            // instead of ShowHandFaceUp.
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
