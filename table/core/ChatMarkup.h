#pragma once
// Text from outside (player names) placed into a chat markup line. The markup opens a tag at
// every '<' and has no escape, so a name holding '<' would turn the rest of the line into tags;
// such a '<' is shown as the full-width "＜" instead. GBK trail bytes are never taken for '<'.

#include <string>
#include <string_view>

namespace table {

std::string EscapeMarkupText(std::string_view gbk_text);

// A path (or other text that must read exactly as it stands) placed into a markup line after the
// tag `resume_tag` (for example "<c=255>"). A piece that begins with '<' and holds no '>' shows as
// plain text, '<' included, in the default format; so every '<' is written as itself followed by
// `resume_tag` (or the reset tag "<>" when it is empty), which ends that piece at once and puts
// the line's format back for what follows. Nothing else in the text means anything to the markup.
std::string EscapeMarkupPath(std::string_view gbk_text, std::string_view resume_tag);

} // namespace table
