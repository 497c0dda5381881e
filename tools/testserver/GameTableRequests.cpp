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
std::int32_t refusal_code(std::int32_t id)
{
    switch (id) {
    case game_id::kDiscardRequest:
        return game_reply::kDiscardRefused;
    case game_id::kDrawRequest:
    case game_id::kFlowerRequest:
        return game_reply::kNoTile;
    default:
        return reply_code::kFailed;
    }
}

// The request the rules read from a claim body: chair, source, tile and up to three hand tiles.
rules::MJRequest rules_request(int chair, const ClaimBody& body, int hand_tiles)
{
    rules::MJRequest request;
    request.v[3] = chair;
    request.v[4] = body.source;
    request.v[5] = body.tile;
    for (int i = 0; i < hand_tiles; ++i)
        request.v[6 + i] = body.hand[i];
    return request;
}

} // namespace

void GameTable::on_enter(const Context& ctx, const std::vector<std::uint8_t>& bytes)
{
    using At = client::EnterGameBody::At;
    client::EnterGameBody body;
    if (!body.assign(bytes))
        return refuse(ctx, reply_code::kEnterFailed, "short enter body");
    if (chair_of(ctx.session) >= 0 || m_onlookers.count(ctx.session))
        return refuse(ctx, reply_code::kObjectExists, "entered already");
    const std::int32_t user = body.user_id();
    const std::int32_t room = body.get_i32<At::room>();
    const std::int32_t table_no = body.get_i32<At::table>();
    const std::int32_t chair = body.get_i32<At::chair>();
    const bool onlooker = body.get_i32<At::look_on>() != 0;
    if (user <= 0)
        return refuse(ctx, reply_code::kObjectMissing, "no user");
    if (chair < 0 || chair >= 4)
        return refuse(ctx, reply_code::kEnterFailed, "chair " + std::to_string(chair));
    if (m_place_known && (room != m_room || table_no != m_table))
        return refuse(ctx, reply_code::kEnterFailed, "another table");
    for (int c = 0; c < 4; ++c) {
        if (m_seats[static_cast<std::size_t>(c)].user_id == user && (onlooker || c != chair))
            return refuse(ctx, reply_code::kObjectExists, "user sits at chair " + std::to_string(c));
    }
    m_place_known = true;
    m_room = room;
    m_table = table_no;
    Seat& seat = m_seats[static_cast<std::size_t>(chair)];

    if (onlooker) {
        if (m_onlookers.size() >= kMaxOnlookers)
            return refuse(ctx, reply_code::kNoWatchingPlace, "onlookers full");
        if (m_options.bots >= 0 && !seat.bot_chair && seat.user_id == 0)
            return refuse(ctx, reply_code::kNotReadyToWatch, "nobody at chair " + std::to_string(chair));
        m_onlookers[ctx.session] = Onlooker { chair, user, false, false };
        m_port.Entered(ctx.session);
        answer(ctx, reply_code::kEnteredGame, game_data_for(chair, true));
        event("onlooker " + std::to_string(ctx.session) + " " + std::to_string(chair) + " " +
              std::to_string(user));
        send_ready_marks(ctx.session);
        return;
    }
    if (seat.bot_chair)
        return refuse(ctx, reply_code::kEnterFailed, "chair " + std::to_string(chair) + " is a bot's");
    if (seat.user_id != 0 && seat.user_id != user)
        return refuse(ctx, reply_code::kObjectExists, "chair " + std::to_string(chair) + " taken");
    if (seat.session >= 0) {
        // The same user again on a new connection: the old one no longer speaks for the chair.
        event("replaced " + std::to_string(chair) + " " + std::to_string(seat.session));
    }
    const bool returning = seat.user_id == user && HandRunning();
    seat.user_id = user;
    seat.session = ctx.session;
    seat.ready = false;
    m_logic->ChairPlayer(chair)->userId = user;
    m_port.Entered(ctx.session);
    answer(ctx, reply_code::kEnteredGame,
           HandRunning() ? game_data_for(chair, false) : std::vector<std::uint8_t> {});
    event(std::string(returning ? "returned " : "entered ") + std::to_string(ctx.session) + " " +
          std::to_string(chair) + " " + std::to_string(user));
    send_ready_marks(ctx.session);
    if (returning) {
        // The client takes its chair back from the bot: its own time starts now.
        m_phase_since = m_clock.now_ms();
        schedule();
    }
}

