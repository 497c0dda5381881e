/*
 * Passes the scene's requests on to the application, and to the table view, connection and notify
 * object behind it. The host keeps nothing but the application reference and looks the others up
 * at each call, so one that appears later is found. When the one needed is absent or of another
 * type, a command does nothing and a query answers zero, false or null.
 */
#include "table/app/AppSceneHost.h"

#include "client/panes/CGameTableView.h"
#include "table/app/CQuliApp.h"
#include "table/frame/CMJGameTableView.h"
#include "table/frame/GameTableView.h"
#include "table/net/CMJGameConnect.h"
#include "table/net/CMJGameNotify.h"

#include <chrono>

namespace table {

int AppSceneHost::IsGameRunning() const
{
    return m_app.IsGameRunning();
}

int AppSceneHost::IsStandalone() const
{
    return m_app.IsStandalone();
}

int AppSceneHost::HasTableData() const
{
    return m_app.HasTableData();
}

int AppSceneHost::HasMainWindow() const
{
    return m_app.GetMainFrame() != nullptr ? 1 : 0;
}

void AppSceneHost::ShowChatText(const std::string& text)
{
    m_app.ShowChatText(text);
}

std::string AppSceneHost::GetIniPath() const
{
    return m_app.GetIniPath();
}

std::int32_t AppSceneHost::GetOwnUserId() const
{
    return m_app.GetUserID();
}

std::string AppSceneHost::GetUserDisplayName(std::int32_t user_id) const
{
    return m_app.GetPlayerDisplayName(user_id);
}

CMJSeatPainter* AppSceneHost::GetSeatPainter()
{
    return m_app.GetSeatPainter();
}

CMJGameConnect* AppSceneHost::GetGameConnect()
{
    return dynamic_cast<CMJGameConnect*>(m_app.GetConnect());
}

client::CGameApp* AppSceneHost::GetGameApp()
{
    return &m_app;
}

void AppSceneHost::KillViewTimer(std::uintptr_t id)
{
    if (client::CGameTableView* view = GetGameTableView())
        view->kill_timer(static_cast<platform::TimerId>(id));
}

std::uintptr_t AppSceneHost::GetClockTimerId() const
{
    const client::CGameTableView* view = GetGameTableView();
    // 0 stands for "no view".
    return view ? static_cast<std::uintptr_t>(view->GameTimer()) : 0;
}

void AppSceneHost::StartClockTimer()
{
    if (client::CGameTableView* view = GetGameTableView())
        view->StartGameTimer();
}

void AppSceneHost::PhaseClockTimer(int first_tick_ms)
{
    if (client::CGameTableView* view = GetGameTableView())
        view->PhaseGameTimer(first_tick_ms);
}

void AppSceneHost::ReplayHeldNotices()
{
    if (auto* notify = dynamic_cast<CMJGameNotify*>(m_app.GetNotify()))
        notify->ReplayHeld();
}

void AppSceneHost::DropHeldNotices()
{
    if (auto* notify = dynamic_cast<CMJGameNotify*>(m_app.GetNotify()))
        notify->DropHeld();
}

bool AppSceneHost::IsOwnDrawHeld() const
{
    const auto* notify = dynamic_cast<const CMJGameNotify*>(m_app.GetNotify());
    // Either a held draw for the application's chair or a held claim-closed notice is enough; the
    // second test does not ask for a chair.
    return notify && (notify->Held().HoldsDrawFor(m_app.GetChairNO()) || notify->Held().HoldsClaimClosed());
}

std::uintptr_t AppSceneHost::StartViewTimer(std::uintptr_t id, int ms)
{
    client::CGameTableView* view = GetGameTableView();
    // Zero and negative intervals are refused before the view is touched, and 0 reports that no
    // timer was started.
    if (!view || ms <= 0)
        return 0;
    view->set_timer(static_cast<platform::TimerId>(id), std::chrono::milliseconds(ms));
    // The caller's own id is the success answer, so an id of 0 could not be told from a refusal.
    return id;
}

IGdiTableView* AppSceneHost::GetGdiTableView() const
{
    // Null as well when the table view is of another class.
    return qobject_cast<CMJGameTableView*>(GetGameTableView());
}

void AppSceneHost::WaitBlocking(int ms)
{
    if (ms > 0)
        m_app.WaitBlocking(ms);
}

} // namespace table
