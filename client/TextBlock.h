#pragma once
// A heap text that travels with a message (a status text, a skin path): the receiver owns it.

#include "platform/Message.h"

#include <string>

namespace client {

struct TextBlock final : platform::MessageData
{
    explicit TextBlock(std::string t) : text(std::move(t)) {}
    std::string text; // GBK
};

} // namespace client
