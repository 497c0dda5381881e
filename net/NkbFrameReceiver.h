#pragma once
// The whole receive path of one connection without a socket: bytes in, frames cut, verified and
// joined, messages and replies decoded into records and handed to the delivery callbacks. The
// socket object's thread does the same on its connection; test peers use this class directly.

#include "net/NkbConnection.h"
#include "net/NkbMessageCodec.h"
#include "net/NkbReassembly.h"

#include <functional>
#include <memory>

namespace net {

class NkbFrameReceiver
{
public:
    struct Settings
    {
        std::int32_t socket { 0 };
        std::int32_t connection_id { 0 };
        std::int32_t max { 4000 };
        NkbFilterParams filter {};
    };
    using Delivery = std::function<void(std::unique_ptr<NkbConnBlock>, std::unique_ptr<NkbMsgRecord>)>;

    explicit NkbFrameReceiver(Settings settings);

    // Called for every decoded message and reply.
    Delivery on_message;
    Delivery on_reply;

    // Appends the bytes and processes every whole frame buffered; false when the pass ended with a
    // protocol error (bytes after the failed frame stay buffered).
    bool Feed(const void* bytes, std::size_t n);
    // Processes what is buffered without adding bytes.
    bool Process();
    // Arms the connection for the reply with this serial (0 disarms).
    void ArmReply(std::int32_t serial) { Nkb_ArmReply(m_connection, serial); }

    NkbConnection& Connection() { return m_connection; }

private:
    int decode_and_deliver(const std::uint8_t* bytes, std::size_t length, const Delivery& delivery);

    Settings m_settings;
    NkbConnection m_connection;
    NkbJoinHooks m_hooks;
};

} // namespace net
