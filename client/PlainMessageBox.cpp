/*
 * Builds modal message boxes with fixed Chinese button texts and reduces the answer to a bool.
 * RunPlainMessageBox gets its box from MakePlainMessageBox, runs it and destroys it on return,
 * even when a parent was given.
 */
#include "client/PlainMessageBox.h"

#include "platform/qt/GbkQt.h"

#include <QAbstractButton>

namespace client {

namespace {

// `text` is GBK, as the program's texts are.
void name_button(QMessageBox& box, QMessageBox::StandardButton which, const char* text)
{
    // button() gives null for a standard button the box was not built with, and such a call then
    // changes nothing.
    if (QAbstractButton* button = box.button(which))
        button->setText(gbk::to_qstring(text));
}

} // namespace

std::unique_ptr<QMessageBox> MakePlainMessageBox(QMessageBox::Icon icon, const QString& title, const QString& text,
                                                 PlainBoxButtons buttons, QWidget* parent)
{
    const bool question = buttons == PlainBoxButtons::YesNo;
    auto box = std::make_unique<QMessageBox>(icon, title, text,
                                             question ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok,
                                             parent);
    if (question) {
        name_button(*box, QMessageBox::Yes, "是");
        name_button(*box, QMessageBox::No, "否");
        box->setDefaultButton(QMessageBox::Yes);
        box->setEscapeButton(QMessageBox::No);
    } else {
        name_button(*box, QMessageBox::Ok, "确定");
        box->setDefaultButton(QMessageBox::Ok);
        // Esc and closing the window count as Ok here, so RunPlainMessageBox returns true for
        // them; in a question they count as No and give false.
        box->setEscapeButton(QMessageBox::Ok);
    }
    return box;
}

bool RunPlainMessageBox(QMessageBox::Icon icon, const QString& title, const QString& text, PlainBoxButtons buttons,
                        QWidget* parent)
{
    const std::unique_ptr<QMessageBox> box = MakePlainMessageBox(icon, title, text, buttons, parent);
    const int answer = box->exec();
    return answer == QMessageBox::Yes || answer == QMessageBox::Ok;
}

} // namespace client
