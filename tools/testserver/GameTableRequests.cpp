// The table's requests: entering, the framework's table requests and every game request, each
// checked (length, header, chair, phase) before it reaches the rules.
#include "tools/testserver/GameTable.h"

#include "client/core/GameRequests.h"
#include "platform/Clock.h"

#include <algorithm>

namespace testserver {

using namespace table;
namespace reply_code = client::reply_code;

namespace {

// The code that refuses a request of this id: the game's own where it has one.
std::int32_t RefusalCode(std::int32_t id)
{
    // A refused draw or flower shares one code because both requests ask for a tile. Ids without a
    // code of their own, the meld claims and the win among them, fall back to the general failure.
    switch (id) {
    case game_request::kDiscard:
        return game_reply::kDiscardRefused;
    case game_request::kDraw:
    case game_request::kFlower:
        return game_reply::kNoTileGiven;
    default:
        return reply_code::kFailed;
    }
}

// The request the rules read from a claim body: chair, source, tile and up to three hand tiles.
rules::MJRequest RulesRequest(int chair, const MeldBodyValues& body, int hand_tiles)
{
    // The rules read fixed slots: 3 is the acting chair, 4 the chair the tile comes from, 5 the
    // tile, and 6 onwards the hand tiles. A pong by chair 1 on tile 5 from chair 0 gives v[3]=1,
    // v[4]=0, v[5]=5, with its two hand tiles in v[6] and v[7].
    rules::MJRequest request;
    request.v[3] = chair;
    request.v[4] = body.chair;
    request.v[5] = body.tile;
    // Slots past hand_tiles keep what a fresh MJRequest holds, so a pong passes 2 here and the
    // kongs pass 3. The body's own array must be at least that long.
    for (int i = 0; i < hand_tiles; ++i)
        request.v[6 + i] = body.hand[static_cast<std::size_t>(i)];
    return request;
}

} // namespace

// Gives the least length a body must have for OnGameRequest to go on. Longer bodies are accepted,
// as the caller only compares with less-than. A new request with a body needs a case here, or its
// length goes unchecked.
std::size_t GameTable::RequestBytes(std::int32_t id)
{
    switch (id) {
    case game_request::kLookAtHandAsk:
    case game_request::kTableStalled:
    case game_request::kStateRequest:
    case client::request_id::kStartGame:
        return client::HeadBody::size;
    case game_request::kPlayerStatus:
        return StatusBody::size;
    case game_request::kLookAtHandAnswer:
        return LookAnswerBody::size;
    // A discard carries a list of tiles, so only its fixed part can be demanded here. OnDiscard
    // leaves the rest to DiscardBody::Parse, which can still reject the body.
    case game_request::kDiscard:
        return DiscardBody::kFixedBytes;
    case game_request::kDraw:
        return DrawBody::size;
    case game_request::kPass:
        return PassBody::size;
    case game_request::kPongClaim:
    case game_request::kKongClaim:
    case game_request::kChowClaim:
    case game_request::kPong:
    case game_request::kChow:
    case game_request::kKong:
    case game_request::kConcealedKong:
    case game_request::kAddedKong:
        return MeldBody::size;
    case game_request::kFlower:
        return FlowerBody::size;
    case game_request::kWin:
        return WinBody::size;
    default:
        return 0;
    }
}

// Seats a player or admits an onlooker. The refusals that concern both come first, then the
// onlooker branch returns on its own, and the rest handles a player who is new to the chair or
// comes back to it. Seat and rules player must end up with the same user id.
void GameTable::OnEnter(const Context& ctx, const std::vector<std::uint8_t>& bytes)
{
    using At = client::EnterGameBody::At;
    client::EnterGameBody body;
    if (!body.assign(bytes))
        return Refuse(ctx, reply_code::kEnterFailed, "short enter body");
    // A connection holds one place at most, either a chair or an onlooker entry. ChairOf and the
    // onlooker lookups elsewhere depend on this to tell the two kinds of sender apart.
    if (ChairOf(ctx.session) >= 0 || m_onlookers.count(ctx.session))
        return Refuse(ctx, reply_code::kObjectExists, "entered already");
    const std::int32_t user = body.user_id();
    const std::int32_t room = body.get_i32<At::room>();
    const std::int32_t table_no = body.get_i32<At::table>();
    const std::int32_t chair = body.get_i32<At::chair>();
    const bool onlooker = body.get_i32<At::look_on>() != 0;
    // Ids must be positive because a user_id of 0 marks a free seat in the checks below and a
    // stranger in OnRelay.
    if (user <= 0)
        return Refuse(ctx, reply_code::kObjectMissing, "no user");
    // The chair is used as an index into m_seats from here on, so the range 0 to 3 has to be
    // settled first.
    if (chair < 0 || chair >= 4)
        return Refuse(ctx, reply_code::kEnterFailed, "chair " + std::to_string(chair));
    // The first entry to get past these checks fixes the room and table number, and later entries
    // must name the same pair. OnDraw and OnLookAsk compare their headers with it too.
    if (m_place_known && (room != m_room || table_no != m_table))
        return Refuse(ctx, reply_code::kEnterFailed, "another table");
    // The user's own chair is let through only for a player. With user 7 on chair 1, entering
    // chair 2 is refused, watching from any chair is refused, and entering chair 1 again goes on
    // as a return.
    for (int c = 0; c < 4; ++c) {
        if (m_seats[static_cast<std::size_t>(c)].user_id == user && (onlooker || c != chair))
            return Refuse(ctx, reply_code::kObjectExists, "user sits at chair " + std::to_string(c));
    }
    m_place_known = true;
    m_room = room;
    m_table = table_no;
    Seat& seat = m_seats[static_cast<std::size_t>(chair)];

    if (onlooker) {
        if (m_onlookers.size() >= kMaxOnlookers)
            return Refuse(ctx, reply_code::kNoWatchingPlace, "onlookers full");
        // With a bot count of zero or more, a chair that is neither a bot's nor taken has nobody
        // to watch. A negative count lifts this condition, so an onlooker may then wait at an
        // empty chair.
        if (m_options.bots >= 0 && !seat.bot_chair && seat.user_id == 0)
            return Refuse(ctx, reply_code::kNotReadyToWatch, "nobody at chair " + std::to_string(chair));
        // A new onlooker starts with nothing asked and nothing allowed. The chair's player has to
        // grant the view of the hand through OnLookAnswer.
        m_onlookers[ctx.session] = Onlooker { chair, user, false, false };
        m_port.Entered(ctx.session);
        Answer(ctx, reply_code::kEnteredGame, GameDataFor(chair, true));
        Event("onlooker " + std::to_string(ctx.session) + " " + std::to_string(chair) + " " +
              std::to_string(user));
        SendReadyMarks(ctx.session);
        return;
    }
    if (seat.bot_chair)
        return Refuse(ctx, reply_code::kEnterFailed, "chair " + std::to_string(chair) + " is a bot's");
    // A taken chair opens only to the user who holds it, which is how a player gets back in after
    // losing the connection.
    if (seat.user_id != 0 && seat.user_id != user)
        return Refuse(ctx, reply_code::kObjectExists, "chair " + std::to_string(chair) + " taken");
    if (seat.session >= 0) {
        // The same user again on a new connection: the old one no longer speaks for the chair.
        Event("replaced " + std::to_string(chair) + " " + std::to_string(seat.session));
    }
    // This has to be read before the seat is overwritten below: once seat.user_id is set, a
    // newcomer would look the same as someone returning. Coming back between hands does not count
    // as returning, as there is no running play to resume.
    const bool returning = seat.user_id == user && HandRunning();
    rules::LogicPlayer& player = *m_logic->ChairPlayer(chair);
    if (seat.user_id != user) {
        // A new player at the chair brings the silver the lobby gave the user; one who comes back
        // keeps what the table holds for the chair.
        player.deposit = std::max(body.get_i32<At::silver>(), 0);
    }
    // From here ChairOf finds the new session for this chair and no longer the old one. The ready
    // mark is cleared even for the same user, so a player who reconnects between hands must report
    // ready again.
    seat.user_id = user;
    seat.session = ctx.session;
    seat.ready = false;
    player.user_id = user;
    m_port.Entered(ctx.session);
    // A player gets the game data with the answer only while a hand runs; otherwise the body is
    // empty. The onlooker branch above sends the data in either case.
    Answer(ctx, reply_code::kEnteredGame,
           HandRunning() ? GameDataFor(chair, false) : std::vector<std::uint8_t> {});
    Event(std::string(returning ? "returned " : "entered ") + std::to_string(ctx.session) + " " +
          std::to_string(chair) + " " + std::to_string(user));
    SendReadyMarks(ctx.session);
    // One player's return is not enough when another client is still away: the pause then stays
    // until that one is back as well.
    if (returning && m_paused && !ClientAway()) {
        m_paused = false;
        Event("resumed");
    }
    if (returning) {
        // The client takes its chair back from the bot: its own time starts now.
        m_phase_since = m_clock.now_ms();
        Schedule();
    }
}

// Answers with the table as the sender may see it. A player gets the view of the own chair, an
// onlooker that of the watched chair, with the flag telling GameDataFor which of the two it
// builds.
void GameTable::OnGameData(const Context& ctx)
{
    const int chair = ChairOf(ctx.session);
    if (chair >= 0)
        return Answer(ctx, reply_code::kGameData, GameDataFor(chair, false));
    auto onlooker = m_onlookers.find(ctx.session);
    if (onlooker != m_onlookers.end())
        return Answer(ctx, reply_code::kGameData, GameDataFor(onlooker->second.chair, true));
    Refuse(ctx, reply_code::kObjectMissing, "not at the table");
}

// Only a player seated in a running hand is told that a game is running. An onlooker or a stranger
// gets the plain done code, even in the middle of a hand.
void GameTable::OnQueryRunning(const Context& ctx)
{
    Answer(ctx, HandRunning() && ChairOf(ctx.session) >= 0 ? reply_code::kGameRunning : game_reply::kDone);
}

void GameTable::OnReady(const Context& ctx, const std::vector<std::uint8_t>& bytes)
{
    const int chair = ChairOf(ctx.session);
    // The length is tested before ReadRequestHead touches the bytes, and the header must belong to
    // the sender's own chair, so nobody can report ready for another player.
    if (chair < 0 || bytes.size() < client::HeadBody::size || !OwnHeader(ReadRequestHead(bytes), chair))
        return Refuse(ctx, reply_code::kAuthFailed, "ready from no chair of its own");
    // A repeated ready, or one sent while a hand runs, is answered as done but changes nothing. It
    // is not announced again and does not try to start a hand.
    if (HandRunning() || m_seats[static_cast<std::size_t>(chair)].ready) {
        Event("ready-again " + std::to_string(chair));
        return Answer(ctx, game_reply::kDone);
    }
    m_seats[static_cast<std::size_t>(chair)].ready = true;
    Event("ready " + std::to_string(chair));
    Answer(ctx, game_reply::kDone);
    // The others hear of the ready mark before TryStartHand runs, so the notice precedes whatever
    // a starting hand sends.
    SendAll(game_notice::kPlayerStart, PlayerStartNotice { UserOf(chair), chair }.Encode(), ctx.session);
    TryStartHand();
}

// An onlooker simply drops out. A player's own leave ends the table's hand for everyone, and the
// order matters: penalty and forced flag are worked out from the running hand, the notice goes
// out, and only then is the state cleared.
void GameTable::OnLeave(const Context& ctx, const std::vector<std::uint8_t>& bytes)
{
    using At = client::LeaveGameBody::At;
    // DropOnlooker both tests and removes. It comes first because an onlooker has no chair and
    // would be refused by the check below.
    if (DropOnlooker(ctx.session))
        return Answer(ctx, game_reply::kDone);
    const int chair = ChairOf(ctx.session);
    client::LeaveGameBody body { client::LeaveGameValues {} };
    if (chair < 0 || !body.assign(bytes))
        return Refuse(ctx, reply_code::kAuthFailed, "leave from no chair");
    Seat& seat = m_seats[static_cast<std::size_t>(chair)];
    // Only a body that names the sender as both the leaver and the reporter counts as leaving.
    if (body.get_i32<At::target_user>() != seat.user_id || body.get_i32<At::own_user>() != seat.user_id) {
        // The server knows itself who is connected; a report about another player changes nothing.
        Event("leave-report " + std::to_string(chair) + " " +
              std::to_string(body.get_i32<At::target_user>()));
        return Answer(ctx, game_reply::kDone);
    }
    Answer(ctx, game_reply::kDone);
    TableClosedNotice notice;
    notice.chair = chair;
    notice.forced = HandRunning() ? 1 : 0;
    if (notice.forced) {
        // A player who quits a running hand loses points and, at a silver table, the silver the
        // points are worth at the hand's silver base (no more than it holds), as the client's
        // leave box warns.
        rules::LogicPlayer* leaver = m_logic->ChairPlayer(chair);
        // The changes are added as they come, so a loss is a negative number. The notice carries
        // the same values that are booked on the rules player, which keeps the clients' totals in
        // step with the table's.
        notice.score_change = m_logic->GetPenaltyScore(m_logic->BaseScore());
        int fee = 0;
        notice.silver_change = m_logic->CalcPenaltyLoss(chair, notice.score_change, &fee);
        leaver->score += notice.score_change;
        // The deposit stops at zero: with 100 held and a change of -150 it becomes 0, not -50.
        leaver->deposit = std::max(leaver->deposit + notice.silver_change, 0);
    }
    Event("left " + std::to_string(chair) + " forced " + std::to_string(notice.forced) + " penalty " +
          std::to_string(notice.score_change) + " " + std::to_string(notice.silver_change));
    SendAll(game_notice::kTableClosed, notice.Encode(), ctx.session);
    // The table ends for everybody: the hand is given up and the chair is free again.
    m_logic->Reset(0);
    // Everything that could still act on the abandoned hand is cleared together: bot moves, the
    // deadline, a held claim and an announced kong. One left behind could fire against the next
    // hand.
    m_phase = Phase::Idle;
    m_bot_due.reset();
    m_deadline.reset();
    m_held.reset();
    m_kong.reset();
    // A draw parked by OnDraw still has a client waiting for its reply. The claim window that
    // would have answered it is gone, so it is refused here.
    AnswerWaitingDraw(game_reply::kNoTileGiven);
    for (Seat& s : m_seats)
        s.ready = false;
    // User and session are forgotten while the bot mark survives. The rules player gets a
    // placeholder id, for chair 2 kBotUserBase + 2, and the starting silver. The other seats keep
    // their users and lose only their ready marks.
    seat = Seat { seat.bot_chair };
    m_logic->ChairPlayer(chair)->user_id = kBotUserBase + chair;
    m_logic->ChairPlayer(chair)->deposit = m_options.start_silver;
}

void GameTable::OnRelay(const Context& ctx, const std::vector<std::uint8_t>& bytes)
{
    // Chat lines and calls reach the other players and onlookers as the sender wrote them, in
    // their fixed size.
    const std::size_t size =
        ctx.id == client::request_id::kChat ? client::ChatBody::size : client::CallBody::size;
    const int chair = ChairOf(ctx.session);
    auto onlooker = m_onlookers.find(ctx.session);
    // The sender is looked up by connection, as a player first and then as an onlooker; 0 means
    // neither. The header must name that same user, so nobody can write in another's name. The
    // length test comes first because reading the header needs the bytes.
    const std::int32_t user = chair >= 0 ? m_seats[static_cast<std::size_t>(chair)].user_id
                                         : (onlooker != m_onlookers.end() ? onlooker->second.user_id : 0);
    if (bytes.size() < size || user == 0 || ReadRequestHead(bytes).user_id != user)
        return Refuse(ctx, reply_code::kAuthFailed, "relay from a stranger");
    // Bytes beyond the fixed size are cut off, so receivers get exactly the length they expect for
    // this id.
    SendAll(ctx.id,
            std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size)),
            ctx.session);
    Answer(ctx, game_reply::kDone);
}

