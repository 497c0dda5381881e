// The hand: the owner's loop on the rules chain, the bots' moves, the default actions at the
// deadlines, and the notifications of each step, built per receiver.
#include "tools/testserver/GameTable.h"

#include "client/core/GameRequests.h"
#include "platform/ByteWriter.h"
#include "platform/Clock.h"
#include "platform/Gbk.h"
#include "rules/GameUtil.h"
#include "rules/MJClaim.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace testserver {

using namespace table;

namespace {

// Joins n ids with single spaces and no leading one: 5 and 9 give "5 9", and a count of 0 gives an
// empty text. A caller writes its own separator in front.
std::string ListText(const std::int32_t* ids, int n)
{
    std::string text;
    for (int i = 0; i < n; ++i)
        text += (i ? " " : "") + std::to_string(ids[i]);
    return text;
}

// The level titles a hall names its levels with: every level the rules can reach has one, so
// that a result never leaves a player's level without a name. A new player (the lobby's "新手")
// stays a 新手 for the first five levels.
const rules::TitleMap& LevelTitles()
{
    // The map is built on the first call and kept, so every result settles against the same titles
    // without building them again.
    static const rules::TitleMap titles = [] {
        static constexpr const char* kNames[] = { "新手", "熟手", "高手", "大师" };
        rules::TitleMap map;
        for (int level = 0; level < rules::kLevelCount; ++level) {
            rules::TitleRecord record;
            record.value = level;
            // Five levels share a title: levels 0 to 4 take index 0, 5 to 9 index 1, 10 to 14
            // index 2, and from level 15 on the minimum holds the index at 3, the last name.
            gbk::copy_to(record.text, sizeof record.text, kNames[std::min(level / 5, 3)]);
            map[static_cast<std::uint32_t>(level)] = record;
        }
        return map;
    }();
    return titles;
}

} // namespace

// ---- start ----

void GameTable::TryStartHand()
{
    // Only fixes when the next hand is due; nothing is dealt here, so EndHand can call it from
    // deep inside a claim or draw. A start already due is left as it stands, which makes repeated
    // calls harmless.
    if (m_phase != Phase::Idle || m_finished || m_start_due)
        return;
    if (m_options.hands > 0 && m_hands_played >= m_options.hands)
        return;
    bool any_client = false;
    // Every connected client must be ready. A chair without a connection does not hold the hand
    // back when it is a bot's, when its user has gone but is still known, or when bots fill every
    // free chair (bots is -1).
    for (const Seat& seat : m_seats) {
        if (seat.session >= 0) {
            any_client = true;
            if (!seat.ready)
                return;
        } else if (!seat.bot_chair && m_options.bots >= 0 && seat.user_id == 0) {
            return; // a client's chair that nobody has taken yet
        }
    }
    // With no client connected, play goes on only at a table whose four chairs are all set to
    // bots. A table its clients have left therefore stops between hands.
    if (!any_client && m_options.bots != 4)
        return;
    // m_start_due stays empty while the deal is held, so that the call from ReleaseDeal gets past
    // the first check. The flag limits the log line to one for each held hand, however often this
    // runs.
    if (m_deal_held) {
        if (!m_deal_held_said)
            Event("deal-held " + std::to_string(m_hands_played + 1));
        m_deal_held_said = true;
        return;
    }
    // A client's table starts as soon as the last one is ready; a table of bots alone waits the
    // bot delay between hands, 600 ms by default.
    m_start_due = m_clock.now_ms() + (any_client ? 0u : static_cast<std::uint32_t>(m_options.bot_delay_ms));
}

void GameTable::HoldDeal()
{
    m_deal_held = true;
    // A start already due (a table of bots waits its delay) is held as well.
    if (m_start_due) {
        // The start time has to go first, because TryStartHand returns at once while one is set.
        // The second call then runs into the hold and logs the waiting hand.
        m_start_due.reset();
        TryStartHand();
    }
}

void GameTable::ReleaseDeal()
{
    // Both flags are cleared before the new attempt, otherwise it would be held again. RunDue
    // follows so that a start due now need not wait for the owner's next round.
    m_deal_held = false;
    m_deal_held_said = false;
    TryStartHand();
    RunDue();
}

void GameTable::StartHand()
{
    // Names and flags go to the rules before StartGame deals. A client who is away keeps its own
    // user id; a chair without a user gets the bot id, such as 90003 for chair 2. The deposit flag
    // is set only when silver is played.
    for (int c = 0; c < 4; ++c) {
        const Seat& seat = m_seats[static_cast<std::size_t>(c)];
        m_logic->ChairPlayer(c)->user_id = seat.user_id ? seat.user_id : kBotUserBase + c;
        m_logic->SetPlayerFlags(c, m_options.silver_stake > 0 ? rules::kPlayerFlagDeposit : 0);
    }
    const int share = std::clamp(m_options.several_winners_percent, 0, 100);
    // Shares of 0 and 100 are settled without a roll, so they take no number from the random
    // sequence. In between, a share of 30 picks the hands whose roll is 30 or less.
    const bool several = share == 100 || (share > 0 && rules::UT_RandomRange(1, 100) <= share);
    m_logic->SetSeveralWinners(several);
    rules::StartValues values;
    // The start value is at least 1 even when no silver is played; the missing deposit flag is
    // what tells the rules so.
    values.start_value = std::max(m_options.silver_stake, 1);
    // Half the int range on either side sets limits far beyond ordinary scores and still leaves
    // room for sums near them before an int would overflow.
    values.min_score = INT_MIN / 2;
    values.max_score = INT_MAX / 2;
    int failed_chair = -1;
    const int started = m_logic->StartGame(&failed_chair, values, 1);
    // On failure the phase is still Idle and no hand is counted or announced; the log line carries
    // the rules' code and the chair it failed on.
    if (started != 1) {
        Event("start-failed " + std::to_string(started) + " " + std::to_string(failed_chair));
        return;
    }
    // Leave to look at a hand is withdrawn before the first notice of the new deal goes out, since
    // Sees decides from then on who gets faces.
    for (auto& [session, onlooker] : m_onlookers) {
        onlooker.allowed = false;
        onlooker.asked = false;
    }
    const auto& dice = m_logic->Dice();
    Event("hand " + std::to_string(m_hands_played + 1) + " banker " + std::to_string(m_logic->Banker()) +
          " dice " + std::to_string(dice[0]) + " " + std::to_string(dice[1]) + " " + std::to_string(dice[2]) +
          " " + std::to_string(dice[3]));
    if (several)
        Event("several-winners " + std::to_string(m_hands_played + 1));
    // These fields describe the opening turn and must be set before WinWord and Schedule read
    // them. No tile counts as drawn yet, and every chair counts as answered because no discard
    // waits for a claim.
    m_first_turn = true;
    m_hand_since = m_clock.now_ms();
    m_drawn = -1;
    m_options_sent.fill(0);
    m_answered.fill(true);
    for (int session : Receivers()) {
        const int seated = ChairOf(session);
        // An onlooker gets the round as seen from the chair it watches, with the last argument of
        // FillBriefInfo set to 1. A seated client gets its own chair's view and then its full
        // hand.
        const int chair = seated >= 0 ? seated : m_onlookers[session].chair;
        rules::BriefInfoRecord brief {};
        m_logic->FillBriefInfo(platform::RecordRoom(brief).data(), static_cast<int>(sizeof brief), chair,
                               seated >= 0 ? 0 : 1);
        // WinWord gives 0 to every chair but the one that must discard, so only the banker's
        // client can read a win here. An onlooker gets 0 whichever chair it watches.
        brief.summary.banker_can_win = seated >= 0 ? WinWord(chair) : 0;
        Send(session, game_notice::kNewRound, platform::RecordBytes(brief, NewRoundNotice::kMinBytes));
        if (seated >= 0)
            ResyncHand(seated);
    }
    // The ready marks are used up by this deal; the next hand needs new ones.
    for (Seat& seat : m_seats)
        seat.ready = false;
    // The turn starts last, because Schedule works out its times from m_first_turn and
    // m_hand_since set above.
    EnterPhase(Phase::Turn, m_logic->Banker());
}

