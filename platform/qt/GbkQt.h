#pragma once
// GBK program text at the Qt boundary. Every text shown in or read from a widget passes here;
// QString::fromUtf8 is never called on program text.

#include <QString>
#include <string>
#include <string_view>

namespace gbk {

QString to_qstring(std::string_view gbk_text);
// Characters with no GBK form become '?'.
std::string from_qstring(const QString& text);

} // namespace gbk