// Common gate for the requests made during play. The order is length, then onlooker requests, then
// chair, then header; each handler relies on what was settled before it and adds its own check of
// phase and turn.
void GameTable::OnGameRequest(const Context& ctx, const std::vector<std::uint8_t>& bytes)
{
    if (bytes.size() < RequestBytes(ctx.id))
        return Refuse(ctx, RefusalCode(ctx.id), "short body of " + std::to_string(bytes.size()));
    // This one comes from onlookers, who have no chair, so it must branch off before the chair
    // check would refuse it.
    if (ctx.id == game_request::kLookAtHandAsk)
        return OnLookAsk(ctx, bytes);
    const int chair = ChairOf(ctx.session);
    if (chair < 0)
        return Refuse(ctx, reply_code::kAuthFailed, "no chair");
    // Lateness is noted before the request is carried out, while phase and turn are still those
    // the request arrived in.
    NoteIfLate(chair, ctx.id);
    // Discard and draw are taken out ahead of the header check because their header may name the
    // watched chair instead of the sender's. Each handler checks the header itself.
    switch (ctx.id) {
    case game_request::kDiscard:
        return OnDiscard(ctx, chair, bytes);
    case game_request::kDraw:
        return OnDraw(ctx, chair, bytes);
    default:
        break;
    }
    if (!OwnHeader(ReadRequestHead(bytes), chair))
        return Refuse(ctx, reply_code::kAuthFailed, "header of another chair");
    switch (ctx.id) {
    case game_request::kStateRequest:
        Event("state-request " + std::to_string(chair));
        return Answer(ctx, game_reply::kDone);
    case game_request::kTableStalled:
        return OnStallReport(ctx, chair);
    case game_request::kPass: {
        PassBody body;
        // The result of assign is not looked at in these cases: the length check at the top
        // already guaranteed the bytes this body needs.
        body.assign(bytes);
        return OnPass(ctx, chair, body);
    }
    case game_request::kWin: {
        WinBody body;
        body.assign(bytes);
        return OnWin(ctx, chair, body.values());
    }
    case game_request::kFlower: {
        FlowerBody body;
        body.assign(bytes);
        return OnFlower(ctx, chair, body);
    }
    case game_request::kLookAtHandAnswer: {
        LookAnswerBody body;
        body.assign(bytes);
        return OnLookAnswer(ctx, chair, body);
    }
    case game_request::kPlayerStatus: {
        StatusBody body;
        body.assign(bytes);
        return OnStatus(ctx, chair, body);
    }
    default: {
        MeldBody body;
        body.assign(bytes);
        return OnClaim(ctx, chair, body.values());
    }
    }
}

