#pragma once
// The auto-play (托管) decision of this game: which own hand place to discard, judged by a small
// weighted count of what the hand keeps (pairs, triplets, sequences, two-tile sequence starts and
// the hand's concentration in one suit group), and the order in which one auto-play step tries
// the lit claim buttons. The weights are the [AI] section's (GameSettings::ReadAIWeights).
//
// Everything reads the table's records (own hand, every seat's melds and rivers) through the
// table's public operations and changes nothing; the table scene carries the chosen moves out.
// Tile kinds are counted only from 1 to 48 (suits 0-4): an unknown tile (200), a flower or any
// other id whose kind lies outside that range counts for nothing. GUI thread, like the table.

#include "table/core/GameSettings.h"
#include "table/core/TableRecords.h"

#include <array>

namespace table {

class MJTableCore;

// Per-kind counts (kind = suit x 10 + value); only kinds 1 to 48 are ever counted.
constexpr int kAutoPlayKinds = 64;
constexpr int kAutoPlayFirstKind = 1;
constexpr int kAutoPlayLastKind = 48;
using KindCounts = std::array<int, kAutoPlayKinds>;
// Own meld tiles per suit group (kind / 10: groups 0 to 4).
constexpr int kSuitGroups = 5;
using SuitGroupCounts = std::array<int, kSuitGroups>;

// What one auto-play step sees of the table.
struct AutoPlayView
{
    bool onlooker { false };
    int point_to { 0 };      // the clock's target direction; 6 is the local player
    bool win_lit { false };  // 胡
    bool kong_lit { false }; // 杠
    bool pong_lit { false }; // 碰
    bool pass_lit { false }; // 过
    bool has_drawn_tile { false };
};

// The moves of one step, in the order the step tries them.
enum class AutoPlayMove
{
    None,
    Win,           // 胡: OnHuCommand
    KongOnDiscard, // 杠 with 过: OnKongButton
    Pong,          // 碰: OnPongButton
    OwnKong,       // 杠 on the own turn: OnKongButton, then the concealed or upgraded kong
    Pass,          // 过: OnPassButton
    Discard,       // ChooseDiscard, then DoFlower or DoDiscard
};

// The step's moves: the first is taken; only after an OwnKong that made no kong does the step go
// on with the next (None ends the list).
using AutoPlayPlan = std::array<AutoPlayMove, 3>;
AutoPlayPlan PlanAutoPlayStep(const AutoPlayView& view);

// The kong an auto-play step makes on its own turn.
enum class OwnKongKind
{
    None,        // the tile's other copies are not found in the hand: the step ends
    NoCandidate, // no concealed tile is left enabled: the step goes on with 过 or the discard
    Concealed,   // the kind's other tiles are concealed: DoConcealedKong
    Upgrade,     // they lie in a pong: DoUpgradeKong
};
struct OwnKongChoice
{
    OwnKongKind kind { OwnKongKind::None };
    TileId tile { kNoTile };
};

class AutoPlayDecision
{
public:
    AutoPlayDecision(const MJTableCore& table, const AIWeights& weights) : m_table(table), m_weights(weights)
    {
    }

    // The own hand place to play: the first candidate (a concealed, used, non-wildcard tile among
    // the first GetHandSize places) with the highest score. Without a candidate, the first used
    // concealed place (a wildcard must go then); -1 when the hand holds nothing.
    int ChooseDiscard() const;
    // The score of the hand in `list` without its entry `excluded`.
    int EvaluateHand(const TileList& list, const KindCounts& live, const SuitGroupCounts& meld_suits,
                     int excluded) const;

    // The parts ChooseDiscard evaluates with.
    TileList CandidateList() const;
    // 4 - the tiles of each kind this client sees: face-up river tiles and meld tiles of every
    // chair, and the own concealed tiles (wildcards included).
    KindCounts LiveCounts() const;
    SuitGroupCounts OwnMeldSuits() const;

    // After OnKongButton has marked the candidates: the last enabled concealed own place among the
    // first GetHandSize, and how its kind's other tiles are held.
    OwnKongChoice ChooseOwnKong() const;

private:
    int kind_of(TileId tile) const; // 0 outside kinds 1-48
    // Kinds of the list's first GetHandSize entries (0 for none), and the score over them.
    std::array<int, kTileListSize> kinds_of(const TileList& list) const;
    int score_kinds(const std::array<int, kTileListSize>& kinds, const KindCounts& live,
                    const SuitGroupCounts& meld_suits, int excluded) const;

    const MJTableCore& m_table;
    const AIWeights& m_weights;
};

} // namespace table