// Returns kWin when the chair may win on its own tile now, else 0. It holds only for the current
// chair while it owes a discard, so the rules' status has to be up to date before this is asked.
int GameTable::WinWord(int chair)
{
    if (chair != m_logic->GetCurrentChair() || !(m_logic->Status() & rules::kStatusMustDiscard) ||
        (m_logic->Status() & rules::kStatusHandOver))
        return 0;
    // In the banker's opening turn nothing has been drawn, so the first tile of the hand stands
    // for the winning tile in both checks.
    const int tile = m_drawn >= 0 ? m_drawn : m_logic->GetFirstHandCard(chair);
    rules::MJHuResult result;
    // Only a win that the win search would also settle is offered.
    return m_logic->CanSelfDrawHu(chair, tile) &&
                   m_logic->FindBestHu(chair, tile, &result, rules::kHuSelfDrawn) > 0
               ? static_cast<int>(claim_option::kWin)
               : 0;
}

// ---- timing ----

void GameTable::EnterPhase(Phase phase, int chair)
{
    // Phase, chair and start time are stored before Schedule, which reads all three. Entering the
    // same phase again restarts its clock: after a concealed kong the chair gets its full time for
    // the replacement tile.
    m_phase = phase;
    m_turn = chair;
    m_phase_since = m_clock.now_ms();
    Schedule();
}

void GameTable::Schedule()
{
    // Both timers are cleared first, so none of an earlier phase can fire in this one. Calling
    // this again within a phase gives a client no extra time, since its deadline counts from
    // m_phase_since; a bot's delay counts from now.
    m_bot_due.reset();
    m_deadline.reset();
    const std::uint32_t now = m_clock.now_ms();
    // Negative options count as 0. Cast unchecked to unsigned they would become waits of many
    // days.
    const auto delay = static_cast<std::uint32_t>(std::max(m_options.bot_delay_ms, 0));
    const auto grace_ms = static_cast<std::uint32_t>(std::max(m_options.client_grace_ms, 0));
    const bool clients =
        std::any_of(m_seats.begin(), m_seats.end(), [](const Seat& s) { return s.session >= 0; });
    // A bot's first turn waits for the clients' dealing to be shown, as long as the options say.
    const auto deal_wait =
        static_cast<std::uint32_t>(m_first_turn && clients ? std::max(m_options.deal_wait_ms, 0) : 0);
    switch (m_phase) {
    case Phase::Idle:
        return;
    case Phase::Turn:
        // With the default options and a client connected, a bot banker's first turn comes due
        // after 600 + 9000 = 9600 ms, and its later turns after 600 ms.
        if (IsBotPlayed(m_turn))
            m_bot_due = now + delay + deal_wait;
        else
            m_deadline = ClientDueAt() + grace_ms;
        return;
    case Phase::Claims:
    case Phase::RobKong: {
        // Both timers can run in one window: the bots answer after their delay, while clients keep
        // their time up to the deadline. The discarder, or the kong's owner, is left out because
        // it has nothing to answer.
        bool bots = false;
        bool humans = false;
        const int skip = m_phase == Phase::Claims ? m_discarder : m_turn;
        for (int c = 0; c < 4; ++c) {
            if (c != skip && !m_answered[static_cast<std::size_t>(c)])
                (IsBotPlayed(c) ? bots : humans) = true;
        }
        if (bots)
            m_bot_due = now + delay;
        if (humans)
            m_deadline = ClientDueAt() + grace_ms;
        return;
    }
    case Phase::Draw:
    case Phase::HeldRetry:
        // A bot draws, or repeats its held claim, at once; a client as soon as it hears the
        // window closed, and the server acts for it only after the claim seconds.
        if (IsBotPlayed(m_turn))
            m_bot_due = now;
        else
            m_deadline = ClientDueAt() + static_cast<std::uint32_t>(m_options.timing.claim_seconds) * 1000 + grace_ms;
        return;
    }
}

bool GameTable::AwaitsAction(int chair) const
{
    if (chair < 0 || chair > 3)
        return false;
    switch (m_phase) {
    case Phase::Turn:
    case Phase::Draw:
    case Phase::HeldRetry:
        return chair == m_turn;
    // A chair that was offered nothing is marked as answered when the window opens, so it is not
    // awaited here and a request from it is not measured for lateness.
    case Phase::Claims:
        return chair != m_discarder && !m_answered[static_cast<std::size_t>(chair)];
    case Phase::RobKong:
        return chair != m_turn && !m_answered[static_cast<std::size_t>(chair)];
    case Phase::Idle:
        return false;
    }
    return false;
}

std::uint32_t GameTable::ClientDueAt() const
{
    // Say the hand went out at 0, the deal takes 9500 ms and a discard 10 s. The first turn is due
    // at 9500 + 10000 = 19500. A later turn begun at 3000 is due at 13000, and one begun before
    // the deal had been shown is never due earlier than 9500.
    const std::uint32_t dealt = m_hand_since + static_cast<std::uint32_t>(std::max(m_options.client_deal_ms, 0));
    const auto discard_ms = static_cast<std::uint32_t>(m_options.timing.discard_seconds) * 1000;
    const auto claim_ms = static_cast<std::uint32_t>(m_options.timing.claim_seconds) * 1000;
    switch (m_phase) {
    case Phase::Turn:
        // The first turn's clock starts when the deal has been shown; a later one's when its
        // draw or claim came, wherever the client's deal then stood.
        return m_first_turn ? std::max(m_phase_since, dealt) + discard_ms
                            : std::max(m_phase_since + discard_ms, dealt);
    case Phase::Claims:
    case Phase::RobKong:
        return std::max(m_phase_since + claim_ms, dealt);
    // A draw or a repeat is due at once. Schedule adds the claim seconds and the grace on top
    // before the server acts, whereas NoteIfLate measures from this moment.
    case Phase::Draw:
    case Phase::HeldRetry:
    case Phase::Idle:
        return std::max(m_phase_since, dealt);
    }
    return m_phase_since;
}

