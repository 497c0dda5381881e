/*
 * Scores a hand by the best way to split its concealed tiles, and bases a bot's discard and claim
 * decisions on comparing such scores. ShapeValue adds up three suits, each solved by the memoized
 * search in BestSuit, and the honours, then grants the eye once for the whole hand. The choices
 * about pongs and kongs weigh the score after the claim against the score without it, with a tie
 * going to the claim. Only ChooseDiscard advances the generator, so the order of those calls
 * decides how ties fall in a repeated game.
 */
#include "tools/testserver/TableBot.h"

#include <algorithm>
#include <array>
#include <unordered_map>
#include <vector>

namespace testserver {

namespace {

using rules::MJTileCounts;

// Weights of the shape.
constexpr int kMeld = 100;       // a triplet or a run
constexpr int kEye = 40;         // the one pair that would finish the hand
constexpr int kPair = 25;        // every further pair
constexpr int kOpenPartial = 20; // two neighbours with both ends open
constexpr int kEdgePartial = 12; // 1-2 or 8-9
constexpr int kGapPartial = 15;  // two tiles one apart
constexpr int kLoneTileMax = 3;  // the most a single tile is worth
constexpr int kSuits = 3;
constexpr int kSuitKinds = 9;
constexpr int kFirstHonour = 31;
constexpr int kLastHonour = 37;

// The index is zero-based: index 0 is a 1, worth 1, and index 4 is a 5, worth 3.
int SingleValue(int index)
{
    const int value = index + 1;
    if (value >= 3 && value <= 7)
        return kLoneTileMax;
    return (value == 2 || value == 8) ? 2 : 1;
}

using Suit = std::array<int, kSuitKinds>;

// Reads the nine counts as base-5 digits and puts the eye flag in the lowest bit, so different
// states get different keys. The largest key is below 5^9 * 2 = 3906250 and fits 32 bits.
std::uint32_t CodeOf(const Suit& c, bool eye)
{
    std::uint32_t code = 0;
    for (int n : c)
        code = code * 5 + static_cast<std::uint32_t>(std::clamp(n, 0, 4));
    return code * 2 + (eye ? 1 : 0);
}

// The best value of one suit's counts; `eye` when the suit may still take the eye.
int BestSuit(Suit& c, bool eye)
{
    // A result depends only on the counts, the eye flag and the fixed weights, so entries stay
    // valid across hands and bots.
    static std::unordered_map<std::uint32_t, int> memo;
    int i = 0;
    while (i < kSuitKinds && c[static_cast<std::size_t>(i)] == 0)
        ++i;
    if (i == kSuitKinds)
        return 0;
    const std::uint32_t key = CodeOf(c, eye);
    if (auto found = memo.find(key); found != memo.end())
        return found->second;
    auto at = [&](int k) -> int& { return c[static_cast<std::size_t>(k)]; };
    int best = 0;
    // Removes the tiles, solves the rest and puts the tiles back, so c is unchanged for the next
    // option and for the caller. Every option uses the lowest tile left, which makes the recursion
    // end. For 2, 3, 4, 4 the run and a lone 4 give 100 + 3 = 103, which beats 2-3 with the eye at
    // 20 + 40 = 60.
    auto take = [&](std::initializer_list<int> kinds, int value, bool eye_after) {
        for (int k : kinds)
            --at(k);
        best = std::max(best, value + BestSuit(c, eye_after));
        for (int k : kinds)
            ++at(k);
    };
    if (at(i) >= 3)
        take({ i, i, i }, kMeld, eye);
    if (i + 2 < kSuitKinds && at(i + 1) && at(i + 2))
        take({ i, i + 1, i + 2 }, kMeld, eye);
    // The first pair takes the eye if it is still free, and later pairs in the suit then count as
    // plain ones.
    if (at(i) >= 2)
        take({ i, i }, eye ? kEye : kPair, false);
    if (i + 1 < kSuitKinds && at(i + 1))
        take({ i, i + 1 }, (i == 0 || i + 1 == kSuitKinds - 1) ? kEdgePartial : kOpenPartial, eye);
    if (i + 2 < kSuitKinds && at(i + 2))
        take({ i, i + 2 }, kGapPartial, eye);
    take({ i }, SingleValue(i), eye);
    memo.emplace(key, best);
    return best;
}

int BestDiscardValue(MJTileCounts counts)
{
    int best = -1;
    for (int k = 1; k <= kLastHonour; ++k) {
        if (counts[static_cast<std::size_t>(k)] <= 0)
            continue;
        --counts[static_cast<std::size_t>(k)];
        best = std::max(best, ShapeValue(counts));
        ++counts[static_cast<std::size_t>(k)];
    }
    // With no tile to throw, best is still -1 and the shape of the counts as given is returned.
    return best < 0 ? ShapeValue(counts) : best;
}

// Does not stop at zero, so callers first make sure that n tiles of the kind are held.
MJTileCounts Without(MJTileCounts counts, int kind, int n)
{
    if (rules::MJ_IsCountKind(kind))
        counts[static_cast<std::size_t>(kind)] -= n;
    return counts;
}

} // namespace

int ShapeValue(const MJTileCounts& counts)
{
    int total = 0;
    int eye_gain = 0;
    for (int s = 0; s < kSuits; ++s) {
        Suit c {};
        for (int v = 0; v < kSuitKinds; ++v)
            c[static_cast<std::size_t>(v)] =
                std::clamp(counts[static_cast<std::size_t>(s * 10 + v + 1)], 0, 4);
        const int plain = BestSuit(c, false);
        total += plain;
        // Only the largest gain is kept, because a hand has one eye. A pair of 5s and an honour
        // pair give 25 + 25 plain and a gain of 15, in total 65, or one eye and one further pair.
        eye_gain = std::max(eye_gain, BestSuit(c, true) - plain);
    }
    for (int k = kFirstHonour; k <= kLastHonour; ++k) {
        const int n = counts[static_cast<std::size_t>(k)];
        if (n >= 3) {
            total += kMeld;
        } else if (n == 2) {
            total += kPair;
            eye_gain = std::max(eye_gain, kEye - kPair);
        }
    }
    return total + eye_gain;
}

int TableBot::ChooseDiscard(rules::CQuliGameLogic& logic, int chair)
{
    std::int32_t ids[64];
    const int n = logic.ListHandCards(chair, ids, 64);
    MJTileCounts counts = logic.HandCounts(chair);
    int best = -1;
    std::vector<int> candidates;
    for (int i = 0; i < n; ++i) {
        const int kind = rules::MJ_GetTileKind(ids[i], rules::CQuliGameLogic::kRuleWord);
        if (!rules::MJ_IsCountKind(kind) || counts[static_cast<std::size_t>(kind)] <= 0)
            continue;
        // One id per kind enters the draw; otherwise a tied pair would be twice as likely to be
        // thrown as a tied single tile.
        if (std::any_of(candidates.begin(), candidates.end(), [&](int id) {
                return rules::MJ_IsSameKind(id, ids[i], rules::CQuliGameLogic::kRuleWord);
            }))
            continue;
        const int value = ShapeValue(Without(counts, kind, 1));
        if (value > best) {
            best = value;
            candidates.clear();
        }
        if (value == best)
            candidates.push_back(ids[i]);
    }
    // When no tile can be scored, the first listed tile is thrown, and -1 stands for an empty
    // hand.
    if (candidates.empty())
        return n > 0 ? ids[0] : -1;
    return candidates[static_cast<std::size_t>(m_rng() % candidates.size())];
}

bool TableBot::WantsPong(rules::CQuliGameLogic& logic, int chair, int tile) const
{
    const MJTileCounts counts = logic.HandCounts(chair);
    const int kind = rules::MJ_GetTileKind(tile, rules::CQuliGameLogic::kRuleWord);
    if (rules::MJ_CountOf(counts, kind) < 2)
        return false;
    // A pong must be followed by a discard, so the best hand after that discard is what counts.
    // With 4, 4, 5, 5, 6, 6 of one suit, a pong of 4 gives 100 + 43 against two runs worth 200 and
    // is refused.
    return kMeld + BestDiscardValue(Without(counts, kind, 2)) >= ShapeValue(counts);
}

bool TableBot::WantsKong(rules::CQuliGameLogic& logic, int chair, int tile) const
{
    const MJTileCounts counts = logic.HandCounts(chair);
    const int kind = rules::MJ_GetTileKind(tile, rules::CQuliGameLogic::kRuleWord);
    if (rules::MJ_CountOf(counts, kind) < 3)
        return false;
    // Unlike a pong, a kong brings a replacement draw, so no discard is taken off the remaining
    // tiles.
    return kMeld + ShapeValue(Without(counts, kind, 3)) >= ShapeValue(counts);
}

int TableBot::ConcealedKongKind(rules::CQuliGameLogic& logic, int chair) const
{
    const MJTileCounts counts = logic.HandCounts(chair);
    for (int kind = 1; kind <= kLastHonour; ++kind) {
        // The chair would otherwise have to discard, so the kong is weighed against the best hand
        // after a discard. For 5, 5, 5, 5, 6, 7 the kong gives 100 + 20, but throwing a 5 leaves a
        // run and the eye, 140, so there is no kong. The lowest kind that passes is returned.
        if (counts[static_cast<std::size_t>(kind)] == 4 &&
            kMeld + ShapeValue(Without(counts, kind, 4)) >= BestDiscardValue(counts))
            return kind;
    }
    return -1;
}

// The fourth tile of a ponged kind can never pair: it keeps the shape unless it is part of a run
// or a partial run, that is unless it is worth more than a lone tile.
bool TableBot::WantsAddedKong(rules::CQuliGameLogic& logic, int chair, int tile) const
{
    const MJTileCounts counts = logic.HandCounts(chair);
    const int kind = rules::MJ_GetTileKind(tile, rules::CQuliGameLogic::kRuleWord);
    // With a 6 beside it, a 5 adds 20 - 3 = 17 to the shape, which is over 3, so it stays in the
    // hand.
    return rules::MJ_CountOf(counts, kind) >= 1 &&
           ShapeValue(counts) - ShapeValue(Without(counts, kind, 1)) <= kLoneTileMax;
}

} // namespace testserver
