/*
 * Gives the discard and the draw their own time-out and sends the other two calls straight to the
 * framework's code.
 */
#include "table/net/CQuliGameConnect.h"

namespace table {

int CQuliGameConnect::GetRequestTimeout(int request_id)
{
    if (request_id == game_request::kDiscard || request_id == game_request::kDraw)
        return kGameRequestSeconds;
    return CMJGameConnect::GetRequestTimeout(request_id);
}

void CQuliGameConnect::GetReplyErrorText(std::string& text, int reply_code)
{
    // Qualified with CGameConnect, so an override in CMJGameConnect would not run.
    CGameConnect::GetReplyErrorText(text, reply_code);
}

int CQuliGameConnect::StoreGameData(const std::uint8_t* data, std::uint32_t size)
{
    return CGameConnect::StoreGameData(data, size);
}

} // namespace table