// Serves two purposes: a discard of the sender's own, or a report that the watched chair has let
// its discard time run out. The report flag together with the chair in the header decides which.
void GameTable::OnDiscard(const Context& ctx, int chair, const std::vector<std::uint8_t>& bytes)
{
    std::optional<DiscardBody> body = DiscardBody::Parse(bytes);
    if (!body)
        return Refuse(ctx, game_reply::kDiscardRefused, "bad tile count");
    // Wraps round the table: chair 2 watches chair 3, and chair 3 watches chair 0.
    const int watched = (chair + 1) % 4;
    const RequestHead head = body->head();
    // A report is believed only if the server's own state agrees: the watched chair is on turn,
    // not played by a bot, named with its right user, and out of time by the server's clock. With
    // discard_seconds at 10 that means at least 10000 ms since the phase began. Otherwise it is
    // logged and has no effect.
    if (body->report_flag() && head.chair_no == watched) {
        // The next player reports the one before it for not discarding in time.
        const bool stalled = m_phase == Phase::Turn && m_turn == watched && !IsBotPlayed(watched) &&
                             head.user_id == m_seats[static_cast<std::size_t>(watched)].user_id &&
                             m_clock.now_ms() - m_phase_since >=
                                 static_cast<std::uint32_t>(m_options.timing.discard_seconds * 1000);
        Event(std::string(stalled ? "report-discard " : "report-ignored ") + std::to_string(watched));
        Answer(ctx, game_reply::kDone);
        // The reporter already has its answer, so the deadline's action can follow at once. The
        // pending deadline is cleared first, as its work is being done now.
        if (stalled) {
            m_deadline.reset();
            RunDeadline();
        }
        return;
    }
    if (!OwnHeader(head, chair) || body->tile_count() < 1)
        return Refuse(ctx, game_reply::kDiscardRefused, "not an own discard");
    if (m_phase != Phase::Turn || m_turn != chair)
        return Refuse(ctx, game_reply::kDiscardRefused, "not its turn");
    // The rules are asked before the answer goes out, because after the done code the discard can
    // no longer be refused to the client.
    if (!m_logic->IsCardInHand(chair, body->tile(0)))
        return Refuse(ctx, game_reply::kDiscardRefused,
                      "tile " + std::to_string(body->tile(0)) + " not held");
    Answer(ctx, game_reply::kDone);
    Discard(chair, body->tile(0), false);
}

