/*
 * Manages the main frame of a table client, spreads seat settings over the objects that need them,
 * fetches the game data again on request, and hands results, chat lines and clock requests to the
 * panes. Panes are looked up through the frame at each use and cast to the class expected. Before
 * the frame exists, or with another pane in that place, such a call therefore does nothing or
 * answers null or zero. CreateMainFrame has to succeed before the panes can be reached, and
 * DestroyMainFrame ends that.
 */
#include "table/app/CMJGameApp.h"

#include "client/CGameConnect.h"
#include "client/CLookRequestDlg.h"
#include "client/ResourceSound.h"
#include "client/panes/CGameFormView.h"
#include "client/panes/CGamePlayerView.h"
#include "client/panes/CGameTableView.h"
#include "net/NkbLog.h"
#include "platform/qt/GbkQt.h"
#include "rules/LogicRecords.h"
#include "table/base/TableScene.h"
#include "table/core/CMJSeatPainter.h"
#include "table/core/CMJTableConfig.h"
#include "table/frame/CMJGameFrameWnd.h"
#include "table/frame/CMJGameTableView.h"
#include "table/frame/CMJGameTableView2.h"
#include "table/panes/CMJGameChatView.h"
#include "table/panes/ScorePane.h"
#include "table/panes/SkinPicture.h"
#include "table/panes/TableSkin.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <cstring>

namespace table {

namespace {

QSize primary_screen_size()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    // A default QSize is -1 by -1, so without a primary screen GetScreenWidth and GetScreenHeight
    // answer -1.
    return screen ? screen->geometry().size() : QSize();
}

} // namespace

CMJGameApp::CMJGameApp(std::string name, int default_port, int version_major, int version_minor)
    : CGameApp(std::move(name), default_port, version_major, version_minor)
{
}

CMJGameApp::~CMJGameApp()
{
    // Members are destroyed after this body, so the frame goes while they all still exist.
    DestroyMainFrame();
}

bool CMJGameApp::InitInstance()
{
    // The scene's seat map decides the view kind; the painter and the configuration take it over
    // before the base class starts up.
    if (TableScene* scene = GetTableScene())
        SetViewKind(scene->GetSeatMap().GetViewKind());
    return CGameApp::InitInstance();
}

int CMJGameApp::ExitInstance()
{
    return CGameApp::ExitInstance();
}

void CMJGameApp::PlaySound(int sound_id, std::uint32_t flags)
{
    PlayGameSound(sound_id, flags);
}

int CMJGameApp::PlayGameSound(int sound_id, std::uint32_t flags)
{
    // A non-zero silent state is handed back unchanged, so 0 from this method means that the sound
    // was played.
    if (const int silent = IsSilent())
        return silent;
    return client::PlayResourceSoundFlags(sound_id, flags) ? 0 : kSoundNotPlayed;
}

std::array<CMJSeatMap*, 3> CMJGameApp::SharedSeatMaps()
{
    TableScene* scene = GetTableScene();
    // The painter and the configuration are seat maps themselves. A seat setting has to reach all
    // three, or they would place the same chair differently. Entries may be null, which is why the
    // setters test each one.
    return { GetSeatPainter(), scene ? &scene->GetSeatMap() : nullptr, GetTableConfig() };
}

void CMJGameApp::SetChairCount(int count)
{
    for (CMJSeatMap* map : SharedSeatMaps())
        if (map)
            map->SetChairCount(count);
}

void CMJGameApp::SetSeatParam2(int wall_sides)
{
    for (CMJSeatMap* map : SharedSeatMaps())
        if (map)
            map->SetSeatParam2(wall_sides);
}

void CMJGameApp::SetSeatParam3(int value)
{
    for (CMJSeatMap* map : SharedSeatMaps())
        if (map)
            map->SetSeatParam3(value);
}

void CMJGameApp::SetViewKind(int kind)
{
    // The scene's own seat map is not written here, unlike in the setters above: InitInstance
    // reads the kind from it.
    if (CMJSeatPainter* painter = GetSeatPainter()) {
        painter->SetViewKind(kind);
        // The engine-drawn scene draws the names itself; the GDI table view sets itself as the
        // port when it is made.
        if (kind != TableScene::kViewKindGdi) {
            TableScene* scene = GetTableScene();
            // Without a scene the painter's port is cleared.
            painter->SetPort(scene ? scene->GetSeatPainterPort() : nullptr);
        }
    }
    if (CMJTableConfig* config = GetTableConfig())
        config->SetViewKind(kind);
    m_view_kind = kind;
}

