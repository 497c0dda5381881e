#pragma once
// The system's plain message boxes: the start-up failures, the refusal of a client started
// without its lobby, the lost connection, a picture file that cannot be opened and the engine's
// own messages. Each is a modal box of the desktop's style whose buttons carry this system's
// Chinese texts whatever the desktop's language: 确定 alone, or 是 and 否 for a question (否 is
// also what Esc and the window's close give). GUI thread only.

#include <QMessageBox>
#include <QString>
#include <memory>

namespace client {

enum class PlainBoxButtons
{
    Ok,    // 确定
    YesNo, // 是 (the default) and 否
};

// A box ready to run, its buttons named.
std::unique_ptr<QMessageBox> MakePlainMessageBox(QMessageBox::Icon icon, const QString& title, const QString& text,
                                                 PlainBoxButtons buttons, QWidget* parent = nullptr);

// Shows the box until it is answered; true when 是 or 确定 answered it.
bool RunPlainMessageBox(QMessageBox::Icon icon, const QString& title, const QString& text, PlainBoxButtons buttons,
                        QWidget* parent = nullptr);

} // namespace client
