// The test server's table in this process on a fake clock: whole hands with bots and scripted
// players, the enter flow, refusals, time-outs, a vanished client and onlookers.
#include "tests/tools/InProcessTable.h"
#include "tests/tools/PlayerChecks.h"
#include "tests/tools/StackedDeal.h"

#include "platform/ByteReader.h"
#include "table/core/CQuliTableConfig.h"
#include "table/core/TableHost.h"

#include <gtest/gtest.h>

#include <cstring>
#include <numeric>

using namespace servertest;
using testserver::TableOptions;

namespace {

TableOptions quick(int bots, std::uint64_t seed, int hands = 0)
{
    TableOptions o;
    o.bots = bots;
    o.seed = seed;
    o.hands = hands;
    o.bot_delay_ms = 0;
    return o;
}

void expect_zero_sum(const RecordingPort& port)
{
    for (const std::string& line : port.events_starting("result ")) {
        std::vector<int> scores = scores_of(line);
        ASSERT_EQ(scores.size(), 4u) << line;
        EXPECT_EQ(std::accumulate(scores.begin(), scores.end(), 0), 0) << line;
    }
}

} // namespace

TEST(GameTable, BotsAlonePlayTheirHandsTheSameUnderOneSeed)
{
    auto play = [](std::uint64_t seed) {
        InProcessTable t(quick(4, seed, 4));
        t.table.RunDue();
        EXPECT_TRUE(t.run_until([&] { return t.port.finished; }));
        expect_zero_sum(t.port);
        EXPECT_EQ(t.port.events_starting("result ").size(), 4u);
        EXPECT_EQ(t.table.HandsPlayed(), 4);
        return t.port.events;
    };
    const std::vector<std::string> first = play(11);
    EXPECT_EQ(play(11), first);
    EXPECT_NE(play(12), first);
}

TEST(GameTable, ClientsPlayWholeHandsAgainstBots)
{
    // One client with three bots, or two clients with two, over many deals: every claim and
    // every end of a hand comes up somewhere among them.
    std::map<std::string, int> seen;
    for (std::uint64_t seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        const bool two = seed % 2 == 0;
        InProcessTable t(quick(two ? 2 : -1, seed));
        PlayerPolicy policy;
        policy.hands_wanted = 2;
        std::vector<ScriptedPlayer*> clients { &t.add_player(seat(501, 0), policy) };
        if (two)
            clients.push_back(&t.add_player(seat(502, 1), policy));
        for (ScriptedPlayer* c : clients) {
            ASSERT_EQ(c->Enter(), client::reply_code::kEnteredGame);
            c->Ready();
        }
        ASSERT_TRUE(t.run_until([&] {
            return std::all_of(clients.begin(), clients.end(),
                               [](ScriptedPlayer* c) { return c->results() == 2; });
        }));
        for (ScriptedPlayer* c : clients) {
            expect_clean(*c);
            EXPECT_EQ(c->counts[table::game_notice::kScoreUpdate], 2);
        }
        expect_zero_sum(t.port);
        for (const std::string& e : t.port.events) {
            const std::string word = e.substr(0, e.find(' '));
            ++seen[word];
            if (word == "pong" || word == "win" || word == "kong")
                ++seen[word + (e.compare(word.size(), 3, " 0 ") == 0 ? " by the client" : "")];
        }
    }
    for (const char* kind : { "pong by the client", "win by the client", "kong by the client", "pong", "win",
                              "kong", "concealed-kong", "added-kong" })
        EXPECT_GT(seen[kind], 0) << kind;
    EXPECT_EQ(seen["discard-failed"] + seen["held-dropped"] + seen["start-failed"], 0);
}

TEST(GameTable, TheGameDataAfterAHandKeepsItsResultAndTheScores)
{
    InProcessTable t(quick(-1, 7));
    ScriptedPlayer& player = t.add_player(seat(501, 0));
    ASSERT_EQ(player.Enter(), client::reply_code::kEnteredGame);
    player.Ready();
    ASSERT_TRUE(t.run_until([&] { return player.results() == 1; }));
    Bytes result;
    for (const auto& [session, notice] : t.port.sent)
        if (session == t.session_of(player) && notice.id == table::game_notice::kGameResult)
            result = notice.payload;
    ASSERT_EQ(result.size(), sizeof(rules::QuliResultRecord) + 4 * sizeof(rules::SeatResultBlock));

    const LinkReply reply = t.link_of(player).Request(client::request_id::kRequestGameData,
                                                      BytesOf(client::HeadBody(player.head())), true);
    ASSERT_EQ(reply.code, client::reply_code::kGameData);
    rules::SeatInfoRecord data {};
    ASSERT_EQ(reply.data.size(), sizeof data);
    std::memcpy(&data, reply.data.data(), sizeof data);
    EXPECT_EQ(data.summary.status & 0x1, 0); // no hand runs
    EXPECT_EQ(data.first_result_flag, 0);    // a result is kept
    // The kept result is the record as the hand filled it; the level titles (@416) and the next
    // silver base (@544) are written into the sent one after that.
    constexpr std::size_t kTitles = 416, kAfterSilverBase = 548;
    const auto* kept = reinterpret_cast<const std::uint8_t*>(&data.kept_result);
    EXPECT_EQ(std::memcmp(kept, result.data(), kTitles), 0);
    EXPECT_EQ(std::memcmp(kept + kAfterSilverBase, result.data() + kAfterSilverBase,
                          sizeof data.kept_result - kAfterSilverBase),
              0);
    EXPECT_EQ(std::memcmp(data.kept_seats, result.data() + sizeof data.kept_result, sizeof data.kept_seats),
              0);
    const std::array<std::int32_t, 4> changes = player.score_changes[0];
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(data.last_score_changes[c], changes[static_cast<std::size_t>(c)]) << c;
}

// A client writes the result's level titles and the score update's into its player list: each
// names the level, so the 级别 column never goes blank after a hand.
TEST(GameTable, EveryPlayerKeepsANamedLevelAfterAHand)
{
    InProcessTable t(quick(-1, 7));
    ScriptedPlayer& player = t.add_player(seat(501, 0));
    ASSERT_EQ(player.Enter(), client::reply_code::kEnteredGame);
    player.Ready();
    ASSERT_TRUE(t.run_until([&] { return player.results() == 1; }));
    int results = 0, updates = 0;
    for (const auto& [session, notice] : t.port.sent) {
        if (session != t.session_of(player))
            continue;
        if (notice.id == table::game_notice::kGameResult) {
            ++results;
            rules::GameResultRecord record {};
            ASSERT_GE(notice.payload.size(), sizeof record);
            std::memcpy(&record, notice.payload.data(), sizeof record);
            for (int c = 0; c < 4; ++c)
                EXPECT_STREQ(record.titles[c], "新手") << "result, chair " << c;
        }
        if (notice.id == table::game_notice::kScoreUpdate) {
            ++updates;
            ASSERT_EQ(notice.payload.size(), 4u + 4 * 52);
            for (int c = 0; c < 4; ++c)
                EXPECT_STREQ(reinterpret_cast<const char*>(notice.payload.data()) + 4 + c * 52 + 36, "新手")
                    << "score update, entry " << c;
        }
    }
    EXPECT_EQ(results, 1);
    EXPECT_EQ(updates, 1);
}