// A draw request may be the sender's own draw, an early draw during the claim window, or a report
// about the watched chair. The body's own fields name the sender in each case, while the header
// names the chair the request is about.
void GameTable::OnDraw(const Context& ctx, int chair, const std::vector<std::uint8_t>& bytes)
{
    DrawBody body;
    body.assign(bytes);
    const RequestHead head = ReadRequestHead(bytes);
    const Seat& own = m_seats[static_cast<std::size_t>(chair)];
    if (body.get_i32<DrawBody::At::own_chair>() != chair ||
        body.get_i32<DrawBody::At::own_user>() != own.user_id)
        return Refuse(ctx, game_reply::kNoTileGiven, "draw from a stranger");
    const int watched = (chair + 1) % 4;
    if (head.chair_no == watched && head.user_id == m_seats[static_cast<std::size_t>(watched)].user_id &&
        head.room_id == m_room && head.table_no == m_table) {
        // Same idea as the discard report, but for the draw phase and measured against
        // claim_seconds. A report that comes too early still gets the done code, so the reporter
        // sees no error.
        const bool stalled = m_phase == Phase::Draw && m_turn == watched && !IsBotPlayed(watched) &&
                             m_clock.now_ms() - m_phase_since >=
                                 static_cast<std::uint32_t>(m_options.timing.claim_seconds * 1000);
        Event(std::string(stalled ? "report-draw " : "report-ignored ") + std::to_string(watched));
        Answer(ctx, game_reply::kDone);
        if (stalled) {
            m_deadline.reset();
            RunDeadline();
        }
        return;
    }
    if (!OwnHeader(head, chair))
        return Refuse(ctx, game_reply::kNoTileGiven, "header of another chair");
    // The reply is left to DrawFor, which gets the context for it.
    if (m_phase == Phase::Draw && m_turn == chair)
        return DrawFor(chair, ctx, false);
    // Only the chair after the discarder may draw early, and only one draw can wait. A second
    // request while one is parked falls through to the refusal at the end.
    if (m_phase == Phase::Claims && m_logic->GetNextChair(m_discarder) == chair && !m_waiting_draw) {
        // Drawing while others may still claim passes the own claims; the answer comes with the
        // end of the window.
        if (!m_answered[static_cast<std::size_t>(chair)]) {
            m_logic->OnChairPass(chair, 0);
            m_answered[static_cast<std::size_t>(chair)] = true;
        }
        // The context is kept so that the reply can be sent later. It must be stored before
        // CloseClaimsIfOver, which may end the window at once when this was the last chair to
        // answer.
        m_waiting_draw = WaitingDraw { ctx, m_clock.now_ms() };
        Event("draw-waits " + std::to_string(chair));
        return CloseClaimsIfOver(false);
    }
    Refuse(ctx, game_reply::kNoTileGiven, "not its draw");
}

