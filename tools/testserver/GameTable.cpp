// The table's seats, receivers and timing: who sits where, who may see which faces, and the
// loop of due work. The requests are in GameTableRequests.cpp, the hand in GameTableHand.cpp.
#include "tools/testserver/GameTable.h"

#include "client/core/GameRequests.h"
#include "platform/ByteWriter.h"
#include "platform/Clock.h"
#include "rules/RandomSource.h"

#include <algorithm>

namespace testserver {

using namespace table;

namespace {

// Work items one RunDue call may take before the transport gets its turn again.
constexpr int kMaxStepsPerRun = 64;
// The longest a drawing request may wait for the claim window it depends on.
constexpr std::uint32_t kMaxDrawWaitMs = 8000;

// A given seed makes the bots' choices repeatable; otherwise each table draws a fresh one from the
// system's entropy.
std::uint64_t BotSeed(const TableOptions& options)
{
    if (options.seed)
        return *options.seed;
    std::uint64_t seed = 0;
    rules::FillFromEntropy(&seed, sizeof seed);
    return seed;
}

// The signed difference stays right when the millisecond counter wraps: due at 4294967290 and
// asked at 4, it is 10, so the work is due. An empty time is not due.
bool Due(const std::optional<std::uint32_t>& at, std::uint32_t now)
{
    return at && static_cast<std::int32_t>(now - *at) >= 0;
}

// An unset timer gives the largest value, so it drops out when the caller takes a minimum. An
// overdue one gives 0.
std::uint32_t MsUntil(const std::optional<std::uint32_t>& at, std::uint32_t now)
{
    if (!at)
        return UINT32_MAX;
    const auto left = static_cast<std::int32_t>(*at - now);
    return left <= 0 ? 0 : static_cast<std::uint32_t>(left);
}

} // namespace

// The bots' seed is read from m_options, not from the parameter, which has already been moved from
// by then.
GameTable::GameTable(TablePort& port, TableOptions options, const platform::Clock& clock)
    : m_port(port), m_options(std::move(options)), m_clock(clock), m_bot(BotSeed(m_options))
{
    // Installed before the logic is created and before a hand can start, so that both draw from
    // the seeded source.
    if (m_options.seed)
        rules::UT_SetRandomSource(std::make_unique<rules::SeededRandom>(*m_options.seed));
    m_logic = std::make_unique<ServerLogic>(m_options.timing, m_options.deal, m_options.bankers);
    m_logic->SetClock(m_clock);
    // Bots take the highest chairs: with 2 they get chairs 2 and 3. A value of -1 marks no chair
    // here, but HasBot then counts every chair without a client as a bot's.
    const int bots = std::clamp(m_options.bots, -1, 4);
    for (int c = 0; c < 4; ++c) {
        auto player = std::make_unique<rules::LogicPlayer>();
        player->user_id = kBotUserBase + c;
        player->deposit = m_options.start_silver;
        m_logic->SeatPlayer(c, std::move(player));
        m_seats[static_cast<std::size_t>(c)].bot_chair = bots >= 0 && c >= 4 - bots;
    }
    TryStartHand(); // a table of bots alone starts by itself
}

GameTable::~GameTable() = default;

rules::CQuliGameLogic& GameTable::Logic()
{
    return *m_logic;
}

// Tells the transport which ids to pass on. Besides the listed ones, a request is taken when
// RequestBytes gives a size for it; the start request, which OnRequest does handle, depends on
// that.
bool GameTable::Handles(std::int32_t id)
{
    using namespace client::request_id;
    switch (id) {
    case kEnterGame:
    case kLeaveGame:
    case kQueryGameRunning:
    case kRequestGameData:
    case kCallPlayer:
    case kChat:
        return true;
    default:
        return RequestBytes(id) != 0;
    }
}

void GameTable::OnRequest(int session, const ClientRequest& request)
{
    // Holds all that an answer needs, so a request can be kept waiting and answered after this
    // call has returned.
    const Context ctx { session, request.serial, request.reply_wanted, request.id };
    using namespace client::request_id;
    switch (request.id) {
    case kEnterGame:
        OnEnter(ctx, request.payload);
        break;
    case kRequestGameData:
        OnGameData(ctx);
        break;
    case kQueryGameRunning:
        OnQueryRunning(ctx);
        break;
    case kStartGame:
        OnReady(ctx, request.payload);
        break;
    case kLeaveGame:
        OnLeave(ctx, request.payload);
        break;
    case kChat:
    case kCallPlayer:
        OnRelay(ctx, request.payload);
        break;
    default:
        OnGameRequest(ctx, request.payload);
        break;
    }
    // Whatever the request changed may have made work due at once.
    RunDue();
}

// Onlookers go first, as they hold no chair and the hand does not depend on them. A player's chair
// keeps its user id, by which HasBot and ClientAway recognize that a client has left it.
void GameTable::OnSessionClosed(int session)
{
    if (DropOnlooker(session))
        return;
    const int chair = ChairOf(session);
    if (chair < 0)
        return;
    Seat& seat = m_seats[static_cast<std::size_t>(chair)];
    // Cleared before the notice below, so that Receivers leaves this session out.
    seat.session = -1;
    Event("vanished " + std::to_string(chair));
    // Nobody is left to take the answer, and the request must not time out later on behalf of a
    // closed session.
    if (m_waiting_draw && m_waiting_draw->ctx.session == session)
        m_waiting_draw.reset();
    SendAll(game_notice::kPlayerStatus, PlayerStatusNotice { seat.user_id, player_status::kLeft }.Encode());
    if (m_phase != Phase::Idle && m_pause_away && !m_paused) {
        // Nothing plays until the client is back: a test sees the hand as it was left.
        m_paused = true;
        Event("paused " + std::to_string(chair));
    } else if (m_phase != Phase::Idle) {
        // A bot plays the chair from now on; what its client would have done is due now.
        m_phase_since = m_clock.now_ms();
        Schedule();
    } else {
        TryStartHand();
    }
    RunDue();
}

void GameTable::Resume()
{
    if (!m_paused)
        return;
    m_paused = false;
    Event("resumed");
    // The phase starts anew from now, so the time spent paused is not counted as part of it.
    m_phase_since = m_clock.now_ms();
    Schedule();
    RunDue();
}

bool GameTable::ClientAway() const
{
    // A user id of 0 means that no client has taken the chair, so an empty chair of that kind does
    // not count as away.
    return std::any_of(m_seats.begin(), m_seats.end(),
                       [](const Seat& seat) { return seat.user_id != 0 && seat.session < 0; });
}

// Takes one due item per step and reads the clock again, since an item may make another one due.
// Work left after the last step stays due, so MsToNextDue returns 0 and the transport comes back
// without sleeping.
void GameTable::RunDue()
{
    if (m_paused)
        return;
    for (int step = 0; step < kMaxStepsPerRun; ++step) {
        const std::uint32_t now = m_clock.now_ms();
        if (m_waiting_draw && static_cast<std::int32_t>(now - m_waiting_draw->since) >=
                                  static_cast<std::int32_t>(kMaxDrawWaitMs)) {
            AnswerWaitingDraw(game_reply::kNoTileGiven);
        } else if (Due(m_start_due, now)) {
            // Each timer is cleared before its work runs, because that work may set the same timer
            // again; clearing it afterwards would lose the new time.
            m_start_due.reset();
            StartHand();
        } else if (Due(m_bot_due, now)) {
            m_bot_due.reset();
            RunBots();
        } else if (Due(m_deadline, now)) {
            m_deadline.reset();
            RunDeadline();
        } else {
            return;
        }
    }
}

std::uint32_t GameTable::MsToNextDue() const
{
    // A paused table asks for no wake-up at all, matching RunDue, which would do nothing; the
    // transport then sleeps by its other limits.
    if (m_paused)
        return UINT32_MAX;
    const std::uint32_t now = m_clock.now_ms();
    std::uint32_t next =
        std::min({ MsUntil(m_start_due, now), MsUntil(m_bot_due, now), MsUntil(m_deadline, now) });
    if (m_waiting_draw)
        next = std::min(next, MsUntil(m_waiting_draw->since + kMaxDrawWaitMs, now));
    return next;
}

// ---- seats and receivers ----

int GameTable::ChairOf(int session) const
{
    for (int c = 0; c < 4; ++c) {
        // Empty seats hold -1, so without the first test a session of -1 would be found at one of
        // them.
        if (session >= 0 && m_seats[static_cast<std::size_t>(c)].session == session)
            return c;
    }
    return -1;
}

bool GameTable::IsBotPlayed(int chair) const
{
    return m_seats[static_cast<std::size_t>(chair)].session < 0;
}

// Narrower than IsBotPlayed: a chair without a client counts only if it was set aside for a bot,
// was left by its client, or bots fill all empty chairs. Otherwise it still waits for a client.
bool GameTable::HasBot(int chair) const
{
    const Seat& seat = m_seats[static_cast<std::size_t>(chair)];
    return seat.session < 0 && (seat.bot_chair || seat.user_id != 0 || m_options.bots < 0);
}

// The request must name the sender's own chair, user, room and table, so a client cannot act for
// another seat. The range is tested before the chair is used as an index.
bool GameTable::OwnHeader(const RequestHead& head, int chair) const
{
    return chair >= 0 && chair < 4 && head.chair_no == chair &&
           head.user_id == m_seats[static_cast<std::size_t>(chair)].user_id && head.room_id == m_room &&
           head.table_no == m_table;
}

std::int32_t GameTable::UserOf(int chair) const
{
    const rules::LogicPlayer* player = m_logic->ChairPlayer(chair);
    return player ? player->user_id : 0;
}

RequestHead GameTable::HeaderOf(int chair) const
{
    return { UserOf(chair), m_room, m_table, chair };
}

// The player at the chair sees its faces; an onlooker does so only at the chair it watches and
// only once allowed.
bool GameTable::Sees(int session, int chair) const
{
    if (chair < 0 || chair >= 4)
        return false;
    if (m_seats[static_cast<std::size_t>(chair)].session == session)
        return true;
    auto onlooker = m_onlookers.find(session);
    return onlooker != m_onlookers.end() && onlooker->second.chair == chair && onlooker->second.allowed;
}

// Players in chair order, then onlookers, including those not allowed to see a hand. Being in this
// list gives no right to faces; Sees decides that.
std::vector<int> GameTable::Receivers() const
{
    std::vector<int> sessions;
    for (const Seat& seat : m_seats) {
        if (seat.session >= 0)
            sessions.push_back(seat.session);
    }
    for (const auto& [session, onlooker] : m_onlookers)
        sessions.push_back(session);
    return sessions;
}

void GameTable::Send(int session, std::int32_t id, const std::vector<std::uint8_t>& payload)
{
    if (session >= 0)
        m_port.Send(session, id, payload);
}

bool GameTable::DropOnlooker(int session)
{
    constexpr std::int32_t kLookerLeft = 211020; // the framework's notice: the user id
    const auto onlooker = m_onlookers.find(session);
    if (onlooker == m_onlookers.end())
        return false;
    // Copied before the erase, which ends the iterator's life. The onlooker is removed before the
    // notice goes out, and the result tells OnSessionClosed that no chair is concerned.
    const std::int32_t user = onlooker->second.user_id;
    m_onlookers.erase(onlooker);
    Event("onlooker-left " + std::to_string(session));
    platform::ByteWriter notice(4);
    notice.i32_at(0, user);
    SendAll(kLookerLeft, notice.take(), session);
    return true;
}

void GameTable::SendAll(std::int32_t id, const std::vector<std::uint8_t>& payload, int except_session)
{
    for (int session : Receivers()) {
        if (session != except_session)
            Send(session, id, payload);
    }
}

void GameTable::Answer(const Context& ctx, std::int32_t code, const std::vector<std::uint8_t>& payload)
{
    if (ctx.session >= 0 && ctx.wants_reply)
        m_port.Answer(ctx.session, ctx.serial, code, payload);
}

void GameTable::Refuse(const Context& ctx, std::int32_t code, const std::string& why)
{
    // The event is written even when the client wants no reply, so a refusal shows in the output
    // in either case.
    Event("refused " + std::to_string(ctx.session) + " " + std::to_string(ctx.id) + " " +
          std::to_string(code) + " " + why);
    Answer(ctx, code);
}

void GameTable::Event(const std::string& line)
{
    m_port.Event(line);
}

std::vector<std::uint8_t> GameTable::GameDataFor(int chair, bool onlooker)
{
    const bool shows_hand =
        !onlooker || std::any_of(m_onlookers.begin(), m_onlookers.end(),
                                 [&](const auto& o) { return o.second.chair == chair && o.second.allowed; });
    rules::SeatInfoRecord record {};
    m_logic->FillSeatInfo(platform::RecordRoom(record).data(), static_cast<int>(sizeof record), chair,
                          shows_hand ? 0 : 1);
    // Concealed kongs are faces only their owner knows.
    constexpr int kConcealedKongs = 3;
    auto& kongs = record.melds.kinds[kConcealedKongs];
    for (int c = 0; c < 4; ++c) {
        if (c == chair && shows_hand)
            continue;
        // The count is clamped before it bounds the loop, so an odd value cannot lead past the six
        // melds.
        for (int m = 0; m < std::clamp(kongs.counts[c], 0, 6); ++m) {
            // Only real faces are replaced; negative entries keep their value, so an empty place
            // does not turn into a hidden tile.
            for (std::int32_t& tile : kongs.melds[c][m].tiles)
                tile = tile >= 0 ? kWireUnknownTile : tile;
        }
    }
    // Whether the chair can win says something about its hand, so it is cleared whenever the hand
    // is hidden.
    record.summary.banker_can_win = shows_hand ? WinWord(chair) : 0;
    return platform::RecordBytes(record);
}

// Brings one session up to date on the chairs that are ready, leaving out its own. A bot's chair
// counts as ready without ever having asked, and the event line marks it as a bot's.
void GameTable::SendReadyMarks(int session)
{
    for (int c = 0; c < 4; ++c) {
        const Seat& seat = m_seats[static_cast<std::size_t>(c)];
        if (seat.session == session || !(seat.ready || HasBot(c)))
            continue;
        Send(session, game_notice::kPlayerStart, PlayerStartNotice { UserOf(c), c }.Encode());
        if (!seat.ready)
            Event("ready " + std::to_string(c) + " bot");
    }
}

} // namespace testserver
