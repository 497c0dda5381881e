/*
 * Changes the armed serial, joining buffer and fragment count together under reply_lock, so
 * whoever holds that lock sees all three belong to one request.
 */
#include "net/NkbConnection.h"

namespace net {

void Nkb_ArmReply(NkbConnection& connection, std::int32_t serial)
{
    std::lock_guard guard(connection.reply_lock);
    connection.reply_buffer.Clear();
    connection.armed_serial = serial;
    connection.reply_fragments = 0;
}

void Nkb_DisarmReply(NkbConnection& connection, std::int32_t serial)
{
    std::lock_guard guard(connection.reply_lock);
    // If request 7 gives up after 8 was armed, the serials differ and 8's partly joined reply
    // survives.
    if (connection.armed_serial != serial)
        return;
    connection.reply_buffer.Clear();
    connection.armed_serial = 0;
    connection.reply_fragments = 0;
}

void Nkb_GetArmedReply(NkbConnection& connection, std::int32_t& serial, std::int32_t& fragments)
{
    std::lock_guard guard(connection.reply_lock);
    serial = connection.armed_serial;
    fragments = connection.reply_fragments;
}

} // namespace net