void GameTable::on_game_data(const Context& ctx)
{
    const int chair = chair_of(ctx.session);
    if (chair >= 0)
        return answer(ctx, reply_code::kGameData, game_data_for(chair, false));
    auto onlooker = m_onlookers.find(ctx.session);
    if (onlooker != m_onlookers.end())
        return answer(ctx, reply_code::kGameData, game_data_for(onlooker->second.chair, true));
    refuse(ctx, reply_code::kObjectMissing, "not at the table");
}

void GameTable::on_query_running(const Context& ctx)
{
    answer(ctx, HandRunning() && chair_of(ctx.session) >= 0 ? reply_code::kGameRunning : game_reply::kDone);
}

void GameTable::on_ready(const Context& ctx, const std::vector<std::uint8_t>& bytes)
{
    const int chair = chair_of(ctx.session);
    HeaderBody body;
    if (chair < 0 || !ReadRecord(bytes, body) || !own_header(body.head, chair))
        return refuse(ctx, reply_code::kAuthFailed, "ready from no chair of its own");
    if (HandRunning() || m_seats[static_cast<std::size_t>(chair)].ready) {
        event("ready-again " + std::to_string(chair));
        return answer(ctx, game_reply::kDone);
    }
    m_seats[static_cast<std::size_t>(chair)].ready = true;
    event("ready " + std::to_string(chair));
    answer(ctx, game_reply::kDone);
    HeaderBody mark;
    mark.head = header_of(chair);
    send_all(game_id::kPlayerReady, RecordBytes(mark), ctx.session);
    try_start_hand();
}

void GameTable::on_leave(const Context& ctx, const std::vector<std::uint8_t>& bytes)
{
    using At = client::LeaveGameBody::At;
    if (m_onlookers.erase(ctx.session)) {
        event("onlooker-left " + std::to_string(ctx.session));
        return answer(ctx, game_reply::kDone);
    }
    const int chair = chair_of(ctx.session);
    client::LeaveGameBody body { client::LeaveGameValues {} };
    if (chair < 0 || !body.assign(bytes))
        return refuse(ctx, reply_code::kAuthFailed, "leave from no chair");
    Seat& seat = m_seats[static_cast<std::size_t>(chair)];
    if (body.get_i32<At::target_user>() != seat.user_id || body.get_i32<At::own_user>() != seat.user_id) {
        // The server knows itself who is connected; a report about another player changes nothing.
        event("leave-report " + std::to_string(chair) + " " +
              std::to_string(body.get_i32<At::target_user>()));
        return answer(ctx, game_reply::kDone);
    }
    answer(ctx, game_reply::kDone);
    TableClosedNotice notice;
    notice.userId = seat.user_id;
    notice.chair = chair;
    notice.forced = HandRunning() ? 1 : 0;
    if (notice.forced) {
        notice.scoreChange = m_logic->GetPenaltyScore(m_logic->BaseScore());
        m_logic->ChairPlayer(chair)->score += notice.scoreChange;
    }
    event("left " + std::to_string(chair) + " forced " + std::to_string(notice.forced));
    send_all(game_id::kTableClosed, RecordBytes(notice), ctx.session);
    // The table ends for everybody: the hand is given up and the chair is free again.
    m_logic->Reset(0);
    m_phase = Phase::Idle;
    m_bot_due.reset();
    m_deadline.reset();
    m_held.reset();
    m_kong.reset();
    answer_waiting_draw(game_reply::kNoTile);
    for (Seat& s : m_seats)
        s.ready = false;
    seat = Seat { seat.bot_chair };
    m_logic->ChairPlayer(chair)->userId = kBotUserBase + chair;
}

void GameTable::on_relay(const Context& ctx, const std::vector<std::uint8_t>& bytes)
{
    // Chat lines and calls reach the other players and onlookers as the sender wrote them, in
    // their fixed size.
    const std::size_t size =
        ctx.id == client::request_id::kChat ? client::ChatBody::size : client::CallBody::size;
    GameHeader head;
    const int chair = chair_of(ctx.session);
    auto onlooker = m_onlookers.find(ctx.session);
    const std::int32_t user = chair >= 0 ? m_seats[static_cast<std::size_t>(chair)].user_id
                                         : (onlooker != m_onlookers.end() ? onlooker->second.user_id : 0);
    if (bytes.size() < size || !ReadRecord(bytes, head) || user == 0 || head.userId != user)
        return refuse(ctx, reply_code::kAuthFailed, "relay from a stranger");
    send_all(ctx.id,
             std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size)),
             ctx.session);
    answer(ctx, game_reply::kDone);
}

