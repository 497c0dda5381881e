/*
 * Builds the claim records in two passes. The first fills discarder, tile, wait and offered for
 * the kinds from pong to pass; the second adds candidate lists through the table's own claim
 * tests. Whether a kind is offered comes from the option bits alone, so an offered kind may have
 * an empty list and a listed one may not be offered.
 */
#include "table/core/ClaimChoicesOfDiscard.h"

#include "table/core/GameMessageNotices.h"
#include "table/core/MJTableCore.h"

#include <array>

namespace table {

namespace {

// The option bit of each claim kind, indexed by the kind.
constexpr std::array<std::uint32_t, kClaimRecords> kOptionOfKind {
    0, claim_option::kPong, claim_option::kKong, claim_option::kChow, claim_option::kWin, claim_option::kPass
};

using ClaimTest = int (MJTableCore::*)(const TileList&, TileId, TileList&) const;

void list_candidates(const MJTableCore& tests, ClaimTest test, const DiscardClaimFacts& facts,
                     MJClaimChoice& choice)
{
    (tests.*test)(facts.own_tiles, facts.discard, choice.candidates);
    // The test's return value is not used; the count is taken from the list it filled.
    choice.count = tests.CountTiles(choice.candidates);
}

} // namespace

ClaimChoices ClaimChoicesOfDiscard(const MJTableCore& tests, const DiscardClaimFacts& facts)
{
    ClaimChoices claims {};
    // The kind serves as index into both claims and kOptionOfKind, so the enum values and that
    // table must keep the same order.
    for (int k = static_cast<int>(ClaimKind::Pong); k <= static_cast<int>(ClaimKind::Pass); ++k) {
        MJClaimChoice& c = claims[static_cast<std::size_t>(k)];
        c.chair = facts.discarder_chair;
        c.tile = facts.discard;
        c.wait = facts.other_may_win ? 1 : 0;
        c.offered = (facts.own_options & kOptionOfKind[static_cast<std::size_t>(k)]) != 0 ? 1 : 0;
    }
    list_candidates(tests, &MJTableCore::CanPong, facts, claims[static_cast<int>(ClaimKind::Pong)]);
    list_candidates(tests, &MJTableCore::CanKong, facts, claims[static_cast<int>(ClaimKind::Kong)]);
    if (facts.own_seat_next) {
        MJClaimChoice& chow = claims[static_cast<int>(ClaimKind::Chow)];
        list_candidates(tests, &MJTableCore::CanChow, facts, chow);
        // Must follow the first pass, which set wait from other_may_win; for a chow of the next
        // seat this value replaces it.
        chow.wait = facts.chow_waits ? 1 : 0;
    }
    return claims;
}

} // namespace table