std::unique_ptr<CMJGameFrameWnd> CMJGameApp::NewMainFrame()
{
    return std::make_unique<CMJGameFrameWnd>(*this);
}

bool CMJGameApp::CreateMainFrame()
{
    std::unique_ptr<CMJGameFrameWnd> frame = NewMainFrame();
    // On failure the local pointer destroys the half-made frame, and the application has not yet
    // been told of it.
    if (!frame || !frame->OnCreate()) {
        net::Nkb_Log("main frame not created");
        return false;
    }
    m_main_frame = std::move(frame);
    // The base class gets a plain pointer while m_main_frame keeps the ownership. It is set before
    // the first update, so that code looking for the frame through GetMainFrameWnd finds it by
    // then.
    SetMainFrame(m_main_frame.get());
    RegisterMainWnd(m_main_frame->window_handle());
    // The panes' first update (the engine's screen and pictures) while the frame is still
    // hidden, so that the frame paints at once when it appears; then out of the topmost band
    // that its creation put it in, and shown maximised in front.
    m_main_frame->InitialUpdateFrame();
    // Qt hides a shown window when its flags change, so this has to come before ActivateFrame.
    m_main_frame->setWindowFlag(Qt::WindowStaysOnTopHint, false);
    m_main_frame->ActivateFrame();
    m_main_frame->update();
    m_main_frame->setWindowTitle(gbk::to_qstring(GetWindowTitle()));
    return true;
}

void CMJGameApp::DestroyMainFrame()
{
    if (!m_main_frame)
        return;
    // The plain pointer is cleared first, so GetMainFrameWnd answers null to anything that asks
    // while the frame is being destroyed.
    SetMainFrame(nullptr);
    m_main_frame.reset();
}

CMJGameFrameWnd* CMJGameApp::GetMainFrameWnd() const
{
    return dynamic_cast<CMJGameFrameWnd*>(GetMainFrame());
}

void CMJGameApp::Reconnect()
{
    // A call that arrives while an earlier one is still at its tries or its box returns at once.
    if (IsStandalone() || m_reconnecting)
        return;
    client::CGameConnect* connection = GetConnect();
    CMJGameFrameWnd* frame = GetMainFrameWnd();
    // A connection that is gone gives no game data: its own box ends the client.
    if (!connection || !connection->IsConnected() || (frame && frame->IsEnding())) {
        net::Nkb_Log("no resynchronisation: the connection is gone or the client is ending");
        return;
    }
    m_reconnecting = true;
    bool fetched = false;
    // The tries end early when the connection goes meanwhile.
    for (int attempt = 0; attempt < kReconnectTries && !fetched && connection->IsConnected(); ++attempt) {
        // The pause follows each failed try, the last one included: with the connection up
        // throughout, a complete failure takes kReconnectTries requests and as many pauses.
        fetched = connection->RequestGameData();
        if (!fetched)
            WaitBlocking(kReconnectPauseMs);
    }
    if (fetched) {
        RefreshAfterResync();
    } else if (!connection->IsConnected()) {
        net::Nkb_Log("no resynchronisation: the connection went during the tries");
    } else {
        net::Nkb_Log("game data not fetched again after %d tries", kReconnectTries);
        // The box first; a lost connection or a table end meanwhile opens no second one.
        CMJGameFrameWnd* ending = GetMainFrameWnd();
        // Without a frame there is no ending to claim, and the box is shown all the same.
        if (!ending || ending->BeginEnding("the game data was not fetched again")) {
            int seconds = kReconnectBoxSeconds;
            // The answer is not looked at: whichever way the box ends, the client is closed.
            GameMessageBox("您的网络出现了异常，请重新登录大厅。", "确定", "取消", &seconds, kBoxInformation);
            // The frame is looked up again instead of reusing `ending`, since it may have gone
            // while the box was open.
            if (CMJGameFrameWnd* closing = GetMainFrameWnd()) {
                Disconnect();
                closing->post_message(client::CGameFrameWnd::kWmClose, 0, 0);
            }
        }
    }
    // Each path that sets the flag must come through here; a return added in between would block
    // all later resynchronisations.
    m_reconnecting = false;
}

