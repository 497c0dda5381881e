/*
 * Converts between GBK and QString by way of UTF-8; the explicit length keeps embedded zero
 * characters in qtext.
 */
#include "client/QtText.h"

#include "platform/Gbk.h"

namespace client {

QString qtext(std::string_view gbk_text)
{
    const std::string utf8 = gbk::to_utf8(gbk_text);
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::string gbk_text(const QString& text)
{
    return gbk::from_utf8(text.toStdString());
}

} // namespace client