void GameTable::OnPass(const Context& ctx, int chair, const PassBody& body)
{
    const auto c = static_cast<std::size_t>(chair);
    // A pass counts only for the exact tile and source of the open window. If tile 5 of chair 0 is
    // up for claims, a late pass on chair 3's tile 8 is ignored and cannot use up the chair's
    // answer to the current one.
    const bool on_discard = m_phase == Phase::Claims && body.chair() == m_discarder && body.tile() == m_tile;
    const bool on_kong = m_phase == Phase::RobKong && m_kong && body.chair() == m_kong->owner &&
                         body.tile() == m_kong->request.tile();
    // Stale and repeated passes get the done code, since the client has nothing to correct. They
    // reach neither the rules nor m_answered.
    if ((!on_discard && !on_kong) || m_answered[c]) {
        Event("pass-ignored " + std::to_string(chair));
        return Answer(ctx, game_reply::kDone);
    }
    m_logic->OnChairPass(chair, 0);
    m_answered[c] = true;
    Event("pass " + std::to_string(chair));
    Answer(ctx, game_reply::kDone);
    // The two windows close by different routes. The phase test above lets at most one of the
    // flags be true, so not being on the discard means the rob window.
    if (on_discard)
        CloseClaimsIfOver(false);
    else
        ResolveRobWindow();
}

