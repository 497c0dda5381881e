// The local player's turn on the game's scene: which claim buttons its hand lights, the claims
// and plays it makes (each one request, read by its reply code: 10 done, 210050 queued until the
// claim window closes, anything else refused), the draw and the discard with their moving tile,
// the time-out when the clock runs out, the dice and the flower rows of the deal.

#include "table/scene/CQuliTableScene.h"

#include "engine/base/EngineLog.h"
#include "engine/core/Apply.h"
#include "engine/effects/EffectSteps.h"
#include "engine/entities/Entity.h"
#include "engine/entities/EntityKinds.h"
#include "engine/entities/FrameList.h"
#include "rules/GameUtil.h"
#include "table/core/ClaimVoices.h"
#include "table/core/LocalOperationRules.h"
#include "table/net/MJSceneRequests.h"

namespace table {

namespace {

constexpr std::uint32_t kFlagsAsync = 1;
constexpr std::uint32_t kFlagsAsyncNoStop = 0x11;
constexpr std::uint32_t kFlagsStart = 5;
constexpr int kMovingTileLayer = 1800;
constexpr int kDrawOffset = 10;
constexpr int kDrawSpeed = 4;
// Added to the time still on the clock, not put in its place: see DoConcealedKong.
constexpr int kConcealedKongBonusSeconds = 3;
constexpr int kWildFlashMs = 1000;
constexpr int kFlowerStepMs = 300;
// OnTimeOut adds one to m_auto_play after each flower or discard it makes for the player, and
// calls ToggleAutoPlay once the count reaches this. From 0, that is the third such time-out.
constexpr int kAutoPlayOnState = 3;
constexpr int kDiceOffsetX = 53;
constexpr int kDiceRightX = 159;
constexpr int kDiceOffsetY = 49;
constexpr int kDiceFaces = 6;
constexpr int kDiceLoops = 4;
constexpr int kDicePlayMs = 60;
constexpr int kDiceHideMs = 30;
constexpr int kDiceShownMs = 1000;

// Event 210002 (dice done) and the pending tile's discarding seat.
bool is_seat(int seat)
{
    return seat >= 0 && seat < kSeats;
}

// A die's play effect: the animation steps until it has run its loops.
int play_die(engine::Entity* die, engine::ApplyParams* p, engine::GameCore*, std::uint32_t now)
{
    // Returning 1 ends the effect and 0 asks for another step, so a missing die ends at once.
    if (!die)
        return 1;
    engine::QuadAnimEntity anim(*die);
    const engine::FrameListState* state = anim.State();
    // Word 6 marks that the first step has run and word 7 holds its time. Both belong to this one
    // effect, so the start code runs once per throw.
    if ((*p)[6] == 0) {
        (*p)[6] = 1;
        p->set_stamp(7, now);
        anim.Play();
        die->Show();
    }
    anim.Step(now);
    die->Update();
    // The animation's loops bound the effect even when the key stepping keeps it playing.
    const std::uint32_t budget =
        state && state->list ? static_cast<std::uint32_t>(std::max(state->list->total, 0) * kDiceLoops) : 0;
    // The unsigned difference stays right when the clock wraps. With a list total of 600 the
    // budget is 2400; with no state or list it is 0, so the effect ends on its first step.
    return anim.IsPlaying() && now - p->stamp(7) < budget ? 0 : 1;
}

// A die's hide effect: its first step lengthens its own interval, the next hides the die.
int hide_die(engine::Entity* die, engine::ApplyParams* p, engine::GameCore*, std::uint32_t)
{
    // The die stays visible through this step: the interval goes from kDiceHideMs to kDiceShownMs,
    // and only the following step hides it.
    if ((*p)[6] == 0) {
        (*p)[6] = 1;
        (*p)[engine::apply_word::kInterval] = kDiceShownMs;
        return 0;
    }
    if (die) {
        die->Hide();
        die->Update();
    }
    return 1;
}

} // namespace

// ---- What the hand offers ----

void CQuliTableScene::ClearTable()
{
    CMJTableScene::ClearTable();
    // A claim left queued here would be sent again by OnTimeOut on the next table, and a kept
    // m_waiting_kong would still name a tile of the old hand.
    m_pending_claim = 0;
    m_waiting_kong = kNoTile;
    m_kong_option = 0;
    m_win_option = 0;
    m_win_tile = kNoTile;
}

void CQuliTableScene::CheckKongOption()
{
    // The result also drives the button, so a hand without a kong turns off a button lit earlier.
    m_kong_option = find_kong_option(*this, ClaimChoice(ClaimKind::Kong));
    EnableClaimButton(static_cast<int>(ClaimKind::Kong), m_kong_option);
}

void CQuliTableScene::SetWinOption(std::uint32_t word)
{
    // Hand slot 0 is the drawn tile's place, so the tile must be in the hand before this is
    // called. It is noted even when the word gives no win.
    m_win_tile = hand(kOwnSeat)[0].nTile;
    m_win_option = win_option_of(word);
    MJClaimChoice& win = ClaimChoice(ClaimKind::Win);
    // The win record is what a queued win is sent again from, so chair, tile and rob_kong are
    // replaced together. Without a win only the offer is cleared and the other fields keep the
    // last discard's values.
    win.offered = m_win_option;
    if (m_win_option) {
        // A self-drawn win names the drawn tile: the win record still holds the last discard's.
        win.chair = OwnChair();
        win.tile = m_win_tile;
        win.rob_kong = 0;
    }
    EnableClaimButton(static_cast<int>(ClaimKind::Win), m_win_option);
}

// ---- Claims ----

bool CQuliTableScene::TakeClaimReply(int code, int queued_kind, bool redraw_when_queued)
{
    // Returns true only for Done, when the caller may lay its meld. Queued and Refused both give
    // false; what sets them apart is that Queued sets m_pending_claim and the wait kind, from
    // which OnTimeOut picks the claim to send again.
    switch (classify_claim_reply(code)) {
    case ClaimReply::Queued:
        m_pending_claim = 1;
        SetWaitKind(queued_kind);
        if (redraw_when_queued)
            ShowHandTiles(kOwnSeat);
        return false;
    // Changes no state here: a claim that was pending before the request still is, and the caller
    // decides whether to drop it.
    case ClaimReply::Refused:
        return false;
    case ClaimReply::Done:
        break;
    }
    m_pending_claim = 0;
    SetWaitKind(wait_kind::kNone);
    SetCounting(0);
    SetSeconds(GetTableConfig().GetDiscardSeconds());
    DrawClock(); // the claim's last second gives way to the discard's time at once
    return true;
}

bool CQuliTableScene::DoPong()
{
    MJSceneRequests* requests = Requests();
    if (!requests)
        return false;
    MeldBody body;
    const int code = requests->SendPongRequest(body);
    // The body is read only after a Done reply. A queued pong lays nothing now; OnTimeOut calls
    // this method again when the clock runs out.
    if (!TakeClaimReply(code, wait_kind::kClaim, false))
        return false;
    LayOwnPong(body);
    return true;
}

bool CQuliTableScene::DoChow()
{
    MJSceneRequests* requests = Requests();
    if (!requests)
        return false;
    // Without a pair nothing is sent and the wait kind stays as it was. The result is the same
    // false that a refusal gives.
    const std::optional<std::array<TileId, 2>> pair = ChowPairToClaim();
    if (!pair)
        return false;
    MeldBody body;
    const int code = requests->SendChowRequest((*pair)[0], (*pair)[1], body);
    if (!TakeClaimReply(code, wait_kind::kChow, false))
        return false;
    LayOwnChow(body);
    return true;
}

bool CQuliTableScene::DoKong()
{
    MJSceneRequests* requests = Requests();
    if (!requests)
        return false;
    MeldBody body;
    TileReply reply;
    const int code = requests->SendKongRequest(body, reply);
    if (!TakeClaimReply(code, wait_kind::kKong, true))
        return false;
    // The replacement tile is finished only once the kong itself has been laid from the same
    // reply.
    if (!LayOwnKongOnDiscard(body, reply))
        return false;
    FinishReplacement(reply);
    return true;
}

bool CQuliTableScene::DoUpgradeKong(TileId tile)
{
    MJSceneRequests* requests = Requests();
    if (!requests)
        return false;
    // The request names the three other tiles of the kind; the fourth, the one being added, goes
    // into the kong record below.
    const std::array<TileId, 3> others = GetOtherSameKindTiles(tile);
    MJClaimChoice& kong = ClaimChoice(ClaimKind::Kong);
    kong.chair = OwnChair();
    kong.tile = tile;
    // The claim is announced on the first attempt only. When RepeatWaitingKong comes back for a
    // queued kong, m_pending_claim is still set and just the added-kong request goes out again.
    if (!m_pending_claim) {
        std::array<std::uint8_t, kKongClaimReplyBytes> claim {};
        requests->SendHandKongClaimRequest(others, claim);
    }
    MeldBody body;
    TileReply reply;
    const int code = requests->SendAddedKongRequest(others, body, reply);
    // This runs before TakeClaimReply and handles what is special to an upgraded kong: the tile
    // has to be remembered for the repeat. The claim seconds set for Queued survive, as
    // TakeClaimReply sets the clock only for Done.
    switch (classify_claim_reply(code)) {
    case ClaimReply::Queued:
        SetSeconds(GetTableConfig().GetClaimSeconds());
        m_waiting_kong = tile;
        break;
    case ClaimReply::Refused:
        EndWaitingKong();
        break;
    case ClaimReply::Done:
        m_waiting_kong = kNoTile;
        break;
    }
    if (!TakeClaimReply(code, wait_kind::kKong, true))
        return false;
    MJMeldRecord meld;
    if (!MeldFromBody(game_notice::kUpgradedKong, body, reply.tile, meld))
        return false;
    // The member pointer picks how the meld is placed; LayOwnKong is shared with the concealed
    // kong.
    LayOwnKong(&MJTableCore::PlaceUpgradedKong, meld, reply);
    return true;
}

bool CQuliTableScene::DoConcealedKong(TileId tile)
{
    MJSceneRequests* requests = Requests();
    if (!requests)
        return false;
    MeldBody body;
    TileReply reply;
    // 1 when the server laid the kong (this request is never queued); a failure ends the choice.
    if (!requests->SendConcealedKongRequest(tile, body, reply)) {
        OnKongButton();
        return false;
    }
    m_pending_claim = 0;
    SetWaitKind(wait_kind::kNone);
    // Extends the running time instead of restarting it: 7 seconds left become 10.
    SetSeconds(GetSeconds() + kConcealedKongBonusSeconds);
    SetCounting(0);
    MJMeldRecord meld;
    if (!MeldFromBody(game_notice::kConcealedKong, body, reply.tile, meld))
        return false;
    LayOwnKong(&MJTableCore::PlaceConcealedKong, meld, reply);
    return true;
}

// ---- Flowers, discards, draws ----

bool CQuliTableScene::DoDiscard(int entry)
{
    MJSceneRequests* requests = Requests();
    // Entries run from 0 to hand_size() - 1, and entry 0 is the drawn tile, the one OnTimeOut
    // discards.
    if (!requests || entry < 0 || entry >= hand_size())
        return false;
    // The waiting kong will be sent again with its tile, so the hand must not lose a tile before
    // the reply settles it.
    if (IsKongWaiting()) {
        engine::WriteDailyLog("杠牌等待中,不能出牌");
        return false;
    }
    MJTile& record = hand(kOwnSeat)[static_cast<std::size_t>(entry)];
    // Tile and position are copied out of the record before RemoveTileFromHand changes the hand it
    // refers to.
    const TileId tile = record.nTile;
    // Everything local waits for the server's acceptance, so a refused discard leaves hand, clock
    // and buttons untouched.
    if (!is_discard_accepted(requests->SendDiscardCheckedRequest(tile)))
        return false;
    // The discard is held as this seat's pending tile, not yet in the river, while others may
    // claim it.
    MJTile& pending = m_pending[kOwnSeat];
    pending.nTile = tile;
    pending.nFace = kFaceUp;
    pending.bUsed = 1;
    engine::Entity* moving = GetEntity(m_moving_tile);
    const engine::Point from = OwnTileCentre(record);
    if (engine::Entity* sprite = EntrySprite(record.nObject))
        ShowEntity(sprite, 0);
    if (moving)
        ShowEntity(moving, 0);
    EnableClaimButtons(0);
    PlaySound(table_sound::kDiscard, kFlagsAsync);
    // The moving tile is only decoration: without its entity the discard still completes.
    if (moving) {
        SetLargeTileImage(*moving, tile);
        moving->SetLayer(kMovingTileLayer);
        moving->MoveTo(from.x, from.y);
        ShowEntity(moving, 1);
    }
    SetWaitKind(wait_kind::kNone);
    SetCounting(0);
    SetSeconds(GetTableConfig().GetClaimSeconds());
    PW_MoveClockHand(kOwnDirection, 2 * 2);
    RemoveTileFromHand(kOwnSeat, tile);
    InsertDrawnTile(kOwnSeat);
    // Sent last, so that its handler finds the pending tile, the clock and the hand already
    // settled.
    SendEvent(scene_event::kDiscardEnd, engine::EventData {}, 0, 0);
    return true;
}

engine::Point CQuliTableScene::OwnTileCentre(const MJTile& entry) const
{
    // Hand entries store their corner relative to the seat's rectangle, while sprites move by
    // table coordinates of their centre. With nX 100, a large width of 40 and seat.left 20, x is
    // 100 + 20 + 20 = 140.
    const engine::Rect seat = GetSeatRect(kOwnSeat);
    const TileMetrics& m = GetTileMetrics();
    return engine::Point { entry.nX + m.large.width / 2 + seat.left,
                           entry.nY + m.large.height / 2 + seat.top };
}

void CQuliTableScene::SetLargeTileImage(engine::Entity& sprite, TileId tile) const
{
    const TileMetrics& m = GetTileMetrics();
    // The large pictures lie side by side in one image, so the picture number times the width
    // gives the left edge: number 5 at width 40 starts at x 200.
    engine::SpriteEntity(sprite).SetImage(m_table_pictures.large, GetTilePicture(tile) * m.large.width, 0,
                                          m.large.width, m.large.height, kNoColour);
}

void CQuliTableScene::DrawFromWall()
{
    MJSceneRequests* requests = Requests();
    if (!requests)
        return;
    TileReply reply;
    // A failed request or a reply without a tile leaves the table as it was, including a queued
    // claim.
    if (!requests->SendDrawRequest(reply) || reply.tile == kNoTile)
        return;
    m_pending_claim = 0;
    MJTile& left_pending = m_pending[0];
    // Drawing gives up the claim on seat 0's discard, so it moves on to the river. The tile is
    // copied and bUsed cleared before the redraw, which then finds no pending tile to show.
    if (left_pending.bUsed) {
        const TileId discarded = left_pending.nTile;
        left_pending.bUsed = 0;
        RedrawPendingTile(0);
        AddDiscard(0, discarded);
        RedrawRiver(0);
    }
    PlaySound(table_sound::kToRiver, kFlagsAsyncNoStop);
    TakeWallPosition(reply.wall_position);
    // Only the slot's position and layer are read here, as the target of the slide; the tile
    // itself is written by TakeDrawnTile below.
    MJTile& drawn = hand(kOwnSeat)[0];
    if (engine::Entity* moving = GetEntity(m_moving_tile)) {
        if (IsWildTile(reply.tile))
            engine::SpriteEntity(*moving).SetImage(m_table_pictures.joker, 0, 0, 0, 0, kNoColour);
        else
            SetLargeTileImage(*moving, reply.tile);
        const engine::Point to = OwnTileCentre(drawn);
        moving->SetLayer(drawn.nLayer);
        // Starts 10 up and left of the target and slides in: for a centre of (300, 500) it sets
        // out from (290, 490). kDrawEnd follows when the move ends.
        moving->MoveTo(to.x - kDrawOffset, to.y - kDrawOffset);
        ShowEntity(moving, 1);
        ApplyMove(moving, m_moving_group, to.x, to.y, kDrawSpeed, 0, scene_event::kDrawEnd,
                  engine::EventData {}, 0);
    }
    // The hand takes the tile first, so the offers are worked out from a hand that already holds
    // it.
    TakeDrawnTile(reply.tile);
    OfferAfterDraw(static_cast<std::uint32_t>(reply.value));
}

void CQuliTableScene::ShowWildcardDraw()
{
    MJTile& drawn = hand(kOwnSeat)[0];
    // Set before the sprite check, so the tile counts as a joker even when it has no sprite to
    // flash.
    drawn.bJoker = 1;
    engine::Entity* sprite = EntrySprite(drawn.nObject);
    if (!sprite)
        return;
    engine::SpriteEntity(*sprite).SetImage(m_table_pictures.joker, 0, 0, 0, 0, kNoColour);
    sprite->Update();
    // The event owns a copy of the object number, so it still names this sprite if slot 0 changes
    // during the 1000 ms.
    ApplyDelay(kWildFlashMs, scene_event::kWildFlashEnd,
               engine::EventData::Owned(std::make_unique<std::int32_t>(drawn.nObject)), 0, 0);
}

// ---- The time-out ----

void CQuliTableScene::OnTimeOut()
{
    // The cases below run in a fixed order: a queued claim is sent again first, then an unfinished
    // kong choice is dropped, then the drawn tile is played, and last a tile is drawn. Onlookers
    // do none of it.
    if (Host().IsLookOn())
        return;
    EnableClaimButtons(0);
    if (Services().GetClockTimerId() == 0)
        return;
    const CMJTableConfig& config = GetTableConfig();
    const int point_to = PW_GetPointTo();
    const std::optional<WatchTimer> watch =
        watch_timer_for({ .point_to = point_to,
                          .seat0_has_drawn = HasDrawnTile(0) != 0,
                          .claim_window = IsClaimWindowOpen() != 0,
                          .auto_action_seconds = config.GetAutoActionSeconds(),
                          .claim_seconds = config.GetClaimSeconds() });
    // Started before any claim or play below, as many of those paths return early.
    if (watch) {
        const std::uintptr_t id =
            Services().StartViewTimer(static_cast<std::uintptr_t>(watch->id), watch->ms);
        if (watch->id == WatchTimer::kDraw)
            m_delayed_draw_timer = static_cast<int>(id);
        else
            m_delayed_discard_timer = static_cast<int>(id);
    }
    const int kind = GetWaitKind();
    // A chow still being picked was never sent, so only its marks have to go.
    if (!m_pending_claim && kind == wait_kind::kChow)
        ClearHandMarks();
    if (m_pending_claim) {
        switch (kind) {
        case wait_kind::kClaim:
            // Cleared before sending, because a second queued reply sets the wait kind anew inside
            // DoPong.
            SetWaitKind(wait_kind::kNone);
            DoPong();
            return;
        case wait_kind::kKong:
            SetWaitKind(wait_kind::kNone);
            // Without a drawn tile the queued kong was on a discard; with one it was an upgrade
            // from the own hand, which has to repeat its remembered tile.
            if (!HasDrawnTile(kOwnSeat)) {
                DoKong();
                m_pending_claim = 0;
                return;
            }
            // False means the kong was refused or none was waiting. A kong laid or queued again
            // keeps the state DoUpgradeKong gave it.
            if (!RepeatWaitingKong())
                m_pending_claim = 0;
            return;
        case wait_kind::kWin:
            // Sent again from the win record; a second 210050 leaves it queued once more.
            SetWaitKind(wait_kind::kNone);
            m_pending_claim = 0;
            OnHuButton();
            return;
        // A queued chow leaves the switch here, since it falls back to a draw further down.
        default:
            break;
        }
    }
    // A pending kong has already returned above, so this one was still being chosen. It is dropped
    // and the flow goes on to play the drawn tile.
    if (point_to == kOwnDirection && GetWaitKind() == wait_kind::kKong) {
        SetWaitKind(wait_kind::kNone);
        ClearHandMarks();
        ShowHandTiles(kOwnSeat);
    }
    if (m_pending_claim && GetWaitKind() == wait_kind::kChow) {
        // Any failure gives up the chow, and the turn goes on with a draw from the wall.
        if (!DoChow()) {
            m_pending_claim = 0;
            ClearHandMarks();
            ShowHandTiles(kOwnSeat);
            DrawOnTimeOut();
        }
        return;
    }
    if (point_to == kOwnDirection && HasDrawnTile(kOwnSeat)) {
        // A tile the player is still dragging is let go before the hand is changed under it.
        FinishDragAtCursor();
        ClearHandMarks();
        m_pending_claim = 0;
        if (IsFlowerTile(hand(kOwnSeat)[0].nTile))
            DoFlower(0);
        else
            DoDiscard(0);
        // Added as unsigned, since signed overflow would be undefined.
        m_auto_play = static_cast<int>(static_cast<unsigned>(m_auto_play) + 1u);
        if (m_auto_play >= kAutoPlayOnState)
            ToggleAutoPlay();
        return;
    }
    // The own turn has come and seat 0's discard was not claimed, so the turn continues with a
    // draw.
    if (point_to == kOwnDirection && IsPendingTileUsed(0)) {
        DrawOnTimeOut();
    }
}

bool CQuliTableScene::RepeatWaitingKong()
{
    if (!IsKongWaiting())
        return false;
    // DoUpgradeKong returns false for a queued reply too, so IsKongWaiting is asked after it: a
    // refusal has cleared the waiting tile by then, a second queueing has kept it.
    if (DoUpgradeKong(m_waiting_kong) || IsKongWaiting())
        return true;
    // Refused: the turn is the own one still, with its tile to discard.
    SetCounting(1);
    SetSeconds(GetTableConfig().GetDiscardSeconds());
    DrawClock();
    return false;
}

void CQuliTableScene::EndWaitingKong()
{
    // Forgotten before the redraw, so the hand is shown with no kong waiting.
    m_waiting_kong = kNoTile;
    ClearHandMarks();
    ShowHandTiles(kOwnSeat);
}

int CQuliTableScene::OnDrawTile(const DrawNotice& notice)
{
    const int handled = CMJTableScene::OnDrawTile(notice);
    // A draw the base scene accepted ends the claim window, so no older claim or kong may be
    // repeated. One it did not handle leaves them alone.
    if (handled) {
        m_pending_claim = 0;
        m_waiting_kong = kNoTile;
    }
    return handled;
}

void CQuliTableScene::DrawOnTimeOut()
{
    // The server drew for this chair while the deal ran, or the window's end is yet to be shown:
    // the tile is on the way, or the draw goes when the end is shown.
    if (Services().IsOwnDrawHeld())
        return;
    // The clock is set up for the discard before the draw is requested, because the own turn goes
    // on from here.
    SetWaitKind(wait_kind::kNone);
    SetCounting(1);
    SetSeconds(GetTableConfig().GetDiscardSeconds());
    DrawFromWall();
}

// ---- Dice and flowers of the deal ----

void CQuliTableScene::ThrowDice()
{
    std::array<int, 4> values = GetTableConfig().GetInfoQuad();
    const engine::Rect rect = GetDiceRect();
    const std::array<engine::Point, 2> at {
        engine::Point { rect.left + kDiceOffsetX, rect.top + kDiceOffsetY },
        engine::Point { rect.left + kDiceRightX, rect.top + kDiceOffsetY }
    };
    // Dice 0 and 2 share the left place, 1 and 3 the right. With rect.left at 100 those are x 153
    // and 259.
    for (std::size_t i = 0; i < m_dice.size(); ++i)
        if (engine::Entity* die = GetEntity(m_dice[i]))
            die->MoveTo(at[i % 2].x, at[i % 2].y);
    // Standalone play shows the configured values as chat text, then throws its own for all four
    // dice, which makes it a throw of two pairs.
    if (Services().IsStandalone()) {
        char line[64];
        std::snprintf(line, sizeof line, "%d,%d,%d,%d\r\n", values[0], values[1], values[2], values[3]);
        Services().ShowChatText(line);
        for (int& v : values)
            v = rules::UT_RandomRange(1, kDiceFaces);
    }
    for (std::size_t i = 0; i < m_dice.size(); ++i) {
        const int v = values[i];
        engine::Entity* die = GetEntity(m_dice[i]);
        // Besides skipping absent dice, the range check keeps the table index below within its
        // twelve animations.
        if (!die || v < 1 || v > kDiceFaces)
            continue;
        // The left dice use tables 0 to 5 and the right dice 6 to 11: a 4 is table 3 on the left
        // and 3 + 6 = 9 on the right.
        const std::size_t table_index = static_cast<std::size_t>(v - 1 + (i % 2 == 0 ? 0 : kDiceFaces));
        engine::QuadAnimEntity(*die).SetAnimation(&m_dice_tables[table_index], 1.0, 0);
        // One run plus three repeats makes the four loops that play_die's time budget counts on.
        if (engine::FrameListState* state = engine::QuadAnimEntity(*die).State())
            state->repeats = kDiceLoops - 1;
    }
    // The left dice run in the first group and the right dice in the second, side by side; each
    // group plays and hides its first die before its second, so the first pair is gone before the
    // second is thrown. The last hide starts the dealing.
    const bool two_pairs = values[2] > 0 && values[3] > 0;
    const std::size_t dice = two_pairs ? 4 : 2;
    for (std::size_t i = 0; i < dice; ++i) {
        const int group = m_dice_groups[i % 2];
        // Die 1 of one pair or die 3 of two. Only its hide carries kDealStart, so the dealing
        // starts once.
        const bool last = i + 1 == dice;
        QueueApply(m_dice[i], NewParams(kDicePlayMs, 0, engine::EventData {}, 0), &play_die, group, 0);
        QueueApply(m_dice[i],
                   NewParams(kDiceHideMs, last ? scene_event::kDealStart : 0, engine::EventData {}, 0),
                   &hide_die, group, 0);
    }
}

void CQuliTableScene::RevealFlowers()
{
    const int chairs = std::clamp(GetChairCount(), 0, kSeats);
    int seat = ChairToSeat(GetTableConfig().GetDealerChair());
    int shown = 0;
    // Goes round from the dealer by PrevSeat, each chair once at most, and stops early if the
    // dealer's chair maps to no seat.
    for (int i = 0; i < chairs && is_seat(seat); ++i, seat = PrevSeat(seat)) {
        if (CountFlowers(seat) > 0) {
            // Only seats with flowers take a time step, so there are no gaps. Three such seats
            // show at 0, 300 and 600 ms, and the end follows at 1200; with no flowers at all it
            // comes after 300.
            schedule_event(scene_event::kShowFlowerRow, seat, shown * kFlowerStepMs);
            ++shown;
        }
    }
    schedule_event(scene_event::kFlowerRevealEnd, 0, shown * kFlowerStepMs + kFlowerStepMs);
}

void CQuliTableScene::ShowFlowerRow(int seat)
{
    if (!is_seat(seat))
        return;
    // The row is laid out even when empty; only the sound depends on there being flowers.
    LayoutFlowerRow(seat);
    if (CountFlowers(seat) > 0)
        PlaySound(table_sound::kDiscard, kFlagsStart);
}

} // namespace table
