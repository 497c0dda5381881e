/*
 * Turns the notifications handed to Handle into bookkeeping and requests. A caller enters, presses
 * start and then passes in each notification in arrival order; Handle parses it and gives it to
 * one handler, and when the chair may act in its own turn the handlers end in take_turn, which
 * wins or discards. The handlers share the kept hand, the last discarder and a claim or win the
 * table is holding, so what one notification leaves behind decides what the next one does.
 * Complaints are collected in faults and refusals instead of stopping play, and a result clears
 * the state of the hand before the next start.
 */
#pragma once
// A scripted player of the test server's table: it enters, presses start, and plays as the table
// client would by the requests of the game - draws when the claim window closes, discards (the
// tile that leaves the best-shaped hand), wins when offered, pongs or kongs a discard when its
// policy says so, robs a kong or passes - and keeps its own hand from the answers and
// notifications. Every notification is read through the client's own parsers (a refusal is a
// fault) and checked against what a client may know: no other seat's face (200 instead), no
// other seat's hand. The records of the table (new round, result, game data) also go through the
// client's table configuration, whose answers must agree with what the player read. The link
// hides whether the table is in this process or behind a real socket.

#include "client/core/GameRequests.h"
#include "rules/CQuliGameLogic.h"
#include "table/core/CQuliTableConfig.h"
#include "table/core/GameMessageBodies.h"
#include "table/core/GameMessageNotices.h"
#include "tests/table/core/TableFixtures.h"
#include "tools/testserver/TableBot.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace servertest {

using Bytes = std::vector<std::uint8_t>;

struct Notice
{
    std::int32_t id { 0 };
    Bytes payload;
};

// Check answered before code: an unanswered reply keeps code 0 and empty data.
struct LinkReply
{
    bool answered { false };
    std::int32_t code { 0 };
    Bytes data;
};

class PlayerLink
{
public:
    virtual ~PlayerLink() = default;
    // Sends a request; with `wait` returns its reply (answered false when none came in time).
    virtual LinkReply Request(std::int32_t id, const Bytes& body, bool wait) = 0;
};

// With the defaults the player takes whatever it is offered on a discard, trying win, then kong,
// then pong. A switched-off claim falls through to the next one and in the end to a pass.
struct PlayerPolicy
{
    bool win { true };
    bool pong { true };
    bool kong { true };
    bool rob { true };      // robs a kong when the table offers it
    bool silent { false };  // never acts during a hand: the table's time-outs act for it
    bool repeat { true };   // repeats a claim the table held (210050) once it hears the window closed
    // Compared with the results so far: at 3 the player presses start by itself after the first
    // and second result and stops after the third. The very first start is the caller's.
    int hands_wanted { 1 }; // presses start again after a result until this many were played
};

// Reads size as a data member, not as a call, so it fits the request bodies but not standard
// containers.
template <class Record> Bytes BytesOf(const Record& record)
{
    return Bytes(record.data(), record.data() + record.size);
}

class ScriptedPlayer
{
public:
    struct Identity
    {
        std::int32_t user { 0 };
        std::int32_t room { 7 };
        std::int32_t table { 3 };
        std::int32_t chair { 0 };
        bool onlooker { false };
        std::int32_t silver { 0 }; // what the lobby gave the user
    };

    ScriptedPlayer(PlayerLink& link, Identity id, PlayerPolicy policy = {})
        : m_link(link), m_id(id), m_policy(policy)
    {
        // m_config has already been constructed on m_host when these lines run, so its constructor
        // sees the host before the seat is filled in.
        m_host.chair = id.chair;
        m_host.look_on = id.onlooker ? 1 : 0;
    }