// What the client's player list and score pane show after each hand: the result's silver before
// and change, then the score update's running silver of every chair.
struct SilverSeen
{
    std::array<std::int32_t, 4> before {}, changes {}, after {};
    std::int32_t base { 0 };
};

std::vector<SilverSeen> silver_seen(const InProcessTable& t, int session)
{
    std::vector<SilverSeen> hands;
    for (const auto& [to, notice] : t.port.sent) {
        if (to != session)
            continue;
        if (notice.id == table::game_notice::kGameResult) {
            rules::GameResultRecord record {};
            if (notice.payload.size() < sizeof record)
                continue;
            std::memcpy(&record, notice.payload.data(), sizeof record);
            SilverSeen seen;
            seen.base = record.silver_base;
            for (std::size_t c = 0; c < 4; ++c) {
                seen.before[c] = record.deposits_before[c];
                seen.changes[c] = record.silver_changes[c];
            }
            hands.push_back(seen);
        }
        if (notice.id == table::game_notice::kScoreUpdate && !hands.empty() &&
            notice.payload.size() >= 4 + 4 * 52) {
            const platform::ByteReader update(notice.payload);
            for (std::size_t c = 0; c < 4; ++c)
                hands.back().after[c] = update.i32_at(4 + c * 52 + 28);
        }
    }
    return hands;
}

// Every chair's silver runs on from what it started with (the lobby's amount for the client, the
// start amount for the bots): each hand settles on its silver base, and what each chair holds
// afterwards is what it held plus its change. A user who comes back with the lobby's older amount
// keeps what the table holds. A stake of 0 plays for points alone.
TEST(GameTable, EveryChairsSilverRunsOnFromWhatItBroughtAndAddsUp)
{
    for (const int stake : { 1, 0 }) {
        SCOPED_TRACE(testing::Message() << "stake " << stake);
        TableOptions options = quick(-1, 7);
        options.silver_stake = stake;
        options.start_silver = 30000;
        InProcessTable t(options);
        ScriptedPlayer::Identity id = seat(501, 0);
        id.silver = 101000;
        ScriptedPlayer& first = t.add_player(id);
        ASSERT_EQ(first.Enter(), client::reply_code::kEnteredGame);
        first.Ready();
        ASSERT_TRUE(t.run_until([&] { return first.results() == 1; }));
        std::vector<SilverSeen> hands = silver_seen(t, t.session_of(first));
        t.drop(first);
        id.silver = 5; // the lobby has not heard of the hand
        PlayerPolicy policy;
        policy.hands_wanted = 2;
        ScriptedPlayer& again = t.add_player(id, policy);
        ASSERT_EQ(again.Enter(), client::reply_code::kEnteredGame);
        again.Ready();
        ASSERT_TRUE(t.run_until([&] { return again.results() == 2; }));
        for (const SilverSeen& hand : silver_seen(t, t.session_of(again)))
            hands.push_back(hand);
        ASSERT_EQ(hands.size(), 3u);

        std::array<std::int32_t, 4> held { 101000, 30000, 30000, 30000 };
        int moved = 0;
        const std::vector<std::string> lines = t.port.events_starting("silver ");
        ASSERT_EQ(lines.size(), 3u);
        for (std::size_t h = 0; h < hands.size(); ++h) {
            SCOPED_TRACE(testing::Message() << "hand " << h + 1);
            const SilverSeen& hand = hands[h];
            EXPECT_EQ(hand.before, held);
            EXPECT_EQ(hand.changes[0] + hand.changes[1] + hand.changes[2] + hand.changes[3], 0);
            std::string line =
                "silver " + std::to_string(h + 1) + " base " + std::to_string(hand.base) + " changes";
            for (std::size_t c = 0; c < 4; ++c) {
                held[c] += hand.changes[c];
                moved += hand.changes[c] != 0;
                line += " " + std::to_string(hand.changes[c]);
            }
            EXPECT_EQ(hand.after, held);
            line += " held";
            for (std::int32_t amount : held)
                line += " " + std::to_string(amount);
            EXPECT_EQ(lines[h], line);
            if (stake > 0) {
                // The base follows the smallest holding (30000 gives 256 at a stake of 1).
                EXPECT_GT(hand.base, 0);
            } else {
                EXPECT_EQ(hand.base, 0);
            }
        }
        if (stake > 0) {
            EXPECT_EQ(hands[0].base, 256);
            EXPECT_GT(moved, 0) << "no hand moved silver";
        } else {
            EXPECT_EQ(moved, 0);
        }
    }
}

TEST(GameTable, EnteringTakesTheCommandLinesChairOrIsRefused)
{
    InProcessTable t(quick(2, 1));
    ScriptedPlayer& first = t.add_player(seat(501, 0));
    EXPECT_EQ(first.Enter(), client::reply_code::kEnteredGame);
    // The bots' chairs are marked ready for the newcomer.
    int marks = 0;
    for (const Notice& n : t.port.notices[t.session_of(first)])
        marks += n.id == table::game_notice::kPlayerStart;
    EXPECT_EQ(marks, 2);
    EXPECT_EQ(t.port.events_starting("ready "), (std::vector<std::string> { "ready 2 bot", "ready 3 bot" }));

    struct Case
    {
        std::int32_t user;
        int chair;
        bool onlooker;
        std::int32_t code;
    } cases[] = {
        { 502, 0, false, client::reply_code::kObjectExists },   // taken
        { 501, 1, false, client::reply_code::kObjectExists },   // the user sits elsewhere
        { 503, 3, false, client::reply_code::kEnterFailed },    // a bot's chair
        { 504, 4, false, client::reply_code::kEnterFailed },    // no such chair
        { 0, 1, false, client::reply_code::kObjectMissing },    // no user
        { 505, 1, true, client::reply_code::kNotReadyToWatch }, // nobody sits there yet
        { 506, 1, false, client::reply_code::kEnteredGame },
        { 507, 1, true, client::reply_code::kEnteredGame },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "user " << c.user << " chair " << c.chair);
        ScriptedPlayer::Identity id = seat(c.user, c.chair);
        id.onlooker = c.onlooker;
        EXPECT_EQ(t.add_player(id).Enter(), c.code);
    }
    // Another table's client, and a body too short to read.
    ScriptedPlayer::Identity elsewhere = seat(508, 1);
    elsewhere.table = 9;
    EXPECT_EQ(t.add_player(elsewhere).Enter(), client::reply_code::kEnterFailed);
    auto& link = t.link_of(t.add_player(seat(509, 1)));
    LinkReply shorty = link.Request(client::request_id::kEnterGame, Bytes(100, 0), true);
    EXPECT_EQ(shorty.code, client::reply_code::kEnterFailed);
}