// Handles both the calls, which only announce a claim to the table, and the claims that lay tiles
// down. Each chair may answer a discard once, except that a held claim may be repeated.
void GameTable::OnClaim(const Context& ctx, int chair, const MeldBodyValues& body)
{
    const auto c = static_cast<std::size_t>(chair);
    const bool on_discard = m_phase == Phase::Claims && body.chair == m_discarder && body.tile == m_tile;
    // A held claim's repeat: of the discard it was held on.
    auto repeats = [&](ClaimKind kind) {
        // Calling this has an effect: a match is recorded through NoteRepeat. For pong and kong it
        // runs only when the claim is not a fresh one, because the test before it short-circuits.
        const bool of_it = m_held && body.chair == m_held->body.chair && body.tile == m_held->body.tile;
        if (!of_it || !RepeatsHeld(chair, kind))
            return false;
        NoteRepeat(chair);
        return true;
    };
    const std::vector<std::uint8_t> kong_claim_reply(kKongClaimReplyBytes, 0);
    switch (ctx.id) {
    case game_request::kChowClaim:
    case game_request::kChow:
        return Refuse(ctx, reply_code::kUnsupported, "no chow at this table");
    case game_request::kPongClaim:
        // The call is announced only if the chair was offered a pong on this discard, but the
        // sender gets the done code either way. It does not mark the chair as answered; the pong
        // request itself has to follow.
        if (on_discard && (m_options_sent[c] & claim_option::kPong)) {
            SendAll(game_notice::kPongCalled, ClaimCalledNotice { chair }.Encode(), ctx.session);
            Event("pong-called " + std::to_string(chair));
        }
        return Answer(ctx, game_reply::kDone);
    case game_request::kPong:
        if ((on_discard && !m_answered[c]) || repeats(ClaimKind::Pong))
            return Claim(ClaimKind::Pong, chair, RulesRequest(chair, body, 2), body, ctx, false);
        return Refuse(ctx, reply_code::kFailed, "no pong now");
    case game_request::kKong:
        if ((on_discard && !m_answered[c]) || repeats(ClaimKind::Kong))
            return Claim(ClaimKind::Kong, chair, RulesRequest(chair, body, 3), body, ctx, false);
        return Refuse(ctx, reply_code::kFailed, "no kong now");
    case game_request::kConcealedKong:
        // A concealed kong uses only the chair's own tiles, so the source chair in the body must
        // be the claimant, and it is open only on the own turn.
        if (m_phase == Phase::Turn && m_turn == chair && body.chair == chair)
            return ConcealedKong(chair, RulesRequest(chair, body, 3), body, ctx);
        return Refuse(ctx, reply_code::kFailed, "no concealed kong now");
    case game_request::kKongClaim:
        // On a discard the rules must accept the kong before anyone hears of it. This branch only
        // announces: the tiles stay put and the window stays open until the kong request arrives.
        if (body.kind == body_kind::kKongOnDiscard && on_discard &&
            (m_options_sent[c] & claim_option::kKong) &&
            m_logic->CheckMingGangRequest(RulesRequest(chair, body, 3))) {
            Answer(ctx, game_reply::kDone, kong_claim_reply);
            KongCalledNotice called;
            called.chair = chair;
            called.rob_chair = m_discarder;
            called.tile = m_tile;
            called.kind = KongCalledNotice::kOnDiscard;
            SendAll(game_notice::kKongCalled, called.Encode(), ctx.session);
            Event("kong-called " + std::to_string(chair) + " " + std::to_string(m_tile) + " 1");
            return;
        }
        if (body.kind == body_kind::kKongFromHand && m_phase == Phase::Turn && m_turn == chair &&
            body.chair == chair && AnnounceAddedKong(chair, RulesRequest(chair, body, 3), body))
            return Answer(ctx, game_reply::kDone, kong_claim_reply);
        return Refuse(ctx, reply_code::kFailed, "no kong to announce");
    case game_request::kAddedKong: {
        const rules::MJRequest request = RulesRequest(chair, body, 3);
        // The repeat is worked out before the phase is looked at, so it is recorded even when the
        // robbers are still deciding and the kong has to wait again.
        const bool repeat = repeats(ClaimKind::AddedKong);
        if (repeat && m_phase == Phase::HeldRetry)
            return ExecClaim(ClaimKind::AddedKong, chair, request, body, ctx, false);
        if (m_phase == Phase::RobKong && m_turn == chair && m_kong && body.tile == m_kong->request.tile()) {
            // The robbers have not all answered yet: the kong waits (again).
            Hold(ClaimKind::AddedKong, chair, request, body, ctx);
            return Answer(ctx, game_reply::kWaitForOthers);
        }
        if (m_phase != Phase::Turn || m_turn != chair || body.chair != chair)
            return Refuse(ctx, reply_code::kFailed, "no added kong now");
        // A kong already announced for this tile, for instance by an earlier kong claim, is not
        // announced a second time. Otherwise it is announced now, which may open the window for
        // robbing it.
        const bool announced = m_kong && m_kong->owner == chair && m_kong->request.tile() == body.tile;
        if (!announced && !AnnounceAddedKong(chair, request, body))
            return Refuse(ctx, reply_code::kFailed, "no pong to add to");
        // The phase is read again because the announcement may have changed it. With a rob window
        // open the kong is held and the client told to wait; without one it is checked and carried
        // out at once.
        if (m_phase == Phase::RobKong) {
            Hold(ClaimKind::AddedKong, chair, request, body, ctx);
            return Answer(ctx, game_reply::kWaitForOthers);
        }
        if (!m_logic->CheckBuGangRequest(request))
            return Refuse(ctx, reply_code::kFailed, "added kong refused");
        return ExecClaim(ClaimKind::AddedKong, chair, request, body, ctx, false);
    }
    default:
        return Refuse(ctx, reply_code::kUnsupported, "unknown claim");
    }
}

