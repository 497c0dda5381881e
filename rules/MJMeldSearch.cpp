/*
 * Searches for a way to split a hand, held as counts per kind plus two piles of wildcards, into
 * melds and at most one pair. Each level looks at the lowest kind still held, takes out a possible
 * meld and lets the next level try the rest. When no tile is left, the wildcards are used up and
 * the finished path goes to the callback, whose answer stops the search or sends it on to the next
 * arrangement. Counts, path and depth are shared by the levels, so each step restores them before
 * returning.
 */
#include "rules/MJMeldSearch.h"

namespace rules {

namespace {

// An honour sequence: its held kinds, the kind it is recorded under and the wildcard's place.
struct HonourRun
{
    // Among 31 to 34 any three kinds form a run, while 35 to 37 form one only together; no run
    // crosses the two groups.
    MJTileKind kinds[3];
    int n;
    MJTileKind start;
    // Matters only for two held tiles; with three, MJ_AddMeld spends no wildcard and reads gap
    // alone.
    int wild_pos;
    int gap;
};

// The three-tile runs first, then the two-tile runs that a wildcard completes.
constexpr HonourRun kHonourRuns[] = {
    { { 31, 32, 33 }, 3, 31, 2, 0 }, { { 31, 32, 34 }, 3, 31, 2, 2 }, { { 32, 33, 34 }, 3, 32, 2, 0 },
    { { 31, 33, 34 }, 3, 31, 2, 1 }, { { 35, 36, 37 }, 3, 35, 2, 0 }, { { 31, 32 }, 2, 31, 2, 0 },
    { { 31, 33 }, 2, 31, 1, 0 },     { { 31, 34 }, 2, 31, 1, 2 },     { { 32, 33 }, 2, 32, 2, 0 },
    { { 32, 34 }, 2, 32, 1, 0 },     { { 33, 34 }, 2, 33, 0, 0 },     { { 35, 36 }, 2, 35, 2, 0 },
    { { 35, 37 }, 2, 35, 1, 0 },     { { 36, 37 }, 2, 36, 0, 0 },
};

// Holds references to the caller's counts and search settings, so both must outlive it.
class Searcher
{
public:
    Searcher(MJTileCounts& counts, const MeldSearch& search) : m_counts(counts), m_search(search) {}

    bool Level(int w1, int w2, bool havePair)
    {
        // The limit counts melds and natural readings alike. Reaching it fails only this branch;
        // other branches go on.
        if (m_depth >= kMaxMeldSearchDepth) {
            return false;
        }
        ++m_depth;
        const bool found = Place(w1, w2, havePair);
        --m_depth;
        return found;
    }

private:
    bool Held(MJTileKind kind) const { return MJ_CountOf(m_counts, kind) > 0; }

    // Takes `same` tiles of `kind`, or one tile of each of `kinds`, and `spend` wildcards, records
    // the meld and goes one level down; everything is put back afterwards.
    bool Take(int w1, int w2, bool havePair, MeldStep step, int same, std::span<const MJTileKind> kinds,
              int spend)
    {
        int t1 = w1;
        int t2 = w2;
        int o1 = 0;
        int o2 = 0;
        // Only local copies have been spent so far, so this return has nothing to undo.
        if (MJ_SpendWilds(&o1, &o2, &t1, &t2, spend) != spend) {
            return false;
        }
        step.spent1 = o1 - t1;
        step.spent2 = o2 - t2;
        // A meld made of wildcards has kind 0 and same = 0, so this line changes nothing for it.
        m_counts[step.kind] -= same;
        for (MJTileKind k : kinds) {
            --m_counts[k];
        }
        m_path.push_back(step);
        // Placing a pair sets the flag for the levels below only; the caller's havePair stays as
        // it was for its next attempt.
        const bool found = Level(t1, t2, havePair || step.type == kMeldPair);
        m_path.pop_back();
        m_counts[step.kind] += same;
        for (MJTileKind k : kinds) {
            ++m_counts[k];
        }
        return found;
    }

    bool Same(int w1, int w2, bool havePair, MJTileKind w, int type, int tiles, int spend)
    {
        return Take(w1, w2, havePair, MeldStep { type, w, 0, 0, 2, 0 }, tiles, {}, spend);
    }

    bool Run(int w1, int w2, bool havePair, std::span<const MJTileKind> kinds, MJTileKind start, int wildPos,
             int gap)
    {
        // Three held tiles need no wildcard and two need one.
        const int spend = 3 - static_cast<int>(kinds.size());
        if (spend > MJ_AddCounts(w1, w2)) {
            return false;
        }
        // Every tile is checked before any is taken, so no count drops below zero.
        for (MJTileKind k : kinds) {
            if (!Held(k)) {
                return false;
            }
        }
        return Take(w1, w2, havePair, MeldStep { kMeldSequence, start, 0, 0, wildPos, gap }, 0, kinds, spend);
    }