TEST(GameTable, AnOnlookerGetsTheTableButNoFaceUntilThePlayerAllowsIt)
{
    TableOptions options = quick(-1, 3);
    options.bot_delay_ms = 500; // the bots take their time, so the test can step in mid-hand
    InProcessTable t(options);
    ScriptedPlayer& player = t.add_player(seat(501, 0));
    ScriptedPlayer::Identity watcher = seat(601, 0);
    watcher.onlooker = true;
    ScriptedPlayer& onlooker = t.add_player(watcher);
    ASSERT_EQ(player.Enter(), client::reply_code::kEnteredGame);
    ASSERT_EQ(onlooker.Enter(), client::reply_code::kEnteredGame);
    player.Ready();
    ASSERT_TRUE(t.run_until([&] { return onlooker.counts[table::game_notice::kDiscard] >= 3; }));
    EXPECT_TRUE(onlooker.faults.empty()) << onlooker.faults.front();

    // The onlooker asks; the player hears the asker and allows it.
    const client::HeadBody ask({ 601, 7, 3, 0 });
    t.link_of(onlooker).Request(table::game_request::kLookAtHandAsk, BytesOf(ask), false);
    const std::deque<Notice>& to_player = t.port.notices[t.session_of(player)];
    ASSERT_FALSE(to_player.empty());
    EXPECT_EQ(to_player.back().id, table::game_notice::kLookAtHandAsk);
    EXPECT_EQ(table::LookAskNotice { 601 }.Encode(), to_player.back().payload);
    // An answer about a user who is not watching this chair is refused and shows nothing.
    EXPECT_EQ(t.link_of(player)
                  .Request(table::game_request::kLookAtHandAnswer,
                           BytesOf(table::LookAnswerBody(player.head(), 999, 1)), true)
                  .code,
              client::reply_code::kFailed);
    t.link_of(player).Request(table::game_request::kLookAtHandAnswer,
                              BytesOf(table::LookAnswerBody(player.head(), 601, 1)), false);
    const std::deque<Notice>& to_onlooker = t.port.notices[t.session_of(onlooker)];
    ASSERT_GE(to_onlooker.size(), 2u);
    EXPECT_EQ(to_onlooker[to_onlooker.size() - 2].id, table::game_notice::kLookAtHandAnswer);
    EXPECT_EQ(to_onlooker.back().id, table::game_notice::kHandTiles);
    std::string refusal;
    std::optional<table::HandTilesNotice> shown =
        table::HandTilesNotice::Parse(platform::ByteReader(to_onlooker.back().payload), {}, refusal);
    ASSERT_TRUE(shown) << refusal;
    EXPECT_EQ(static_cast<std::size_t>(shown->count), player.hand.size());
    std::vector<std::int32_t> faces(shown->tiles.begin(), shown->tiles.begin() + shown->count);
    std::vector<std::int32_t> held = player.hand;
    std::sort(faces.begin(), faces.end());
    std::sort(held.begin(), held.end());
    EXPECT_EQ(faces, held); // the player's faces, not 200s
    EXPECT_EQ(t.port.events_starting("look-answer ").back(), "look-answer 0 1 601");

    // The player withdraws the permission from the player list, unasked: the onlooker hears it
    // and sees no face from then on; a grant of the player's own shows the hand again.
    auto last_answer = [&] {
        for (auto notice = to_onlooker.rbegin(); notice != to_onlooker.rend(); ++notice)
            if (notice->id == table::game_notice::kLookAtHandAnswer)
                return table::LookAnswerNotice::Parse(platform::ByteReader(notice->payload), {}, refusal);
        return std::optional<table::LookAnswerNotice>();
    };
    t.link_of(player).Request(table::game_request::kLookAtHandAnswer,
                              BytesOf(table::LookAnswerBody(player.head(), 601, 0)), false);
    ASSERT_TRUE(last_answer());
    EXPECT_EQ(last_answer()->allowed, 0);
    EXPECT_EQ(last_answer()->asker, 601);
    EXPECT_EQ(t.port.events_starting("look-answer ").back(), "look-answer 0 0 601");
    const int discards = onlooker.counts[table::game_notice::kDiscard];
    ASSERT_TRUE(t.run_until([&] { return onlooker.counts[table::game_notice::kDiscard] >= discards + 2; }));
    EXPECT_TRUE(onlooker.faults.empty()) << onlooker.faults.front();
    t.link_of(player).Request(table::game_request::kLookAtHandAnswer,
                              BytesOf(table::LookAnswerBody(player.head(), 601, 1)), false);
    EXPECT_EQ(last_answer()->allowed, 1);
    EXPECT_EQ(to_onlooker.back().id, table::game_notice::kHandTiles);
    EXPECT_EQ(t.port.events_starting("look-answer ").back(), "look-answer 0 1 601");
    onlooker.AllowLook(true);
    ASSERT_TRUE(t.run_until([&] { return player.results() == 1; }));
    EXPECT_TRUE(onlooker.faults.empty()) << onlooker.faults.front();
    expect_clean(player);
}

TEST(GameTable, SilentClientsGetTheDefaultActionsUntilTheWallRunsOut)
{
    // Four clients that never act: every discard, draw and pass is the table's default, nobody
    // wins, and the hand ends drawn when the wall is empty.
    InProcessTable t(quick(0, 5));
    PlayerPolicy silent;
    silent.silent = true;
    std::vector<ScriptedPlayer*> clients;
    for (int c = 0; c < 4; ++c) {
        clients.push_back(&t.add_player(seat(501 + c, c), silent));
        ASSERT_EQ(clients.back()->Enter(), client::reply_code::kEnteredGame);
    }
    for (ScriptedPlayer* c : clients)
        c->Ready();
    const std::uint32_t start = t.clock.now_ms();
    ASSERT_TRUE(t.run_until([&] { return clients[0]->results() == 1; }));
    EXPECT_EQ(t.port.events_starting("wall-empty").size(), 1u);
    EXPECT_EQ(clients[0]->score_changes[0], (std::array<std::int32_t, 4> {}));
    for (int c = 0; c < 4; ++c) {
        SCOPED_TRACE(testing::Message() << "chair " << c);
        const std::size_t discards =
            t.port.events_starting("timeout " + std::to_string(c) + " discard").size();
        EXPECT_GE(discards, 10u);
        EXPECT_GE(t.port.events_starting("timeout " + std::to_string(c) + " draw").size(), discards - 1);
        // Each default discard sends the client its hand again.
        EXPECT_EQ(clients[static_cast<std::size_t>(c)]->counts[table::game_notice::kHandTiles],
                  1 + static_cast<int>(discards));
        for (const std::string& fault : clients[static_cast<std::size_t>(c)]->faults)
            ADD_FAILURE() << fault;
    }
    EXPECT_TRUE(t.port.events_starting("timeout 0 discard").size() > 0);
    // The first discard waited for the deal, the clock's 20 seconds and the grace.
    const std::vector<std::string>& events = t.port.events;
    EXPECT_TRUE(std::find(events.begin(), events.end(), "discard-failed") == events.end());
    EXPECT_GE(t.clock.now_ms() - start, 31000u);
}