void GameTable::on_game_request(const Context& ctx, const std::vector<std::uint8_t>& bytes)
{
    const std::size_t length = RequestBodyLength(ctx.id);
    if (bytes.size() < length)
        return refuse(ctx, refusal_code(ctx.id), "short body of " + std::to_string(bytes.size()));
    if (ctx.id == game_id::kLookAsk)
        return on_look_ask(ctx, bytes);
    const int chair = chair_of(ctx.session);
    if (chair < 0)
        return refuse(ctx, reply_code::kAuthFailed, "no chair");
    switch (ctx.id) {
    case game_id::kDiscardRequest:
        return on_discard(ctx, chair, bytes);
    case game_id::kDrawRequest:
        return on_draw(ctx, chair, bytes);
    case game_id::kStateRequest:
        event("state-request " + std::to_string(chair));
        return answer(ctx, game_reply::kDone);
    default:
        break;
    }
    if (ctx.id == game_id::kTableStalled) {
        HeaderBody body;
        ReadRecord(bytes, body);
        if (!own_header(body.head, chair))
            return refuse(ctx, reply_code::kAuthFailed, "header of another chair");
        return on_stall_report(ctx, chair);
    }
    GameHeader head;
    ReadRecord(bytes, head);
    if (!own_header(head, chair))
        return refuse(ctx, reply_code::kAuthFailed, "header of another chair");
    switch (ctx.id) {
    case game_id::kPass: {
        PassBody body;
        ReadRecord(bytes, body);
        return on_pass(ctx, chair, body);
    }
    case game_id::kWinRequest: {
        WinBody body;
        ReadRecord(bytes, body);
        return on_win(ctx, chair, body);
    }
    case game_id::kFlowerRequest: {
        FlowerBody body;
        ReadRecord(bytes, body);
        return on_flower(ctx, chair, body);
    }
    case game_id::kLookAnswer: {
        LookAnswerBody body;
        ReadRecord(bytes, body);
        return on_look_answer(ctx, chair, body);
    }
    case game_id::kPlayerStatus: {
        StatusBody body;
        ReadRecord(bytes, body);
        return on_status(ctx, chair, body);
    }
    default: {
        ClaimBody body;
        ReadRecord(bytes, body);
        return on_claim(ctx, chair, body);
    }
    }
}

void GameTable::on_discard(const Context& ctx, int chair, const std::vector<std::uint8_t>& bytes)
{
    std::optional<DiscardBody> body = ReadDiscardBody(bytes);
    if (!body)
        return refuse(ctx, game_reply::kDiscardRefused, "bad tile count");
    const int watched = (chair + 1) % 4;
    if (body->reportFlag && body->head.chair == watched) {
        // The next player reports the one before it for not discarding in time.
        const bool stalled = m_phase == Phase::Turn && m_turn == watched && !is_bot_played(watched) &&
                             body->head.userId == m_seats[static_cast<std::size_t>(watched)].user_id &&
                             m_clock.now_ms() - m_phase_since >=
                                 static_cast<std::uint32_t>(m_options.timing.discard_seconds * 1000);
        event(std::string(stalled ? "report-discard " : "report-ignored ") + std::to_string(watched));
        answer(ctx, game_reply::kDone);
        if (stalled) {
            m_deadline.reset();
            run_deadline();
        }
        return;
    }
    if (!own_header(body->head, chair) || body->count < 1)
        return refuse(ctx, game_reply::kDiscardRefused, "not an own discard");
    if (m_phase != Phase::Turn || m_turn != chair)
        return refuse(ctx, game_reply::kDiscardRefused, "not its turn");
    if (!m_logic->IsCardInHand(chair, body->ids[0]))
        return refuse(ctx, game_reply::kDiscardRefused, "tile " + std::to_string(body->ids[0]) + " not held");
    answer(ctx, game_reply::kDone);
    discard(chair, body->ids[0], false);
}

