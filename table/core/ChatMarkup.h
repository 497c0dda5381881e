#pragma once
// Text from outside (player names) placed into a chat markup line. The markup opens a tag at
// every '<' and has no escape, so a name holding '<' would turn the rest of the line into tags;
// such a '<' is shown as the full-width "＜" instead. GBK trail bytes are never taken for '<'.

#include <string>
#include <string_view>

namespace table {

std::string EscapeMarkupText(std::string_view gbk_text);

} // namespace table