TEST(GameTable, BadRequestsAreRefusedWithTheGamesCodesAndPlayGoesOn)
{
    TableOptions options = quick(-1, 9);
    options.deal = plain_deal();
    InProcessTable t(options);
    PlayerPolicy silent;
    silent.silent = true;
    ScriptedPlayer& client = t.add_player(seat(501, 0), silent);
    ASSERT_EQ(client.Enter(), client::reply_code::kEnteredGame);
    client.Ready();
    t.deliver();
    ASSERT_EQ(client.hand.size(), 14u); // the banker, to discard
    const std::int32_t held = client.hand.front();
    const std::int32_t not_held = [&] {
        for (std::int32_t id = 0;; ++id)
            if (std::find(client.hand.begin(), client.hand.end(), id) == client.hand.end())
                return id;
    }();

    auto discard = [&](std::int32_t tile, int count, table::RequestHead head, std::size_t cut = 0) {
        const std::array<std::int32_t, 1> one { tile };
        table::DiscardBodyValues values;
        values.head = head;
        values.own_chair = 0;
        values.own_user = 501;
        values.tiles = count > 0 ? std::span<const std::int32_t>(one) : std::span<const std::int32_t>();
        const table::DiscardBody body(values);
        Bytes bytes(body.bytes().begin(), body.bytes().end());
        if (count > 1) // a count the bytes do not carry
            std::memcpy(bytes.data() + table::DiscardBody::At::count, &count, 4);
        bytes.resize(bytes.size() - cut);
        return bytes;
    };
    auto meld = [&](std::int32_t source, std::int32_t tile, std::array<std::int32_t, 3> hand,
                    std::int32_t kind) {
        return BytesOf(table::MeldBody({ client.head(), source, tile, hand, kind }));
    };
    const Bytes claim = meld(1, held, { -1, -1, -1 }, 0);
    const Bytes concealed = meld(0, held, { client.hand[1], client.hand[2], client.hand[3] }, 0);
    const Bytes added =
        meld(0, held, { client.hand[1], client.hand[2], client.hand[3] }, table::body_kind::kKongFromHand);
    const Bytes win = BytesOf(table::WinBody({ client.head(), 1, held, table::body_kind::kWinOnDiscard, 0 }));
    const Bytes self_win =
        BytesOf(table::WinBody({ client.head(), 0, not_held, table::body_kind::kWinSelfDrawn, 0 }));
    const Bytes stranger_pass = BytesOf(table::PassBody({ 999, 7, 3, 0 }, 0, 0));
    const Bytes draw = BytesOf(table::DrawBody(client.head(), 0, 501));
    const Bytes look = BytesOf(table::LookAnswerBody(client.head(), 777, 0));
    const Bytes flower = BytesOf(table::FlowerBody(client.head(), held));
    const table::RequestHead other_chair { 90002, 7, 3, 1 };

    struct Case
    {
        const char* what;
        std::int32_t id;
        Bytes body;
        std::int32_t code;
    } cases[] = {
        { "short discard", table::game_request::kDiscard, discard(held, 1, client.head(), 5),
          table::game_reply::kDiscardRefused },
        { "discard of no tile", table::game_request::kDiscard, discard(held, 0, client.head()),
          table::game_reply::kDiscardRefused },
        { "count past the list", table::game_request::kDiscard, discard(held, 65, client.head()),
          table::game_reply::kDiscardRefused },
        { "tile not held", table::game_request::kDiscard, discard(not_held, 1, client.head()),
          table::game_reply::kDiscardRefused },
        { "another chair's discard", table::game_request::kDiscard, discard(held, 1, other_chair),
          table::game_reply::kDiscardRefused },
        { "draw out of turn", table::game_request::kDraw, draw, table::game_reply::kNoTileGiven },
        { "short draw", table::game_request::kDraw, Bytes(40, 0), table::game_reply::kNoTileGiven },
        { "chow", table::game_request::kChow, claim, client::reply_code::kUnsupported },
        { "pong of no discard", table::game_request::kPong, claim, client::reply_code::kFailed },
        { "kong of no discard", table::game_request::kKong, claim, client::reply_code::kFailed },
        { "concealed kong of four kinds", table::game_request::kConcealedKong, concealed,
          client::reply_code::kFailed },
        { "added kong without a pong", table::game_request::kKongClaim, added, client::reply_code::kFailed },
        { "win on no discard", table::game_request::kWin, win, 10100 },
        { "self-drawn win on a tile not held", table::game_request::kWin, self_win, 10100 },
        { "flower that is none", table::game_request::kFlower, flower, table::game_reply::kNoTileGiven },
        { "a stranger's header", table::game_request::kPass, stranger_pass, client::reply_code::kAuthFailed },
        { "answer to nobody's ask", table::game_request::kLookAtHandAnswer, look,
          client::reply_code::kFailed },
        { "look-at-hand from a player", table::game_request::kLookAtHandAsk, BytesOf(client::HeadBody({})),
          client::reply_code::kAuthFailed },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::size_t before = t.port.events_starting("refused").size();
        const LinkReply reply = t.link_of(client).Request(c.id, c.body, true);
        ASSERT_TRUE(reply.answered);
        EXPECT_EQ(reply.code, c.code);
        EXPECT_EQ(t.port.events_starting("refused").size(), before + 1); // logged
    }
    // A session that never entered is nobody; a request that does not wait gets no answer.
    auto& stranger = t.link_of(t.add_player(seat(502, 1)));
    EXPECT_EQ(stranger.Request(table::game_request::kDraw, draw, true).code, client::reply_code::kAuthFailed);
    const std::size_t answers = t.port.answers.size();
    t.link_of(client).Request(table::game_request::kPong, claim, false);
    EXPECT_EQ(t.port.answers.size(), answers);

    // Nothing of that changed the hand: the client's own discard is taken, and the hand plays on.
    EXPECT_EQ(
        t.link_of(client).Request(table::game_request::kDiscard, discard(held, 1, client.head()), true).code,
        table::game_reply::kDone);
    ASSERT_TRUE(t.run_until([&] { return client.results() == 1; }));
    expect_zero_sum(t.port);
}

