#pragma once
// CQuliGameConnect: this game's connection. It keeps the mahjong connection's requests and
// time-outs as they are and answers reply texts and stores game data as the framework does.

#include "table/net/CMJGameConnect.h"

namespace table {

class CQuliGameConnect : public CMJGameConnect
{
public:
    explicit CQuliGameConnect(IMJGameHost& host) : CMJGameConnect(host) {}

    // 10 seconds for the discard and the draw, else the mahjong connection's value.
    int GetRequestTimeout(int request_id) override;
    void GetReplyErrorText(std::string& text, int reply_code) override;
    int StoreGameData(const std::uint8_t* data, std::uint32_t size) override;
};

} // namespace table