    const Identity& id() const { return m_id; }
    std::vector<std::string> faults;
    // One entry per result for onlookers as well, which is why results() counts this list and not
    // the hands below.
    std::vector<std::array<std::int32_t, 4>> score_changes; // per result
    // Stays parallel to kept_hands: both get one sorted entry per result, so comparing them
    // ignores the order of tiles. An onlooker adds to neither.
    std::vector<std::vector<std::int32_t>> final_hands;     // the result's hand of the own chair
    std::vector<std::vector<std::int32_t>> kept_hands;      // the hand the player kept, at each result
    std::map<std::int32_t, int> counts;                     // notifications by id
    // Filled by Send alone, with -1 for a request that got no reply. Requests that go straight to
    // the link, such as draw, pass and start, never show up here.
    std::vector<std::int32_t> refusals;                     // codes of own requests refused
    // Kept in order of arrival, with a drawn tile at the back; take_turn relies on that when it
    // has to name a winning tile.
    std::vector<std::int32_t> hand;
    Bytes last_game_data;
    const table::CQuliTableConfig& config() const { return m_config; }
    int results() const { return static_cast<int>(score_changes.size()); }
    table::RequestHead head() const { return { m_id.user, m_id.room, m_id.table, m_id.chair }; }

    // 200110: the code; the game data when it came is taken in (a resumed hand).
    std::int32_t Enter()
    {
        client::EnterGameValues values;
        values.user_id = m_id.user;
        values.room_id = m_id.room;
        values.table_no = m_id.table;
        values.chair_no = m_id.chair;
        values.machine_id = "scripted";
        values.look_on = m_id.onlooker ? 1 : 0;
        values.silver = m_id.silver;
        client::EnterGameBody body;
        body.fill(values);
        const LinkReply reply = m_link.Request(client::request_id::kEnterGame, BytesOf(body), true);
        // A missing reply reads as code 0 to the caller.
        if (!reply.answered)
            return 0;
        // Taken in before the code is returned, so after a resumed hand the player may already
        // have reported its status and even discarded when Enter comes back.
        if (!reply.data.empty())
            take_game_data(reply.data);
        return reply.code;
    }

    // Does not wait, so a refused start is not noticed here.
    void Ready() { m_link.Request(client::request_id::kStartGame, BytesOf(client::HeadBody(head())), false); }

    // Sends a request of the player's own and keeps the code of a refusal. A claim may lose the
    // race to a better claim of another chair (the discard is gone when it arrives): not kept.
    LinkReply Send(std::int32_t id, const Bytes& body, bool wait, bool may_lose_race = false)
    {
        LinkReply reply = m_link.Request(id, body, wait);
        // A claim the table holds for other chairs counts as accepted for now; the caller has to
        // look for that code itself.
        const bool refused = !reply.answered || (reply.code != table::game_reply::kDone &&
                                                 reply.code != table::game_reply::kWaitForOthers);
        // Losing the race excuses an answered refusal only. A reply that never came is recorded as
        // -1 even then, and a request sent without waiting is not judged at all.
        if (wait && refused && !(may_lose_race && reply.answered))
            refusals.push_back(reply.answered ? reply.code : -1);
        return reply;
    }

