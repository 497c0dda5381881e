#include "client/panes/ChatLineValidator.h"

#include "platform/qt/GbkQt.h"

#include <algorithm>

namespace client {

ChatLineValidator::ChatLineValidator(std::size_t max_bytes, QObject* parent)
    : QValidator(parent), m_max_bytes(max_bytes)
{
}

std::size_t ChatLineValidator::gbk_size(const QString& text)
{
    return gbk::from_qstring(text).size();
}

QValidator::State ChatLineValidator::validate(QString& input, int& pos) const
{
    pos = std::clamp(pos, 0, static_cast<int>(input.size()));
    while (gbk_size(input) > m_max_bytes) {
        // The character before the cursor, or the last one when the cursor is at the start.
        int at = pos > 0 ? pos - 1 : static_cast<int>(input.size()) - 1;
        int count = 1;
        if (at > 0 && input.at(at).isLowSurrogate() && input.at(at - 1).isHighSurrogate()) {
            --at;
            ++count;
        }
        input.remove(at, count);
        if (at < pos)
            pos = at;
    }
    return Acceptable;
}

} // namespace client
