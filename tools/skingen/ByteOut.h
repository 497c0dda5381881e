#pragma once
// Little-endian numbers appended to a byte string, for the file headers the generator writes.

#include <cstdint>
#include <string>

namespace skingen {

inline void Put16(std::string& out, unsigned v)
{
    out.push_back(static_cast<char>(v & 0xff));
    out.push_back(static_cast<char>((v >> 8) & 0xff));
}

inline void Put32(std::string& out, std::uint32_t v)
{
    Put16(out, v & 0xffff);
    Put16(out, v >> 16);
}

} // namespace skingen
