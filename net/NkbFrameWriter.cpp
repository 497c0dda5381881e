/*
 * Encodes the record first, so a failed encoding uses up no serial or packet counter, then turns
 * each chunk into one frame at the end of out.
 */
#include "net/NkbFrameWriter.h"

namespace net {

std::int32_t Nkb_WriteMessageFrames(const NkbMsgRecord& record, const NkbFrameOptions& options,
                                    NkbConnection& connection, CNkbBuffer& out)
{
    CNkbBuffer chunked;
    if (!Nkb_EncodeMessage(record, options.filter, options.max, chunked))
        return 0;
    // fetch_add returns the old value: a counter at 4 gives serial 5.
    std::int32_t serial =
        options.serial ? options.serial : connection.message_serial_counter.fetch_add(1) + 1;
    NkbFrameHeader header;
    header.type = static_cast<std::int32_t>(options.type);
    header.serial = serial;
    header.reply_wanted = options.reply_wanted ? 1 : 0;
    // Fragments share type, serial and reply flag; the header's other fields are set per chunk.
    int ok = Nkb_WalkChunks(
        chunked, [&](const std::uint8_t* chunk, std::uint32_t n, std::int32_t fragment, bool last) {
            header.packet_counter = connection.packet_counter.fetch_add(1) + 1;
            header.fragment = fragment;
            header.last = last ? 1 : 0;
            Nkb_BuildFrame(chunk, n, header, options.with_crc, out);
            return true;
        });
    return ok ? serial : 0;
}

} // namespace net
