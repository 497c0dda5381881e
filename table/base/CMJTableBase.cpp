/*
 * Drives the table between server messages: window timers, the turn clock, the restoring of a hand
 * and the claim buttons. The view's timers enter at OnTimer, which sends the clock's timer to
 * ClockTick, and a clock that runs out ends in OnTimeOut. A claim button plays its voice and sends
 * its request, then either carries the claim out at once or sets a wait kind and lets the clock
 * run on. Requests go through one builder made on first use, and these paths allow for its
 * absence. Many steps are virtual calls, so a derived table changes what they do while the order
 * stays as written here.
 */
#include "table/base/CMJTableBase.h"

#include "client/CGameApp.h"
#include "client/CGameFrameWnd.h"
#include "engine/base/EngineLog.h"
#include "platform/qt/SkinLibrary.h"
#include "table/base/GdiTableView.h"
#include "table/core/ClaimVoices.h"
#include "table/net/CMJGameConnect.h"
#include "table/net/CMJGameNotify.h"
#include "table/net/MJSceneRequests.h"

#include <algorithm>
#include <array>

namespace table {

namespace {

constexpr int kFontHeight = -16;
constexpr int kFontWeightNormal = 400;
constexpr int kEscapementDown = 2700; // text turned by 270 degrees
constexpr int kEscapementUp = 900;    // text turned by 90 degrees
constexpr std::uint32_t kRobbableKong = claim_option::kWin;
constexpr int kKongReplyOptionsAt = 16; // the reply's fifth int: one option word per chair

// Claim voice names by claim kind.
constexpr std::array<const char*, 14> kClaimVoices { "peng0", "peng1", "gang0", "gang1", "gang0",
                                                     "gang2", "gang0", "gang2", "chi0",  "chi1",
                                                     "hu0",   "hu1",   "hua0",  "hua1" };

// Reads four bytes as a little-endian int: 01 02 00 00 gives 0x201, or 513. Bytes past the end of
// the reply count as 0, so the read stays inside the array.
std::int32_t int_at(const std::array<std::uint8_t, kKongClaimReplyBytes>& bytes, std::size_t at)
{
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4 && at + i < bytes.size(); ++i)
        v |= static_cast<std::uint32_t>(bytes[at + i]) << (8 * i);
    return static_cast<std::int32_t>(v);
}

} // namespace

CMJTableBase::CMJTableBase(ITableHost& host, ISceneHost& services) : MJTableCore(host), m_services(services)
{
    SetChairCount(4);
    SetSeatParam2(4);
    SetSeatParam3(1);
    SetViewKind(kViewKind);
    // The qualified name states what holds in a constructor anyway: an override in a derived class
    // is not reached from here.
    CMJTableBase::CreateFonts();
}

// Defined here because the header only declares MJSceneRequests, and the unique_ptr that owns it
// needs the full type to delete it.
CMJTableBase::~CMJTableBase() = default;

void CMJTableBase::InitTable()
{
    LoadSkinBitmaps();
    LoadResources();
}

void CMJTableBase::CreateFonts()
{
    // Fonts 1 and 3 are upright, font 0 is turned by 270 degrees and font 2 by 90. The turned ones
    // copy the plain font, so height and weight stay the same in all four.
    TableFont plain { kFontHeight, kFontWeightNormal, 0, false };
    m_fonts[3] = plain;
    m_fonts[1] = plain;
    TableFont turned = plain;
    turned.lh_angles = true;
    turned.escapement = kEscapementDown;
    m_fonts[0] = turned;
    turned.escapement = kEscapementUp;
    m_fonts[2] = turned;
}

// ---- Timers ----