bool GameTable::ClaimTimeEndedInDeal() const
{
    if (m_phase != Phase::Claims && m_phase != Phase::RobKong)
        return false;
    const auto claim_ms = static_cast<std::uint32_t>(m_options.timing.claim_seconds) * 1000;
    const std::uint32_t dealt = m_hand_since + static_cast<std::uint32_t>(std::max(m_options.client_deal_ms, 0));
    // A window opened 3000 ms into the hand with 5 s to claim ends at 8000, before a deal that
    // ends at 9500, so its silence is a lapse. RunDeadline passes for the chair either way; only
    // the logged word differs.
    return m_phase_since + claim_ms <= dealt;
}

void GameTable::NoteIfLate(int chair, std::int32_t request_id)
{
    // Reads the current phase, turn and answers, so it has to run before the request is carried
    // out and changes them. Requests that are not moves of the hand are not measured.
    const char* what = nullptr;
    switch (request_id) {
    case game_request::kDiscard: what = "discard"; break;
    case game_request::kDraw: what = "draw"; break;
    case game_request::kPass: what = "pass"; break;
    case game_request::kPong: what = "pong"; break;
    case game_request::kPongClaim: what = "pong-claim"; break;
    case game_request::kKong: what = "kong"; break;
    case game_request::kKongClaim: what = "kong-claim"; break;
    case game_request::kAddedKong: what = "added-kong"; break;
    case game_request::kConcealedKong: what = "concealed-kong"; break;
    case game_request::kWin: what = "win"; break;
    case game_request::kFlower: what = "flower"; break;
    default: return;
    }
    if (!AwaitsAction(chair) || IsBotPlayed(chair) || m_paused)
        return;
    const std::uint32_t now = m_clock.now_ms();
    const std::uint32_t due = ClientDueAt();
    // The tolerance decides only whether a line is written; the time printed counts from the due
    // time. With 2000 ms allowed, an action 2500 ms late is logged as 2.5 s. Leaving here when it
    // is early also keeps the unsigned difference below from wrapping.
    if (now <= due + static_cast<std::uint32_t>(std::max(m_options.late_tolerance_ms, 0)))
        return;
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.1f", static_cast<double>(now - due) / 1000.0);
    Event("late " + std::to_string(chair) + " " + what + " " + seconds + " s");
}

void GameTable::RunBots()
{
    // Each step asks again whether a bot plays the chair, because its client may have come back
    // since the timer was set. The empty context has session -1, so no reply is sent and every
    // receiver gets the notice.
    switch (m_phase) {
    case Phase::Turn:
        if (IsBotPlayed(m_turn))
            BotTurn(m_turn);
        return;
    case Phase::Claims:
        return BotClaims();
    case Phase::RobKong:
        return BotRob();
    case Phase::Draw:
        if (IsBotPlayed(m_turn))
            DrawFor(m_turn, {}, false);
        return;
    case Phase::HeldRetry:
        if (IsBotPlayed(m_turn))
            BotRepeatHeld();
        return;
    case Phase::Idle:
        return;
    }
}

// The default actions of a client that did not act in time.
void GameTable::RunDeadline()
{
    switch (m_phase) {
    case Phase::Turn: {
        const int chair = m_turn;
        // The rules take the chair in slot 3 and leave their choice in slot 26. The tile just
        // drawn goes first; the rules' choice serves when it is not in the hand, as after a pong,
        // when m_drawn is -1.
        std::int32_t request[90];
        std::fill(std::begin(request), std::end(request), -1);
        request[3] = chair;
        m_logic->MakeAutoDiscard(request);
        const int tile = m_logic->IsCardInHand(chair, m_drawn) ? m_drawn : request[26];
        Event("timeout " + std::to_string(chair) + " discard");
        // A kong that was called but not carried out ends with the discard, so its record must not
        // outlive the turn.
        m_kong.reset();
        Discard(chair, tile, true);
        return;
    }
    case Phase::Claims:
    case Phase::RobKong: {
        const int skip = m_phase == Phase::Claims ? m_discarder : m_turn;
        // Only clients are passed over here. A bot that still waits for a client's answer stays
        // open, and CloseClaimsIfOver below gives it a new time to act.
        for (int c = 0; c < 4; ++c) {
            if (c == skip || m_answered[static_cast<std::size_t>(c)] || IsBotPlayed(c))
                continue;
            m_logic->OnChairPass(c, 0);
            m_answered[static_cast<std::size_t>(c)] = true;
            Event((ClaimTimeEndedInDeal() ? "lapsed " : "timeout ") + std::to_string(c) + " pass");
        }
        if (m_phase == Phase::Claims)
            CloseClaimsIfOver(true);
        else
            ResolveRobWindow();
        return;
    }
    case Phase::Draw:
        Event("timeout " + std::to_string(m_turn) + " draw");
        return DrawFor(m_turn, {}, true);
    case Phase::HeldRetry:
        return LapseHeld();
    case Phase::Idle:
        return;
    }
}

// ---- bots ----

void GameTable::BotTurn(int chair)
{
    // The bot tries its moves from best to least: win, concealed kong, added kong, discard. A move
    // the rules refuse falls through to the next one, so that a refusal does not leave the turn
    // standing.
    const int tile = m_drawn >= 0 ? m_drawn : m_logic->GetFirstHandCard(chair);
    if (WinWord(chair)) {
        // Slots of a request as used here: 3 the acting chair, 4 the chair the tile came from, 5
        // the tile, 6 the kind of win. In a self-drawn win the first two are the same chair.
        rules::MJRequest request;
        request.v[3] = chair;
        request.v[4] = chair;
        request.v[5] = tile;
        request.v[6] = body_kind::kWinSelfDrawn;
        if (Win(chair, request, {}))
            return;
    }
    std::int32_t ids[64];
    const int n = m_logic->ListHandCards(chair, ids, 64);
    const int kong_kind = m_bot.ConcealedKongKind(*m_logic, chair);
    if (kong_kind >= 0) {
        MeldBodyValues body;
        body.head = HeaderOf(chair);
        body.chair = chair;
        int k = 0;
        // The first tile of the kind found becomes the claimed tile and the next three fill the
        // hand slots: with ids 4, 5, 6 and 7 of one kind, tile is 4 and hand is 5, 6, 7. Both the
        // request and the notices are built from this split.
        for (int i = 0; i < n; ++i) {
            if (rules::MJ_GetTileKind(ids[i], rules::CQuliGameLogic::kRuleWord) != kong_kind)
                continue;
            if (k == 0)
                body.tile = ids[i];
            else if (k <= 3)
                body.hand[static_cast<std::size_t>(k - 1)] = ids[i];
            ++k;
        }
        rules::MJRequest request;
        request.v[3] = chair;
        request.v[4] = chair;
        request.v[5] = body.tile;
        for (int i = 0; i < 3; ++i)
            request.v[6 + i] = body.hand[static_cast<std::size_t>(i)];
        if (m_logic->CheckAnGangRequest(request))
            return ConcealedKong(chair, request, body, {});
    }
    if (m_drawn >= 0 && m_bot.WantsAddedKong(*m_logic, chair, m_drawn)) {
        for (const rules::MeldRecord& pong : m_logic->Pengs(chair)) {
            // The kong adds the drawn tile to an open pong, so the pong of the same kind supplies
            // the other three ids.
            if (!rules::MJ_IsSameKind(pong.tiles[0], m_drawn, rules::CQuliGameLogic::kRuleWord))
                continue;
            MeldBodyValues body;
            body.head = HeaderOf(chair);
            body.chair = chair;
            body.tile = m_drawn;
            rules::MJRequest request;
            request.v[3] = chair;
            request.v[4] = chair;
            request.v[5] = m_drawn;
            for (int i = 0; i < 3; ++i)
                request.v[6 + i] = body.hand[static_cast<std::size_t>(i)] = pong.tiles[i];
            // A refused call leaves the loop and ends in a discard.
            if (!AnnounceAddedKong(chair, request, body))
                break;
            // When another chair may rob the kong, the phase is now RobKong and ResolveRobWindow
            // carries the kong out later. With no robber it is carried out at once.
            if (m_phase != Phase::RobKong)
                ExecClaim(ClaimKind::AddedKong, chair, request, body, {}, false);
            return;
        }
    }
    Discard(chair, m_bot.ChooseDiscard(*m_logic, chair), false);
}

