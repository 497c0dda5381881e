/*
 * Tells the engine whether the main window can be seen, and shows its messages in a box that holds
 * the caller until closed.
 */
#include "table/ProgramPorts.h"

#include "platform/qt/GbkQt.h"
#include "table/CMJGameApp.h"
#include "table/CMJGameFrameWnd.h"

#include <QMessageBox>

namespace table {

bool AppMainWindowPort::is_main_window_visible() const
{
    const CMJGameFrameWnd* frame = m_app.GetMainFrameWnd();
    // Qt still calls a minimised window visible, hence the separate test.
    return frame && frame->isVisible() && !frame->isMinimized();
}

void BoxMessageSink::show_message(std::string_view text, std::string_view caption, engine::MessageIcon icon)
{
    // Icons other than Error and Warning appear as Information.
    const QMessageBox::Icon shown = icon == engine::MessageIcon::Error     ? QMessageBox::Critical
                                    : icon == engine::MessageIcon::Warning ? QMessageBox::Warning
                                                                           : QMessageBox::Information;
    QMessageBox box(shown, gbk::to_qstring(caption), gbk::to_qstring(text), QMessageBox::Ok);
    box.exec();
}

} // namespace table