void GameTable::on_draw(const Context& ctx, int chair, const std::vector<std::uint8_t>& bytes)
{
    DrawBody body;
    ReadRecord(bytes, body);
    const Seat& own = m_seats[static_cast<std::size_t>(chair)];
    if (body.ownChair != chair || body.ownUserId != own.user_id)
        return refuse(ctx, game_reply::kNoTile, "draw from a stranger");
    const int watched = (chair + 1) % 4;
    if (body.head.chair == watched &&
        body.head.userId == m_seats[static_cast<std::size_t>(watched)].user_id &&
        body.head.roomId == m_room && body.head.tableNo == m_table) {
        const bool stalled = m_phase == Phase::Draw && m_turn == watched && !is_bot_played(watched) &&
                             m_clock.now_ms() - m_phase_since >=
                                 static_cast<std::uint32_t>(m_options.timing.claim_seconds * 1000);
        event(std::string(stalled ? "report-draw " : "report-ignored ") + std::to_string(watched));
        answer(ctx, game_reply::kDone);
        if (stalled) {
            m_deadline.reset();
            run_deadline();
        }
        return;
    }
    if (!own_header(body.head, chair))
        return refuse(ctx, game_reply::kNoTile, "header of another chair");
    if (m_phase == Phase::Draw && m_turn == chair)
        return draw_for(chair, ctx, false);
    if (m_phase == Phase::Claims && m_logic->GetNextChair(m_discarder) == chair && !m_waiting_draw) {
        // Drawing while others may still claim passes the own claims; the answer comes with the
        // end of the window.
        if (!m_answered[static_cast<std::size_t>(chair)]) {
            m_logic->OnChairPass(chair, 0);
            m_answered[static_cast<std::size_t>(chair)] = true;
        }
        m_waiting_draw = WaitingDraw { ctx, m_clock.now_ms() };
        event("draw-waits " + std::to_string(chair));
        return close_claims_if_over(false);
    }
    refuse(ctx, game_reply::kNoTile, "not its draw");
}

void GameTable::on_pass(const Context& ctx, int chair, const PassBody& body)
{
    const auto c = static_cast<std::size_t>(chair);
    const bool on_discard = m_phase == Phase::Claims && body.source == m_discarder && body.tile == m_tile;
    const bool on_kong = m_phase == Phase::RobKong && m_kong && body.source == m_kong->owner &&
                         body.tile == m_kong->request.tile();
    if ((!on_discard && !on_kong) || m_answered[c]) {
        event("pass-ignored " + std::to_string(chair));
        return answer(ctx, game_reply::kDone);
    }
    m_logic->OnChairPass(chair, 0);
    m_answered[c] = true;
    event("pass " + std::to_string(chair));
    answer(ctx, game_reply::kDone);
    if (on_discard)
        close_claims_if_over(false);
    else
        resolve_rob_window();
}