void GameTable::BotClaims()
{
    const int source = m_discarder;
    // With several winners a bot that shares the win offer with a client answers after it: it
    // passes when the client's win waits (every chair that can win on the tile wins with it) and
    // claims its own otherwise.
    const bool wait_for_client = BotWaitsForClientWin();
    // A win held for another bot does not count here; only a client's makes the remaining bots
    // pass and win along with it.
    const bool client_win_held = m_held && m_held->kind == ClaimKind::Win && !IsBotPlayed(m_held->chair);
    // Wins first, in turn order after the discarder.
    for (int c = m_logic->GetNextChair(source); c != source; c = m_logic->GetNextChair(c)) {
        const auto i = static_cast<std::size_t>(c);
        // Only an open win offer is taken up in this round. Bots without one are left to the
        // second loop, so a pong cannot be claimed before a bot's win has been tried.
        if (m_answered[i] || !IsBotPlayed(c) || !(m_options_sent[i] & claim_option::kWin))
            continue;
        if (wait_for_client)
            continue;
        if (client_win_held) {
            m_logic->OnChairPass(c, 0);
            m_answered[i] = true;
            continue;
        }
        rules::MJRequest request;
        request.v[3] = c;
        request.v[4] = source;
        request.v[5] = m_tile;
        request.v[6] = body_kind::kWinOnDiscard;
        MeldBodyValues body;
        body.head = HeaderOf(c);
        body.chair = source;
        body.tile = m_tile;
        Claim(ClaimKind::Win, c, request, body, {}, false);
        // Claim may have won the hand or closed the window and moved the table on. The offers and
        // the discard this loop works from are then out of date, so it must stop.
        if (m_phase != Phase::Claims)
            return;
    }
    for (int c = m_logic->GetNextChair(source); c != source; c = m_logic->GetNextChair(c)) {
        const auto i = static_cast<std::size_t>(c);
        if (m_answered[i] || !IsBotPlayed(c) || (wait_for_client && (m_options_sent[i] & claim_option::kWin)))
            continue;
        const std::uint32_t options = m_options_sent[i];
        const bool kong = (options & claim_option::kKong) && m_bot.WantsKong(*m_logic, c, m_tile);
        const bool pong = !kong && (options & claim_option::kPong) && m_bot.WantsPong(*m_logic, c, m_tile);
        // A pass is recorded twice: OnChairPass tells the rules, which hold weaker claims while a
        // better one is open, and m_answered tells the table. Without either, one of the two would
        // go on waiting for this chair.
        if (!kong && !pong) {
            m_logic->OnChairPass(c, 0);
            m_answered[i] = true;
            continue;
        }
        std::int32_t ids[64];
        const int n = m_logic->ListHandCards(c, ids, 64);
        MeldBodyValues body;
        body.head = HeaderOf(c);
        body.chair = source;
        body.tile = m_tile;
        int k = 0;
        // A pong needs two tiles of the kind from the hand and a kong three; the loop stops there,
        // so a pong by a chair holding three of them keeps the third.
        for (int j = 0; j < n && k < (kong ? 3 : 2); ++j) {
            if (rules::MJ_IsSameKind(ids[j], m_tile, rules::CQuliGameLogic::kRuleWord))
                body.hand[static_cast<std::size_t>(k++)] = ids[j];
        }
        rules::MJRequest request;
        request.v[3] = c;
        request.v[4] = source;
        request.v[5] = m_tile;
        for (int j = 0; j < k; ++j)
            request.v[6 + j] = body.hand[static_cast<std::size_t>(j)];
        Claim(kong ? ClaimKind::Kong : ClaimKind::Pong, c, request, body, {}, false);
        if (m_phase != Phase::Claims)
            return;
    }
    // Runs before m_bots_wait is set. With the flag already up it would clear it and schedule the
    // bots anew, although no client has answered.
    CloseClaimsIfOver(false);
    // A client's answer lets the waiting bots answer too.
    m_bots_wait = wait_for_client && m_phase == Phase::Claims;
}

bool GameTable::BotWaitsForClientWin() const
{
    // Without the several-winners rule no bot waits for a client; it answers after its own delay
    // and the rules hold its claim if they must.
    if (!(m_logic->OptionWord() & rules::kRuleSeveralWinners))
        return false;
    for (int c = 0; c < 4; ++c) {
        const auto i = static_cast<std::size_t>(c);
        if (c != m_discarder && !IsBotPlayed(c) && !m_answered[i] && (m_options_sent[i] & claim_option::kWin))
            return true;
    }
    return false;
}

void GameTable::BotRob()
{
    if (!m_kong)
        return;
    for (int c = 0; c < 4; ++c) {
        const auto i = static_cast<std::size_t>(c);
        if (c == m_turn || m_answered[i] || !IsBotPlayed(c))
            continue;
        // The kong's owner is the source of the tile and slot 7 names the kind of kong being
        // robbed. If the rules refuse the win, the bot passes instead.
        rules::MJRequest request;
        request.v[3] = c;
        request.v[4] = m_kong->owner;
        request.v[5] = m_kong->request.tile();
        request.v[6] = body_kind::kWinRobbingKong;
        request.v[7] = KongCalledNotice::kFromPong;
        if (Win(c, request, {}))
            return;
        m_logic->OnChairPass(c, 0);
        m_answered[i] = true;
    }
    // The bots are done, but a client's open answer still keeps the window open in there.
    ResolveRobWindow();
}

// ---- the steps of a hand ----