    // Each parsed case returns on success, so leaving the switch by break means that the parser
    // refused the payload. New round and result pass on the raw bytes because the table
    // configuration reads those records itself.
    void Handle(const Notice& notice)
    {
        using namespace table;
        // Counted before parsing, so refused and unhandled notifications are in the totals too.
        ++counts[notice.id];
        const platform::ByteReader bytes(notice.payload);
        std::string refusal;
        switch (notice.id) {
        case game_notice::kNewRound:
            if (NewRoundNotice::Parse(bytes, m_limits, refusal))
                return on_new_round(notice.payload);
            break;
        case game_notice::kHandTiles:
            if (auto parsed = HandTilesNotice::Parse(bytes, m_limits, refusal))
                return on_hand_tiles(*parsed);
            break;
        case game_notice::kDiscard:
            if (auto parsed = DiscardNotice::Parse(bytes, m_limits, refusal))
                return on_discard(*parsed);
            break;
        case game_notice::kClaimClosed:
            return on_claim_closed();
        case game_notice::kKongCalled:
            if (auto parsed = KongCalledNotice::Parse(bytes, m_limits, refusal))
                return on_kong_called(*parsed);
            break;
        case game_notice::kDrawTile:
            if (auto parsed = DrawNotice::Parse(bytes, m_limits, refusal))
                return on_draw_tile(*parsed);
            break;
        case game_notice::kPong:
        case game_notice::kKongOnDiscard:
        case game_notice::kConcealedKong:
        case game_notice::kUpgradedKong:
            if (auto parsed = MeldNotice::Parse(notice.id, bytes, m_limits, refusal))
                return on_meld(notice.id, *parsed);
            break;
        case game_notice::kGameResult:
            if (ResultNotice::Parse(bytes, m_limits, refusal))
                return on_result(notice.payload);
            break;
        case game_notice::kPlayerStart:
            if (PlayerStartNotice::Parse(bytes, m_limits, refusal))
                return;
            break;
        case game_notice::kPlayerStatus:
            if (PlayerStatusNotice::Parse(bytes, m_limits, refusal))
                return;
            break;
        case game_notice::kPongCalled:
            if (ClaimCalledNotice::Parse(bytes, m_limits, refusal))
                return;
            break;
        case game_notice::kLookAtHandAnswer:
            if (auto parsed = LookAnswerNotice::Parse(bytes, m_limits, refusal)) {
                m_look_allowed = parsed->allowed != 0;
                return;
            }
            break;
        // Other ids are counted but are no fault.
        default:
            return;
        }
        fault("the client refuses notification " + std::to_string(notice.id) + ": " + refusal);
    }

private:
    // Play runs towards lower chair numbers and wraps: after chair 2 comes (2 + 3) % 4 = 1, and
    // after chair 0 comes 3.
    static int next_chair(int chair) { return (chair + 3) % 4; }

    void fault(const std::string& what)
    {
        faults.push_back("chair " + std::to_string(m_id.chair) + ": " + what);
    }

    // A silent player fails this test but still follows the notifications, so its kept hand can be
    // compared at the result like any other.
    bool acting() const { return !m_id.onlooker && !m_policy.silent; }

    // Takes out one tile by its exact id. A tile that is not there leaves the hand as it was and
    // records a fault, since the kept hand has then drifted from the table's.
    void remove_tile(std::int32_t tile)
    {
        auto it = std::find(hand.begin(), hand.end(), tile);
        if (it == hand.end())
            fault("lost tile " + std::to_string(tile) + " not in the kept hand");
        else
            hand.erase(it);
    }

    // The configuration's own tiles are the hand as it was dealt or restored.
    void check_own_tiles(const char* where)
    {
        // Compared in order and unsorted, so this must run right after the hand was filled from
        // the same record, before a draw or discard changes it.
        table::TileList own;
        const int n = m_config.GetOwnTiles(own);
        if (std::vector<std::int32_t>(own.begin(), own.begin() + n) != hand)
            fault(std::string("the configuration's own tiles differ after the ") + where);
    }

    // Rebuilds the player from a snapshot: checks it, refills the hand, and for a running hand
    // reports the return and picks up the turn where it stood.
    void take_game_data(const Bytes& data)
    {
        last_game_data = data;
        rules::SeatInfoRecord record {};
        // The length test comes first, so short data never reaches the configuration, and the copy
        // below has a full record to read.
        if (data.size() < sizeof record || m_config.StoreGameData(data) != sizeof record) {
            fault("short game data");
            return;
        }
        std::memcpy(&record, data.data(), sizeof record);
        check_concealed_kongs(record.melds);
        hand.clear();
        int listed = 0;
        // The first negative id ends the list.
        for (std::int32_t id : record.hand_ids) {
            if (id < 0)
                break;
            ++listed;
            hand.push_back(id);
        }
        if (m_id.onlooker && listed)
            fault("game data shows the watched hand");
        // The record carries a tile count for each chair; the listed faces must match the count of
        // the own one.
        if (!m_id.onlooker && listed != record.hand_counts[m_id.chair])
            fault("game data hand " + std::to_string(listed) + " against count " +
                  std::to_string(record.hand_counts[m_id.chair]));
        check_own_tiles("game data");
        if (m_config.IsHandRunning() != ((record.summary.status & 0x1) != 0))
            fault("the configuration reads another running state");
        // Outside a running hand there is no turn to resume, and an onlooker never acts, so
        // neither reports a return.
        if (!(record.summary.status & 0x1) || m_id.onlooker)
            return;
        m_last_discarder = -1;
        // Sent before any move, so the table hears of the return ahead of the discard that may
        // follow.
        m_link.Request(table::game_request::kPlayerStatus,
                       BytesOf(table::StatusBody(head(), table::player_status::kReturned)), false);
        // The chair already has to play: no drawn tile is known, hence -1, and the record's win
        // word says whether the hand may be declared a win.
        if (record.summary.current_chair == m_id.chair && (record.summary.status & 0x100))
            take_turn(-1, record.summary.banker_can_win);
        else if (record.summary.current_chair == m_id.chair && (record.summary.status & 0x400))
            m_last_discarder = (m_id.chair + 1) % 4; // the one before us threw: ours to draw next
    }

