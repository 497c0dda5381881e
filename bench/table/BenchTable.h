#pragma once
// The table benchmarks run on the table fuzzers' host and table (this game's shape, engine ports
// that do nothing, a log sink that keeps nothing).

#include "fuzz/table/FuzzTable.h"

namespace benchtable {
using fuzztable::Host;
using fuzztable::QuietSink;
using fuzztable::Table;
} // namespace benchtable