void GameTable::Discard(int chair, int tile, bool by_server)
{
    // The rules take a list of tiles ended by -1 entries, here with a single id in front.
    std::int32_t ids[64];
    std::fill(std::begin(ids), std::end(ids), -1);
    ids[0] = tile;
    if (m_logic->RemoveHandTiles(chair, ids) < 0) {
        Event("discard-failed " + std::to_string(chair) + " " + std::to_string(tile));
        return;
    }
    m_logic->OnCardsPlayed();
    // While the discard lies on the table the turn is the next chair's: the rules check a chow
    // and the window's end against it, and a client restoring the table reads it so.
    m_logic->SetCurrentChair(m_logic->GetNextChair(chair));
    m_first_turn = false;
    m_drawn = -1;
    m_discarder = chair;
    m_tile = tile;
    m_bots_wait = false;
    Event("discard " + std::to_string(chair) + " " + std::to_string(tile));
    for (int k = 0; k < 4; ++k) {
        const auto i = static_cast<std::size_t>(k);
        std::uint32_t word = k == chair
                                 ? 0
                                 : static_cast<std::uint32_t>(m_logic->ClaimOptions(k)) &
                                       (claim_option::kPong | claim_option::kKong | claim_option::kWin);
        rules::MJHuResult result;
        if ((word & claim_option::kWin) && m_logic->FindBestHu(k, tile, &result, rules::kHuOnDiscard) <= 0)
            word &= ~claim_option::kWin; // offered only when the win would also be settled
        // The pass is added only after an unsettled win has been taken out, so a chair never gets
        // a pass as its only choice. One left with a pong gets pong and pass; one left with
        // nothing gets 0 and counts as answered, and the window does not wait for it.
        m_options_sent[i] = word ? word | claim_option::kPass : 0;
        m_answered[i] = word == 0;
    }
    std::string winners;
    for (int k = 0; k < 4; ++k)
        if (m_options_sent[static_cast<std::size_t>(k)] & claim_option::kWin)
            winners += " " + std::to_string(k);
    // Each chair adds a space and a digit, so more than two characters means that at least two
    // chairs may win. A single offer is not logged.
    if (winners.size() > 2)
        Event("wins-offered" + winners);
    for (int session : Receivers()) {
        // An onlooker gets no claim offers.
        const DiscardNotice notice { chair,
                                     ChairOf(session) >= 0 ? m_options_sent : std::array<std::uint32_t, 4> {},
                                     tile };
        Send(session, game_notice::kDiscard, notice.Encode());
    }
    // The client did not play this tile itself, so it gets the full hand to match the rules'
    // state.
    if (by_server && !IsBotPlayed(chair))
        ResyncHand(chair);
    EnterPhase(Phase::Claims, chair);
    // When nobody was offered anything, every chair counts as answered and the window closes right
    // here, without waiting for a timer.
    CloseClaimsIfOver(false);
}

void GameTable::CloseClaimsIfOver(bool timed_out)
{
    // Called after every answer. An answer may already have moved the table to another phase, in
    // which case there is no window left to close.
    if (m_phase != Phase::Claims)
        return;
    for (int c = 0; c < 4; ++c) {
        if (c != m_discarder && !m_answered[static_cast<std::size_t>(c)]) {
            // The flag is lowered before scheduling, so the waiting bots get one new time to act
            // for each answer. The remaining chairs keep the window open.
            if (m_bots_wait) {
                // The bots that waited for a client's answer answer now.
                m_bots_wait = false;
                Schedule();
            }
            return;
        }
    }
    // A held claim has precedence over the next draw: everybody it could have waited for has now
    // answered.
    if (m_held)
        return AwaitHeldRepeat();
    CloseClaimWindow(timed_out);
}

// The discard passes on: everybody hears the window closed, and the next chair draws.
void GameTable::CloseClaimWindow(bool timed_out)
{
    const int next = m_logic->GetNextChair(m_discarder);
    if (!m_logic->IsClaimWindowOver(next))
        Event("claim-window-open " + std::to_string(next)); // the rules still hold a claim
    for (int session : Receivers()) {
        // A client already waiting for its draw hears of the window through its answer.
        if (!m_waiting_draw || session != m_waiting_draw->ctx.session)
            Send(session, game_notice::kClaimClosed, {});
    }
    if (timed_out)
        Event("claims-timed-out " + std::to_string(m_discarder));
    BeginDraw(next);
}

void GameTable::BeginDraw(int chair)
{
    // The phase is entered before the waiting draw is looked at, so a client that has not asked
    // yet gets its deadline. The test for a session of 0 or more keeps a bot's chair, whose
    // session is -1, from matching.
    EnterPhase(Phase::Draw, chair);
    if (m_waiting_draw && m_waiting_draw->ctx.session == m_seats[static_cast<std::size_t>(chair)].session &&
        m_waiting_draw->ctx.session >= 0) {
        const Context ctx = m_waiting_draw->ctx;
        // Copied and cleared before the draw: on an empty wall DrawFor ends the hand, and EndHand
        // answers a draw that still waits, which would answer this one twice.
        m_waiting_draw.reset();
        DrawFor(chair, ctx, false);
    }
}

void GameTable::DrawFor(int chair, const Context& ctx, bool by_server)
{
    m_logic->SetCurrentChair(chair);
    const int position = m_logic->DrawTile(chair);
    // On an empty wall the asking client first gets a reply without a tile, so that its request is
    // closed before the result arrives. The hand then ends drawn.
    if (position < 0) {
        AnswerTile(ctx, chair, {});
        Event("wall-empty");
        return EndHand(false);
    }
    const int tile = m_logic->GetCardIdAt(position);
    // AnswerTile asks WinWord, which reads the rules' status and m_drawn. Both steps must come
    // before it, or the reply would not offer a win on the new tile.
    m_logic->SetAwaitDiscard();
    m_drawn = tile;
    Event("draw " + std::to_string(chair) + " " + std::to_string(tile) + (by_server ? " by-server" : ""));
    AnswerTile(ctx, chair, { tile, position });
    for (int session : Receivers()) {
        if (session == ctx.session && ctx.session >= 0)
            continue; // it has its tile in the answer
        // The wall position goes to everybody, since each client takes the tile off its wall; the
        // face goes only to those Sees allows.
        const DrawNotice notice { chair, Sees(session, chair) ? tile : kWireUnknownTile, position };
        Send(session, game_notice::kDrawTile, notice.Encode());
    }
    EnterPhase(Phase::Turn, chair);
}

void GameTable::Claim(ClaimKind kind, int chair, const rules::MJRequest& request, const MeldBodyValues& body,
                      const Context& ctx, bool by_server)
{
    // The copy that went through the checks is the one held or carried out below.
    rules::MJRequest checked = request;
    bool valid = false;
    bool held = false;
    // A pong waits while a win may still come, a kong while another chair can win on the discard,
    // and a win while the rules want other winners heard first. An added kong is not held by these
    // checks; it has its own window.
    switch (kind) {
    case ClaimKind::Pong:
        valid = m_logic->CheckPengRequest(checked);
        held = valid && m_logic->IsHuClaimPending(checked);
        break;
    case ClaimKind::Kong:
        valid = m_logic->CheckMingGangRequest(checked);
        held = valid && m_logic->CanOtherWinOnDiscard(checked);
        break;
    case ClaimKind::Win:
        valid = m_logic->CheckHuRequest(checked);
        held = valid && m_logic->HoldHuClaim(checked);
        break;
    case ClaimKind::AddedKong:
        valid = m_logic->CheckBuGangRequest(checked);
        break;
    }
    // Once the window a held claim waited for has closed, its repeat waits for nothing more.
    held = held && m_phase != Phase::HeldRetry;
    // A refused client stays unanswered and may still pass or claim otherwise until its deadline.
    // A bot sends nothing more, so its refused claim has to count as a pass for the window to
    // close.
    if (!valid) {
        if (ctx.session >= 0) {
            return Refuse(
                ctx, kind == ClaimKind::Win ? m_logic->GetHuReplyCode(chair) : client::reply_code::kFailed,
                "claim refused");
        }
        m_logic->OnChairPass(chair, 0);
        m_answered[static_cast<std::size_t>(chair)] = true;
        return CloseClaimsIfOver(false);
    }
    // The claim is stored before CloseClaimsIfOver, which looks for it when this was the last open
    // answer. The reply also goes out first, so the claimant hears that it must wait before it
    // hears that the window closed.
    if (held) {
        Hold(kind, chair, checked, body, ctx);
        m_answered[static_cast<std::size_t>(chair)] = true;
        Answer(ctx, game_reply::kWaitForOthers);
        return CloseClaimsIfOver(false);
    }
    ExecClaim(kind, chair, checked, body, ctx, by_server);
}