void GameTable::on_claim(const Context& ctx, int chair, const ClaimBody& body)
{
    const auto c = static_cast<std::size_t>(chair);
    const bool on_discard = m_phase == Phase::Claims && body.source == m_discarder && body.tile == m_tile;
    const bool retry = m_phase == Phase::HeldRetry && m_held && m_held->chair == chair;
    switch (ctx.id) {
    case game_id::kChowClaim:
    case game_id::kChowRequest:
        return refuse(ctx, reply_code::kUnsupported, "no chow at this table");
    case game_id::kPongClaim:
        if (on_discard && (m_options_sent[c] & option_bit::kPong)) {
            ClaimBody called = body;
            std::fill(std::begin(called.hand), std::end(called.hand), kHiddenTile);
            send_all(game_id::kPongCalled, RecordBytes(called), ctx.session);
            event("pong-called " + std::to_string(chair));
        }
        return answer(ctx, game_reply::kDone);
    case game_id::kPongRequest:
        if ((on_discard && !m_answered[c]) || (retry && m_held->kind == ClaimKind::Pong))
            return claim(ClaimKind::Pong, chair, rules_request(chair, body, 2), body, ctx, false);
        return refuse(ctx, reply_code::kFailed, "no pong now");
    case game_id::kKongRequest:
        if ((on_discard && !m_answered[c]) || (retry && m_held->kind == ClaimKind::Kong))
            return claim(ClaimKind::Kong, chair, rules_request(chair, body, 3), body, ctx, false);
        return refuse(ctx, reply_code::kFailed, "no kong now");
    case game_id::kConcealedKongRequest:
        if (m_phase == Phase::Turn && m_turn == chair && body.source == chair) {
            concealed_kong(chair, rules_request(chair, body, 3), body, ctx);
            return;
        }
        return refuse(ctx, reply_code::kFailed, "no concealed kong now");
    case game_id::kKongClaim:
        if (body.kind == kong_kind::kOnDiscard && on_discard && (m_options_sent[c] & option_bit::kKong) &&
            m_logic->CheckMingGangRequest(rules_request(chair, body, 3))) {
            answer(ctx, game_reply::kDone, RecordBytes(KongClaimReply {}));
            KongCalledNotice called;
            called.chair = chair;
            called.robbableChair = m_discarder;
            called.tile = m_tile;
            called.kind = kong_kind::kOnDiscard;
            send_all(game_id::kKongCalled, RecordBytes(called), ctx.session);
            event("kong-called " + std::to_string(chair) + " " + std::to_string(m_tile) + " 1");
            return;
        }
        if (body.kind == kong_kind::kFromHand && m_phase == Phase::Turn && m_turn == chair &&
            body.source == chair && announce_added_kong(chair, rules_request(chair, body, 3), body))
            return answer(ctx, game_reply::kDone, RecordBytes(KongClaimReply {}));
        return refuse(ctx, reply_code::kFailed, "no kong to announce");
    case game_id::kAddedKongRequest: {
        const rules::MJRequest request = rules_request(chair, body, 3);
        if (retry && m_held->kind == ClaimKind::AddedKong)
            return exec_claim(ClaimKind::AddedKong, chair, request, body, ctx, false);
        if (m_phase == Phase::RobKong && m_turn == chair && m_kong && body.tile == m_kong->request.tile()) {
            hold(ClaimKind::AddedKong, chair, request, body, ctx);
            return answer(ctx, game_reply::kWaiting);
        }
        if (m_phase != Phase::Turn || m_turn != chair || body.source != chair)
            return refuse(ctx, reply_code::kFailed, "no added kong now");
        const bool announced = m_kong && m_kong->owner == chair && m_kong->request.tile() == body.tile;
        if (!announced && !announce_added_kong(chair, request, body))
            return refuse(ctx, reply_code::kFailed, "no pong to add to");
        if (m_phase == Phase::RobKong) {
            hold(ClaimKind::AddedKong, chair, request, body, ctx);
            return answer(ctx, game_reply::kWaiting);
        }
        if (!m_logic->CheckBuGangRequest(request))
            return refuse(ctx, reply_code::kFailed, "added kong refused");
        return exec_claim(ClaimKind::AddedKong, chair, request, body, ctx, false);
    }
    default:
        return refuse(ctx, reply_code::kUnsupported, "unknown claim");
    }
}

void GameTable::on_win(const Context& ctx, int chair, const WinBody& body)
{
    rules::MJRequest request;
    request.v[3] = chair;
    request.v[4] = body.source;
    request.v[5] = body.tile;
    request.v[6] = body.kind;
    const bool retry =
        m_phase == Phase::HeldRetry && m_held && m_held->chair == chair && m_held->kind == ClaimKind::Win;
    if (body.kind == win_kind::kSelfDrawn && m_phase == Phase::Turn && m_turn == chair &&
        body.source == chair) {
        if (!win(chair, request, ctx))
            refuse(ctx, m_logic->GetHuReplyCode(chair), "self-drawn win refused");
        return;
    }
    if (body.kind == win_kind::kOnDiscard &&
        ((m_phase == Phase::Claims && !m_answered[static_cast<std::size_t>(chair)]) || retry) &&
        body.source == m_discarder && body.tile == m_tile) {
        ClaimBody claimed;
        claimed.head = body.head;
        claimed.source = body.source;
        claimed.tile = body.tile;
        return claim(ClaimKind::Win, chair, request, claimed, ctx, false);
    }
    if (body.kind == win_kind::kRobKong && m_phase == Phase::RobKong && m_kong &&
        !m_answered[static_cast<std::size_t>(chair)] && body.source == m_kong->owner &&
        body.tile == m_kong->request.tile()) {
        request.v[7] = body.robValue;
        if (!win(chair, request, ctx))
            refuse(ctx, m_logic->GetHuReplyCode(chair), "robbing win refused");
        return;
    }
    refuse(ctx, m_logic->GetHuReplyCode(chair), "no win now");
}