// Tells three wins apart by the body's kind, each with its own phase. Self-drawn and robbing wins
// go straight to Win, while a win on a discard goes through Claim along with the other claims on
// that tile. Refusals take their code from the rules.
void GameTable::OnWin(const Context& ctx, int chair, const WinBodyValues& body)
{
    rules::MJRequest request;
    request.v[3] = chair;
    request.v[4] = body.chair;
    request.v[5] = body.tile;
    request.v[6] = body.kind;
    // Only a win on a discard can be the repeat of a held claim, so the kind is part of the test.
    const bool repeat = body.kind == body_kind::kWinOnDiscard && m_held && body.chair == m_held->body.chair &&
                        body.tile == m_held->body.tile && RepeatsHeld(chair, ClaimKind::Win);
    if (repeat)
        NoteRepeat(chair);
    if (body.kind == body_kind::kWinSelfDrawn && m_phase == Phase::Turn && m_turn == chair &&
        body.chair == chair) {
        if (!Win(chair, request, ctx))
            Refuse(ctx, m_logic->GetHuReplyCode(chair), "self-drawn win refused");
        return;
    }
    if (body.kind == body_kind::kWinOnDiscard &&
        ((m_phase == Phase::Claims && !m_answered[static_cast<std::size_t>(chair)]) || repeat) &&
        body.chair == m_discarder && body.tile == m_tile) {
        // Claim expects a meld body, so the win is copied into one. Its hand tiles are left alone,
        // since a win names none.
        MeldBodyValues claimed;
        claimed.head = body.head;
        claimed.chair = body.chair;
        claimed.tile = body.tile;
        return Claim(ClaimKind::Win, chair, request, claimed, ctx, false);
    }
    if (body.kind == body_kind::kWinRobbingKong && m_phase == Phase::RobKong && m_kong &&
        !m_answered[static_cast<std::size_t>(chair)] && body.chair == m_kong->owner &&
        body.tile == m_kong->request.tile()) {
        // This slot is filled only for a robbing win; the other two kinds leave it as it was
        // created.
        request.v[7] = body.rob_kong;
        if (!Win(chair, request, ctx))
            Refuse(ctx, m_logic->GetHuReplyCode(chair), "robbing win refused");
        return;
    }
    Refuse(ctx, m_logic->GetHuReplyCode(chair), "no win now");
}