void GameTable::Hold(ClaimKind kind, int chair, const rules::MJRequest& request, const MeldBodyValues& body,
                     const Context& ctx)
{
    // A client's request id is kept as it came. A bot has none, its context holding 0, and gets
    // the one that fits the kind.
    std::int32_t id = ctx.id;
    if (id == 0) {
        // A bot's claim: the request a client would send to carry it out.
        switch (kind) {
        case ClaimKind::Pong:
            id = game_request::kPong;
            break;
        case ClaimKind::Kong:
            id = game_request::kKong;
            break;
        case ClaimKind::AddedKong:
            id = game_request::kAddedKong;
            break;
        case ClaimKind::Win:
            id = game_request::kWin;
            break;
        }
    }
    // There is room for one held claim; a later one takes the place of the earlier.
    m_held = Held { chair, request, kind, body, id };
    Event("held " + std::to_string(chair) + " " + std::to_string(id));
}

void GameTable::ExecClaim(ClaimKind kind, int chair, const rules::MJRequest& request,
                          const MeldBodyValues& body, const Context& ctx, bool by_server)
{
    // Any claim carried out ends the wait of a held one, also when that belongs to another chair.
    m_held.reset();
    switch (kind) {
    case ClaimKind::Win:
        if (!Win(chair, request, ctx))
            Refuse(ctx, m_logic->GetHuReplyCode(chair), "win refused");
        return;
    case ClaimKind::Pong: {
        m_logic->ExecPeng(request);
        Event("pong " + std::to_string(chair) + " " + std::to_string(body.tile) + " " +
              std::to_string(body.chair));
        // The claimant gets its reply before the others get the meld. Its own client is left out
        // of SendMeld, unless the server acted for it and no reply reached it.
        Answer(ctx, game_reply::kDone);
        SendMeld(game_notice::kPong, chair, body, {}, by_server, false);
        // The next chair may already have asked for its draw. The claim has taken the discard, so
        // that request is answered without a tile.
        AnswerWaitingDraw(game_reply::kNoTileGiven);
        // After a pong the chair discards without having drawn, so the timeout must not take an
        // old tile for the drawn one.
        m_drawn = -1;
        m_first_turn = false;
        EnterPhase(Phase::Turn, chair);
        break;
    }
    case ClaimKind::Kong:
    case ClaimKind::AddedKong: {
        const bool added = kind == ClaimKind::AddedKong;
        if (added) {
            m_logic->ExecBuGang(request);
            m_kong.reset();
        } else {
            m_logic->ExecMingGang(request);
            AnswerWaitingDraw(game_reply::kNoTileGiven);
        }
        Event(std::string(added ? "added-kong " : "kong ") + std::to_string(chair) + " " +
              std::to_string(body.tile));
        // The replacement is drawn before anything is sent, because both the claimant's reply and
        // the notices carry it. When the tail has none, they go out with -1 and the hand ends
        // drawn.
        const Replacement replacement = ReplacementDraw(chair);
        AnswerTile(ctx, chair, replacement);
        SendMeld(added ? game_notice::kUpgradedKong : game_notice::kKongOnDiscard, chair, body, replacement,
                 by_server, false);
        if (replacement.tile < 0)
            return EndHand(false);
        m_first_turn = false;
        EnterPhase(Phase::Turn, chair);
        break;
    }
    }
    if (by_server)
        ResyncHand(chair);
}

// Returns false without having sent anything, so the caller decides: a client is refused, a bot
// tries another move or passes. On true the hand is over and a new one may already be due, so
// callers must not go on with the old state.
bool GameTable::Win(int chair, rules::MJRequest request, const Context& ctx)
{
    if (!m_logic->CheckHuRequest(request) || m_logic->ExecHu(request) <= 0)
        return false;
    // One line a winner, the claimant's first: with several winners every chair that can win on the
    // tile wins with the claim.
    for (int c = chair, k = 0; k < 4; c = (c + 1) % 4, ++k)
        if (m_logic->HuMarker(c) > 0)
            Event("win " + std::to_string(c) + " " + std::to_string(request.tile()) + " kind " +
                  std::to_string(request.v[6]));
    // The replies go out before EndHand sends the result, so no client sees the hand end with its
    // own request still open.
    Answer(ctx, game_reply::kDone);
    AnswerWaitingDraw(game_reply::kNoTileGiven);
    EndHand(true);
    return true;
}

void GameTable::ConcealedKong(int chair, const rules::MJRequest& request, const MeldBodyValues& body,
                              const Context& ctx)
{
    if (!m_logic->CheckAnGangRequest(request))
        return Refuse(ctx, client::reply_code::kFailed, "concealed kong refused");
    m_logic->ExecAnGang(request);
    Event("concealed-kong " + std::to_string(chair) + " " + std::to_string(body.tile));
    const Replacement replacement = ReplacementDraw(chair);
    AnswerTile(ctx, chair, replacement);
    // The owner's client is left out because it has its reply, and the tiles are hidden: receivers
    // without sight of the hand learn that there was a kong but not of what.
    SendMeld(game_notice::kConcealedKong, chair, body, replacement, false, true);
    if (replacement.tile < 0)
        return EndHand(false);
    EnterPhase(Phase::Turn, chair);
}

