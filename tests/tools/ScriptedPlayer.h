#pragma once
// A scripted player of the test server's table: it enters, presses start, and plays as the table
// client would by the requests of the game - draws when the claim window closes, discards (the
// tile that leaves the best-shaped hand), wins when offered, pongs or kongs a discard when its
// policy says so, passes otherwise - and keeps its own hand from the answers and notifications.
// Every notification is checked on arrival against what a client may know: no other seat's face
// (200 instead), no other seat's hand; what breaks the rules lands in `faults`. The link hides
// whether the table is in this process or behind a real socket. The records of the table (new
// round, result, game data) also go through the client's own table configuration, whose answers
// must agree with what the player read.

#include "client/core/GameRequests.h"
#include "rules/CQuliGameLogic.h"
#include "table/core/CQuliTableConfig.h"
#include "table/core/GameMessages.h"
#include "tests/table/core/TableFixtures.h"
#include "tools/testserver/TableBot.h"

#include <algorithm>
#include <array>
#include <cstdint>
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

struct PlayerPolicy
{
    bool win { true };
    bool pong { true };
    bool kong { true };
    bool rob { true };      // robs a kong when the table offers it
    int keep_kind { 0 };    // never discards a tile of this kind (0: any may go)
    bool silent { false };  // never acts during a hand: the table's time-outs act for it
    int hands_wanted { 1 }; // presses start again after a result until this many were played
};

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
    };

    ScriptedPlayer(PlayerLink& link, Identity id, PlayerPolicy policy = {})
        : m_link(link), m_id(id), m_policy(policy)
    {
        m_host.chair = id.chair;
        m_host.look_on = id.onlooker ? 1 : 0;
    }

    const Identity& id() const { return m_id; }
    std::vector<std::string> faults;
    std::vector<std::array<std::int32_t, 4>> score_changes; // per result
    std::vector<std::vector<std::int32_t>> final_hands;     // the result's hand of the own chair
    std::vector<std::vector<std::int32_t>> kept_hands;      // the hand the player kept, at each result
    std::map<std::int32_t, int> counts;                     // notifications by id
    std::vector<std::int32_t> refusals;                     // codes of own requests refused
    std::vector<std::int32_t> hand;
    Bytes last_game_data;
    const table::CQuliTableConfig& config() const { return m_config; }
    int results() const { return static_cast<int>(score_changes.size()); }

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
        client::EnterGameBody body;
        body.fill(values);
        const LinkReply reply =
            m_link.Request(client::request_id::kEnterGame, Bytes(body.data(), body.data() + body.size), true);
        if (!reply.answered)
            return 0;
        if (!reply.data.empty())
            take_game_data(reply.data);
        return reply.code;
    }

    void Ready()
    {
        table::HeaderBody body;
        body.head = head();
        m_link.Request(table::game_id::kPlayerReady, table::RecordBytes(body), false);
    }

    // Sends a request of the player's own and keeps the code of a refusal. A claim may lose the
    // race to a better claim of another chair (the discard is gone when it arrives): not kept.
    LinkReply Send(std::int32_t id, const Bytes& body, bool wait, bool may_lose_race = false)
    {
        LinkReply reply = m_link.Request(id, body, wait);
        const bool refused = !reply.answered || (reply.code != table::game_reply::kDone &&
                                                 reply.code != table::game_reply::kWaiting);
        if (wait && refused && !(may_lose_race && reply.answered))
            refusals.push_back(reply.answered ? reply.code : -1);
        return reply;
    }

    table::GameHeader head() const { return { m_id.user, m_id.room, m_id.table, m_id.chair }; }

    void Handle(const Notice& notice)
    {
        using namespace table;
        ++counts[notice.id];
        if (MinimumNotificationLength(notice.id) != SIZE_MAX &&
            notice.payload.size() < MinimumNotificationLength(notice.id))
            fault("short notification " + std::to_string(notice.id));
        switch (notice.id) {
        case game_id::kNewRound:
            return on_new_round(notice.payload);
        case game_id::kHandTiles:
            return on_hand_tiles(notice.payload);
        case game_id::kDiscard:
            return on_discard(notice.payload);
        case game_id::kClaimClosed:
            return on_claim_closed();
        case game_id::kKongCalled:
            return on_kong_called(notice.payload);
        case game_id::kDrawTile:
            return on_draw_tile(notice.payload);
        case game_id::kConcealedKong:
        case game_id::kKong:
        case game_id::kUpgradedKong:
        case game_id::kPong:
            return on_meld(notice.id, notice.payload);
        case game_id::kGameResult:
            return on_result(notice.payload);
        default:
            return;
        }
    }