void GameTable::OnFlower(const Context& ctx, int chair, const FlowerBody& body)
{
    rules::MJRequest request;
    request.v[3] = chair;
    request.v[4] = body.flower();
    if (m_phase != Phase::Turn || m_turn != chair || !m_logic->CheckFlowerRequest(request))
        return Refuse(ctx, game_reply::kNoTileGiven, "no flower " + std::to_string(body.flower()));
    // A negative tile means no replacement came. It then has no wall position to look up, and the
    // hand ends further down once everyone has been told.
    const std::int32_t tile = m_logic->ReplaceFlower(chair, body.flower());
    const Replacement replacement { tile, tile >= 0 ? m_logic->FindCardIndex(tile) : -1 };
    m_drawn = tile;
    AnswerTile(ctx, chair, replacement);
    Event("flower " + std::to_string(chair) + " " + std::to_string(body.flower()));
    for (int session : Receivers()) {
        if (session == ctx.session)
            continue;
        FlowerNotice notice;
        notice.chair = chair;
        notice.flower = body.flower();
        // Receivers who may not see this chair's hand get the unknown-tile mark. A negative value
        // is passed on unmasked, so that everybody learns there was no replacement.
        notice.replacement = tile >= 0 && !Sees(session, chair) ? kWireUnknownTile : tile;
        notice.wall_position = replacement.wall_position;
        Send(session, game_notice::kFlowerReplaced, notice.Encode());
    }
    if (tile < 0)
        return EndHand(false);
    // The same chair stays on turn, as it still has to discard; entering the phase anew follows
    // the replaced tile.
    EnterPhase(Phase::Turn, chair);
}

void GameTable::OnLookAsk(const Context& ctx, const std::vector<std::uint8_t>& bytes)
{
    auto found = m_onlookers.find(ctx.session);
    const RequestHead head = ReadRequestHead(bytes);
    // The header must match the stored onlooker in user, watched chair, room and table, so the
    // question goes to the player this connection really watches.
    if (found == m_onlookers.end() || head.user_id != found->second.user_id ||
        head.chair_no != found->second.chair || head.room_id != m_room || head.table_no != m_table)
        return Refuse(ctx, reply_code::kAuthFailed, "look-at-hand from a stranger");
    Onlooker& onlooker = found->second;
    Event("look-ask " + std::to_string(ctx.session) + " " + std::to_string(onlooker.chair));
    Answer(ctx, game_reply::kDone);
    const Seat& seat = m_seats[static_cast<std::size_t>(onlooker.chair)];
    // A chair without a connection has nobody to ask, so the refusal is sent on its behalf with 0
    // as the answer.
    if (seat.session < 0) {
        // A bot keeps its hand to itself.
        return Send(
            ctx.session, game_notice::kLookAtHandAnswer,
            LookAnswerNotice { UserOf(onlooker.chair), onlooker.chair, onlooker.user_id, 0 }.Encode());
    }
    onlooker.asked = true;
    Send(seat.session, game_notice::kLookAtHandAsk, LookAskNotice { onlooker.user_id }.Encode());
}

void GameTable::OnLookAnswer(const Context& ctx, int chair, const LookAnswerBody& body)
{
    // The answer to a request, or the player's own grant or withdrawal from the player list: for
    // an onlooker who watches this chair, asked or not.
    auto found = std::find_if(m_onlookers.begin(), m_onlookers.end(), [&](const auto& entry) {
        return entry.second.chair == chair && entry.second.user_id == body.asker();
    });
    if (found == m_onlookers.end())
        return Refuse(ctx, reply_code::kFailed,
                      "no onlooker " + std::to_string(body.asker()) + " at chair " + std::to_string(chair));
    Onlooker& onlooker = found->second;
    // Any non-zero value counts as a grant and is sent on as 1.
    const std::int32_t allowed = body.allowed() != 0 ? 1 : 0;
    onlooker.asked = false;
    // The grant is stored only while a hand runs. The notice below still carries the player's
    // answer as given.
    onlooker.allowed = allowed && HandRunning();
    Answer(ctx, game_reply::kDone);
    Event("look-answer " + std::to_string(chair) + " " + std::to_string(allowed) + " " +
          std::to_string(onlooker.user_id));
    Send(found->first, game_notice::kLookAtHandAnswer,
         LookAnswerNotice { UserOf(chair), chair, body.asker(), allowed }.Encode());
    if (onlooker.allowed) {
        HandTilesNotice hand;
        hand.chair = chair;
        // The list size caps what the rules may write, and the returned count tells the client how
        // many entries are filled.
        hand.count = m_logic->ListHandCards(chair, hand.tiles.data(), kTileListSize);
        Send(found->first, game_notice::kHandTiles, hand.Encode());
    }
}

void GameTable::OnStatus(const Context& ctx, int chair, const StatusBody& body)
{
    Answer(ctx, game_reply::kDone);
    Event("status " + std::to_string(chair) + " " + std::to_string(body.status()));
    // Other status values are only logged; a return is the one the rest of the table is told
    // about.
    if (body.status() != player_status::kReturned)
        return;
    SendAll(game_notice::kPlayerStatus,
            PlayerStatusNotice { UserOf(chair), player_status::kReturned }.Encode(), ctx.session);
}

void GameTable::OnStallReport(const Context& ctx, int chair)
{
    // The table's own deadlines act on a stall; the report only gets its answer.
    Answer(ctx, game_reply::kDone);
    Event("stall-report " + std::to_string(chair));
}

} // namespace testserver
