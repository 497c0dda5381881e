/*
 * Plays whole hands of the game against the real logic, with seeded choices in place of players.
 * PlayHand starts a hand and loops: a chair wins, declares kongs or discards, the other chairs may
 * claim the discard, and otherwise the next chair draws. Requests pass through the logic's own
 * checks before they are executed, so a refusal sends the player on to the next choice. The clock
 * is a fake one moved by hand, and the outcome is gathered in a HandRecord. Once a hand is over,
 * Finish settles it and ends the game in the logic, so that PlayHand can be called again.
 */
#pragma once
// A headless table for the tests and benchmarks: four players with simple seeded habits driven
// through the rules chain as a table's host would drive it - deal, draws, discards, claims, kongs
// with their replacement draws, wins on a discard, self-drawn or robbing a kong, the drawn game on
// an empty wall, settlement and the next hand.

#include "platform/Clock.h"
#include "rules/CQuliGameLogic.h"
#include "rules/MJClaim.h"
#include "rules/RandomSource.h"

#include <memory>
#include <random>
#include <vector>

namespace rules_test {

using namespace rules;

// Stuck is the starting value, and it stays when the start is refused, the step limit is reached,
// a discard cannot be removed or the claim window fails to close.
enum class HandEnd
{
    Discard,
    SelfDrawn,
    RobKong,
    Draw,
    Stuck
};

// Chairs are -1 until known. A source is set only for a win on a discard or on a robbed kong,
// since a self-drawn win has no paying discarder. The byte vectors are filled by Finish and stay
// empty when PlayHand returns without it.
struct HandRecord
{
    HandEnd end { HandEnd::Stuck };
    int banker { -1 };
    int winner { -1 };
    int source { -1 };
    int kongs { 0 };
    int pengs { 0 };
    int discards { 0 };
    std::vector<std::uint8_t> result;
    std::vector<std::uint8_t> seatInfo;
    std::vector<std::uint8_t> briefInfo;
};

// A logic whose wall and dice the test may fix.
class ScriptedLogic : public CQuliGameLogic
{
public:
    std::vector<std::int32_t> wall;
    std::array<int, 4> dice { 0, 0, 0, 0 };
    // An empty wall means the logic shuffles for itself. A filled one is used again for each later
    // hand until the test clears it.
    int ShuffleWall() override { return wall.empty() ? CQuliGameLogic::ShuffleWall() : SetWall(wall); }
    int RollDice() override
    {
        // Only the first die decides: 0 there means roll as usual, and any other value fixes all
        // four.
        if (dice[0] == 0) {
            return CQuliGameLogic::RollDice();
        }
        SetDice(dice[0], dice[1], dice[2], dice[3]);
        return 1;
    }
    int PickFirstBanker() override
    {
        return forcedBanker >= 0 ? forcedBanker : CQuliGameLogic::PickFirstBanker();
    }
    int forcedBanker { -1 };
};

class TableDriver
{
public:
    // The logic's random source and m_rng get the same seed but are separate, so the players'
    // choices take no numbers from the one used for the wall and dice. The source is set by a free
    // function and does not belong to this table.
    explicit TableDriver(std::uint64_t seed) : m_rng(seed)
    {
        UT_SetRandomSource(std::make_unique<SeededRandom>(seed));
        m_logic.SetClock(m_clock);
        for (int c = 0; c < 4; ++c) {
            auto player = std::make_unique<LogicPlayer>();
            player->user_id = 1001 + c;
            player->score = 1000;
            player->deposit = 5000;
            m_logic.SeatPlayer(c, std::move(player));
        }
    }

    ScriptedLogic& logic() { return m_logic; }
    platform::FakeClock& clock() { return m_clock; }
    // Chance in percent that a player claims a peng it is offered.
    int pengChance { 70 };

    StartValues startValues() const
    {
        StartValues v;
        v.start_value = 1;
        // The score limits are wide so that players who start at 1000 are not refused after a long
        // run of lost hands.
        v.min_score = -1000000;
        v.max_score = 1000000;
        return v;
    }