void GameTable::on_flower(const Context& ctx, int chair, const FlowerBody& body)
{
    rules::MJRequest request;
    request.v[3] = chair;
    request.v[4] = body.tile;
    if (m_phase != Phase::Turn || m_turn != chair || !m_logic->CheckFlowerRequest(request))
        return refuse(ctx, game_reply::kNoTile, "no flower " + std::to_string(body.tile));
    const int replacement = m_logic->ReplaceFlower(chair, body.tile);
    TileReply reply;
    reply.tile = replacement;
    reply.wallPosition = replacement >= 0 ? m_logic->FindCardIndex(replacement) : -1;
    reply.optionWord = replacement >= 0 ? win_word(chair) : 0;
    answer(ctx, replacement >= 0 ? game_reply::kDone : game_reply::kNoTile, RecordBytes(reply));
    event("flower " + std::to_string(chair) + " " + std::to_string(body.tile));
    for (int session : receivers()) {
        if (session == ctx.session)
            continue;
        FlowerNotice notice;
        notice.head = header_of(chair);
        notice.flower = body.tile;
        notice.replacement = replacement >= 0 && !sees(session, chair) ? kHiddenTile : replacement;
        notice.wallPosition = reply.wallPosition;
        send(session, game_id::kFlowerReplaced, RecordBytes(notice));
    }
    if (replacement < 0)
        return end_hand(false);
    m_drawn = replacement;
    enter_phase(Phase::Turn, chair);
}

void GameTable::on_look_ask(const Context& ctx, const std::vector<std::uint8_t>& bytes)
{
    auto found = m_onlookers.find(ctx.session);
    HeaderBody body;
    ReadRecord(bytes, body);
    if (found == m_onlookers.end() || body.head.userId != found->second.user_id ||
        body.head.chair != found->second.chair || body.head.roomId != m_room || body.head.tableNo != m_table)
        return refuse(ctx, reply_code::kAuthFailed, "look-at-hand from a stranger");
    Onlooker& onlooker = found->second;
    event("look-ask " + std::to_string(ctx.session) + " " + std::to_string(onlooker.chair));
    answer(ctx, game_reply::kDone);
    const Seat& seat = m_seats[static_cast<std::size_t>(onlooker.chair)];
    if (seat.session < 0) {
        // A bot keeps its hand to itself.
        LookAnswerBody refused;
        refused.head = header_of(onlooker.chair);
        refused.askerUserId = onlooker.user_id;
        return send(ctx.session, game_id::kLookAnswered, RecordBytes(refused));
    }
    onlooker.asked = true;
    send(seat.session, game_id::kLookAsk, RecordBytes(body));
}

void GameTable::on_look_answer(const Context& ctx, int chair, const LookAnswerBody& body)
{
    auto found = std::find_if(m_onlookers.begin(), m_onlookers.end(), [&](const auto& entry) {
        return entry.second.chair == chair && entry.second.user_id == body.askerUserId && entry.second.asked;
    });
    if (found == m_onlookers.end())
        return refuse(ctx, reply_code::kFailed,
                      "no look-at-hand request from " + std::to_string(body.askerUserId));
    Onlooker& onlooker = found->second;
    onlooker.asked = false;
    onlooker.allowed = body.allowed != 0 && HandRunning();
    answer(ctx, game_reply::kDone);
    event("look-answer " + std::to_string(chair) + " " + std::to_string(body.allowed != 0 ? 1 : 0));
    LookAnswerBody passed;
    passed.head = header_of(chair);
    passed.askerUserId = body.askerUserId;
    passed.allowed = body.allowed != 0 ? 1 : 0;
    send(found->first, game_id::kLookAnswered, RecordBytes(passed));
    if (onlooker.allowed) {
        HandTilesNotice hand;
        hand.userId = header_of(chair).userId;
        hand.chair = chair;
        hand.count = m_logic->ListHandCards(chair, hand.ids, HandTilesNotice::kMaxTiles);
        send(found->first, game_id::kHandTiles, HandTilesBytes(hand));
    }
}

void GameTable::on_status(const Context& ctx, int chair, const StatusBody& body)
{
    answer(ctx, game_reply::kDone);
    event("status " + std::to_string(chair) + " " + std::to_string(body.status));
    if (body.status != player_status::kReturned)
        return;
    StatusNotice notice;
    notice.chair = chair;
    notice.roomId = m_room;
    notice.tableNo = m_table;
    notice.userId = body.head.userId;
    notice.status = player_status::kReturned;
    send_all(game_id::kPlayerStatus, RecordBytes(notice), ctx.session);
}

void GameTable::on_stall_report(const Context& ctx, int chair)
{
    // The table's own deadlines act on a stall; the report only gets its answer.
    answer(ctx, game_reply::kDone);
    event("stall-report " + std::to_string(chair));
}

} // namespace testserver