    // Negative entries are empty slots and the unknown tile is a hidden face; other values are a
    // leak. A player may see its own concealed kongs, but an onlooker may not, even those of the
    // watched chair.
    void check_concealed_kongs(const rules::MeldBlock& melds)
    {
        for (int c = 0; c < 4; ++c) {
            if (c == m_id.chair && !m_id.onlooker)
                continue;
            // The clamp keeps an odd count in the record from driving the loop below zero or past
            // six melds.
            for (int m = 0; m < std::clamp(melds.kinds[3].counts[c], 0, 6); ++m) {
                for (std::int32_t tile : melds.kinds[3].melds[c][m].tiles)
                    if (tile >= 0 && tile != table::kWireUnknownTile)
                        fault("a concealed kong of chair " + std::to_string(c) + " shows its faces");
            }
        }
    }

    void on_new_round(const Bytes& payload)
    {
        rules::BriefInfoRecord brief {};
        // A payload shorter than the record leaves the remaining fields zero.
        std::memcpy(&brief, payload.data(), std::min(payload.size(), sizeof brief));
        if (!m_config.SetTableInfo(payload))
            fault("the configuration refused the new round");
        if (m_config.GetDealerChair() != brief.summary.banker ||
            m_config.GetTurnChair() != brief.summary.current_chair)
            fault("the configuration reads another dealer or turn");
        hand.clear();
        for (std::int32_t id : brief.hand_ids) {
            if (id < 0)
                break;
            hand.push_back(id);
        }
        // An onlooker must be shown no tile at all, a player exactly its own count.
        if (m_id.onlooker ? !hand.empty() : static_cast<int>(hand.size()) != brief.hand_counts[m_id.chair])
            fault("new round shows " + std::to_string(hand.size()) + " tiles");
        if (m_id.onlooker && brief.summary.banker_can_win)
            fault("an onlooker hears of the banker's win");
        check_own_tiles("new round");
        m_last_discarder = -1;
        // A claim or win held in an earlier hand must not be repeated in this one.
        m_pending.reset();
        m_pending_win.reset();
        // The starting chair does not play yet: the turn and its win word are stored here and used
        // when the hand tiles arrive.
        m_turn_pending = !m_id.onlooker && brief.summary.current_chair == m_id.chair;
        m_first_win_word = brief.summary.banker_can_win;
    }

    void on_hand_tiles(const table::HandTilesNotice& tiles)
    {
        if (tiles.chair != m_id.chair) {
            fault("got the hand of chair " + std::to_string(tiles.chair));
            return;
        }
        if (m_id.onlooker) {
            if (!m_look_allowed)
                fault("an onlooker got the watched hand unasked");
            return;
        }
        // Replaces the whole hand, which also brings it back in step after the table carried out a
        // claim for this chair.
        hand.assign(tiles.tiles.begin(), tiles.tiles.begin() + tiles.count);
        if (m_turn_pending) {
            // Cleared before playing, so later hand tiles in the same round only refresh the hand
            // and do not start another turn.
            m_turn_pending = false;
            take_turn(-1, m_first_win_word);
        }
    }