    // Plays one hand from the deal to the settlement. The variables chair and drawn carry the
    // state between steps: who must discard, and which tile that chair has just taken, or -1 after
    // a peng.
    HandRecord PlayHand()
    {
        HandRecord record;
        int outChair = -1;
        if (m_logic.StartGame(&outChair, startValues(), 1) != 1) {
            return record;
        }
        record.banker = m_logic.Banker();
        int chair = m_logic.GetCurrentChair();
        // The opening chair has not drawn a tile of its own, so its first hand tile stands in for
        // one when a win or a kong is tried.
        int drawn = m_logic.GetFirstHandCard(chair);
        // The limit ends a hand that makes no progress, so a fault in the rules gives a Stuck
        // record and not an endless loop.
        for (int step = 0; step < 1000; ++step) {
            m_clock.advance(300);
            const Turn turn = TakeTurn(chair, drawn, record);
            if (turn.over) {
                return Finish(record);
            }
            // The discard is on the table: claims, then the next chair draws.
            const Claim claim = ResolveClaims(chair, turn.discard, record);
            if (claim.over) {
                return Finish(record);
            }
            // A claim moves the turn to the claimant, who discards without an ordinary draw, so
            // the claim window and the wall are passed by.
            if (claim.chair >= 0) {
                chair = claim.chair;
                drawn = claim.drawn;
                continue;
            }
            m_clock.advance(static_cast<std::uint32_t>(10 * 1000)); // the claim window runs out
            // Ten seconds should be enough to close the window, so a window still open here ends
            // the hand as Stuck.
            if (!m_logic.IsClaimWindowOver(m_logic.GetNextChair(chair))) {
                return record;
            }
            chair = m_logic.PassTurn();
            m_logic.SetCurrentChair(chair);
            // DrawTile answers a place in the wall, not a tile id; the id is looked up below. A
            // negative place means the wall is used up, which makes a drawn game.
            const int position = m_logic.DrawTile(chair);
            if (position < 0) {
                m_logic.SetResultKindDraw(0);
                record.end = HandEnd::Draw;
                return Finish(record);
            }
            m_logic.SetAwaitDiscard();
            drawn = m_logic.GetCardIdAt(position);
        }
        return record;
    }

private:
    struct Turn
    {
        bool over { false };
        int discard { -1 };
    };
    struct Claim
    {
        bool over { false };
        int chair { -1 };
        int drawn { -1 };
    };

    std::vector<int> Hand(int chair) const
    {
        std::int32_t ids[64];
        const int n = m_logic.ListHandCards(chair, ids, 64);
        return std::vector<int>(ids, ids + n);
    }

    int KindOf(int id) const { return MJ_GetTileKind(id, 0); }

    // The turn of a chair that must discard: win, kong, or discard.
    Turn TakeTurn(int chair, int drawn, HandRecord& record)
    {
        for (int guard = 0; guard < 8; ++guard) {
            if (drawn >= 0 && m_logic.CanSelfDrawHu(chair, drawn)) {
                MJRequest hu;
                hu.v[3] = chair;
                hu.v[4] = chair;
                hu.v[5] = drawn;
                // Place 6 of a win request tells how it was won: 2 for self-drawn, 1 on a discard
                // and 4 when robbing a kong. Places 3, 4 and 5 hold the winner, the chair the tile
                // came from and the tile.
                hu.v[6] = 2;
                if (m_logic.CheckHuRequest(hu) && m_logic.ExecHu(hu) > 0) {
                    record.end = HandEnd::SelfDrawn;
                    record.winner = chair;
                    return { true, -1 };
                }
            }
            const int kongTile = TryKong(chair, drawn, record);
            if (kongTile == -2) {
                return { true, -1 }; // robbed or the wall ran out
            }
            if (kongTile < 0) {
                break;
            }
            drawn = kongTile;
        }
        const int tile = ChooseDiscard(chair);
        std::int32_t ids[64];
        // The remaining slots are marked empty so that exactly one tile leaves the hand.
        UT_FillInvalid(ids, 64);
        ids[0] = tile;
        if (m_logic.RemoveHandTiles(chair, ids) < 0) {
            return { true, -1 };
        }
        // This comes after the tile has left the hand and before the claims are read, since
        // ClaimOptions is asked about this discard.
        m_logic.OnCardsPlayed();
        ++record.discards;
        return { false, tile };
    }