bool GameTable::AnnounceAddedKong(int chair, const rules::MJRequest& request, const MeldBodyValues& body)
{
    // False means the rules refused and nothing was announced. True means the kong was called; the
    // caller must look at the phase to tell whether it may be carried out now or waits for
    // robbers.
    if (!m_logic->CheckBuGangRequest(request))
        return false;
    rules::MJRequest pending;
    pending.v[3] = chair;
    pending.v[4] = chair;
    pending.v[5] = request.tile();
    pending.v[6] = rules::kKongAdded;
    m_logic->SetPendingKong(pending);
    std::int32_t claimants[8] = {};
    m_logic->ListHuClaimants(pending, claimants);
    KongCalledNotice called;
    called.chair = chair;
    called.rob_chair = chair;
    called.tile = request.tile();
    called.kind = KongCalledNotice::kFromPong;
    bool robbers = false;
    for (int c = 0; c < 4; ++c) {
        const auto i = static_cast<std::size_t>(c);
        rules::MJHuResult result;
        // The second half of the list holds the options by chair, so chair 2 is read from slot 6.
        // As with a discard, the win is offered only if it could also be settled.
        const bool may_rob = c != chair && (claimants[4 + c] & rules::kClaimHu) &&
                             m_logic->FindBestHu(c, request.tile(), &result, rules::kHuRobKong) > 0;
        m_options_sent[i] = may_rob ? claim_option::kWin | claim_option::kPass : 0;
        m_answered[i] = !may_rob;
        robbers = robbers || may_rob;
    }
    for (int session : Receivers()) {
        // The caller's client already knows of its kong. Onlookers get the notice with no offers
        // in it.
        if (session == m_seats[static_cast<std::size_t>(chair)].session)
            continue;
        KongCalledNotice notice = called;
        if (ChairOf(session) >= 0)
            notice.options = m_options_sent;
        Send(session, game_notice::kKongCalled, notice.Encode());
    }
    m_kong = PendingKong { chair, request, body };
    Event("kong-called " + std::to_string(chair) + " " + std::to_string(request.tile()) + " 2" +
          (robbers ? " robbable" : ""));
    if (robbers)
        EnterPhase(Phase::RobKong, chair);
    return true;
}

void GameTable::ResolveRobWindow()
{
    if (m_phase != Phase::RobKong || !m_kong)
        return;
    for (int c = 0; c < 4; ++c) {
        if (c != m_turn && !m_answered[static_cast<std::size_t>(c)])
            return;
    }
    // In this phase m_turn is the kong's owner. Once all have passed there are three ways on: a
    // claim the owner's client already made is repeated, a bot's kong is carried out, or the
    // client's turn resumes.
    const int owner = m_turn;
    if (m_held && m_held->kind == ClaimKind::AddedKong)
        return AwaitHeldRepeat();
    if (IsBotPlayed(owner))
        return ExecClaim(ClaimKind::AddedKong, owner, m_kong->request, m_kong->body, {}, false);
    // The owner's client has not asked for the kong itself yet: its turn goes on.
    EnterPhase(Phase::Turn, owner);
}

// ---- held claims ----

// The window a held claim waited for is over. The claim is checked again: one no longer possible
// is dropped and the window closes without it. Else its claimant hears that the window closed
// (229165) and repeats the claim, a bot at once.
void GameTable::AwaitHeldRepeat()
{
    if (!m_held)
        return;
    // A copy, since m_held is cleared below while the chair and kind are still needed.
    const Held held = *m_held;
    if (!HeldStillValid(held)) {
        Event("held-dropped " + std::to_string(held.chair));
        m_held.reset();
        // An added kong has no discard to pass on; its owner still holds the tile and goes on with
        // its turn.
        if (held.kind == ClaimKind::AddedKong)
            return EnterPhase(Phase::Turn, held.chair);
        // Set directly and not through EnterPhase, because CloseClaimWindow leads straight on to
        // Draw, where the timers are set.
        m_phase = Phase::Claims;
        return CloseClaimWindow(false);
    }
    if (!IsBotPlayed(held.chair))
        Send(m_seats[static_cast<std::size_t>(held.chair)].session, game_notice::kClaimClosed, {});
    // The claimant becomes m_turn, so that it is the chair awaited and the one the deadline acts
    // on.
    EnterPhase(Phase::HeldRetry, held.chair);
}

bool GameTable::HeldStillValid(const Held& held)
{
    // Checks a copy with the test Claim uses for the kind, but does not ask whether to hold the
    // claim again: the wait is over.
    rules::MJRequest request = held.request;
    switch (held.kind) {
    case ClaimKind::Pong:
        return m_logic->CheckPengRequest(request);
    case ClaimKind::Kong:
        return m_logic->CheckMingGangRequest(request);
    case ClaimKind::AddedKong:
        return m_logic->CheckBuGangRequest(request);
    case ClaimKind::Win:
        return m_logic->CheckHuRequest(request);
    }
    return false;
}

// A claim repeats the held one when it is of the same chair and kind: once the held claim's window
// has closed, or while the discard's window is still open (a client repeats at the end of its own
// countdown; the rules then hold it again, or no longer).
bool GameTable::RepeatsHeld(int chair, ClaimKind kind) const
{
    return m_held && m_held->chair == chair && m_held->kind == kind &&
           (m_phase == Phase::HeldRetry || (m_phase == Phase::Claims && kind != ClaimKind::AddedKong) ||
            (m_phase == Phase::RobKong && kind == ClaimKind::AddedKong));
}

void GameTable::NoteRepeat(int chair)
{
    Event("repeated " + std::to_string(chair) + " " + std::to_string(m_held ? m_held->request_id : 0));
}

// A bot repeats its held claim the way a client does, through the same checks.
void GameTable::BotRepeatHeld()
{
    if (!m_held)
        return;
    // A copy is needed, because ExecClaim clears m_held while it still reads the request and body
    // it was given by reference.
    const Held held = *m_held;
    NoteRepeat(held.chair);
    // An added kong skips Claim, as AwaitHeldRepeat has just checked it. The other kinds go
    // through it and are not held again, since the phase is HeldRetry.
    if (held.kind == ClaimKind::AddedKong)
        return ExecClaim(held.kind, held.chair, held.request, held.body, {}, false);
    Claim(held.kind, held.chair, held.request, held.body, {}, false);
}

// The claimant did not repeat its held claim in time: it lapses and the discard passes on (an added
// kong's owner goes on with its turn).
void GameTable::LapseHeld()
{
    if (!m_held)
        return;
    const Held held = *m_held;
    // Cleared before the next draw begins, so the lapsed claim cannot be repeated in a later
    // phase.
    m_held.reset();
    Event("held-lapsed " + std::to_string(held.chair));
    if (held.kind == ClaimKind::AddedKong)
        return EnterPhase(Phase::Turn, held.chair);
    m_phase = Phase::Claims;
    CloseClaimWindow(false);
}

GameTable::Replacement GameTable::ReplacementDraw(int chair)
{
    const std::int32_t tile = m_logic->DrawFromTail(chair);
    // The replacement counts as the drawn tile: WinWord tests it for a win and a timeout discards
    // it. An empty tail stores -1 and returns an empty replacement.
    m_drawn = tile;
    if (tile < 0)
        return {};
    Event("replacement " + std::to_string(chair) + " " + std::to_string(tile));
    return { tile, m_logic->FindCardIndex(tile) };
}