private:
    static int next_chair(int chair) { return (chair + 3) % 4; }

    void fault(const std::string& what)
    {
        faults.push_back("chair " + std::to_string(m_id.chair) + ": " + what);
    }

    bool acting() const { return !m_id.onlooker && !m_policy.silent; }

    void remove_tile(std::int32_t tile)
    {
        auto it = std::find(hand.begin(), hand.end(), tile);
        if (it == hand.end())
            fault("lost tile " + std::to_string(tile) + " not in the kept hand");
        else
            hand.erase(it);
    }

    void take_game_data(const Bytes& data)
    {
        last_game_data = data;
        rules::SeatInfoRecord record {};
        if (!table::ReadRecord(data, record) || m_config.StoreGameData(data) != table::kGameDataBytes) {
            fault("short game data");
            return;
        }
        check_concealed_kongs(record.melds);
        hand.clear();
        int listed = 0;
        for (std::int32_t id : record.handIds) {
            if (id < 0)
                break;
            ++listed;
            hand.push_back(id);
        }
        if (m_id.onlooker && listed)
            fault("game data shows the watched hand");
        if (!m_id.onlooker && listed != record.handCounts[m_id.chair])
            fault("game data hand " + std::to_string(listed) + " against count " +
                  std::to_string(record.handCounts[m_id.chair]));
        check_own_tiles("game data");
        if (m_config.IsHandRunning() != ((record.summary.status & 0x1) != 0))
            fault("the configuration reads another running state");
        if (!(record.summary.status & 0x1) || m_id.onlooker)
            return;
        m_last_discarder = -1;
        status_returned();
        if (record.summary.currentChair == m_id.chair && (record.summary.status & 0x100))
            take_turn(-1, record.summary.bankerCanWin);
        else if (record.summary.currentChair != m_id.chair && (record.summary.status & 0x400))
            m_last_discarder =
                record.summary.currentChair; // a discard lies there: it may be ours to draw next
    }

    void status_returned()
    {
        table::StatusBody body;
        body.head = head();
        body.status = table::player_status::kReturned;
        m_link.Request(table::game_id::kPlayerStatus, table::RecordBytes(body), false);
    }

    void check_concealed_kongs(const rules::MeldBlock& melds)
    {
        for (int c = 0; c < 4; ++c) {
            if (c == m_id.chair && !m_id.onlooker)
                continue;
            for (int m = 0; m < std::clamp(melds.kinds[3].counts[c], 0, 6); ++m) {
                for (std::int32_t tile : melds.kinds[3].melds[c][m].tiles)
                    if (tile >= 0 && tile != table::kHiddenTile)
                        fault("a concealed kong of chair " + std::to_string(c) + " shows its faces");
            }
        }
    }

    // The configuration's own tiles are the hand as it was dealt or restored.
    void check_own_tiles(const char* where)
    {
        table::TileList own;
        const int n = m_config.GetOwnTiles(own);
        if (std::vector<std::int32_t>(own.begin(), own.begin() + n) != hand)
            fault(std::string("the configuration's own tiles differ after the ") + where);
    }

    void on_new_round(const Bytes& payload)
    {
        rules::BriefInfoRecord brief {};
        table::ReadRecord(payload, brief, table::kNewRoundBytes);
        if (!m_config.SetTableInfo(payload))
            fault("the configuration refused the new round");
        if (m_config.GetDealerChair() != brief.summary.banker ||
            m_config.GetTurnChair() != brief.summary.currentChair)
            fault("the configuration reads another dealer or turn");
        hand.clear();
        for (std::int32_t id : brief.handIds) {
            if (id < 0)
                break;
            if (id > 135)
                fault("new round carries tile " + std::to_string(id));
            hand.push_back(id);
        }
        if (m_id.onlooker ? !hand.empty() : static_cast<int>(hand.size()) != brief.handCounts[m_id.chair])
            fault("new round shows " + std::to_string(hand.size()) + " tiles");
        m_last_discarder = -1;
        m_pending.reset();
        m_turn_pending = !m_id.onlooker && brief.summary.currentChair == m_id.chair;
        m_first_win_word = brief.summary.bankerCanWin;
        if (m_id.onlooker && brief.summary.bankerCanWin)
            fault("an onlooker hears of the banker's win");
        check_own_tiles("new round");
    }

    void on_hand_tiles(const Bytes& payload)
    {
        std::optional<table::HandTilesNotice> tiles = table::ReadHandTiles(payload);
        if (!tiles)
            return fault("bad hand tiles");
        if (tiles->chair != m_id.chair) {
            if (!m_id.onlooker || !m_look_allowed)
                fault("got the hand of chair " + std::to_string(tiles->chair));
            return;
        }
        if (m_id.onlooker) {
            if (!m_look_allowed)
                fault("an onlooker got the watched hand unasked");
            return;
        }
        hand.assign(tiles->ids, tiles->ids + tiles->count);
        if (m_turn_pending) {
            m_turn_pending = false;
            take_turn(-1, m_first_win_word);
        }
    }

    void on_discard(const Bytes& payload)
    {
        table::DiscardNotice notice;
        table::ReadRecord(payload, notice);
        if (m_win_refused)
            fault("a win offered on a discard was refused and the hand went on");
        m_win_refused = false;
        m_last_discarder = notice.chair;
        m_last_tile = notice.tile;
        if (notice.chair == m_id.chair || !acting())
            return;
        const std::int32_t options = notice.options[m_id.chair];
        if (!options)
            return;
        if (m_policy.win && (options & table::option_bit::kWin)) {
            table::WinBody win;
            win.head = head();
            win.source = notice.chair;
            win.tile = notice.tile;
            win.kind = table::win_kind::kOnDiscard;
            // The rules give the win to the first chair after the discarder that can win, so a
            // claim of another chair may have ended the hand already: a result must follow.
            const LinkReply reply = Send(table::game_id::kWinRequest, table::RecordBytes(win), true, true);
            if (reply.answered && reply.code == table::game_reply::kDone)
                return;
            m_win_refused = true;
            return;
        }
        if (m_policy.kong && (options & table::option_bit::kKong) && claim_kong(notice))
            return;
        if (m_policy.pong && (options & table::option_bit::kPong) && claim_pong(notice))
            return;
        table::PassBody pass;
        pass.head = head();
        pass.source = notice.chair;
        pass.tile = notice.tile;
        m_link.Request(table::game_id::kPass, table::RecordBytes(pass), false);
    }

    table::ClaimBody claim_body(const table::DiscardNotice& notice, int tiles)
    {
        table::ClaimBody body;
        body.head = head();
        body.source = notice.chair;
        body.tile = notice.tile;
        int k = 0;
        for (std::int32_t id : hand) {
            if (k < tiles && rules::MJ_IsSameKind(id, notice.tile, rules::CQuliGameLogic::kRuleWord))
                body.hand[k++] = id;
        }
        return body;
    }

    bool claim_pong(const table::DiscardNotice& notice)
    {
        table::ClaimBody body = claim_body(notice, 2);
        m_link.Request(table::game_id::kPongClaim, table::RecordBytes(body), false);
        return finish_claim(table::game_id::kPongRequest, body);
    }

    bool claim_kong(const table::DiscardNotice& notice)
    {
        table::ClaimBody body = claim_body(notice, 3);
        body.kind = table::kong_kind::kOnDiscard;
        const LinkReply announced = Send(table::game_id::kKongClaim, table::RecordBytes(body), true, true);
        if (!announced.answered || announced.code != table::game_reply::kDone)
            return false;
        return finish_claim(table::game_id::kKongRequest, body);
    }

    // The claim itself: done, held (repeated when the window closes), or refused.
    bool finish_claim(std::int32_t id, const table::ClaimBody& body)
    {
        const LinkReply reply = Send(id, table::RecordBytes(body), true, true);
        if (!reply.answered)
            return false;
        if (reply.code == table::game_reply::kWaiting) {
            m_pending = Pending { id, body };
            return true;
        }
        if (reply.code != table::game_reply::kDone)
            return false;
        m_pending.reset();
        const int hand_tiles = id == table::game_id::kKongRequest ? 3 : 2;
        for (int i = 0; i < hand_tiles; ++i)
            remove_tile(body.hand[i]);
        if (id == table::game_id::kKongRequest) {
            table::TileReply tile;
            table::ReadRecord(reply.data, tile);
            if (tile.tile < 0)
                return true;
            hand.push_back(tile.tile);
            take_turn(tile.tile, tile.optionWord);
        } else {
            take_turn(-1, 0);
        }
        return true;
    }

    void on_kong_called(const Bytes& payload)
    {
        table::KongCalledNotice called;
        table::ReadRecord(payload, called);
        if (!acting() || called.chair == m_id.chair ||
            !(called.options[m_id.chair] & table::option_bit::kWin))
            return;
        if (m_policy.rob) {
            table::WinBody win;
            win.head = head();
            win.source = called.robbableChair;
            win.tile = called.tile;
            win.kind = table::win_kind::kRobKong;
            win.robValue = called.kind;
            const LinkReply reply = Send(table::game_id::kWinRequest, table::RecordBytes(win), true);
            if (!reply.answered || reply.code != table::game_reply::kDone)
                fault("robbing the kong offered was refused");
            return;
        }
        table::PassBody pass;
        pass.head = head();
        pass.source = called.robbableChair;
        pass.tile = called.tile;
        m_link.Request(table::game_id::kPass, table::RecordBytes(pass), false);
    }

    void on_claim_closed()
    {
        if (!acting())
            return;
        if (m_pending) {
            const Pending pending = *m_pending;
            m_pending.reset();
            finish_claim(pending.id, pending.body);
            return;
        }
        if (m_last_discarder < 0 || next_chair(m_last_discarder) != m_id.chair)
            return;
        m_last_discarder = -1;
        table::DrawBody draw;
        draw.head = head();
        draw.tableNo = m_id.table;
        draw.ownChair = m_id.chair;
        draw.ownUserId = m_id.user;
        const LinkReply reply = m_link.Request(table::game_id::kDrawRequest, table::RecordBytes(draw), true);
        if (!reply.answered || reply.code != table::game_reply::kDone)
            return; // the table drew for us, or a claim came first
        table::TileReply tile;
        table::ReadRecord(reply.data, tile);
        hand.push_back(tile.tile);
        take_turn(tile.tile, tile.optionWord);
    }

    void on_draw_tile(const Bytes& payload)
    {
        table::DrawNotice notice;
        table::ReadRecord(payload, notice);
        const bool own = notice.chair == m_id.chair && !m_id.onlooker;
        if (!own && notice.tile != table::kHiddenTile && !(m_id.onlooker && m_look_allowed))
            fault("saw the draw " + std::to_string(notice.tile) + " of chair " +
                  std::to_string(notice.chair));
        if (!own)
            return;
        if (notice.tile == table::kHiddenTile)
            return fault("own draw came hidden");
        // The table drew for us (we were too slow): our turn.
        m_last_discarder = -1;
        hand.push_back(notice.tile);
        take_turn(notice.tile, 0);
    }

    void on_meld(std::int32_t id, const Bytes& payload)
    {
        table::ClaimBody meld;
        table::ReadRecord(payload, meld);
        m_last_discarder = -1;
        if (meld.head.chair == m_id.chair && !m_id.onlooker)
            return; // a claim the table carried out for us; its hand tiles follow
        if (m_id.onlooker && m_look_allowed)
            return;
        if (meld.replacement >= 0 && meld.replacement != table::kHiddenTile)
            fault("saw the replacement of chair " + std::to_string(meld.head.chair));
        if (id == table::game_id::kConcealedKong &&
            (meld.tile != table::kHiddenTile ||
             std::any_of(std::begin(meld.hand), std::end(meld.hand),
                         [](std::int32_t t) { return t != table::kHiddenTile; })))
            fault("saw a concealed kong of chair " + std::to_string(meld.head.chair));
    }

    void on_result(const Bytes& payload)
    {
        rules::QuliResultRecord record {};
        if (!table::ReadRecord(payload, record) || payload.size() != table::kGameResultBytes)
            return fault("result of " + std::to_string(payload.size()) + " bytes");
        if (!m_config.SetResult(payload) || m_config.GetResultEntryCount() != table::kResultEntries)
            fault("the configuration refused the result");
        std::array<std::int32_t, 4> changes {};
        for (int c = 0; c < 4; ++c)
            changes[static_cast<std::size_t>(c)] = record.mj.card.base.scoreChanges[c];
        score_changes.push_back(changes);
        if (!m_id.onlooker) {
            const int n = std::clamp(record.handCounts[m_id.chair], 0, 32);
            std::vector<std::int32_t> final(record.handIds[m_id.chair], record.handIds[m_id.chair] + n);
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
        m_last_discarder = -1;
        m_look_allowed = false;
        m_win_refused = false;
        if (!m_id.onlooker && results() < m_policy.hands_wanted)
            Ready();
    }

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

    void take_turn(std::int32_t drawn, std::int32_t win_word)
    {
        if (!acting() || hand.empty())
            return;
        if (m_policy.win && (win_word & table::option_bit::kWin)) {
            table::WinBody win;
            win.head = head();
            win.source = m_id.chair;
            win.tile = drawn >= 0 ? drawn : hand.back();
            win.kind = table::win_kind::kSelfDrawn;
            const LinkReply reply = Send(table::game_id::kWinRequest, table::RecordBytes(win), true);
            if (reply.answered && reply.code == table::game_reply::kDone)
                return;
            fault("a self-drawn win offered was refused");
        }
        const std::int32_t tile = choose_discard();
        table::DiscardBody body;
        body.head = head();
        body.tableNo = m_id.table;
        body.ownChair = m_id.chair;
        body.ownUserId = m_id.user;
        body.ownDiscard = 1;
        body.count = 1;
        body.ids[0] = tile;
        const LinkReply reply = Send(table::game_id::kDiscardRequest,
                                     table::RecordBytes(body, table::DiscardBodyLength(1)), true);
        if (reply.answered && reply.code == table::game_reply::kDone)
            remove_tile(tile);
    }

public:
    // The look-at-hand answer reached this onlooker: what it may see from now on.
    void AllowLook(bool allowed) { m_look_allowed = allowed; }

private:
    struct Pending
    {
        std::int32_t id { 0 };
        table::ClaimBody body;
    };
    PlayerLink& m_link;
    Identity m_id;
    tabletest::FakeHost m_host;
    table::CQuliTableConfig m_config { m_host };
    PlayerPolicy m_policy;
    int m_last_discarder { -1 };
    std::int32_t m_last_tile { -1 };
    bool m_turn_pending { false };
    std::int32_t m_first_win_word { 0 };
    bool m_look_allowed { false };
    bool m_win_refused { false };
    std::optional<Pending> m_pending;
};

} // namespace servertest