    // A concealed or added kong when the hand holds one; answers the replacement tile, -1 for no
    // kong, -2 when the hand ended.
    int TryKong(int chair, int drawn, HandRecord& record)
    {
        const std::vector<int> hand = Hand(chair);
        const MJTileCounts counts = m_logic.HandCounts(chair);
        for (int id : hand) {
            // Four of a kind in the hand make a concealed kong, which is tried before an added
            // one. If the logic refuses it, the method gives up at once and tries no other kong.
            if (counts[static_cast<std::size_t>(KindOf(id))] != 4) {
                continue;
            }
            MJRequest kong;
            kong.v[3] = chair;
            kong.v[4] = chair;
            int n = 0;
            for (int other : hand) {
                if (KindOf(other) == KindOf(id) && other != id && n < 3) {
                    kong.v[6 + n++] = other;
                }
            }
            kong.v[5] = id;
            if (!m_logic.CheckAnGangRequest(kong)) {
                return -1;
            }
            m_logic.ExecAnGang(kong);
            ++record.kongs;
            return ReplacementDraw(chair, record);
        }
        if (drawn < 0) {
            return -1;
        }
        // An added kong needs an earlier peng of the same kind as the drawn tile, and the tile
        // must still be in the hand. Only the drawn tile is tried, so a matching tile kept from
        // before is left alone.
        for (const MeldRecord& peng : m_logic.Pengs(chair)) {
            if (KindOf(peng.tiles[0]) != KindOf(drawn) || !m_logic.IsCardInHand(chair, drawn)) {
                continue;
            }
            MJRequest kong;
            kong.v[3] = chair;
            kong.v[4] = chair;
            kong.v[5] = drawn;
            for (int i = 0; i < 3; ++i) {
                kong.v[6 + i] = peng.tiles[i];
            }
            if (!m_logic.CheckBuGangRequest(kong)) {
                return -1;
            }
            MJRequest pending;
            pending.v[3] = chair;
            pending.v[4] = chair;
            pending.v[5] = drawn;
            pending.v[6] = 2;
            // The kong is first made pending and offered to the others. It is executed and counted
            // only if nobody robs it, so a robbed kong does not raise record.kongs.
            m_logic.SetPendingKong(pending);
            if (RobAddedKong(chair, drawn, record)) {
                return -2;
            }
            m_logic.ExecBuGang(kong);
            ++record.kongs;
            return ReplacementDraw(chair, record);
        }
        return -1;
    }

    bool RobAddedKong(int owner, int tile, HandRecord& record)
    {
        MJRequest probe;
        probe.v[3] = owner;
        probe.v[4] = owner;
        probe.v[5] = tile;
        std::int32_t out[8] = {};
        if (m_logic.ListHuClaimants(probe, out) == 0) {
            return false;
        }
        for (int c = 0; c < 4; ++c) {
            // The answers for the chairs start at place 4, so chair 2 is read from out[6]. Bit 8
            // marks a chair that can win on the tile.
            if (c == owner || !(out[4 + c] & 8)) {
                continue;
            }
            MJRequest hu;
            hu.v[3] = c;
            hu.v[4] = owner;
            hu.v[5] = tile;
            hu.v[6] = 4;
            hu.v[7] = 2;
            if (m_logic.CheckHuRequest(hu) && m_logic.ExecHu(hu) > 0) {
                record.end = HandEnd::RobKong;
                // The winner is read back from the logic and not taken from c, because the request
                // may settle between several winners.
                record.winner = m_logic.FirstWinner();
                record.source = owner;
                return true;
            }
        }
        return false;
    }

    // Shared by concealed, added and exposed kongs. An empty wall turns the hand into a draw here,
    // and -2 tells the caller to stop, apart from the -1 that means no kong.
    int ReplacementDraw(int chair, HandRecord& record)
    {
        const int tile = m_logic.DrawFromTail(chair);
        if (tile < 0) {
            m_logic.SetResultKindDraw(0);
            record.end = HandEnd::Draw;
            return -2;
        }
        return tile;
    }

    // Keeps pairs and neighbours; throws the loneliest tile (ties broken by the player's dice).
    int ChooseDiscard(int chair)
    {
        const std::vector<int> hand = Hand(chair);
        const MJTileCounts counts = m_logic.HandCounts(chair);
        int best = hand.front();
        int bestScore = 1 << 30;
        for (int id : hand) {
            const int k = KindOf(id);
            int score = 4 * (counts[static_cast<std::size_t>(k)] - 1);
            if (k < 30) {
                for (int d : { -2, -1, 1, 2 }) {
                    const int n = k + d;
                    // Kinds such as 10 and 20 do not exist, and a neighbour must share the suit.
                    // From 9 a step of two gives 11, another suit, and from 11 a step back gives
                    // 10, which the last test drops.
                    if (n >= 1 && n < 30 && n / 10 == k / 10 && n % 10 != 0) {
                        score += counts[static_cast<std::size_t>(n)] * (d == -1 || d == 1 ? 2 : 1);
                    }
                }
            }
            // Multiplying by 8 leaves room for a random 0 to 7 that settles ties without changing
            // the order: score 3 becomes 24 to 31 and score 4 becomes 32 to 39.
            score = score * 8 + static_cast<int>(m_rng() % 8);
            if (score < bestScore) {
                bestScore = score;
                best = id;
            }
        }
        return best;
    }

