/*
 * Connects the frame cutter, verifier, joiner and decoder for one connection. Joining a last
 * fragment calls back through m_hooks into decode_and_deliver, so the delivery callbacks run on
 * the caller's thread, before Feed or Process returns.
 */
#include "net/NkbFrameReceiver.h"

namespace net {

NkbFrameReceiver::NkbFrameReceiver(Settings settings) : m_settings(settings)
{
    m_hooks.socket = settings.socket;
    m_hooks.connection_id = settings.connection_id;
    m_hooks.max = settings.max;
    // The hooks capture this and look up the callbacks when called, so these may be assigned after
    // construction.
    m_hooks.on_message = [this](const std::uint8_t* bytes, std::size_t length) {
        return decode_and_deliver(bytes, length, on_message);
    };
    m_hooks.on_reply = [this](const std::uint8_t* bytes, std::size_t length) {
        std::int32_t serial = length >= kConnBlockSize ? Nkb_ReadConnBlock(bytes).serial : 0;
        int ok = decode_and_deliver(bytes, length, on_reply);
        // Runs whether or not decoding succeeded.
        Nkb_DisarmReply(m_connection, serial);
        return ok;
    };
}

int NkbFrameReceiver::decode_and_deliver(const std::uint8_t* bytes, std::size_t length,
                                         const Delivery& delivery)
{
    std::unique_ptr<NkbConnBlock> block;
    std::unique_ptr<NkbMsgRecord> record;
    if (!Nkb_DecodeMessage(bytes, length, block, record, m_settings.filter, m_settings.max))
        return 0;
    // With no callback set, the decoded message is discarded and still counts as success.
    if (delivery)
        delivery(std::move(block), std::move(record));
    return 1;
}

bool NkbFrameReceiver::Feed(const void* bytes, std::size_t n)
{
    if (n)
        m_connection.receive_buffer.Append(bytes, n);
    return Process();
}

bool NkbFrameReceiver::Process()
{
    return Nkb_CutFrames(m_connection, m_settings.max, [this](std::uint8_t* frame, std::int32_t L) {
               // A frame that fails verification does not reach the joining state.
               return Nkb_VerifyFrame(frame, L, m_settings.max) &&
                      Nkb_ReassembleFrame(frame, L, m_connection, m_hooks);
           }) != 0;
}

} // namespace net
