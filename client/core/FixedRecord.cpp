/*
 * Zeroes the whole room before copying, so no bytes of an earlier text remain.
 */
#include "client/core/FixedRecord.h"

#include "platform/Gbk.h"

namespace client {

void copy_record_text(std::uint8_t* room, std::size_t room_size, std::string_view text)
{
    std::memset(room, 0, room_size);
    gbk::copy_to(reinterpret_cast<char*>(room), room_size, text);
}

} // namespace client