    // Every tile is placed: the spare wildcards form a triplet, or the pair.
    bool UseUp(int w1, int w2, bool havePair)
    {
        const int left = MJ_AddCounts(w1, w2);
        if (left == 0) {
            return m_search.complete && m_search.complete(m_path, havePair);
        }
        // The triplet comes first and the next level handles the rest: five wildcards without a
        // pair become a triplet and then a pair. One left over, or two when the pair is already
        // placed, fails.
        if (left >= 3 && Take(w1, w2, havePair, MeldStep { kMeldTriplet, 0, 0, 0, 2, 0 }, 0, {}, 3)) {
            return true;
        }
        return !havePair && left >= 2 &&
               Take(w1, w2, havePair, MeldStep { kMeldPair, 0, 0, 0, 2, 0 }, 0, {}, 2);
    }

    // One wildcard read as a tile of its own kind.
    bool AsNatural(MJTileKind kind, int w1, int w2, bool havePair)
    {
        ++m_counts[kind];
        const bool found = Level(w1, w2, havePair);
        --m_counts[kind];
        return found;
    }

    bool Place(int w1, int w2, bool havePair)
    {
        // Starting at the lowest kind means that suit runs need to be tried only upwards.
        MJTileKind w = 1;
        while (w < kCountSlots && m_counts[w] == 0) {
            ++w;
        }
        if (w >= kCountSlots) {
            return UseUp(w1, w2, havePair);
        }
        const int c = m_counts[w];
        if (c < 0) {
            return false;
        }
        // These readings come before the joker uses. The added tile may be lower than w, and the
        // next level then starts from it. Each step uses up a wildcard, so this cannot go on
        // without end.
        if (m_search.wilds_as_natural) {
            const MJTileKind K1 = m_search.K1;
            const MJTileKind K2 = m_search.K2;
            if ((w1 > 0 && MJ_IsCountKind(K1) && AsNatural(K1, w1 - 1, w2, havePair)) ||
                (w2 > 0 && MJ_IsCountKind(K2) && AsNatural(K2, w1, w2 - 1, havePair))) {
                return true;
            }
        }
        const int wilds = MJ_AddCounts(w1, w2);
        if (m_search.fours && c == 4 && Same(w1, w2, havePair, w, kMeldFour, 4, 0)) {
            return true;
        }
        // Tries the triplet with the fewest wildcards first; if that leads nowhere, the same kind
        // is tried again with one or two more.
        if ((c >= 3 && Same(w1, w2, havePair, w, kMeldTriplet, 3, 0)) ||
            (c >= 2 && wilds >= 1 && Same(w1, w2, havePair, w, kMeldTriplet, 2, 1)) ||
            (c >= 1 && wilds >= 2 && Same(w1, w2, havePair, w, kMeldTriplet, 1, 2))) {
            return true;
        }
        if (!havePair && ((c >= 2 && Same(w1, w2, havePair, w, kMeldPair, 2, 0)) ||
                          (c >= 1 && wilds >= 1 && Same(w1, w2, havePair, w, kMeldPair, 1, 1)))) {
            return true;
        }
        // Honours have no suit order, so without the rule only the same-kind melds above were
        // possible. With it the whole table is tried, including runs that leave w for a deeper
        // level.
        if (w >= 30) {
            if (!(m_search.flags & kRuleHonourSequences)) {
                return false;
            }
            for (const HonourRun& run : kHonourRuns) {
                if (Run(w1, w2, havePair, std::span(run.kinds, static_cast<std::size_t>(run.n)), run.start,
                        run.wild_pos, run.gap)) {
                    return true;
                }
            }
            return false;
        }
        const int v = w % 10;
        const MJTileKind three[3] = { w, w + 1, w + 2 };
        const MJTileKind edge[2] = { w, w + 1 };
        const MJTileKind middle[2] = { w, w + 2 };
        // The limits on v keep runs inside a suit: without them, 9 and 11 would pass as the two
        // ends of a run. One tile with two wildcards is not tried as a run, because the triplet
        // above already spends the same tiles.
        return (v <= 7 && Run(w1, w2, havePair, three, w, 2, 0)) ||
               (wilds >= 1 && v != 9 && Run(w1, w2, havePair, edge, w, 2, 0)) ||
               (wilds >= 1 && v <= 7 && Run(w1, w2, havePair, middle, w, 1, 0));
    }

    MJTileCounts& m_counts;
    const MeldSearch& m_search;
    // The melds of the current branch, in the order they were taken.
    std::vector<MeldStep> m_path;
    int m_depth { 0 };
};

} // namespace

void AppendMeldStep(MJHuResult* result, const MeldStep& step, MJTileKind K1, MJTileKind K2)
{
    // Kind 0 marks a meld of wildcards alone, which has no natural tile to record.
    if (step.kind == 0) {
        MJ_AddWildMeld(result, step.type, step.spent1, step.spent2, K1, K2);
        return;
    }
    MJ_AddMeld(result, step.type, step.kind, step.spent1, step.spent2, K1, K2, step.wild_pos, step.gap);
}

bool SearchMelds(MJTileCounts& counts, int wild1Count, int wild2Count, bool havePair,
                 const MeldSearch& search)
{
    Searcher searcher(counts, search);
    return searcher.Level(wild1Count, wild2Count, havePair);
}

} // namespace rules