    void on_discard(const table::DiscardNotice& notice)
    {
        // A refused win is excusable only if a better one ended the hand. A further discard proves
        // that it went on, while a result clears the flag.
        if (m_win_refused)
            fault("a win offered on a discard was refused and the hand went on");
        m_win_refused = false;
        // Noted before the early returns, because it is what on_claim_closed uses to find out
        // whose draw is next.
        m_last_discarder = notice.chair;
        if (notice.chair == m_id.chair || !acting())
            return;
        const std::uint32_t options = notice.options[static_cast<std::size_t>(m_id.chair)];
        if (!options)
            return;
        if (m_policy.win && (options & table::claim_option::kWin)) {
            // The rules give the win to the first chair after the discarder that can win, so a
            // claim of another chair may have ended the hand already: a result must follow.
            const table::WinBody win(
                { head(), notice.chair, notice.tile, table::body_kind::kWinOnDiscard, 0 });
            const LinkReply reply = Send(table::game_request::kWin, BytesOf(win), true, true);
            if (reply.answered && reply.code == table::game_reply::kDone)
                return;
            if (reply.answered && reply.code == table::game_reply::kWaitForOthers) {
                // Held until other chairs have answered: the same values are sent again when the
                // window closes.
                m_pending_win = win.values();
                return;
            }
            // Not a fault yet; the next notification of a discard or a result decides.
            m_win_refused = true;
            return;
        }
        // A kong that fails falls through to the pong, and a failed pong to the pass, so the table
        // still gets an answer from this chair.
        if (m_policy.kong && (options & table::claim_option::kKong) && claim_kong(notice))
            return;
        if (m_policy.pong && (options & table::claim_option::kPong) && claim_pong(notice))
            return;
        m_link.Request(table::game_request::kPass,
                       BytesOf(table::PassBody(head(), notice.chair, notice.tile)), false);
    }

    // Fills the claim with the first tiles of the hand that match the discard in kind: two for a
    // pong, three for a kong. With fewer matches the remaining slots keep their defaults, so call
    // it only for a claim the table has offered.
    table::MeldBodyValues claim_values(const table::DiscardNotice& notice, int tiles, std::int32_t kind)
    {
        table::MeldBodyValues values;
        values.head = head();
        values.chair = notice.chair;
        values.tile = notice.tile;
        values.kind = kind;
        int k = 0;
        for (std::int32_t id : hand) {
            if (k < tiles && rules::MJ_IsSameKind(id, notice.tile, rules::CQuliGameLogic::kRuleWord))
                values.hand[static_cast<std::size_t>(k++)] = id;
        }
        return values;
    }

    bool claim_pong(const table::DiscardNotice& notice)
    {
        const table::MeldBodyValues values = claim_values(notice, 2, 0);
        // The announcement is not waited for; the reply to the claim that follows decides.
        m_link.Request(table::game_request::kPongClaim, BytesOf(table::MeldBody(values)), false);
        return finish_claim(table::game_request::kPong, values);
    }

    bool claim_kong(const table::DiscardNotice& notice)
    {
        const table::MeldBodyValues announced = claim_values(notice, 3, table::body_kind::kKongOnDiscard);
        const LinkReply reply =
            Send(table::game_request::kKongClaim, BytesOf(table::MeldBody(announced)), true, true);
        // Nothing has left the hand at this point, so the caller can still try a pong with the
        // same discard.
        if (!reply.answered || reply.code != table::game_reply::kDone)
            return false;
        return finish_claim(table::game_request::kKong, claim_values(notice, 3, 0));
    }

