#pragma once
// A test hook: when QULI_TEST_HAND_DUMP names a file, the scene appends the own concealed tiles
// (the drawn tile included) as it holds them when a hand's result arrives, one line
// "own-hand CHAIR TILE..." per hand, so that an end-to-end test can compare them with what the
// server dealt and drew. Without the variable nothing is written.

#include "table/core/TableRecords.h"

namespace table {

// The own chair and the records of its hand.
void DumpOwnHandForTest(int chair, const HandRow& hand);

} // namespace table