void CMJGameApp::RefreshAfterResync()
{
    CMJGameFrameWnd* frame = GetMainFrameWnd();
    client::CGameTableView* view = frame ? frame->GetTableView() : nullptr;
    TableScene* scene = GetTableScene();
    // Stopped ahead of all three outcomes below, so that the clock from before the fetch does not
    // run on into the new state.
    if (view)
        view->StopGameTimer();
    // Data fetched after the hand's result name no running hand: the table keeps its result (and
    // 确定 its reset), or is made ready for the next hand, rather than restored to a hand that has
    // ended, marked running with its clock started.
    if (const CMJTableConfig* config = GetTableConfig(); config && !config->IsHandRunning()) {
        // Without a configuration the state of the hand is unknown; this branch is then skipped
        // and the table restored.
        net::Nkb_Log("game data fetched again: no hand runs, nothing is restored");
        if (scene)
            scene->ResetAfterHand();
        return;
    }
    // The painted view is redrawn last, once the painter and the scene hold the fetched data.
    if (m_view_kind == TableScene::kViewKindGdi) {
        if (CMJSeatPainter* painter = GetSeatPainter())
            painter->Refresh();
        if (scene)
            scene->RestoreTable();
        if (view)
            view->Redraw();
        return;
    }
    if (scene) {
        // The old table is cleared first, so that nothing from before the fetch remains among the
        // restored items; the refresh then shows the outcome.
        scene->ClearTable();
        scene->RestoreTable();
        scene->RefreshItems(TableScene::kRefreshAll);
    }
}

int CMJGameApp::GetMainViewWidth() const
{
    CMJGameFrameWnd* frame = GetMainFrameWnd();
    return frame ? frame->GetTableViewWidth() : 0;
}

int CMJGameApp::GetMainViewHeight() const
{
    CMJGameFrameWnd* frame = GetMainFrameWnd();
    return frame ? frame->GetTableViewHeight() : 0;
}

int CMJGameApp::GetScreenWidth() const
{
    return primary_screen_size().width();
}

int CMJGameApp::GetScreenHeight() const
{
    return primary_screen_size().height();
}

const client::PlayerInfo* CMJGameApp::GetSeatPlayer(int chair) const
{
    const auto& seats = Snapshot().seats;
    // The sign is tested before the cast, which would turn a negative chair into a huge index.
    if (chair < 0 || static_cast<std::size_t>(chair) >= seats.size())
        return nullptr;
    const client::PlayerInfo& record = seats[static_cast<std::size_t>(chair)];
    // A user id of 0 marks an empty seat. The pointer leads into the snapshot's seat list, so it
    // should not be kept beyond the current snapshot.
    return record.user_id() != 0 ? &record : nullptr;
}

SkinBitmapHandle CMJGameApp::skinppGetBitmapRes(std::string_view name) const
{
    return SkinPicture::Make(TableSkin().skinppGetBitmapRes(name));
}

void CMJGameApp::ListSoundFolders(std::vector<std::string>& first, std::vector<std::string>& second) const
{
    QStringList listed_first;
    QStringList listed_second;
    CGameApp::ListSoundFolders(listed_first, listed_second);
    // The base class lists the names as Qt strings; they are turned back into GBK and appended, so
    // whatever the caller's vectors already held stays.
    for (const QString& name : listed_first)
        first.push_back(gbk::from_qstring(name));
    for (const QString& name : listed_second)
        second.push_back(gbk::from_qstring(name));
}

IMJTableHandlers* CMJGameApp::GetTableHandlers()
{
    TableScene* scene = GetTableScene();
    return scene ? scene->GetTableHandlers() : nullptr;
}

void CMJGameApp::LogGameMessage(std::int32_t message_id, std::span<const std::uint8_t> body)
{
    if (TableScene* scene = GetTableScene())
        scene->LogGameMessage(message_id, body);
}

CMJGameChatView* CMJGameApp::GetMahjongChatView() const
{
    CMJGameFrameWnd* frame = GetMainFrameWnd();
    return frame ? dynamic_cast<CMJGameChatView*>(frame->GetChatView()) : nullptr;
}