void CMJTableBase::OnTimer(std::uintptr_t id)
{
    switch (id) {
    case table_timer::kLookWait:
        // View timers repeat until they are killed, so each one-shot case stops its timer before
        // it acts.
        m_services.KillViewTimer(id);
        EnableLookButton();
        return;
    case table_timer::kIndicator: {
        m_services.KillViewTimer(id);
        // The position comes from the server's data: only a wall place in use is cleared.
        const int position = GetTableConfig().GetIndicatorPosition();
        if (position >= 0 && position < tile_total())
            if (MJTile* r = GetTileRecord(static_cast<int>(PoolKind::Wall), 0, position))
                r->bMarked = 0;
        // The enlarged tile goes away: what lies under it is painted anew.
        RedrawTableRect(GetIndicatorTileRect());
        return;
    }
    case table_timer::kWildFlash:
        m_services.KillViewTimer(id);
        // The marks go before the hand is shown again, or the repaint would still find the joker
        // marks.
        ClearJokerMarks();
        ShowHandTiles(kOwnSeat);
        return;
    case table_timer::kDelayedDraw:
    case table_timer::kDelayedDiscard:
        OnDelayedActionTimer(id);
        return;
    default:
        break;
    }
    if (id >= table_timer::kFirstHook && id <= table_timer::kLastHook) {
        OnHookTimer(id);
        return;
    }
    // A clock id must also equal the current clock timer's id, so a late tick of a replaced timer
    // takes no second off.
    if (id >= table_timer::kFirstClock && id == m_services.GetClockTimerId() && !m_services.IsStandalone())
        ClockTick();
}

void CMJTableBase::OnDelayedActionTimer(std::uintptr_t id)
{
    const bool draw = id == table_timer::kDelayedDraw;
    // The member holds the running timer's id, with 0 for none. It is reset before the checks
    // below, so the timer is spent even when nothing is reported.
    int& timer = draw ? m_delayed_draw_timer : m_delayed_discard_timer;
    if (timer != 0) {
        m_services.KillViewTimer(static_cast<std::uintptr_t>(timer));
        timer = 0;
    }
    // Seat 0 is the player whose turn comes just before the local player's.
    const bool seat0_turn = PW_GetPointTo() == 0 && GetSeconds() == 0;
    if (!m_services.IsGameRunning() || Host().IsLookOn() || !seat0_turn)
        return;
    // Record 0 holds the drawn tile. A draw is reported while that record is empty and a discard
    // while it is filled, so a player who has already acted causes no report.
    const bool holds_drawn = hand(0)[0].bUsed != 0;
    MJSceneRequests* requests = Requests();
    if (!requests)
        return;
    if (draw && !holds_drawn)
        requests->ReportWatchedDraw();
    else if (!draw && holds_drawn)
        requests->ReportWatchedDiscard();
}

int CMJTableBase::StallReporter(int over_time) const
{
    const int chairs = GetChairCount();
    if (chairs <= 0)
        return -1;
    const int dealer = GetTableConfig().GetDealerChair();
    if (!IsChair(dealer))
        return -1;
    // The duty starts with the dealer and moves on one chair every 10 seconds. With dealer 2 and 4
    // chairs, 30 seconds gives chair 2, 40 gives chair 3 and 50 gives chair 0. The caller must
    // pass at least kStallAfterSeconds, or the sum can turn negative.
    return (dealer + (over_time - kStallAfterSeconds) / kStallEverySeconds) % chairs;
}

void CMJTableBase::ClockTick()
{
    const int seconds = GetSeconds();
    if (seconds > 0) {
        m_over_time = 0;
        DecSeconds();
        DrawClock();
        const int left = GetSeconds();
        // The last seconds each have their own sound: 5 left plays 29005 and 0 left plays 29000.
        if (IsCounting() && left < kCountdownBelow)
            PlaySound(table_sound::kCountdown + left, kSoundFlagsAsync);
        // The time-out fires on the step from 1 to 0. Later ticks find 0 and count over-time
        // instead, so it is not repeated.
        if (left == 0)
            OnTimeOut();
    } else if (seconds == 0) {
        ++m_over_time;
        // True at 30, 40, 50 and so on. Every client can work out the reporter from the dealer's
        // chair, and this one sends only when the result is its own chair.
        if (m_over_time >= kStallAfterSeconds && m_over_time % kStallEverySeconds == 0 &&
            StallReporter(m_over_time) == OwnChair())
            SendTableStalled();
    }
}

void CMJTableBase::SetSeconds(int seconds)
{
    // The clock has two digits, so 120 becomes 99 and a negative value becomes 0.
    m_clock.seconds = std::clamp(seconds, 0, 99);
}

void CMJTableBase::DecSeconds()
{
    if (m_clock.seconds > 0)
        --m_clock.seconds;
}

// ---- Clear and restore ----

void CMJTableBase::ResetTurnState()
{
    MJTableCore::ResetTurnState();
}

void CMJTableBase::ClearTable()
{
    MJTableCore::ClearTable();
}

void CMJTableBase::RefreshItems(int /*kind*/)
{
    if (IGdiTableView* view = View())
        view->RedrawTable();
}

