#pragma once
// The claims a discard offers the local player, worked out from the own hand and the discard
// notification's option words alone: no clock, no sound, no button. The table classes show what
// this answers (the claim buttons) and keep it as their claim records.

#include "table/core/TableRecords.h"

#include <cstdint>

namespace table {

class MJTableCore;

// What the table knows of a discard that another seat made.
struct DiscardClaimFacts
{
    TileList own_tiles { EmptyTileList() }; // the own concealed tiles
    TileId discard { kNoTile };
    int discarder_chair { 0 };
    std::uint32_t own_options { 0 }; // the server's claim option bits for the own chair
    bool other_may_win { false };    // a seat after the discarder may win on the tile
    bool own_seat_next { false };    // the own seat plays next: only then a chow is possible
    bool chow_waits { false };       // a seat before the own one in the claim order has a claim
};

// The claim records of the discard: every kind from pong to pass names the discarder and the tile
// and waits while another seat may win; pong and kong list their candidates from the own tiles
// (the variant's claim tests of `tests`), a chow only when the own seat plays next, and waits on
// `chow_waits` instead; a kind is offered when its option bit is set. Records outside pong to pass
// stay empty.
ClaimChoices ClaimChoicesOfDiscard(const MJTableCore& tests, const DiscardClaimFacts& facts);

} // namespace table