TEST(GameTable, OnlyTheNextChairMayReportAStalledPlayerAndNobodySpeaksForAnother)
{
    // Chair 0 (the banker) sits silent; chair 3 plays after it and may report it once its time is
    // up, but never report or leave for anybody else, nor chat in another's name.
    TableOptions options = quick(-1, 13);
    options.deal = plain_deal();
    options.deal_wait_ms = 0;
    InProcessTable t(options);
    PlayerPolicy silent;
    silent.silent = true;
    ScriptedPlayer& stalled = t.add_player(seat(501, 0), silent);
    ScriptedPlayer& next = t.add_player(seat(504, 3), silent);
    for (ScriptedPlayer* p : { &stalled, &next }) {
        ASSERT_EQ(p->Enter(), client::reply_code::kEnteredGame);
        p->Ready();
    }
    t.deliver();
    ASSERT_TRUE(t.table.HandRunning());
    auto report = [&](const table::RequestHead& watched) {
        const std::array<std::int32_t, 1> tile { 0 };
        table::DiscardBodyValues values;
        values.head = watched;
        values.report_flag = 1;
        values.own_chair = 3;
        values.own_user = 504;
        values.tiles = tile;
        const table::DiscardBody body(values);
        return t.link_of(next).Request(table::game_request::kDiscard,
                                       Bytes(body.bytes().begin(), body.bytes().end()), true);
    };
    // Too early: answered, nothing happens.
    EXPECT_EQ(report(stalled.head()).code, table::game_reply::kDone);
    EXPECT_EQ(t.port.events_starting("report-ignored 0").size(), 1u);
    // Chair 2 is not the reporter's neighbour: the report is a discard of another chair.
    EXPECT_EQ(report({ 90003, 7, 3, 2 }).code, table::game_reply::kDiscardRefused);
    // A draw in chair 0's name from chair 3 that is no report (its own chair is not chair 3).
    EXPECT_EQ(t.link_of(next)
                  .Request(table::game_request::kDraw, BytesOf(table::DrawBody(stalled.head(), 0, 501)), true)
                  .code,
              table::game_reply::kNoTileGiven);
    // Leaving in another's name leaves nobody.
    client::LeaveGameValues leave;
    leave.target_user = 501;
    leave.room_id = 7;
    leave.table_no = 3;
    leave.own_chair = 3;
    leave.own_user = 504;
    EXPECT_EQ(t.link_of(next)
                  .Request(client::request_id::kLeaveGame, BytesOf(client::LeaveGameBody(leave)), true)
                  .code,
              table::game_reply::kDone);
    EXPECT_EQ(t.port.events_starting("leave-report 3 501").size(), 1u);
    EXPECT_TRUE(t.port.events_starting("left").empty());
    // Chat goes to the others only in the sender's own name.
    const std::size_t to_stalled = t.port.notices[t.session_of(stalled)].size();
    EXPECT_EQ(
        t.link_of(next)
            .Request(client::request_id::kChat, BytesOf(client::ChatBody(stalled.head(), "m", "hi")), true)
            .code,
        client::reply_code::kAuthFailed);
    const client::ChatBody own_line(next.head(), "m", "hi");
    EXPECT_EQ(t.link_of(next).Request(client::request_id::kChat, BytesOf(own_line), true).code,
              table::game_reply::kDone);
    ASSERT_EQ(t.port.notices[t.session_of(stalled)].size(), to_stalled + 1);
    EXPECT_EQ(t.port.notices[t.session_of(stalled)].back().payload, BytesOf(own_line));
    EXPECT_TRUE(t.port.events_starting("discard 0 ").empty());

    // Once chair 0's discard time is over (before the table's own grace), the report acts.
    t.clock.advance(static_cast<std::uint32_t>(options.timing.discard_seconds) * 1000 + 100);
    EXPECT_EQ(report(stalled.head()).code, table::game_reply::kDone);
    EXPECT_EQ(t.port.events_starting("report-discard 0").size(), 1u);
    EXPECT_EQ(t.port.events_starting("discard 0 ").size(), 1u);
    ASSERT_TRUE(t.run_until([&] { return next.results() == 1; }));
    expect_zero_sum(t.port);
}

TEST(GameTable, AVanishedClientIsPlayedByABotAndGetsTheTableBack)
{
    TableOptions options = quick(-1, 21);
    options.bot_delay_ms = 500;
    InProcessTable t(options);
    ScriptedPlayer& first = t.add_player(seat(501, 0));
    ScriptedPlayer::Identity watcher = seat(601, 2);
    watcher.onlooker = true;
    ScriptedPlayer& onlooker = t.add_player(watcher);
    ASSERT_EQ(first.Enter(), client::reply_code::kEnteredGame);
    ASSERT_EQ(onlooker.Enter(), client::reply_code::kEnteredGame);
    first.Ready();
    ASSERT_TRUE(t.run_until([&] { return t.port.events_starting("discard 0 ").size() >= 2; }));
    t.drop(first);
    ASSERT_FALSE(t.port.events_starting("vanished 0").empty());
    // The bot plays the chair on.
    const std::size_t discards = t.port.events_starting("discard 0 ").size();
    ASSERT_TRUE(t.run_until([&] { return t.port.events_starting("discard 0 ").size() >= discards + 2; }));
    ASSERT_TRUE(t.table.HandRunning());

    // The same user enters again: it gets the running table and plays it to its end.
    ScriptedPlayer& again = t.add_player(seat(501, 0));
    ASSERT_EQ(again.Enter(), client::reply_code::kEnteredGame);
    ASSERT_EQ(again.last_game_data.size(), table::CMJTableConfig::kGameDataBytes);
    EXPECT_TRUE(again.config().IsHandRunning());
    std::int32_t ids[64];
    const int n = t.table.Logic().ListHandCards(0, ids, 64);
    EXPECT_EQ(again.hand, std::vector<std::int32_t>(ids, ids + n));
    EXPECT_FALSE(t.port.events_starting("returned").empty());
    ASSERT_TRUE(t.run_until([&] { return again.results() == 1; }));
    expect_clean(again);
    // The onlooker heard the player leave and come back.
    std::vector<std::int32_t> statuses;
    for (const auto& [session, notice] : t.port.sent) {
        if (session == t.session_of(onlooker) && notice.id == table::game_notice::kPlayerStatus) {
            std::string refusal;
            const std::optional<table::PlayerStatusNotice> status =
                table::PlayerStatusNotice::Parse(platform::ByteReader(notice.payload), {}, refusal);
            ASSERT_TRUE(status) << refusal;
            EXPECT_EQ(status->user_id, 501);
            statuses.push_back(status->status);
        }
    }
    EXPECT_EQ(statuses,
              (std::vector<std::int32_t> { table::player_status::kLeft, table::player_status::kReturned }));
    EXPECT_TRUE(onlooker.faults.empty()) << onlooker.faults.front();
}

// After PauseWhileAway a hand stops while a client's chair is away: nothing falls due and no bot
// plays for it, however long the client stays away; its return, or Resume, lets the hand go on.
TEST(GameTable, AfterPauseWhileAwayAHandStopsUntilTheClientReturnsOrItIsResumed)
{
    for (const bool by_command : { false, true }) {
        SCOPED_TRACE(by_command ? "resumed by command" : "resumed by the return");
        TableOptions options = quick(-1, 21);
        options.bot_delay_ms = 500;
        InProcessTable t(options);
        t.table.PauseWhileAway();
        ScriptedPlayer& first = t.add_player(seat(501, 0));
        ASSERT_EQ(first.Enter(), client::reply_code::kEnteredGame);
        first.Ready();
        ASSERT_TRUE(t.run_until([&] { return t.port.events_starting("discard 0 ").size() >= 2; }));
        const std::size_t before = t.port.events.size();
        t.drop(first);
        EXPECT_EQ(t.port.events_starting("paused 0").size(), 1u);
        EXPECT_TRUE(t.table.Paused());
        EXPECT_EQ(t.table.MsToNextDue(), UINT32_MAX);
        t.clock.advance(10 * 60 * 1000);
        t.table.RunDue();
        ASSERT_EQ(t.port.events.size(), before + 2) << t.port.events.back();
        EXPECT_EQ(t.port.events[before], "vanished 0");

        const std::size_t discards = t.port.events_starting("discard ").size();
        if (by_command) {
            t.table.Resume();
            EXPECT_EQ(t.port.events_starting("resumed").size(), 1u);
            // The bot plays the chair on, to the hand's end.
            ASSERT_TRUE(t.run_until([&] { return !t.port.events_starting("result 1 ").empty(); }));
            EXPECT_GT(t.port.events_starting("discard ").size(), discards);
            continue;
        }
        ScriptedPlayer& again = t.add_player(seat(501, 0));
        ASSERT_EQ(again.Enter(), client::reply_code::kEnteredGame);
        EXPECT_FALSE(t.table.Paused());
        EXPECT_EQ(t.port.events_starting("resumed").size(), 1u);
        ASSERT_TRUE(t.run_until([&] { return again.results() == 1; }));
        EXPECT_GT(t.port.events_starting("discard ").size(), discards);
        expect_clean(again);
    }
}