    // The claim itself: done, held (repeated when the window closes), or refused.
    bool finish_claim(std::int32_t id, const table::MeldBodyValues& values)
    {
        // True means that the claim is done or held and the caller must not pass; false lets it go
        // on to the next option.
        const LinkReply reply = Send(id, BytesOf(table::MeldBody(values)), true, true);
        if (!reply.answered)
            return false;
        if (reply.code == table::game_reply::kWaitForOthers) {
            m_pending = Pending { id, values };
            return true;
        }
        if (reply.code != table::game_reply::kDone)
            return false;
        m_pending.reset();
        // Only the tiles from the own hand leave it. The claimed discard was never in it, so a
        // kong removes three tiles and not four.
        const int hand_tiles = id == table::game_request::kKong ? 3 : 2;
        for (int i = 0; i < hand_tiles; ++i)
            remove_tile(values.hand[static_cast<std::size_t>(i)]);
        if (id != table::game_request::kKong) {
            // A pong brings no new tile, so the chair goes straight to its discard; the zero win
            // word rules out declaring a win here.
            take_turn(-1, 0);
            return true;
        }
        std::string refusal;
        std::optional<table::TileReply> tile = table::TileReply::Parse(reply.data, m_limits, refusal);
        if (!tile) {
            fault("the client refuses the kong's reply: " + refusal);
            return true;
        }
        // A negative tile means that no replacement came with the reply: the kong stands, but no
        // turn is played from here.
        if (tile->tile < 0)
            return true;
        hand.push_back(tile->tile);
        // The reply's value is the win word for the replacement tile, so a win on it can be
        // declared at once.
        take_turn(tile->tile, tile->value);
        return true;
    }

    void on_kong_called(const table::KongCalledNotice& called)
    {
        if (!acting() || called.chair == m_id.chair ||
            !(called.options[static_cast<std::size_t>(m_id.chair)] & table::claim_option::kWin))
            return;
        if (m_policy.rob) {
            const table::WinBody win(
                { head(), called.rob_chair, called.tile, table::body_kind::kWinRobbingKong, called.kind });
            // Sent without the race excuse, so a refusal lands both in refusals and in faults.
            const LinkReply reply = Send(table::game_request::kWin, BytesOf(win), true);
            if (!reply.answered || reply.code != table::game_reply::kDone)
                fault("robbing the kong offered was refused");
            return;
        }
        m_link.Request(table::game_request::kPass,
                       BytesOf(table::PassBody(head(), called.rob_chair, called.tile)), false);
    }

    // Settles what was left open, in this order: a held win, a held pong or kong, and last the
    // ordinary draw. A repeated win or claim ends the call, so the player never draws as well.
    void on_claim_closed()
    {
        if (!acting())
            return;
        if (m_pending_win) {
            // The body is built before the stored values are dropped; if the table holds the win
            // once more they are put back.
            const table::WinBody win(*m_pending_win);
            m_pending_win.reset();
            if (!m_policy.repeat)
                return;
            const LinkReply reply = Send(table::game_request::kWin, BytesOf(win), true);
            if (reply.answered && reply.code == table::game_reply::kWaitForOthers)
                m_pending_win = win.values();
            else if (!reply.answered || reply.code != table::game_reply::kDone)
                fault("a queued win repeated after the window closed was refused");
            return;
        }
        // Giving up a held claim does not end the call: the player may still be the next to draw.
        if (m_pending && !m_policy.repeat)
            m_pending.reset();
        if (m_pending) {
            // Copied out because finish_claim sets or clears m_pending itself while it uses these
            // values.
            const Pending pending = *m_pending;
            m_pending.reset();
            finish_claim(pending.id, pending.values);
            return;
        }
        // The draw belongs to the chair after the discarder: after a discard by chair 0 only chair
        // 3 passes. A value of -1, left by a meld or a draw already made, stops everyone.
        if (m_last_discarder < 0 || next_chair(m_last_discarder) != m_id.chair)
            return;
        // Cleared before the request, so a second closing cannot lead to a second draw for the
        // same discard.
        m_last_discarder = -1;
        // Goes to the link directly, since a refusal is normal here and must not be counted among
        // the player's own.
        const LinkReply reply = m_link.Request(table::game_request::kDraw,
                                               BytesOf(table::DrawBody(head(), m_id.chair, m_id.user)), true);
        if (!reply.answered || reply.code != table::game_reply::kDone)
            return; // the table drew for us, or a claim came first
        std::string refusal;
        std::optional<table::TileReply> tile = table::TileReply::Parse(reply.data, m_limits, refusal);
        if (!tile || tile->tile < 0)
            return fault("the client refuses the draw's reply: " + refusal);
        hand.push_back(tile->tile);
        take_turn(tile->tile, tile->value);
    }