// The reply of a draw, a kong or a flower: the tile, its place, and whether it lets the chair win.
void GameTable::AnswerTile(const Context& ctx, int chair, const Replacement& tile)
{
    TileReply reply;
    reply.tile = tile.tile;
    reply.wall_position = tile.wall_position;
    // Without a tile there is nothing to win on, so the value is 0 and the reply code says that no
    // tile was given.
    reply.value = tile.tile >= 0 ? WinWord(chair) : 0;
    const auto bytes = reply.Encode();
    Answer(ctx, tile.tile >= 0 ? game_reply::kDone : game_reply::kNoTileGiven,
           std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

void GameTable::SendMeld(std::int32_t id, int chair, const MeldBodyValues& body,
                         const Replacement& replacement, bool to_claimant, bool hide_tiles)
{
    const int own = m_seats[static_cast<std::size_t>(chair)].session;
    for (int session : Receivers()) {
        if (session == own && !to_claimant)
            continue; // its client placed the meld when the claim was answered
        const bool knows = Sees(session, chair);
        // Only real tiles are masked. A replacement with id 57 travels as 57 to those who may see
        // the hand and as 200 to the others, while -1 stays -1 for everybody, so a missing tile is
        // not taken for a hidden one.
        auto shown = [&](std::int32_t tile) { return tile >= 0 && !knows ? kWireUnknownTile : tile; };
        MeldNotice notice;
        notice.meld.chair = chair;
        notice.meld.source_chair = body.chair;
        // The tiles of a pong or an open kong lie face up and go to everybody. The replacement
        // below is masked for every kind of meld, since it goes into the concealed hand.
        notice.meld.claimed = hide_tiles ? shown(body.tile) : body.tile;
        for (std::size_t i = 0; i < 3; ++i)
            notice.meld.hand[i] = hide_tiles ? shown(body.hand[i]) : body.hand[i];
        notice.meld.replacement = shown(replacement.tile);
        notice.wall_position = replacement.wall_position;
        Send(session, id, notice.Encode(id));
    }
}

void GameTable::ResyncHand(int chair)
{
    HandTilesNotice hand;
    hand.chair = chair;
    // The rules' list is the reference: whatever the client showed before is replaced by it.
    // Onlookers with leave to look get the same notice.
    hand.count = m_logic->ListHandCards(chair, hand.tiles.data(), kTileListSize);
    for (int session : Receivers()) {
        if (Sees(session, chair))
            Send(session, game_notice::kHandTiles, hand.Encode());
    }
}

void GameTable::AnswerWaitingDraw(std::int32_t code)
{
    if (!m_waiting_draw)
        return;
    // Taken out before the answer is sent, so one request gets one answer even if several steps of
    // a claim or hand end call this.
    const Context ctx = m_waiting_draw->ctx;
    m_waiting_draw.reset();
    const auto bytes = TileReply {}.Encode();
    Answer(ctx, code, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

// ---- the end of a hand ----

void GameTable::EndHand(bool won)
{
    if (won)
        m_logic->GetHuResultFlags();
    else
        m_logic->SetResultKindDraw(0);
    m_logic->SetStatus(rules::kStatusHandOver);
    // The rules name the size of the result, and the zeroed buffer is filled by FinishGame, sent
    // as it is, read for the log and at last handed to EndGame.
    std::vector<std::uint8_t> result(static_cast<std::size_t>(m_logic->GetResultSize()), 0);
    m_logic->FinishGame(result.data(), 0, 0, 0, LevelTitles());
    // Counted before the log lines below, which name the hand by its number starting at 1.
    ++m_hands_played;
    SendAll(game_notice::kGameResult, result);

    rules::QuliResultRecord record {};
    // Copies no more than both sides hold; if the rules give a shorter result, the rest of the
    // record stays zero.
    std::memcpy(&record, result.data(), std::min(result.size(), sizeof record));
    const rules::GameResultRecord& settled = record.mj.card.base;
    std::string scores;
    for (int c = 0; c < 4; ++c)
        scores += " " + std::to_string(settled.score_changes[c]);
    Event("result " + std::to_string(m_hands_played) +
          (won ? " won " + std::to_string(record.mj.first_winner) : " drawn") + " scores" + scores);
    std::string silver = " base " + std::to_string(settled.silver_base) + " changes";
    for (int c = 0; c < 4; ++c)
        silver += " " + std::to_string(settled.silver_changes[c]);
    silver += " held";
    for (int c = 0; c < 4; ++c)
        silver += " " + std::to_string(m_logic->ChairPlayer(c)->deposit);
    Event("silver " + std::to_string(m_hands_played) + silver);
    for (int c = 0; c < 4; ++c) {
        // The count is kept between 0 and 32 before it is used to read the chair's ids.
        const int n = std::clamp(record.hand_counts[c], 0, 32);
        Event("final " + std::to_string(m_hands_played) + " " + std::to_string(c) + " " +
              ListText(record.hand_ids[c], n));
    }

    // 211030: the count, then one 52-byte entry per player: user @16, score @24, silver @28, level
    // @32, level title @36.
    constexpr std::size_t kEntryBytes = 52;
    // The message is 4 + 4 * 52 = 212 bytes long. Chair 2's entry begins at 4 + 104 = 108, which
    // puts its user id at 124 and its title at 144.
    platform::ByteWriter update(4 + 4 * kEntryBytes);
    update.i32_at(0, 4);
    for (int c = 0; c < 4; ++c) {
        const rules::LogicPlayer* player = m_logic->ChairPlayer(c);
        const std::size_t at = 4 + static_cast<std::size_t>(c) * kEntryBytes;
        update.i32_at(at + 16, player->user_id);
        update.i32_at(at + 24, player->score);
        update.i32_at(at + 28, player->deposit);
        update.i32_at(at + 32, player->level);
    }
    std::vector<std::uint8_t> entries = update.take();
    // The title takes the last 16 bytes of an entry, 36 to 51. strnlen stops at the end of the
    // field, so a title that fills it without a closing zero is not read past.
    for (int c = 0; c < 4; ++c) {
        const char* title = settled.titles[c];
        gbk::copy_to(
            reinterpret_cast<char*>(entries.data() + 4 + static_cast<std::size_t>(c) * kEntryBytes + 36), 16,
            std::string_view(title, strnlen(title, sizeof settled.titles[c])));
    }
    SendAll(game_notice::kScoreUpdate, entries);
    // Comes after the score update, which still reads the players and the settlement of this hand.
    m_logic->EndGame(result.data(), 0);

    // The table must be Idle before TryStartHand below, which does nothing in any other phase. The
    // timers are cleared by hand because EnterPhase is not used here.
    m_phase = Phase::Idle;
    m_turn = -1;
    m_bot_due.reset();
    m_deadline.reset();
    m_held.reset();
    m_kong.reset();
    // A draw may still wait when the hand ends without a win. After a win it has been answered
    // already and this does nothing.
    AnswerWaitingDraw(game_reply::kNoTileGiven);
    for (auto& [session, onlooker] : m_onlookers) {
        onlooker.allowed = false;
        onlooker.asked = false;
    }
    // Clients have to report ready again, while the bots are announced as ready at once, so the
    // next hand waits for clients only.
    for (int c = 0; c < 4; ++c) {
        m_seats[static_cast<std::size_t>(c)].ready = false;
        if (!HasBot(c))
            continue;
        SendAll(game_notice::kPlayerStart, PlayerStartNotice { UserOf(c), c }.Encode());
        Event("ready " + std::to_string(c) + " bot");
    }
    // Tested before a new start is tried, so the owner hears that the table is finished as soon as
    // the last hand has been settled.
    if (m_options.hands > 0 && m_hands_played >= m_options.hands)
        return FinishTable();
    TryStartHand();
}

void GameTable::FinishTable()
{
    // Set before the owner is told, so that no further hand can be scheduled from then on.
    m_finished = true;
    Event("finished " + std::to_string(m_hands_played));
    m_port.Finished();
}

} // namespace testserver