    // Wins are settled before any kong or peng is looked at. After that the chairs are asked from
    // 0 to 3, a kong before a peng, and the first accepted claim ends the search.
    Claim ResolveClaims(int discarder, int tile, HandRecord& record)
    {
        // Wins first: the first claimant's request runs the arbitration among all winners.
        for (int c = 0; c < 4; ++c) {
            if (c == discarder || !(m_logic.ClaimOptions(c) & kClaimHu)) {
                continue;
            }
            MJRequest hu;
            hu.v[3] = c;
            hu.v[4] = discarder;
            hu.v[5] = tile;
            hu.v[6] = 1;
            if (m_logic.CheckHuRequest(hu) && m_logic.ExecHu(hu) > 0) {
                record.end = HandEnd::Discard;
                record.winner = m_logic.FirstWinner();
                record.source = discarder;
                return { true, -1, -1 };
            }
        }
        for (int c = 0; c < 4; ++c) {
            const int options = m_logic.ClaimOptions(c);
            if (c == discarder || !(options & (kClaimKong | kClaimPeng))) {
                continue;
            }
            std::vector<int> same;
            for (int id : Hand(c)) {
                if (KindOf(id) == KindOf(tile)) {
                    same.push_back(id);
                }
            }
            MJRequest claim;
            claim.v[3] = c;
            claim.v[4] = discarder;
            claim.v[5] = tile;
            if ((options & kClaimKong) && same.size() >= 3) {
                for (int i = 0; i < 3; ++i) {
                    claim.v[6 + i] = same[static_cast<std::size_t>(i)];
                }
                // A kong must wait if another chair can still win on the tile. If it is held back,
                // the same chair may still try a peng below.
                if (m_logic.CheckMingGangRequest(claim) && !m_logic.CanOtherWinOnDiscard(claim)) {
                    m_logic.ExecMingGang(claim);
                    ++record.kongs;
                    const int drawn = ReplacementDraw(c, record);
                    if (drawn == -2) {
                        return { true, -1, -1 };
                    }
                    return { false, c, drawn };
                }
            }
            // The random number is drawn last, only when a peng is possible. Moving it forward
            // would shift the sequence and change how a seed plays out.
            if ((options & kClaimPeng) && same.size() >= 2 && static_cast<int>(m_rng() % 100) < pengChance) {
                claim.v[6] = same[0];
                claim.v[7] = same[1];
                claim.v[8] = -1;
                if (m_logic.CheckPengRequest(claim) && !m_logic.IsHuClaimPending(claim)) {
                    m_logic.ExecPeng(claim);
                    ++record.pengs;
                    return { false, c, -1 };
                }
            }
            // A chair that had a kong or peng on offer and made neither must say so, or the logic
            // would still count its claim as open.
            m_logic.OnChairPass(c, 0);
        }
        return {};
    }

    // The order matters: the status is set to hand over before the sizes are asked and the records
    // written, and EndGame comes last because it takes the finished result. The reference returned
    // is to the caller's own record, which PlayHand copies out.
    HandRecord& Finish(HandRecord& record)
    {
        if (record.end != HandEnd::Draw) {
            m_logic.GetHuResultFlags();
        }
        m_logic.SetStatus(kStatusHandOver);
        record.result.assign(static_cast<std::size_t>(m_logic.GetResultSize()), 0);
        TitleMap titles;
        m_logic.FinishGame(record.result.data(), 0, 0, 0, titles);
        // The two info buffers start as 0xAB and not as zero, so that bytes the fill leaves alone
        // can be told from zeros it wrote.
        record.seatInfo.assign(static_cast<std::size_t>(m_logic.GetSeatInfoSize()), 0xAB);
        m_logic.FillSeatInfo(record.seatInfo.data(), m_logic.GetSeatInfoSize(), 0, 0);
        record.briefInfo.assign(static_cast<std::size_t>(m_logic.GetBriefInfoSize()), 0xAB);
        m_logic.FillBriefInfo(record.briefInfo.data(), m_logic.GetBriefInfoSize(), 0, 0);
        m_logic.EndGame(record.result.data(), 0);
        return record;
    }

    // Declared before m_logic so that it outlives it: the logic is given this clock by reference
    // and sees each later advance.
    platform::FakeClock m_clock { 1000 };
    ScriptedLogic m_logic;
    std::mt19937_64 m_rng;
};

} // namespace rules_test
