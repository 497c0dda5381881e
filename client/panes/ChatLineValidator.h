#pragma once
// ChatLineValidator: the chat input takes no more than one chat line carries, counted in GBK
// bytes as the line is sent (a Chinese character two). Typing past it adds nothing, and a paste
// that does not fit is cut where it ends, as an input with a length limit does, so that nothing
// the player sees in the box is lost when the line goes out. GUI thread only.

#include <QValidator>
#include <cstddef>

namespace client {

class ChatLineValidator : public QValidator
{
    Q_OBJECT
public:
    ChatLineValidator(std::size_t max_bytes, QObject* parent);

    // Drops the characters just before the cursor (the end of what was typed or pasted) until the
    // text fits.
    State validate(QString& input, int& pos) const override;

    static std::size_t gbk_size(const QString& text);

private:
    std::size_t m_max_bytes;
};

} // namespace client