    void on_draw_tile(const table::DrawNotice& notice)
    {
        const bool own = notice.chair == m_id.chair && !m_id.onlooker;
        // Another seat's draw must arrive as the unknown tile. Only an onlooker who has been
        // allowed to look may see a face.
        if (!own && notice.tile != table::kWireUnknownTile && !(m_id.onlooker && m_look_allowed))
            fault("saw the draw " + std::to_string(notice.tile) + " of chair " +
                  std::to_string(notice.chair));
        if (!own)
            return;
        if (notice.tile == table::kWireUnknownTile)
            return fault("own draw came hidden");
        // The table drew for us (we were too slow): our turn.
        m_last_discarder = -1;
        hand.push_back(notice.tile);
        // No win word is passed on here, so this turn always goes to a discard.
        take_turn(notice.tile, 0);
    }

    void on_meld(std::int32_t id, const table::MeldNotice& notice)
    {
        // A meld takes the turn away from the chair that would have drawn after the discard, so
        // the pending draw is dropped.
        m_last_discarder = -1;
        if (notice.meld.chair == m_id.chair && !m_id.onlooker)
            return; // a claim the table carried out for us; its hand tiles follow
        if (m_id.onlooker && m_look_allowed)
            return;
        if (notice.meld.replacement >= 0 && notice.meld.replacement != table::kWireUnknownTile)
            fault("saw the replacement of chair " + std::to_string(notice.meld.chair));
        const auto hidden = [](std::int32_t t) { return t == table::kWireUnknownTile; };
        // For a concealed kong the claimed tile and all tiles from the hand must be hidden, not
        // just some of them.
        if (id == table::game_notice::kConcealedKong &&
            !(hidden(notice.meld.claimed) &&
              std::all_of(notice.meld.hand.begin(), notice.meld.hand.end(), hidden)))
            fault("saw a concealed kong of chair " + std::to_string(notice.meld.chair));
    }

    void on_result(const Bytes& payload)
    {
        rules::QuliResultRecord record {};
        std::memcpy(&record, payload.data(), sizeof record);
        // The payload must be the fixed record followed by exactly one block for each of the four
        // seats.
        if (payload.size() != sizeof record + 4 * sizeof(rules::SeatResultBlock))
            fault("result of " + std::to_string(payload.size()) + " bytes");
        if (!m_config.SetResult(payload) || m_config.GetResultEntryCount() != 4)
            fault("the configuration refused the result");
        std::array<std::int32_t, 4> changes {};
        for (int c = 0; c < 4; ++c)
            changes[static_cast<std::size_t>(c)] = record.mj.card.base.score_changes[c];
        // Added before the start check at the end, which counts the current result through this
        // list.
        score_changes.push_back(changes);
        if (!m_id.onlooker) {
            // Keeps the range built from the count within 32 entries.
            const int n = std::clamp(record.hand_counts[m_id.chair], 0, 32);
            std::vector<std::int32_t> final(record.hand_ids[m_id.chair], record.hand_ids[m_id.chair] + n);
            // Sorts a copy; the player's hand keeps its own order.
            std::vector<std::int32_t> kept = hand;
            std::sort(final.begin(), final.end());
            std::sort(kept.begin(), kept.end());
            final_hands.push_back(final);
            kept_hands.push_back(kept);
            table::TileList tiles;
            const int count = m_config.GetResultTiles(m_id.chair, tiles);
            std::vector<std::int32_t> read(tiles.begin(), tiles.begin() + count);
            std::sort(read.begin(), read.end());
            if (read != final)
                fault("the configuration reads other result tiles");
        }
        m_pending.reset();
        m_pending_win.reset();
        m_last_discarder = -1;
        // Permission to look lasts for one hand and has to be given again for the next.
        m_look_allowed = false;
        m_win_refused = false;
        if (!m_id.onlooker && results() < m_policy.hands_wanted)
            Ready();
    }

