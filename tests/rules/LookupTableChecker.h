#pragma once
// A second winning-hand checker, independent of the rules' recursive split: per-suit tables over
// count vectors built forward from every meld (in any position), recording for each vector which
// (jokers used 0..4, pair or no pair) combinations cover it exactly; honours per kind; the groups
// combined by convolving those sets; leftover jokers form joker triplets and at most one joker
// pair. The meld set is the rules' own: four of a kind, triplet, sequence and one optional pair,
// any of them completed by jokers (no joker four of a kind).

#include <array>
#include <cstdint>
#include <vector>

namespace rules_test {

class LookupTableChecker
{
public:
    static constexpr int kMaxJokers = 4;
    // Hands are at most fourteen tiles; vectors beyond that are never built.
    static constexpr int kMaxTiles = 14;

    LookupTableChecker() : m_suit(BuildTable(9, true)), m_honour(BuildTable(1, false)) {}

    // counts: 64 slots by kind (at most fourteen tiles in all) (1-9, 11-19, 21-29 suits, 31-37 honours),
    // jokers already removed.
    bool wins(const std::int32_t* counts, int jokers) const
    {
        if (jokers < 0 || jokers > kMaxJokers) {
            return false;
        }
        std::uint16_t reach = Bit(0, 0);
        for (int suit = 0; suit < 3; ++suit) {
            int index = 0;
            for (int v = 9; v >= 1; --v) {
                const int c = counts[suit * 10 + v];
                if (c < 0 || c > 4) {
                    return false;
                }
                index = index * 5 + c;
            }
            reach = Combine(reach, m_suit[static_cast<std::size_t>(index)]);
            if (!reach) {
                return false;
            }
        }
        for (int kind = 31; kind <= 37; ++kind) {
            const int c = counts[kind];
            if (c < 0 || c > 4) {
                return false;
            }
            reach = Combine(reach, m_honour[static_cast<std::size_t>(c)]);
            if (!reach) {
                return false;
            }
        }
        for (int k = 0; k < 64; ++k) {
            const bool counted = (k >= 1 && k <= 29 && k % 10 != 0) || (k >= 31 && k <= 37);
            if (!counted && counts[k] != 0) {
                return false;
            }
        }
        for (int used = 0; used <= jokers; ++used) {
            const int left = jokers - used;
            for (int pair = 0; pair <= 1; ++pair) {
                if (!(reach & Bit(used, pair))) {
                    continue;
                }
                if (left % 3 == 0 || (pair == 0 && left % 3 == 2)) {
                    return true;
                }
            }
        }
        return false;
    }

private:
    static constexpr std::uint16_t Bit(int jokers, int pairs)
    {
        return std::uint16_t(1u << (jokers * 2 + pairs));
    }

    static std::uint16_t Combine(std::uint16_t a, std::uint16_t b)
    {
        std::uint16_t out = 0;
        for (int ja = 0; ja <= kMaxJokers; ++ja) {
            for (int pa = 0; pa <= 1; ++pa) {
                if (!(a & Bit(ja, pa))) {
                    continue;
                }
                for (int jb = 0; ja + jb <= kMaxJokers; ++jb) {
                    for (int pb = 0; pa + pb <= 1; ++pb) {
                        if (b & Bit(jb, pb)) {
                            out |= Bit(ja + jb, pa + pb);
                        }
                    }
                }
            }
        }
        return out;
    }

    struct Meld
    {
        std::array<int, 9> add {};
        int jokers { 0 };
        int pairs { 0 };
    };

    static std::vector<Meld> Melds(int length, bool sequences)
    {
        std::vector<Meld> melds;
        auto same = [&](int i, int tiles, int jokers, int pairs) {
            Meld m;
            m.add[static_cast<std::size_t>(i)] = tiles;
            m.jokers = jokers;
            m.pairs = pairs;
            melds.push_back(m);
        };
        for (int i = 0; i < length; ++i) {
            same(i, 4, 0, 0);
            same(i, 3, 0, 0);
            same(i, 2, 1, 0);
            same(i, 1, 2, 0);
            same(i, 2, 0, 1);
            same(i, 1, 1, 1);
            if (!sequences) {
                continue;
            }
            auto run = [&](std::initializer_list<int> places, int jokers) {
                Meld m;
                for (int p : places) {
                    if (p >= length) {
                        return;
                    }
                    m.add[static_cast<std::size_t>(p)] += 1;
                }
                m.jokers = jokers;
                melds.push_back(m);
            };
            run({ i, i + 1, i + 2 }, 0);
            run({ i, i + 1 }, 1);
            run({ i, i + 2 }, 1);
        }
        return melds;
    }

    // Forward closure: every vector reachable by adding melds, in increasing encoding order (adding
    // tiles only ever raises the encoding, so each entry is final when it is visited).
    static std::vector<std::uint16_t> BuildTable(int length, bool sequences)
    {
        int size = 1;
        for (int i = 0; i < length; ++i) {
            size *= 5;
        }
        std::vector<std::uint16_t> table(static_cast<std::size_t>(size), 0);
        table[0] = Bit(0, 0);
        const std::vector<Meld> melds = Melds(length, sequences);
        std::array<int, 9> digits {};
        for (int index = 0; index < size; ++index) {
            const std::uint16_t mask = table[static_cast<std::size_t>(index)];
            if (!mask) {
                continue;
            }
            int rest = index;
            int tiles = 0;
            for (int i = 0; i < length; ++i) {
                digits[static_cast<std::size_t>(i)] = rest % 5;
                tiles += rest % 5;
                rest /= 5;
            }
            if (tiles > kMaxTiles - 2) {
                continue; // no meld fits a hand of fourteen any more
            }
            for (const Meld& m : melds) {
                int target = 0;
                int scale = 1;
                bool fits = true;
                int added = 0;
                for (int i = 0; i < length && fits; ++i) {
                    const int c = digits[static_cast<std::size_t>(i)] + m.add[static_cast<std::size_t>(i)];
                    added += m.add[static_cast<std::size_t>(i)];
                    fits = c <= 4 && tiles + added <= kMaxTiles;
                    target += c * scale;
                    scale *= 5;
                }
                if (!fits) {
                    continue;
                }
                std::uint16_t shifted = 0;
                for (int j = 0; j + m.jokers <= kMaxJokers; ++j) {
                    for (int p = 0; p + m.pairs <= 1; ++p) {
                        if (mask & Bit(j, p)) {
                            shifted |= Bit(j + m.jokers, p + m.pairs);
                        }
                    }
                }
                table[static_cast<std::size_t>(target)] |= shifted;
            }
        }
        return table;
    }

    std::vector<std::uint16_t> m_suit;
    std::vector<std::uint16_t> m_honour;
};

} // namespace rules_test
