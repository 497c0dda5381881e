#pragma once
// The heap records that travel with the socket notification message (2025) to the owner: the
// connection block and the message record. The receiver owns them; they are freed with the
// message when nobody takes them.

#include "net/NkbMsgRecord.h"
#include "platform/Message.h"

#include <memory>

namespace net {

struct NkbSocketNotice final : platform::MessageData
{
    NkbSocketNotice(std::unique_ptr<NkbConnBlock> b, std::unique_ptr<NkbMsgRecord> r)
        : block(std::move(b)), record(std::move(r))
    {
    }
    std::unique_ptr<NkbConnBlock> block;
    std::unique_ptr<NkbMsgRecord> record;
};

} // namespace net