IGdiTableView* CMJTableBase::View() const
{
    return m_services.GetGdiTableView();
}

void CMJTableBase::RestoreRecords()
{
    RestoreWall();
    RestoreRivers();
    RestorePendingTile();
    RestoreFlowers();
    RestoreMelds();
    DealOwnHand();
}

void CMJTableBase::RestoreTable()
{
    ClearTable();
    // A delayed draw or discard timer left from before the restore would otherwise report on the
    // rebuilt hand.
    KillAutoTimers();
    RestoreRecords();
    BeginTurn();
    StartClock();
}

void CMJTableBase::KillAutoTimers()
{
    for (int* timer : { &m_delayed_draw_timer, &m_delayed_discard_timer }) {
        if (*timer != 0) {
            m_services.KillViewTimer(static_cast<std::uintptr_t>(*timer));
            *timer = 0;
        }
    }
}

// ---- Commands of the claim buttons ----

void CMJTableBase::CountDownForWait()
{
    // With 1 second or less left the time-out has to be raised here: the clock then stands at 0,
    // and ClockTick raises it only when its own step reaches 0.
    const int left = GetSeconds() - 1;
    SetSeconds(std::max(left, 0));
    if (left <= 0)
        OnTimeOut();
}

int CMJTableBase::OnPongButton()
{
    if (Host().IsLookOn())
        return 0;
    PlayClaimVoice(kOwnSeat, 0);
    EnableClaimButtons(0);
    if (MJSceneRequests* requests = Requests())
        requests->SendPongClaimRequest();
    // The request has gone out by now. The wait flag decides only whether the meld is laid at once
    // or the player waits for another player's possible win.
    if (ClaimChoice(ClaimKind::Pong).wait) {
        SetWaitKind(wait_kind::kClaim);
        CountDownForWait();
        return 0;
    }
    return DoPong() ? 1 : 0;
}

int CMJTableBase::OnKongButton()
{
    if (Host().IsLookOn())
        return 0;
    // On the own turn with a drawn tile the button is a toggle and sends nothing. The first press
    // marks the kong candidates, and the second clears them again.
    if (PW_GetPointTo() == kOwnDirection && HasDrawnTile(kOwnSeat)) {
        const std::string caption = GetKongCaption().substr(0, 16);
        // The caption is the toggle's state, so changing its text elsewhere changes what the next
        // press does.
        if (caption == "杠") {
            PlayClaimVoice(kOwnSeat, 2);
            MarkKongCandidatesForTurn();
            ShowHandTiles(kOwnSeat);
            SetWaitKind(wait_kind::kKong);
            SetKongCaption("消");
        } else if (caption == "消") {
            ClearHandMarks();
            ShowHandTiles(kOwnSeat);
            SetWaitKind(wait_kind::kNone);
            SetKongCaption("杠");
        }
        return 0;
    }
    PlayClaimVoice(kOwnSeat, 4);
    EnableClaimButtons(0);
    std::array<std::uint8_t, kKongClaimReplyBytes> reply {};
    MJSceneRequests* requests = Requests();
    if (!requests || !requests->SendKongClaimRequest(reply))
        return 0;
    bool robbable = ClaimChoice(ClaimKind::Kong).wait != 0;
    const int chairs = std::clamp(GetChairCount(), 0, kSeats);
    // Each chair has a four-byte option word, so chair 2's is read at 16 + 8 = 24. One word with
    // the win bit is enough to make the kong wait.
    for (int k = 0; k < chairs; ++k)
        if (static_cast<std::uint32_t>(int_at(reply, kKongReplyOptionsAt + 4 * k)) & kRobbableKong)
            robbable = true;
    if (robbable) {
        SetWaitKind(wait_kind::kKong);
        CountDownForWait();
        return 0;
    }
    return DoKong() ? 1 : 0;
}

void CMJTableBase::BeginChowChoice(ClaimKind button_off)
{
    PlayClaimVoice(kOwnSeat, claim_voice::kChowOwn);
    // Just these two buttons go off; the other claim buttons keep their state while the tiles are
    // chosen.
    EnableClaimButton(static_cast<int>(button_off), 0);
    EnableClaimButton(static_cast<int>(ClaimKind::Pass), 0);
    if (MJSceneRequests* requests = Requests())
        requests->SendChowClaimRequest();
    MarkChowCandidates();
    ShowHandTiles(kOwnSeat);
    SetWaitKind(wait_kind::kChow);
}