void CMJGameApp::ChatNewRound()
{
    if (CMJGameChatView* chat = GetMahjongChatView())
        chat->ShowRoundBanner();
}

void CMJGameApp::ChatRecordLine()
{
    if (CMJGameChatView* chat = GetMahjongChatView())
        chat->ShowRecordLine();
}

void CMJGameApp::ChatPlayerStarted(std::int32_t user_id)
{
    if (CMJGameChatView* chat = GetMahjongChatView())
        chat->ShowPlayerStarted(user_id);
}

void CMJGameApp::ChatLookPermission(const LookPermissionRecord& record)
{
    if (CMJGameChatView* chat = GetMahjongChatView())
        chat->ShowLookPermission(record);
}

void CMJGameApp::ScorePaneTakeResult(std::span<const std::uint8_t> result)
{
    CMJGameFrameWnd* frame = GetMainFrameWnd();
    // The score pane sits in the frame's advert place; any other view there gets no result.
    if (auto* scores = frame ? dynamic_cast<ScorePane*>(frame->GetAdvertView()) : nullptr)
        scores->UpdateScores(result);
}

void CMJGameApp::PlayerListTakeResult(std::span<const std::uint8_t> result)
{
    CMJGameFrameWnd* frame = GetMainFrameWnd();
    client::CGamePlayerView* players = frame ? frame->GetPlayerView() : nullptr;
    if (!players)
        return;
    // The result record opens with the framework's result: the player list's scores and levels.
    rules::GameResultRecord record {};
    // A longer result is accepted and only its leading record used; a shorter one leaves the list
    // as it was, since the copy would read past its end.
    if (result.size() < sizeof record) {
        net::Nkb_Log("result of %zu bytes not given to the player list", result.size());
        return;
    }
    // Copied instead of cast, because a span of bytes promises no alignment for the record.
    std::memcpy(&record, result.data(), sizeof record);
    players->UpdateFromResult(record);
}

void CMJGameApp::ShowLookRequestPopup(std::int32_t user_id)
{
    CMJGameFrameWnd* frame = GetMainFrameWnd();
    const auto* players =
        frame ? qobject_cast<const client::CGameFormView*>(frame->GetPlayerViewWidget()) : nullptr;
    if (!players) {
        net::Nkb_Log("look request of user %d not shown: no player list", user_id);
        return;
    }
    client::ShowLookRequestPopup(players->handle(), user_id);
}

CMJGameTableView2* CMJGameApp::GetMahjongTableView() const
{
    CMJGameFrameWnd* frame = GetMainFrameWnd();
    return frame ? qobject_cast<CMJGameTableView2*>(frame->GetTableView()) : nullptr;
}

void CMJGameApp::RestartClock()
{
    // The table view is of one class or the other, so at most one of the two branches finds it;
    // before there is a view, neither does.
    if (CMJGameTableView2* view = GetMahjongTableView())
        view->RestartClock();
    else if (CMJGameTableView* painted = GetPaintedTableView())
        painted->RestartClock();
}

void CMJGameApp::ResetAfterHand()
{
    if (CMJGameTableView2* view = GetMahjongTableView())
        view->ResetAfterHand();
    else if (CMJGameTableView* painted = GetPaintedTableView())
        painted->ResetAfterHand();
}

CMJGameTableView* CMJGameApp::GetPaintedTableView() const
{
    CMJGameFrameWnd* frame = GetMainFrameWnd();
    return frame ? qobject_cast<CMJGameTableView*>(frame->GetTableView()) : nullptr;
}

void CMJGameApp::BringMainWindowToFront()
{
    if (CMJGameFrameWnd* frame = GetMainFrameWnd()) {
        // raise() only changes the stacking order; activateWindow() is what asks for the keyboard
        // focus.
        frame->raise();
        frame->activateWindow();
    }
}

void CMJGameApp::DestroyMainWindow()
{
    // The frame is in the middle of handling a message: it is hidden now and destroyed by the
    // program once the loop has ended.
    if (CMJGameFrameWnd* frame = GetMainFrameWnd())
        frame->hide();
    // exit() only tells the event loop to return, so the message being handled is finished first.
    QCoreApplication::exit(0);
}

} // namespace table
