/*
 * Converts between GBK and QString with UTF-8 as the intermediate form, passing explicit lengths
 * so that embedded zero bytes do not end the text.
 */
#include "platform/qt/GbkQt.h"

#include "platform/Gbk.h"

namespace gbk {

QString to_qstring(std::string_view gbk_text)
{
    std::string utf8 = to_utf8(gbk_text);
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::string from_qstring(const QString& text)
{
    QByteArray utf8 = text.toUtf8();
    return from_utf8(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

} // namespace gbk
