#pragma once
// GBK program text to and from Qt strings, for the client's widgets.

#include <QString>
#include <string>
#include <string_view>

namespace client {

QString qtext(std::string_view gbk_text);
std::string gbk_text(const QString& text);

} // namespace client
