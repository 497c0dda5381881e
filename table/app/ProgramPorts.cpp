/*
 * Passes the engine's requests on to the main frame, Qt's event loop and a modal message box,
 * turning GBK text into Qt strings for the box.
 */
#include "table/app/ProgramPorts.h"

#include "client/PlainMessageBox.h"
#include "platform/qt/GbkQt.h"
#include "table/app/CMJGameApp.h"
#include "table/frame/CMJGameFrameWnd.h"

#include <QCoreApplication>
#include <string>

namespace table {

bool AppMainWindowPort::is_main_window_visible() const
{
    // The port is installed before InitInstance and outlasts DestroyMainFrame, so the frame is
    // looked up on each call and may be null.
    const CMJGameFrameWnd* frame = m_app.GetMainFrameWnd();
    return frame && frame->isVisible() && !frame->isMinimized();
}

void AppMainWindowPort::show_chat_text(std::string_view text) const
{
    if (CMJGameFrameWnd* frame = m_app.GetMainFrameWnd())
        frame->show_chat_text(std::string(text));
}

void AppMainWindowPort::post_quit() const
{
    // Queued: the engine asks from inside its own tick.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}

void BoxMessageSink::show_message(std::string_view text, std::string_view caption, engine::MessageIcon icon)
{
    // An icon other than Error or Warning is shown as Information.
    const QMessageBox::Icon shown = icon == engine::MessageIcon::Error     ? QMessageBox::Critical
                                    : icon == engine::MessageIcon::Warning ? QMessageBox::Warning
                                                                           : QMessageBox::Information;
    // The box takes the caption before the text, the reverse of this method's parameters.
    client::RunPlainMessageBox(shown, gbk::to_qstring(caption), gbk::to_qstring(text), client::PlainBoxButtons::Ok);
}

} // namespace table
