// The table of view kind 1 on the local player's turn: the turn clock (its hand steps with a
// blocking pause after each), the claim and play actions with the same requests as the scene but
// without sprites and without a queued claim, the time-out, the dialog claim buttons of the view,
// the dice and the claim voices, which play the seat's files directly. The pauses hold input,
// server messages and timers until they end, so that nothing acts on a half-moved clock or a
// half-made kong.

#include "table/base/CMJTableBase.h"

#include "client/CGameApp.h"
#include "client/CGameFrameWnd.h"
#include "engine/audio/AudioBackend.h"
#include "engine/base/AssetPath.h"
#include "engine/base/EngineLog.h"
#include "engine/base/FilePaths.h"
#include "platform/qt/SkinLibrary.h"
#include "table/base/GdiTableView.h"
#include "table/core/CMJSeatPainter.h"
#include "table/core/ClaimVoices.h"
#include "table/core/ClockHandSteps.h"
#include "table/core/LocalOperationRules.h"
#include "table/net/CMJGameConnect.h"
#include "table/net/CMJGameNotify.h"
#include "table/net/MJSceneRequests.h"

#include <algorithm>
#include <optional>

namespace table {

namespace {

constexpr int kHandStepMs = 100;
constexpr int kReplacementPauseMs = 200;
constexpr int kRetryPauseMs = 500;
constexpr int kWildFlashMs = 1000;
constexpr int kConcealedKongBonusSeconds = 3;
// Byte offset at which MeldFromBody writes the replacement tile. It fills bytes 40 to 43, so a
// meld body must hold at least 44 bytes.
constexpr int kReplacementAt = 40;
constexpr int kClaimBarButton = 28;
// A bit of a 32-bit word that DoUpgradeKong tests in the word's second byte, where 0x100 becomes
// 0x100 >> 8 = 1.
constexpr int kUpgradeWaitBit = 0x100;
constexpr std::uint32_t kFlagsAsync = 1;
constexpr std::uint32_t kFlagsAsyncNoStop = 0x11;

} // namespace

// ---- The turn clock ----

void CMJTableBase::ResetClock()
{
    m_clock = TurnClockState {};
}

// Directions are twice the seat number, hence the log entry for an odd target, after which the
// move still goes on. The caller is held for 100 ms per step, so three steps take 300 ms; equal
// directions only record the target.
void CMJTableBase::PW_MoveClockHand(int from, int to)
{
    m_clock.point_to = to;
    if (from == to)
        return;
    if (to % 2 != 0)
        engine::WriteDailyLog("PW_MoveClockHand()ERROR,nEnd%%2==1");
    // Each step shows the next direction, repaints the clock and pauses; the target is already set.
    ClockSteps steps = MakeClockSteps(from, to);
    // A negative direction marks the end of the steps.
    for (int direction = TakeClockStep(steps); direction >= 0; direction = TakeClockStep(steps)) {
        m_clock.shown_direction = direction;
        DrawClock();
        Pause(kHandStepMs);
    }
}

// A turn chair that maps to no seat is logged and leaves the clock as it was. Otherwise the whole
// clock state is set before the timer starts, so the first tick already finds the right seconds.
void CMJTableBase::StartClock()
{
    const CMJTableConfig& config = GetTableConfig();
    const int seat = ChairToSeat(config.GetTurnChair());
    if (!IsSeat(seat)) {
        engine::WriteDailyLog("错误的游戏数据,出牌玩家%d", config.GetTurnChair());
        return;
    }
    // The painted hand shows the turn's seat from the start, not where a cleared clock left it.
    m_clock.point_to = 2 * seat;
    m_clock.shown_direction = m_clock.point_to;
    m_clock.shown = 1;
    m_clock.counting = 1;
    // State bit 8 selects the discard time; without it the clock runs for the claim time.
    SetSeconds(config.IsStateBit8() ? config.GetDiscardSeconds() : config.GetClaimSeconds());
    m_clock.show_digits = 1;
    m_services.StartClockTimer();
    DrawClock();
}

// ---- Claim buttons of the view ----

int CMJTableBase::ControlOfClaim(int kind)
{
    switch (kind) {
    case static_cast<int>(ClaimKind::Pong):
        return gdi_control::kPong;
    case static_cast<int>(ClaimKind::Kong):
        return gdi_control::kKong;
    case static_cast<int>(ClaimKind::Chow):
        return gdi_control::kChow;
    case static_cast<int>(ClaimKind::Win):
        return gdi_control::kHu;
    case static_cast<int>(ClaimKind::Pass):
        return gdi_control::kPass;
    default:
        break;
    }
    // Kinds 6 to 10 are the extra buttons 0 to 4, so kind 8 gives kFirstExtra + 2. The result 0
    // means that the kind has no control, and EnableClaimButton then does nothing.
    return kind >= 6 && kind <= 10 ? gdi_control::kFirstExtra + (kind - 6) : 0;
}

// Each switch of the kong button, on or off, also puts its plain caption back, so a caption set
// through SetKongCaption lasts only until the next switch. Set a special caption after enabling,
// not before.
void CMJTableBase::EnableClaimButton(int button, int on)
{
    IGdiTableView* view = View();
    const int control = ControlOfClaim(button);
    if (!view || control == 0)
        return;
    if (button == static_cast<int>(ClaimKind::Kong))
        SetKongCaption("杠");
    view->EnableControl(control, on != 0);
}

void CMJTableBase::EnableClaimButtons(int on)
{
    // Walks the numeric range from Pong to Pass, so the order of the ClaimKind values matters: a
    // new kind placed inside that range is switched here too, if it has a control.
    for (int button = static_cast<int>(ClaimKind::Pong); button <= static_cast<int>(ClaimKind::Pass);
         ++button)
        EnableClaimButton(button, on);
    for (int extra = 0; extra < 5; ++extra)
        if (HasExtraButton(extra))
            EnableClaimButton(6 + extra, on);
}

// The control's text takes precedence while there is a view; the stored copy answers only without
// one. SetKongCaption writes both to keep them alike.
std::string CMJTableBase::GetKongCaption() const
{
    if (IGdiTableView* view = View())
        return view->ControlText(gdi_control::kKong);
    return m_kong_caption;
}

void CMJTableBase::SetKongCaption(const std::string& caption)
{
    m_kong_caption = caption;
    if (IGdiTableView* view = View())
        view->SetControlText(gdi_control::kKong, caption);
}

// Positions count back from the right edge. With a main view 1000 wide in normal resolution, width
// is 980 and the buttons start at 760, 800, 830, 860 and 890. Without chow its button is not moved
// and pong starts at 790. A height of 700 gives y = 700 - 20 - 102 = 578.
void CMJTableBase::LayoutBars()
{
    IGdiTableView* view = View();
    if (!view)
        return;
    const bool low = Host().IsLowResolution() != 0;
    const int width = GetMainViewWidth() - (low ? 0 : 20);
    const int y = GetMainViewHeight() - (low ? 10 : 20) - 102;
    const bool chow = GetTableConfig().GetInfoWord112();
    auto place = [&](int control, int x) {
        view->MoveControl(control, engine::Rect { x, y, x + kClaimBarButton, y + kClaimBarButton });
    };
    if (chow)
        place(gdi_control::kChow, width - 220);
    place(gdi_control::kPong, width - (chow ? 180 : 190));
    place(gdi_control::kKong, width - 150);
    place(gdi_control::kHu, width - 120);
    place(gdi_control::kPass, width - 90);
}

void CMJTableBase::ShowBars(int show)
{
    IGdiTableView* view = View();
    if (!view)
        return;
    for (int control : { gdi_control::kPong, gdi_control::kKong, gdi_control::kHu, gdi_control::kPass })
        view->ShowControl(control, show != 0);
    // Chow needs the table's permission as well, so showing the bar does not bring up a button
    // that LayoutBars never placed.
    view->ShowControl(gdi_control::kChow, show != 0 && GetTableConfig().GetInfoWord112());
}

void CMJTableBase::EnableLookButton()
{
    if (IGdiTableView* view = View())
        view->EnableControl(gdi_control::kLookAtHand, true);
}

// ---- The start of a turn and what the hand offers ----

void CMJTableBase::BeginTurn()
{
    LayoutBars();
    // Everything is switched off before the bar appears, so no claim of the previous turn stays
    // clickable. The kong and win buttons are offered again below, only when the turn is the local
    // player's.
    EnableClaimButtons(0);
    const int onlooker = Host().IsLookOn();
    ShowBars(onlooker ? 0 : 1);
    if (onlooker || ChairToSeat(GetTableConfig().GetTurnChair()) != kOwnSeat)
        return;
    MarkFlowerCandidates();
    CheckKongOption();
    SetWinOption(GetTableConfig().GetInfoWord60());
}

// The search gets the kong's choice record and its result switches the button. It reads the
// current hand, so call it after the hand has changed, as the pong, chow and draw paths do.
void CMJTableBase::CheckKongOption()
{
    EnableClaimButton(static_cast<int>(ClaimKind::Kong),
                      find_kong_option(*this, ClaimChoice(ClaimKind::Kong)));
}

// The offered tile is read from record 0, so the drawn tile must be there before this runs. When
// the word offers no win, only the offered flag is cleared and the record's other fields keep
// their old values.
void CMJTableBase::SetWinOption(std::uint32_t word)
{
    const int on = win_option_of(word);
    MJClaimChoice& win = ClaimChoice(ClaimKind::Win);
    win.offered = on;
    if (on) {
        win.chair = OwnChair();
        win.tile = hand(kOwnSeat)[0].nTile;
        win.rob_kong = 0;
    }
    EnableClaimButton(static_cast<int>(ClaimKind::Win), on);
}

// ---- Claims and plays ----

bool CMJTableBase::TakeClaimReply(int code)
{
    // Only a finished claim ends the wait. On any other reply the wait kind, counting and seconds
    // stay untouched; OnTimeOut relies on this to see that a chow was not laid.
    if (classify_claim_reply(code) != ClaimReply::Done)
        return false;
    SetWaitKind(wait_kind::kNone);
    SetCounting(0);
    SetSeconds(GetTableConfig().GetDiscardSeconds());
    return true;
}

// Turns a request's reply into the same meld record that a server notice would give, by running it
// through the notice parser. The replacement tile is patched into a copy, so the caller's body
// stays unchanged. A refused body is logged and leaves out as it was.
bool CMJTableBase::MeldFromBody(int message_id, const MeldBody& body, TileId replacement,
                                MJMeldRecord& out) const
{
    std::array<std::uint8_t, MeldBody::size> bytes {};
    const auto source = body.bytes();
    std::copy(source.begin(), source.end(), bytes.begin());
    if (replacement != kNoTile) {
        const auto word = static_cast<std::uint32_t>(replacement);
        // Writes the tile id with its lowest byte first: 0x0102 becomes 02 01 00 00.
        for (int i = 0; i < 4; ++i)
            bytes[kReplacementAt + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(word >> (8 * i));
    }
    std::string refusal;
    const auto notice = MeldNotice::Parse(
        message_id, platform::ByteReader(std::span<const std::uint8_t>(bytes)), GetMessageLimits(), refusal);
    if (!notice) {
        engine::WriteDailyLog("错误的游戏数据,%s", refusal.c_str());
        return false;
    }
    out = notice->meld;
    return true;
}

// The tile must be in record 0 before OfferAfterDraw, which derives the win offer from it. Without
// a tile, the wall position and the offers are still updated and the hand is still repainted.
void CMJTableBase::FinishReplacement(const TileReply& reply)
{
    if (reply.tile != kNoTile && reply.tile >= 0) {
        TakeDrawnTile(reply.tile);
        if (IsWildTile(reply.tile) && IsJokerFlashOn() == 1)
            ShowWildcardDraw();
    }
    TakeWallPosition(reply.wall_position);
    OfferAfterDraw(static_cast<std::uint32_t>(reply.value));
    ShowHandTiles(kOwnSeat);
}

// The pause leaves the laid meld visible without a drawn tile for 200 ms before the replacement
// appears.
void CMJTableBase::FinishReplacementAfterPause(const TileReply& reply)
{
    Pause(kReplacementPauseMs);
    FinishReplacement(reply);
}

void CMJTableBase::Pause(int ms)
{
    if (ms > 0)
        m_services.WaitBlocking(ms);
}

// Record 0 is the place of the drawn tile and is overwritten without a check. The kong and flower
// paths therefore empty it, or move its tile into the row, before they take a replacement.
void CMJTableBase::TakeDrawnTile(TileId tile)
{
    MJTile& drawn = hand(kOwnSeat)[0];
    drawn.nTile = tile;
    drawn.nFace = kFaceDown;
    drawn.bInHand = 1;
    drawn.bUsed = 1;
}

// Flower candidates take precedence: while there are some, kong and win are not evaluated and
// their buttons keep their present state.
void CMJTableBase::OfferAfterDraw(std::uint32_t win_rule_word)
{
    if (!MarkFlowerCandidates()) {
        CheckKongOption();
        SetWinOption(win_rule_word);
    }
}

// Two raised tiles are the pair. One raised tile is enough when the choice holds exactly two
// candidates, which are then used instead; with one raised and four candidates the choice is still
// open and nothing is returned. The pair must also pass CanChow against the claimed tile.
std::optional<std::array<TileId, 2>> CMJTableBase::ChowPairToClaim()
{
    TileList raised = EmptyTileList();
    const int count = GetRaisedTiles(raised);
    const MJClaimChoice& chow = ClaimChoice(ClaimKind::Chow);
    std::array<TileId, 2> pair { raised[0], raised[1] };
    if (count == 1 && chow.count == 2)
        pair = { chow.candidates[0], chow.candidates[1] };
    else if (count != 2)
        return std::nullopt;
    TileList two = EmptyTileList();
    two[0] = pair[0];
    two[1] = pair[1];
    TileList out = EmptyTileList();
    if (!CanChow(two, chow.tile, out))
        return std::nullopt;
    return pair;
}

// True means the claim was accepted. A queued pong returns false but leaves kClaim as the wait
// kind, which makes OnTimeOut call this method again.
bool CMJTableBase::DoPong()
{
    MJSceneRequests* requests = Requests();
    if (!requests)
        return false;
    MeldBody body;
    const int code = requests->SendPongRequest(body);
    if (classify_claim_reply(code) == ClaimReply::Queued) {
        // Another player may still win on the tile: the pong is tried again at the time-out.
        SetSeconds(1);
        SetWaitKind(wait_kind::kClaim);
        return false;
    }
    if (!TakeClaimReply(code))
        return false;
    LayOwnPong(body);
    return true;
}

// The clock hand finishes its blocking move before the meld is laid. The discard is cleared at the
// seat named by the meld, since a pong can take it from any other player.
void CMJTableBase::LayOwnPong(const MeldBody& body)
{
    PW_MoveClockHand(PW_GetPointTo(), kOwnDirection);
    MJMeldRecord meld;
    if (MeldFromBody(game_notice::kPong, body, kNoTile, meld)) {
        PlacePongMeld(kOwnSeat, meld);
        ShowHandTiles(kOwnSeat);
        ClearPendingOf(ChairToSeat(meld.source_chair));
    }
    CheckKongOption();
}

bool CMJTableBase::DoChow()
{
    MJSceneRequests* requests = Requests();
    if (!requests)
        return false;
    // The pair is settled before the request, so a choice that makes no chow never reaches the
    // server.
    const std::optional<std::array<TileId, 2>> pair = ChowPairToClaim();
    if (!pair)
        return false;
    MeldBody body;
    if (!TakeClaimReply(requests->SendChowRequest((*pair)[0], (*pair)[1], body)))
        return false;
    LayOwnChow(body);
    return true;
}

// A chow takes the tile of seat 0, so that seat's pending tile is cleared without consulting the
// meld, even if the body is then refused.
void CMJTableBase::LayOwnChow(const MeldBody& body)
{
    EnableClaimButtons(0);
    ClearPendingOf(0);
    MJMeldRecord meld;
    if (MeldFromBody(game_notice::kChow, body, kNoTile, meld))
        PlaceChowMeld(kOwnSeat, meld);
    ClearHandMarks();
    ShowHandTiles(kOwnSeat);
    CheckKongOption();
}

bool CMJTableBase::DoKong()
{
    MJSceneRequests* requests = Requests();
    if (!requests)
        return false;
    MeldBody body;
    TileReply reply;
    if (!TakeClaimReply(requests->SendKongRequest(body, reply)))
        return false;
    if (!LayOwnKongOnDiscard(body, reply))
        return false;
    FinishReplacementAfterPause(reply);
    return true;
}

// The body is parsed before anything moves, so a refusal leaves the hand and the clock hand
// unchanged. Record 0 is emptied to receive the replacement.
bool CMJTableBase::LayOwnKongOnDiscard(const MeldBody& body, const TileReply& reply)
{
    MJMeldRecord meld;
    if (!MeldFromBody(game_notice::kKongOnDiscard, body, reply.tile, meld))
        return false;
    PW_MoveClockHand(PW_GetPointTo(), kOwnDirection);
    PlaceKongMeld(kOwnSeat, meld);
    hand(kOwnSeat)[0].bUsed = 0;
    ShowHandTiles(kOwnSeat);
    ClearPendingOf(ChairToSeat(meld.source_chair));
    return true;
}

// Works in two requests: the first announces the kong and reports whether someone may rob it, the
// second carries it out after the possible wait.
bool CMJTableBase::DoUpgradeKong(TileId tile)
{
    MJSceneRequests* requests = Requests();
    if (!requests)
        return false;
    const std::array<TileId, 3> others = GetOtherSameKindTiles(tile);
    MJClaimChoice& kong = ClaimChoice(ClaimKind::Kong);
    kong.chair = OwnChair();
    kong.tile = tile;
    std::array<std::uint8_t, kKongClaimReplyBytes> claim {};
    requests->SendHandKongClaimRequest(others, claim);
    const CMJTableConfig& config = GetTableConfig();
    bool robbable = false;
    // Reads the reply as words of four bytes and looks at the second byte of each. One word with
    // the bit set is enough to make the kong robbable.
    for (std::size_t at = 0; at + 4 <= claim.size(); at += 4)
        robbable = robbable || (claim[at + 1] & (kUpgradeWaitBit >> 8)) != 0;
    // A player who may rob the kong gets the rest of the claim time before the kong is laid.
    const int wait = config.GetClaimSeconds() + GetSeconds() - config.GetDiscardSeconds();
    // With a claim time of 10, a discard time of 20 and 15 seconds left, 5 have passed and the
    // wait is 10 + 15 - 20 = 5 seconds. With 20 left the result is 10, above the limit of 9, and
    // with 10 left it is 0; both go on without a pause.
    if (robbable && wait >= 1 && wait <= config.GetClaimSeconds() - 1) {
        Pause(wait * 1000);
        // A robber's win ends the hand during the wait: the result stopped the clock.
        if (m_services.GetClockTimerId() == 0 || FindHandTile(kOwnSeat, tile) < 0) {
            engine::WriteDailyLog("加杠等待中牌局已结束,不再加杠");
            return false;
        }
    }
    MeldBody body;
    TileReply reply;
    if (!TakeClaimReply(requests->SendAddedKongRequest(others, body, reply)))
        return false;
    MJMeldRecord meld;
    if (!MeldFromBody(game_notice::kUpgradedKong, body, reply.tile, meld))
        return false;
    LayOwnKong(&MJTableCore::PlaceUpgradedKong, meld, reply);
    return true;
}

bool CMJTableBase::DoConcealedKong(TileId tile)
{
    MJSceneRequests* requests = Requests();
    if (!requests)
        return false;
    MeldBody body;
    TileReply reply;
    // A refusal hands over to OnKongButton. This request answers yes or no instead of with a claim
    // code, so the wait state is reset here and not by TakeClaimReply.
    if (!requests->SendConcealedKongRequest(tile, body, reply)) {
        OnKongButton();
        return false;
    }
    SetWaitKind(wait_kind::kNone);
    // Adds to the time that is left instead of granting the full discard time: 7 seconds become
    // 10.
    SetSeconds(GetSeconds() + kConcealedKongBonusSeconds);
    SetCounting(0);
    MJMeldRecord meld;
    if (!MeldFromBody(game_notice::kConcealedKong, body, reply.tile, meld))
        return false;
    LayOwnKong(&MJTableCore::PlaceConcealedKong, meld, reply);
    return true;
}

// Shared by the upgraded and the concealed kong, which differ only in the placing method passed
// in. Record 0 is emptied after the meld is placed and before the repaint, so the hand shows no
// drawn tile until the replacement arrives.
void CMJTableBase::LayOwnKong(MeldPlacer place, const MJMeldRecord& meld, const TileReply& reply)
{
    (this->*place)(kOwnSeat, meld);
    ClearHandMarks();
    hand(kOwnSeat)[0].bUsed = 0;
    ShowHandTiles(kOwnSeat);
    EnableClaimButton(static_cast<int>(ClaimKind::Kong), 0);
    FinishReplacementAfterPause(reply);
}

bool CMJTableBase::DoFlower(int entry)
{
    MJSceneRequests* requests = Requests();
    if (!requests || entry < 0 || entry >= hand_size())
        return false;
    // Copied by value because the record changes further down, when the tile leaves the hand.
    const TileId tile = hand(kOwnSeat)[static_cast<std::size_t>(entry)].nTile;
    // Plays before the request, so the voice is heard even if the server refuses the flower.
    PlayClaimVoice(kOwnSeat, claim_voice::kFlowerOwn);
    TileReply reply;
    if (!requests->SendFlowerRequest(tile, reply))
        return false;
    EnableClaimButtons(0);
    SetWaitKind(wait_kind::kNone);
    SetCounting(0);
    SetSeconds(GetTableConfig().GetDiscardSeconds());
    PW_MoveClockHand(PW_GetPointTo(), kOwnDirection);
    PlaySound(table_sound::kToRiver, kFlagsAsyncNoStop);
    AddFlower(kOwnSeat, tile);
    LayoutFlowerRow(kOwnSeat);
    ClearHandMarks();
    // The flower leaves the hand first, then a drawn tile still in record 0 goes into the row.
    // Both must precede the replacement, which overwrites record 0.
    RemoveTileFromHand(kOwnSeat, tile);
    InsertDrawnTile(kOwnSeat);
    ShowHandTiles(kOwnSeat);
    // Without a replacement the turn passes: the clock gets the claim time and its hand turns to
    // direction 4, seat 2. The result is false although the flower has been laid.
    if (reply.tile == kNoTile) {
        SetSeconds(GetTableConfig().GetClaimSeconds());
        PW_MoveClockHand(kOwnDirection, 2 * 2);
        return false;
    }
    FinishReplacementAfterPause(reply);
    return true;
}

bool CMJTableBase::DoDiscard(int entry)
{
    MJSceneRequests* requests = Requests();
    if (!requests || entry < 0 || entry >= hand_size())
        return false;
    MJTile& record = hand(kOwnSeat)[static_cast<std::size_t>(entry)];
    // The id is kept because record refers into the hand, whose records change when the tile is
    // removed and the drawn one inserted.
    const TileId tile = record.nTile;
    // No table state changes before the server accepts, so a refused discard leaves the tile in
    // the hand.
    if (!requests->SendDiscardRequest(tile))
        return false;
    MJTile& pending = m_pending[kOwnSeat];
    pending.nTile = tile;
    pending.nFace = kFaceUp;
    pending.bUsed = 1;
    EnableClaimButtons(0);
    PlaySound(table_sound::kDiscard, kFlagsAsync);
    SetWaitKind(wait_kind::kNone);
    SetCounting(0);
    SetSeconds(GetTableConfig().GetClaimSeconds());
    PW_MoveClockHand(kOwnDirection, 2 * 2);
    // Removal comes before insertion. If a tile of the row was discarded, the drawn tile then
    // moves into the row and record 0 becomes free for the next draw.
    RemoveTileFromHand(kOwnSeat, tile);
    InsertDrawnTile(kOwnSeat);
    ShowHandTiles(kOwnSeat);
    RedrawPendingTile(kOwnSeat);
    PlayTileVoice(kOwnSeat, tile);
    return true;
}

void CMJTableBase::DrawFromWall()
{
    MJSceneRequests* requests = Requests();
    if (!requests)
        return;
    TileReply reply;
    // Seat 0's discard moves to its river only after a successful draw; on failure it stays
    // pending.
    if (!requests->SendDrawRequest(reply) || reply.tile == kNoTile)
        return;
    MJTile& left_pending = m_pending[0];
    if (left_pending.bUsed) {
        const TileId discarded = left_pending.nTile;
        // The pending tile is marked unused before its repaint, which makes RedrawPendingTile
        // restore the river and flowers beneath it. The river is repainted once more after the
        // discard has been added.
        left_pending.bUsed = 0;
        RedrawPendingTile(0);
        AddDiscard(0, discarded);
        RedrawRiver(0);
    }
    PlaySound(table_sound::kToRiver, kFlagsAsyncNoStop);
    TakeWallPosition(reply.wall_position);
    TakeDrawnTile(reply.tile);
    OfferAfterDraw(static_cast<std::uint32_t>(reply.value));
    ShowHandTiles(kOwnSeat);
    if (IsWildTile(reply.tile) && IsJokerFlashOn() == 1)
        ShowWildcardDraw();
}

// Marks record 0, so the wildcard must already be there. The flag belongs to the record and can
// travel into the row with it, which is why InsertDrawnTile clears it for a kept wildcard.
void CMJTableBase::ShowWildcardDraw()
{
    hand(kOwnSeat)[0].bJoker = 1;
    m_services.StartViewTimer(table_timer::kWildFlash, kWildFlashMs);
}

// Takes the first free record, so flowers stand in the order they were laid. When all are used the
// tile is logged and not stored.
void CMJTableBase::AddFlower(int seat, TileId tile)
{
    if (!IsSeat(seat) || GetFlowerSlots() < 1)
        return;
    for (MJTile& r : m_flowers[static_cast<std::size_t>(seat)]) {
        if (!r.bUsed) {
            r.bUsed = 1;
            r.nTile = tile;
            return;
        }
    }
    engine::WriteDailyLog("错误的游戏数据,%d号位花牌已满", seat);
}

// ---- The time-out ----

void CMJTableBase::OnTimeOut()
{
    if (Host().IsLookOn())
        return;
    // Precedes the timer check, so the buttons go off even when the clock is no longer running.
    EnableClaimButtons(0);
    if (m_services.GetClockTimerId() == 0)
        return;
    const CMJTableConfig& config = GetTableConfig();
    // Read once at the start: the branches below judge by the direction at the time-out.
    const int point_to = PW_GetPointTo();
    const std::optional<WatchTimer> watch =
        watch_timer_for({ .point_to = point_to,
                          .seat0_has_drawn = HasDrawnTile(0) != 0,
                          .claim_window = IsClaimWindowOpen() != 0,
                          .auto_action_seconds = config.GetAutoActionSeconds(),
                          .claim_seconds = config.GetClaimSeconds() });
    // The watch timer is started before the other cases are tried. Its id is kept apart for draw
    // and discard.
    if (watch) {
        const std::uintptr_t id =
            m_services.StartViewTimer(static_cast<std::uintptr_t>(watch->id), watch->ms);
        (watch->id == WatchTimer::kDraw ? m_delayed_draw_timer : m_delayed_discard_timer) =
            static_cast<int>(id);
    }
    const int kind = GetWaitKind();
    // A claim that waited for another player's win is tried again after a short pause.
    if (kind == wait_kind::kClaim || (kind == wait_kind::kKong && point_to != kOwnDirection)) {
        // Cleared before the retry, because a pong that is queued again sets kClaim anew and so
        // gets another round at the next time-out.
        SetWaitKind(wait_kind::kNone);
        Pause(kRetryPauseMs);
        if (kind == wait_kind::kClaim)
            DoPong();
        else
            DoKong();
        return;
    }
    // An unfinished kong choice on the own turn is dropped. There is no return, so the drawn tile
    // is still played below.
    if (point_to == kOwnDirection && kind == wait_kind::kKong) {
        SetWaitKind(wait_kind::kNone);
        ClearHandMarks();
        ShowHandTiles(kOwnSeat);
    }
    if (kind == wait_kind::kChow) {
        DoChow();
        if (GetWaitKind() == wait_kind::kChow) {
            // The chow was not laid: the choice ends and the turn goes on by drawing.
            SetWaitKind(wait_kind::kNone);
            ClearHandMarks();
            ShowHandTiles(kOwnSeat);
        }
        return;
    }
    // A drag in progress is ended before the hand changes. Record 0 is then played: a flower is
    // laid out, any other drawn tile is discarded.
    if (point_to == kOwnDirection && HasDrawnTile(kOwnSeat)) {
        FinishDragAtCursor();
        ClearHandMarks();
        if (IsFlowerTile(hand(kOwnSeat)[0].nTile))
            DoFlower(0);
        else
            DoDiscard(0);
        return;
    }
    // On the own turn without a drawn tile, seat 0's unclaimed discard means that a draw is due.
    // The clock is set to count the discard time before the request goes out.
    if (point_to == kOwnDirection && IsPendingTileUsed(0)) {
        SetWaitKind(wait_kind::kNone);
        SetCounting(1);
        SetSeconds(config.GetDiscardSeconds());
        DrawFromWall();
    }
}

// ---- Dice ----

void CMJTableBase::ThrowDice()
{
    // The second pair is rolled only if both of its values are positive: {3, 5, 0, 0} gives one
    // roll, {3, 5, 2, 6} gives two. The deal follows the last roll.
    const std::array<int, 4> dice = GetTableConfig().GetInfoQuad();
    RollDice(dice[0], dice[1]);
    if (dice[2] > 0 && dice[3] > 0)
        RollDice(dice[2], dice[3]);
    DealAnimation();
}

// ---- Start ----

void CMJTableBase::OnStartButton()
{
    IGdiTableView* view = View();
    if (Host().IsLookOn() || !view || !view->IsControlVisible(gdi_control::kStart))
        return;
    const int standalone = m_services.IsStandalone();
    if (standalone) {
        LayoutBars();
        ShowBars(1);
    }
    std::string text;
    CMJGameConnect* connect = m_services.GetGameConnect();
    // A missing connection counts as not sent. That ends the start below unless the game runs
    // standalone, where play goes on regardless.
    const int sent = connect ? connect->SendStartGame(text) : 0;
    client::CGameApp* app = m_services.GetGameApp();
    if (!sent && !standalone) {
        if (app) {
            app->ShowPlainMessageBox(text, client::BoxKind::Information);
            // The close message is posted, not handled on the spot, so this method returns before
            // the window acts on it.
            if (client::IGameFrame* frame = app->GetMainFrame())
                frame->post_message(client::CGameFrameWnd::kWmClose, 0, 0);
        }
        return;
    }
    PlaySound(table_sound::kStart, kSoundFlagsStart);
    view->ShowControl(gdi_control::kStart, false);
    view->RedrawTable();
    // The player's own start is reported locally through the notice handler, and skipped if the
    // application's handler is of another type.
    if (app)
        if (auto* notify = dynamic_cast<CMJGameNotify*>(app->GetNotify()))
            notify->OnPlayerStart(
                PlayerStartNotice { .user_id = app->GetUserID(), .chair = app->GetChairNO() });
}

// ---- Voices ----

std::string CMJTableBase::GetVoiceFolder(int seat) const
{
    const CMJSeatPainter* painter = m_services.GetSeatPainter();
    // A missing painter or an invalid seat yields an empty folder name, which is passed on to the
    // file lookup.
    return painter && IsSeat(seat) ? painter->Seat(seat).voice_folder : std::string {};
}

// Plays nothing when the game is silent, there is no audio device, or the name or resulting file
// is empty. A missing application object does not count as silent.
void CMJTableBase::PlayVoice(int seat, const std::string& name)
{
    client::CGameApp* app = m_services.GetGameApp();
    engine::AudioBackend* device = engine::GetAudioBackend();
    if ((app && app->IsSilent()) || !device || name.empty())
        return;
    const std::string file = voice_file(GetVoiceFolder(seat), name);
    if (!file.empty())
        device->play_system_sound_file(engine::ResolveAssetPath(file), false);
}

void CMJTableBase::PlayTileVoice(int seat, TileId tile)
{
    client::CGameApp* app = m_services.GetGameApp();
    engine::AudioBackend* device = engine::GetAudioBackend();
    // A number of zero or less means the tile has no voice, and nothing is played.
    const int number = GetTileVoiceNumber(tile);
    if ((app && app->IsSilent()) || !device || number <= 0)
        return;
    const std::string file = tile_voice_file(GetVoiceFolder(seat), number);
    if (!file.empty())
        device->play_system_sound_file(engine::ResolveAssetPath(file), false);
}

} // namespace table