    // Takes each tile out of the kind counts in turn, rates what is left and puts it back. Only a
    // strictly higher value replaces the choice, so with values 5, 7 and 7 the second tile goes.
    // The hand must not be empty, which take_turn makes sure of.
    std::int32_t choose_discard() const
    {
        rules::MJTileCounts counts {};
        for (std::int32_t id : hand)
            ++counts[static_cast<std::size_t>(rules::MJ_GetTileKind(id, rules::CQuliGameLogic::kRuleWord))];
        std::int32_t best_tile = hand.back();
        int best = -1;
        for (std::int32_t id : hand) {
            const auto kind =
                static_cast<std::size_t>(rules::MJ_GetTileKind(id, rules::CQuliGameLogic::kRuleWord));
            --counts[kind];
            const int value = testserver::ShapeValue(counts);
            ++counts[kind];
            if (value > best) {
                best = value;
                best_tile = id;
            }
        }
        return best_tile;
    }

    // Drawn is -1 when no single tile opened the turn, as after the deal, a pong or a return. A
    // win then names the last tile of the hand.
    void take_turn(std::int32_t drawn, std::int32_t win_word)
    {
        if (!acting() || hand.empty())
            return;
        if (m_policy.win && (static_cast<std::uint32_t>(win_word) & table::claim_option::kWin)) {
            const table::WinBody win(
                { head(), m_id.chair, drawn >= 0 ? drawn : hand.back(), table::body_kind::kWinSelfDrawn, 0 });
            const LinkReply reply = Send(table::game_request::kWin, BytesOf(win), true);
            if (reply.answered && reply.code == table::game_reply::kDone)
                return;
            // Recorded, but the turn still goes on to a discard, so the rest of the hand can be
            // played and checked.
            fault("a self-drawn win offered was refused");
        }
        const std::int32_t tile = choose_discard();
        const std::array<std::int32_t, 1> tiles { tile };
        table::DiscardBodyValues values;
        values.head = head();
        values.own_chair = m_id.chair;
        values.own_user = m_id.user;
        values.machine_id = "scripted";
        values.own_discard = 1;
        values.tiles = tiles;
        const table::DiscardBody body(values);
        const LinkReply reply =
            Send(table::game_request::kDiscard, Bytes(body.bytes().begin(), body.bytes().end()), true);
        // The tile leaves the kept hand only once the table has accepted the discard; after a
        // refusal both sides still hold it.
        if (reply.answered && reply.code == table::game_reply::kDone)
            remove_tile(tile);
    }

    // The request id and body of a held pong or kong, kept whole so that the repeat names the same
    // tiles.
    struct Pending
    {
        std::int32_t id { 0 };
        table::MeldBodyValues values;
    };
    // Held by reference: the link must outlive the player.
    PlayerLink& m_link;
    Identity m_id;
    PlayerPolicy m_policy;
    table::MessageLimits m_limits {};
    tabletest::FakeHost m_host;
    // Must stay below m_host, because members are constructed in declaration order and this one is
    // built on the host.
    table::CQuliTableConfig m_config { m_host };
    // Set to -1 when no discard is waiting for the next chair to draw.
    int m_last_discarder { -1 };
    bool m_turn_pending { false };
    std::int32_t m_first_win_word { 0 };
    bool m_look_allowed { false };
    bool m_win_refused { false };
    std::optional<Pending> m_pending;
    std::optional<table::WinBodyValues> m_pending_win; // a win the table held, to repeat

public:
    // The look-at-hand answer reached this onlooker: what it may see from now on.
    void AllowLook(bool allowed) { m_look_allowed = allowed; }
};

} // namespace servertest