void CMJTableBase::OnChowButton()
{
    if (Host().IsLookOn() || PW_GetPointTo() != kOwnDirection)
        return;
    BeginChowChoice(ClaimKind::Chow);
    const int claim_seconds = GetTableConfig().GetClaimSeconds();
    // Stores the seconds already used: with 15 allowed and 9 left, that is 6. It must come before
    // the clock is set back to the full time, which would make the difference 0.
    ClaimChoice(ClaimKind::Chow).claim_time = claim_seconds - GetSeconds();
    SetSeconds(claim_seconds);
}

void CMJTableBase::OnPassButton()
{
    if (Host().IsLookOn())
        return;
    EnableClaimButtons(0);
    if (PW_GetPointTo() != kOwnDirection) {
        if (MJSceneRequests* requests = Requests())
            requests->SendPassRequest();
        return;
    }
    // On the own turn no pass request is sent. The wait ends and the turn goes on as if the clock
    // had run out.
    SetWaitKind(wait_kind::kNone);
    SetSeconds(0);
    OnTimeOut();
}

int CMJTableBase::OnHuButton()
{
    if (Host().IsLookOn())
        return 0;
    PlayClaimVoice(kOwnSeat, 10);
    EnableClaimButtons(0);
    MJSceneRequests* requests = Requests();
    if (!ClaimChoice(ClaimKind::Win).offered || !requests)
        return 0;
    // A drawn tile in the own hand makes this a self-drawn win; without one the claim is on
    // another player's tile.
    const int code = HasDrawnTile(kOwnSeat) ? requests->SendSelfWinRequest() : requests->SendWinRequest();
    return code == game_reply::kDone ? 1 : 0;
}

void CMJTableBase::LayoutHandTiles(int seat, const TileList& list)
{
    switch (seat) {
    case 0:
        LayoutHandSeat0(list);
        break;
    case 1:
        LayoutHandSeat1(list);
        break;
    case 2:
        LayoutHandSeat2(list);
        break;
    case 3:
        LayoutHandSeat3(list);
        break;
    default:
        break;
    }
}

std::string CMJTableBase::GetClaimSoundName(int kind) const
{
    // Kinds run from 0 to 13, and others give an empty name. The buttons above use 0 for pong, 2
    // and 4 for kong and 10 for a win.
    if (kind < 0 || kind >= static_cast<int>(kClaimVoices.size()))
        return {};
    return kClaimVoices[static_cast<std::size_t>(kind)];
}

// ---- Requests ----

MJSceneRequests* CMJTableBase::Requests()
{
    // Built when first needed, since the application or the connection may not be there yet. A
    // null answer is not remembered, so the next call tries again.
    if (!m_requests) {
        client::CGameApp* app = m_services.GetGameApp();
        CMJGameConnect* connect = m_services.GetGameConnect();
        if (!app || !connect)
            return nullptr;
        m_requests = std::make_unique<MJSceneRequests>(*this, *app, *connect);
    }
    return m_requests.get();
}

int CMJTableBase::SendTableStalled()
{
    CMJGameConnect* connect = m_services.GetGameConnect();
    if (!connect)
        return 0;
    std::string text;
    return connect->SendTableStalled(text);
}

int CMJTableBase::SendPlayerStatus(int status)
{
    CMJGameConnect* connect = m_services.GetGameConnect();
    if (!connect)
        return 0;
    std::string text;
    return connect->SendPlayerStatus(text, status);
}

// ---- The core's engine ports ----

// With a view of kind 1 the table has no engine screen and takes the view's size.
int CMJTableBase::view_width() const
{
    return GetPaintSurface() != nullptr ? GetMainViewWidth() : GetLogicalWidth();
}

int CMJTableBase::view_height() const
{
    return GetPaintSurface() != nullptr ? GetMainViewHeight() : GetLogicalHeight();
}

void CMJTableBase::schedule_event(int code, int data, int delay_ms)
{
    // The value is copied to the heap and owned by the event, because it has to outlast this call
    // until the delay has passed.
    ApplyDelay(delay_ms, code, engine::EventData::Owned(std::make_unique<std::int32_t>(data)), 0, 0);
}

void CMJTableBase::refresh_operation_bar()
{
    // The bars are laid out before they are shown, so they appear in their new places.
    LayoutBars();
    ShowBars(1);
}

} // namespace table