TEST(GameTable, APongHeldForAPossibleWinIsCarriedOutOnceTheWinIsPassed)
{
    // The banker (chair 2) throws its lone red dragon first; chair 1 could win on it but passes,
    // chair 0 pongs it: held (210050) until chair 1 has answered, then carried out.
    const std::array<std::vector<int>, 4> hands { {
        { 35, 35, 21, 23, 25, 27, 7, 9, 17, 19, 32, 33, 34 },
        { 7, 8, 9, 24, 25, 26, 31, 31, 31, 36, 36, 36, 35 },
        { 1, 2, 3, 4, 5, 6, 11, 12, 13, 14, 15, 16, 35, 29 },
        { 1, 1, 11, 11, 21, 21, 2, 12, 22, 3, 13, 23, 37 },
    } };
    for (bool ponger_is_client : { true, false }) {
        SCOPED_TRACE(ponger_is_client ? "a client pongs" : "a bot pongs");
        TableOptions options = quick(-1, 4);
        options.deal = stacked(2, hands);
        InProcessTable t(options);
        PlayerPolicy no_win;
        no_win.win = false;
        // The ponger reads the discard first, the passer after it.
        ScriptedPlayer* ponger = ponger_is_client ? &t.add_player(seat(501, 0)) : nullptr;
        ScriptedPlayer& passer = t.add_player(seat(502, 1), no_win);
        for (ScriptedPlayer* p : { ponger, &passer })
            ASSERT_TRUE(!p || p->Enter() == client::reply_code::kEnteredGame);
        for (ScriptedPlayer* p : { ponger, &passer })
            if (p)
                p->Ready();
        ASSERT_TRUE(t.run_until([&] { return !t.port.events_starting("pong 0 ").empty(); }));
        const std::vector<std::string>& e = t.port.events;
        auto at = [&](const std::string& prefix) {
            return std::find_if(e.begin(), e.end(),
                                [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
        };
        ASSERT_NE(at("discard 2 "), e.end());
        EXPECT_EQ(rules::MJ_GetTileKind(std::stoi(at("discard 2 ")->substr(10)), 0), 35); // the red dragon
        ASSERT_NE(at("held 0"), e.end());
        EXPECT_LT(at("held 0"), at("pass 1"));
        // Repeated by the claimant, bot or client, once the window closed.
        EXPECT_LT(at("pass 1"), at("repeated 0 229025"));
        EXPECT_LT(at("repeated 0 229025"), at("pong 0 "));
        if (ponger) {
            // The claimant heard that the window closed and asked again.
            EXPECT_TRUE(ponger->refusals.empty());
            EXPECT_GE(ponger->counts[table::game_notice::kClaimClosed], 1);
        }
        // The pong was announced and laid for the passer, who never saw the ponger's tiles.
        EXPECT_EQ(passer.counts[table::game_notice::kPong], 1);
        ASSERT_TRUE(t.run_until([&] { return passer.results() == 1; }));
        for (const std::string& fault : passer.faults)
            ADD_FAILURE() << fault;
        if (ponger)
            expect_clean(*ponger);
    }
}

TEST(GameTable, AnAddedKongWaitsForTheChairThatMayRobIt)
{
    // The banker (chair 2) throws a nine; chair 1 pongs it once chair 0, who could win on it with
    // its seven and eight, has passed; chair 1 later draws the fourth nine and adds it to its pong,
    // which chair 0 may then rob.
    const std::array<std::vector<int>, 4> hands { {
        { 34, 34, 34, 35, 35, 35, 1, 2, 3, 17, 17, 7, 8 },
        { 9, 9, 31, 31, 31, 32, 32, 32, 33, 33, 33, 36, 37 },
        { 11, 12, 13, 14, 15, 16, 21, 22, 23, 24, 25, 26, 9, 2 },
        { 1, 1, 11, 11, 27, 27, 28, 29, 18, 19, 36, 37, 4 },
    } };
    for (bool rob : { true, false }) {
        SCOPED_TRACE(rob ? "robbed" : "passed");
        TableOptions options = quick(-1, 4);
        options.deal = stacked(2, hands, { 5, 6, 36, 9 });
        InProcessTable t(options);
        PlayerPolicy policy;
        policy.win = false; // passes the first nine
        policy.rob = rob;
        ScriptedPlayer& robber = t.add_player(seat(501, 0), policy);
        ASSERT_EQ(robber.Enter(), client::reply_code::kEnteredGame);
        robber.Ready();
        ASSERT_TRUE(t.run_until([&] { return robber.results() == 1; }));
        for (const std::string& fault : robber.faults)
            ADD_FAILURE() << fault;
        EXPECT_EQ(t.port.events_starting("held 1").size(), 1u); // the pong waited for chair 0
        EXPECT_EQ(t.port.events_starting("pong 1 ").size(), 1u);
        EXPECT_EQ(t.port.events_starting("kong-called 1 ").size(), 1u);
        EXPECT_TRUE(t.port.events_starting("kong-called 1 ")[0].find("robbable") != std::string::npos);
        EXPECT_EQ(robber.counts[table::game_notice::kKongCalled], 1);
        if (rob) {
            EXPECT_EQ(t.port.events_starting("win 0 ").size(), 1u);
            EXPECT_NE(t.port.events_starting("win 0 ")[0].find("kind 4"), std::string::npos);
            EXPECT_TRUE(t.port.events_starting("added-kong").empty());
            EXPECT_GT(robber.score_changes[0][0], 0);
        } else {
            EXPECT_EQ(t.port.events_starting("added-kong 1 ").size(), 1u);
            EXPECT_EQ(robber.counts[table::game_notice::kUpgradedKong], 1);
        }
        expect_zero_sum(t.port);
    }
}

namespace {

// A client at chair 0 that enters and is ready, and never answers anything after.
ScriptedPlayer& ready_silent_client(InProcessTable& t)
{
    PlayerPolicy silent;
    silent.silent = true;
    ScriptedPlayer& client = t.add_player(seat(501, 0), silent);
    EXPECT_EQ(client.Enter(), client::reply_code::kEnteredGame);
    client.Ready();
    return client;
}

// A table whose bots never wait for the deal, with a client whose deal takes 9.5 s and whose
// actions the server takes over 2 s after they fell due.
TableOptions dealing_client_table(const std::array<std::vector<int>, 4>& hands, int claim_seconds)
{
    TableOptions options = quick(-1, 4);
    options.deal = stacked(1, hands);
    options.deal_wait_ms = 0;
    options.client_deal_ms = 9500;
    options.client_grace_ms = 2000;
    options.timing.claim_seconds = claim_seconds;
    return options;
}

} // namespace

// While a discard lies on the table the turn is the next chair's. A client that comes back during
// the claim window gets data that say so (chair 0 after the banker, chair 1), with the discard
// still the discarder's last and no discard due; the window it can no longer answer runs out, and
// it draws for itself.
TEST(GameTable, AReturnDuringAClaimWindowGetsTheNextChairsTurnAndDrawsWhenTheWindowCloses)
{
    TableOptions options = quick(-1, 4);
    options.deal = stacked(1, lone_honour_hands(1, kPongsEitherHonour));
    options.bot_delay_ms = 500;
    InProcessTable t(options);
    t.table.PauseWhileAway();
    ScriptedPlayer& first = t.add_player(seat(501, 0));
    ASSERT_EQ(first.Enter(), client::reply_code::kEnteredGame);
    first.Ready();
    ASSERT_TRUE(t.run_until([&] { return !t.port.events_starting("discard 1 ").empty(); }));
    const int tile = std::stoi(t.port.events_starting("discard 1 ")[0].substr(10));
    ASSERT_TRUE(tile >= 108 && ((tile - 108) % 7 == 0 || (tile - 108) % 7 == 4))
        << "the banker threw " << tile << ", which chair 0 cannot pong";
    t.drop(first);

    ScriptedPlayer& again = t.add_player(seat(501, 0));
    ASSERT_EQ(again.Enter(), client::reply_code::kEnteredGame);
    EXPECT_EQ(again.config().GetTurnChair(), 0);
    EXPECT_FALSE(again.config().IsStateBit8());
    const rules::MeldBlock* state = again.config().GetGameState();
    ASSERT_NE(state, nullptr);
    ASSERT_EQ(state->discard_counts[1], 1);
    EXPECT_EQ(state->discards[1][0], tile);

    ASSERT_TRUE(t.run_until([&] { return !t.port.events_starting("draw 0 ").empty(); }));
    EXPECT_EQ(t.port.events_starting("claims-timed-out 1").size(), 1u);
    EXPECT_EQ(t.port.events_starting("draw 0 ")[0].find("by-server"), std::string::npos);
    EXPECT_TRUE(again.faults.empty()) << again.faults.front();
}

// A client's action falls due no earlier than the end of its dice and deal (--client-deal), and
// the server acts for it only its grace after that; an action that comes later than the tolerance
// past its due time is logged late. Here the banker, a bot with no deal wait, throws at once, the
// window closes at once, and the client at chair 0 must draw.
TEST(GameTable, AClientsDrawFallsDueAfterItsDealAndOneThatComesLaterIsLoggedLate)
{
    struct Case
    {
        std::uint32_t after_due_ms;
        bool late;
    };
    for (const Case c : { Case { 1500, false }, Case { 3500, true } }) {
        SCOPED_TRACE(c.after_due_ms);
        TableOptions options = dealing_client_table(lone_honour_hands(), 2);
        options.late_tolerance_ms = 2000;
        InProcessTable t(options);
        ScriptedPlayer& client = ready_silent_client(t);
        ASSERT_TRUE(t.run_until([&] { return !t.port.events_starting("hand 1 ").empty(); }));
        const std::uint32_t hand_start = t.clock.now_ms();
        ASSERT_TRUE(t.run_until([&] { return !t.port.events_starting("discard 1 ").empty(); }));
        t.deliver();
        ASSERT_LT(t.clock.now_ms() - hand_start, 1000u) << "the bot waited for the deal";
        // The window closed during the client's deal: nothing is due of it until the deal ends,
        // and the server does not draw for it before the due time plus the claim seconds and grace.
        EXPECT_EQ(t.table.MsToNextDue(), hand_start + 9500 + 2000 + 2000 - t.clock.now_ms());
        t.clock.advance(hand_start + 9500 + c.after_due_ms - t.clock.now_ms());
        t.table.RunDue();
        const auto reply = client.Send(table::game_request::kDraw,
                                       BytesOf(table::DrawBody(client.head(), 0, 501)), true);
        EXPECT_EQ(reply.code, table::game_reply::kDone);
        EXPECT_TRUE(t.port.events_starting("timeout 0").empty());
        const std::vector<std::string> late = t.port.events_starting("late ");
        if (c.late)
            EXPECT_EQ(late, std::vector<std::string> { "late 0 draw 3.5 s" });
        else
            EXPECT_TRUE(late.empty()) << late.front();
    }
}

// A client offered 碰 on a discard thrown while it dealt, which never answers: when the claim
// seconds ended before its deal had been shown, its clock ran out unseen and the server's pass
// for it is logged as a lapse; when they outlast the deal, the client let them run out: a time-out.
TEST(GameTable, AnOfferWhoseTimeEndedDuringTheClientsDealLapsesAndALongerOneTimesOut)
{
    struct Case
    {
        int claim_seconds;
        const char* logged;
    };
    for (const Case c : { Case { 2, "lapsed 0 pass" }, Case { 12, "timeout 0 pass" } }) {
        SCOPED_TRACE(c.claim_seconds);
        InProcessTable t(dealing_client_table(lone_honour_hands(1, kPongsEitherHonour), c.claim_seconds));
        ready_silent_client(t);
        ASSERT_TRUE(t.run_until([&] { return !t.port.events_starting("discard 1 ").empty(); }));
        ASSERT_TRUE(t.run_until([&] { return !t.port.events_starting(c.logged).empty(); }));
        const std::string other = std::string(c.logged).rfind("lapsed", 0) == 0 ? "timeout 0" : "lapsed 0";
        EXPECT_TRUE(t.port.events_starting(other).empty());
    }
}

// With a list of bankers every hand's banker is the list's next chair, whoever won.
TEST(GameTable, TheBankersListNamesEachHandsBanker)
{
    TableOptions options = quick(4, 3, 5);
    options.bankers = { 2, 0, 3 };
    InProcessTable t(options);
    t.table.RunDue();
    ASSERT_TRUE(t.run_until([&] { return t.port.finished; }));
    std::vector<int> bankers;
    for (const std::string& line : t.port.events_starting("hand "))
        bankers.push_back(std::atoi(line.c_str() + line.find(" banker ") + 8));
    EXPECT_EQ(bankers, (std::vector<int> { 2, 0, 3, 2, 0 }));
    expect_zero_sum(t.port);
}

namespace {

// The banker (chair 2) throws its lone red dragon first, and chairs 0 and 1 both wait on it alone.
const std::array<std::vector<int>, 4> kTwoWinOnOneDiscard { {
    { 1, 2, 3, 11, 12, 13, 21, 22, 23, 33, 33, 33, 35 },
    { 7, 8, 9, 24, 25, 26, 31, 31, 31, 36, 36, 36, 35 },
    { 1, 2, 3, 4, 5, 6, 11, 12, 13, 14, 15, 16, 35, 29 },
    { 1, 1, 11, 11, 21, 21, 2, 12, 22, 3, 13, 23, 37 },
} };

TableOptions several_winners(int bots)
{
    TableOptions options = quick(bots, 4);
    options.deal = stacked(2, kTwoWinOnOneDiscard);
    options.several_winners_percent = 100;
    return options;
}

std::vector<std::string>::const_iterator first_line(const std::vector<std::string>& lines,
                                                    const std::string& prefix)
{
    return std::find_if(lines.begin(), lines.end(),
                        [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
}

// The result record the table sent the player last.
rules::QuliResultRecord last_result(const InProcessTable& t, const ScriptedPlayer& player)
{
    rules::QuliResultRecord record {};
    for (const auto& [session, notice] : t.port.sent)
        if (session == t.session_of(player) && notice.id == table::game_notice::kGameResult &&
            notice.payload.size() >= sizeof record)
            std::memcpy(&record, notice.payload.data(), sizeof record);
    return record;
}

} // namespace

// With several winners the client's win on the discard that the bot at chair 1 may also win on
// waits (210050); the bot answers after the client and passes, the client hears that the window
// closed and repeats its win, and both win. A client that does not repeat loses the win: the claim
// lapses and the discard passes on to chair 1's draw.
TEST(GameTable, AQueuedWinIsCarriedOutWhenItsClaimantRepeatsItAndLapsesWhenNot)
{
    for (bool repeat : { true, false }) {
        SCOPED_TRACE(repeat ? "repeated" : "not repeated");
        InProcessTable t(several_winners(-1));
        PlayerPolicy policy;
        policy.repeat = repeat;
        ScriptedPlayer& client = t.add_player(seat(501, 0), policy);
        ASSERT_EQ(client.Enter(), client::reply_code::kEnteredGame);
        client.Ready();
        ASSERT_TRUE(t.run_until([&] { return client.results() == 1; }));
        const std::vector<std::string>& e = t.port.events;
        EXPECT_NE(first_line(e, "several-winners 1"), e.end());
        const auto offered = first_line(e, "wins-offered 0 1");
        ASSERT_NE(offered, e.end());
        EXPECT_EQ(*std::prev(offered), *first_line(e, "discard 2 "));
        const auto held = first_line(e, "held 0 229080");
        ASSERT_NE(held, e.end());
        EXPECT_LT(offered, held);
        EXPECT_GE(client.counts[table::game_notice::kClaimClosed], 1);
        for (const std::string& fault : client.faults)
            ADD_FAILURE() << fault;
        if (repeat) {
            const auto repeated = first_line(e, "repeated 0 229080");
            ASSERT_NE(repeated, e.end());
            EXPECT_LT(held, repeated);
            const auto win = first_line(e, "win ");
            ASSERT_NE(win, e.end());
            EXPECT_LT(repeated, win);
            EXPECT_EQ(win->substr(0, 6), "win 0 ");
            EXPECT_EQ(std::next(win)->substr(0, 6), "win 1 ");
            ASSERT_EQ(client.score_changes.size(), 1u);
            EXPECT_GT(client.score_changes[0][0], 0);
            // The result names both winners (this game's scoring pays the first).
            const rules::QuliResultRecord result = last_result(t, client);
            EXPECT_EQ(result.mj.winners, 2);
            EXPECT_GT(result.mj.winner_flags[0], 0);
            EXPECT_GT(result.mj.winner_flags[1], 0);
            EXPECT_TRUE(client.refusals.empty());
            EXPECT_EQ(first_line(e, "held-lapsed"), e.end());
        } else {
            const auto lapsed = first_line(e, "held-lapsed 0");
            ASSERT_NE(lapsed, e.end());
            EXPECT_EQ(first_line(e, "repeated "), e.end());
            const auto next = first_line(e, "draw 1 ");
            ASSERT_NE(next, e.end());
            EXPECT_LT(lapsed, next);
            EXPECT_TRUE(
                std::none_of(held, lapsed, [](const std::string& l) { return l.rfind("win ", 0) == 0; }));
        }
        expect_zero_sum(t.port);
    }
}

// The client repeats its queued win at the end of its own countdown, while another client that
// may win has not answered: inside the rules' hold the win waits again (210050), after it the
// repeat is carried out, and every chair that can win on the tile wins.
TEST(GameTable, AWinRepeatedBeforeTheWindowClosedWaitsOrIsCarriedOutByTheRulesTime)
{
    InProcessTable t(several_winners(2));
    ScriptedPlayer& claimant = t.add_player(seat(501, 0));
    PlayerPolicy silent;
    silent.silent = true;
    ScriptedPlayer& other = t.add_player(seat(502, 1), silent);
    for (ScriptedPlayer* p : { &claimant, &other }) {
        ASSERT_EQ(p->Enter(), client::reply_code::kEnteredGame);
        p->Ready();
    }
    ASSERT_TRUE(t.run_until([&] { return !t.port.events_starting("held 0 229080").empty(); }));
    const std::string discard = t.port.events_starting("discard 2 ").at(0);
    const std::int32_t tile = std::stoi(discard.substr(10));
    const Bytes win =
        BytesOf(table::WinBody({ claimant.head(), 2, tile, table::body_kind::kWinOnDiscard, 0 }));
    EXPECT_EQ(t.link_of(claimant).Request(table::game_request::kWin, win, true).code,
              table::game_reply::kWaitForOthers);
    EXPECT_EQ(t.port.events_starting("repeated 0 229080").size(), 1u);
    EXPECT_EQ(t.port.events_starting("held 0 229080").size(), 2u);
    // The claim seconds (10) have run out at the client; the table's own deadline is later.
    t.clock.advance(9500);
    EXPECT_EQ(t.link_of(claimant).Request(table::game_request::kWin, win, true).code,
              table::game_reply::kDone);
    EXPECT_EQ(t.port.events_starting("win 0 " + std::to_string(tile)).size(), 1u);
    EXPECT_EQ(t.port.events_starting("win 1 " + std::to_string(tile)).size(), 1u);
    EXPECT_TRUE(t.port.events_starting("held-lapsed").empty());
    ASSERT_TRUE(t.run_until([&] { return claimant.results() == 1 && other.results() == 1; }));
}

// Four bots, several winners: the first bot's win waits for the second, whose win then settles
// both; the table goes on to its end.
TEST(GameTable, BotsAloneWinTogetherOnOneDiscard)
{
    InProcessTable t(several_winners(4));
    t.table.RunDue();
    ASSERT_TRUE(t.run_until([&] { return !t.port.events_starting("result 1 ").empty(); }));
    EXPECT_EQ(t.port.events_starting("wins-offered 0 1").size(), 1u);
    EXPECT_EQ(t.port.events_starting("held 1 229080").size(), 1u);
    EXPECT_EQ(t.port.events_starting("win ").size(), 2u);
    expect_zero_sum(t.port);
}
