#pragma once
// The rules' fixed records (seat, brief and result records) as the bytes that go on the wire.
// The table fills them in its own memory, so they are copied out, never cast from outside bytes.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

namespace testserver {

template <class Record>
std::vector<std::uint8_t> BytesOf(const Record& record, std::size_t length = sizeof(Record))
{
    static_assert(std::is_trivially_copyable_v<Record>);
    std::vector<std::uint8_t> bytes(std::min(length, sizeof(Record)));
    std::memcpy(bytes.data(), &record, bytes.size());
    return bytes;
}

// Lets the rules write a record of the table's own into its bytes.
template <class Record> std::uint8_t* WritableBytes(Record& record)
{
    static_assert(std::is_trivially_copyable_v<Record>);
    return reinterpret_cast<std::uint8_t*>(&record);
}

} // namespace testserver
