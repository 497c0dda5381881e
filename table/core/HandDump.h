#pragma once
// A test hook: when QULI_TEST_HAND_DUMP names a file, the scene appends what it holds of the
// table when a hand's result arrives, before the result reveals the hands, so that an
// end-to-end test can compare it with what the server dealt and sent:
//   "own-hand CHAIR TILE..."        the own concealed tiles (the drawn tile included);
//   "other-concealed CHAIR TILE..." another seat's concealed records as this client knows them
//                                   (200 for a face it was never told);
//   "other-melds CHAIR TILE..."     that seat's meld records;
//   "other-river CHAIR TILE..."     that seat's river and pending discard.
// Without the variable nothing is written.

#include "table/core/TableRecords.h"

#include <array>

namespace table {

using RiverRow = std::array<MJTile, kRiverRecords>;

// The own chair and the records of its hand.
void DumpOwnHandForTest(int chair, const HandRow& hand);

// Another seat's chair and its records.
void DumpOtherSeatForTest(int chair, const HandRow& hand, const RiverRow& river, const MJTile& pending);

} // namespace table
