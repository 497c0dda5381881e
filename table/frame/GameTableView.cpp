/*
 * Finds the table view by walking from the application to its main frame, comparing threads first
 * so that no window object is touched from another thread.
 */
#include "table/frame/GameTableView.h"

#include "client/CGameApp.h"
#include "client/CGameFrameWnd.h"

#include <QCoreApplication>
#include <QThread>

namespace table {

client::CGameTableView* GetGameTableView()
{
    const QCoreApplication* gui = QCoreApplication::instance();
    if (!gui || QThread::currentThread() != gui->thread())
        return nullptr;
    client::CGameApp* app = client::GetGameApp();
    auto* frame = app ? dynamic_cast<client::CGameFrameWnd*>(app->GetMainFrame()) : nullptr;
    return frame ? frame->GetTableView() : nullptr;
}

} // namespace table
