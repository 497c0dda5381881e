#pragma once
// The heap records that travel with the socket notification message (2025) to the owner: the
// connection block and the message record, stamped with the time the socket thread took the
// message off the connection, so that a receiver that sees it later (after a blocking wait, or
// after the table's deal) can count the time since. The receiver owns them; they are freed with
// the message when nobody takes them.

#include "net/NkbMsgRecord.h"
#include "platform/Clock.h"
#include "platform/Message.h"

#include <cstdint>
#include <memory>

namespace net {

struct NkbSocketNotice final : platform::MessageData
{
    NkbSocketNotice(std::unique_ptr<NkbConnBlock> b, std::unique_ptr<NkbMsgRecord> r,
                    std::uint32_t arrived = platform::SystemClock::instance().now_ms())
        : block(std::move(b)), record(std::move(r)), arrived_ms(arrived)
    {
    }
    std::unique_ptr<NkbConnBlock> block;
    std::unique_ptr<NkbMsgRecord> record;
    std::uint32_t arrived_ms { 0 }; // platform::SystemClock milliseconds
};

} // namespace net
