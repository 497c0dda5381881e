#pragma once
// Reading the logic's records in tests: the bytes a Fill operation wrote, copied into the record
// structures of rules/LogicRecords.h, so that a test names the field it checks.

#include "rules/LogicRecords.h"

#include <gtest/gtest.h>

#include <cstring>
#include <type_traits>
#include <vector>

namespace rules_test {

using namespace rules;

// A copy of the record of type R that `bytes` hold at `offset`; a record the bytes do not hold
// whole fails the test and reads as a default record.
template <typename R> R RecordAt(const std::vector<std::uint8_t>& bytes, std::size_t offset = 0)
{
    static_assert(std::is_trivially_copyable_v<R>);
    R record {};
    if (offset > bytes.size() || bytes.size() - offset < sizeof(R)) {
        ADD_FAILURE() << "a record of " << sizeof(R) << " bytes at " << offset << " in " << bytes.size();
        return record;
    }
    std::memcpy(&record, bytes.data() + offset, sizeof(R));
    return record;
}

// The result block of `chair`, which follows the variant's result record.
inline SeatResultBlock SeatResultAt(const std::vector<std::uint8_t>& result, int chair)
{
    return RecordAt<SeatResultBlock>(result, sizeof(QuliResultRecord) +
                                                 sizeof(SeatResultBlock) * static_cast<std::size_t>(chair));
}

} // namespace rules_test
