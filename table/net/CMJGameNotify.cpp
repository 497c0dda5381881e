/*
 * A notification is either held, routed to a mahjong handler or passed to the framework, and the
 * handlers that concern the scene reach it through with_scene. The scene, configuration, painter
 * and frame are asked for at each use and not stored, because a handler can run a message box or
 * close the table. ReplayHeld feeds waiting notifications back through the dispatcher, so they
 * take the same path as fresh ones, and the two flags keep that replay from nesting or from
 * holding the same notification again.
 */
#include "table/net/CMJGameNotify.h"

#include "client/CGameApp.h"
#include "client/CGameFrameWnd.h"
#include "client/CGameMsgDlg.h"
#include "client/panes/CGameTableView.h"
#include "net/NkbLog.h"
#include "table/core/CMJSeatPainter.h"
#include "table/core/CMJTableConfig.h"
#include "table/core/ChatLines.h"
#include "table/core/MJTableHandlers.h"
#include "table/net/MJGameHost.h"

namespace table {

// Without a scene `handle` is not called and the result is 0, so a caller cannot tell that case
// from a handler that returned 0.
template <typename Handle> int CMJGameNotify::with_scene(Handle handle)
{
    IMJTableHandlers* scene = m_host.GetTableHandlers();
    if (!scene)
        return 0;
    scene->BeginNotice(NoticeAgeMs());
    const int handled = handle(*scene);
    // The handler may have ended the table (a box, a close): the scene is asked again.
    if (IMJTableHandlers* still = m_host.GetTableHandlers())
        still->EndNotice();
    return handled;
}

CMJGameNotify::CMJGameNotify(client::CGameApp& app, IMJGameHost& host, const platform::Clock& clock)
    : client::CGameNotify(clock), m_app(app), m_host(host)
{
}

// No scene counts as not holding, so a missing table never keeps notifications waiting.
bool CMJGameNotify::table_holds()
{
    const IMJTableHandlers* scene = m_host.GetTableHandlers();
    return scene && scene->HoldsNotices();
}

int CMJGameNotify::Dispatch(int message_id, std::span<const std::uint8_t> data)
{
    // A replayed notification skips the hold test. Otherwise one just taken from the queue could
    // be held again, behind those that came after it.
    if (m_passing_held) {
        m_passing_held = false; // the one being replayed; what comes during its handler may wait again
    } else if (m_held.ShouldHold(message_id, table_holds())) {
        // When the queue refuses a notification, it is logged and dropped, not dispatched ahead of
        // the ones that wait. The result is 1 either way.
        if (!m_held.Hold(message_id, data, ArrivedAt()))
            net::Nkb_Log("notification %d refused: %zu notifications already wait for the deal", message_id,
                         m_held.Size());
        return 1;
    }
    // A refused mahjong payload ends here with 0; only ids the router does not know go on to the
    // framework.
    switch (RouteMahjongNotice(message_id, data, CurrentMessageLimits(m_host), *this)) {
    case RouteResult::Handled:
        return 1;
    case RouteResult::Refused:
        return 0;
    case RouteResult::NotMahjong:
        break;
    }
    return CGameNotify::Dispatch(message_id, data);
}

void CMJGameNotify::ReplayHeld()
{
    // A handler run by the loop below may end a deal and call this again. The inner call returns
    // at once and the outer loop carries on, which keeps the order.
    if (m_replaying)
        return;
    m_replaying = true;
    bool replayed = false;
    // Both conditions are tested again after each notification. With a result, a new round and a
    // draw waiting, the draw stays queued if the new round's handler starts a deal.
    while (!m_held.Empty() && !table_holds()) {
        std::optional<HeldNotices::Notice> notice = m_held.TakeOldest();
        m_passing_held = true;
        // The original arrival time goes along, so the age given to the scene includes the wait.
        DispatchArrived(notice->id, notice->payload, notice->arrived_ms);
        // Dispatch clears this flag itself; clearing it again makes sure that a later, fresh
        // notification cannot slip past the hold test.
        m_passing_held = false;
        replayed = true;
    }
    m_replaying = false;
    // What the table shows changed as they were shown: a click held from before must not act on it.
    if (auto* frame = dynamic_cast<client::CGameFrameWnd*>(m_app.GetMainFrame()); frame && replayed)
        if (client::CGameTableView* view = frame->GetTableView())
            view->NoteTableChanged();
}

// Called during a replay, this also stops the loop: the current notification is already out of the
// queue, which is then found empty.
void CMJGameNotify::DropHeld()
{
    if (!m_held.Empty())
        net::Nkb_Log("%zu notifications that waited for the deal dropped: the table was restored", m_held.Size());
    m_held.Clear();
}

int CMJGameNotify::OnPlayerStart(const PlayerStartNotice& notice)
{
    m_host.ChatPlayerStarted(notice.user_id);
    if (CMJSeatPainter* painter = m_host.GetSeatPainter())
        painter->SetReady(notice.chair);
    return 0;
}

int CMJGameNotify::OnNewRound(const NewRoundNotice& notice)
{
    // The configuration takes the new record first, so the scene's handler, which runs last, finds
    // it in place.
    if (CMJTableConfig* config = m_host.GetTableConfig())
        config->SetTableInfo(notice.record);
    m_host.ChatNewRound();
    if (CMJSeatPainter* painter = m_host.GetSeatPainter())
        painter->ResetForNewRound();
    return with_scene([](IMJTableHandlers& scene) { return scene.OnNewRound(); });
}

void CMJGameNotify::TakeResult(const ResultNotice& notice)
{
    CMJTableConfig* config = m_host.GetTableConfig();
    if (config)
        config->SetResult(notice.record);
    m_host.PlayerListTakeResult(notice.record);
    m_host.ScorePaneTakeResult(notice.record);
    m_host.ChatRecordLine();
    if (client::IGameFrame* frame = m_app.GetMainFrame())
        frame->end_game();
    // The scene comes last, after the frame's end_game, and its return value is dropped.
    with_scene([&](IMJTableHandlers& scene) { return scene.OnGameResult(notice); });
}

int CMJGameNotify::OnGameResult(const ResultNotice& notice)
{
    TakeResult(notice);
    // The frame is asked for again because the scene's result handler may have closed it; the
    // reset is then skipped.
    if (m_app.GetMainFrame())
        m_host.ResetAfterHand();
    return 0;
}

int CMJGameNotify::OnLookAtHandAsk(const LookAskNotice& notice)
{
    // Refused requests leave no trace: the asker's button comes back after its own time-out.
    if (m_host.IsRejectKanPaiAsk() || m_app.GetPlayerColourFlag2(notice.asker))
        return 0;
    m_host.ShowLookRequestPopup(notice.asker);
    return 0;
}

int CMJGameNotify::OnLookAtHandAnswer(const LookAnswerNotice& notice)
{
    // Here the scene is told before the chat, the reverse of a new round.
    with_scene([&](IMJTableHandlers& scene) { return scene.OnLookAtHandAnswer(notice); });
    // The answering player sits at this table: the head's room and table are this client's.
    m_host.ChatLookPermission({ notice.user_id, m_app.GetRoomID(), m_app.GetTableNO(), notice.chair,
                                notice.asker, notice.allowed });
    return 0;
}

int CMJGameNotify::OnDiscard(const DiscardNotice& notice)
{
    // The clock restarts even when there is no scene to show the discard.
    m_host.RestartClock();
    return with_scene([&](IMJTableHandlers& scene) { return scene.OnDiscard(notice); });
}

// This and the handlers down to OnPlayerStatus only forward: their result is the scene's own, or 0
// without a scene.
int CMJGameNotify::OnHandTiles(const HandTilesNotice& notice)
{
    return with_scene([&](IMJTableHandlers& scene) { return scene.OnHandTiles(notice); });
}

int CMJGameNotify::OnDrawTile(const DrawNotice& notice)
{
    return with_scene([&](IMJTableHandlers& scene) { return scene.OnDrawTile(notice); });
}

int CMJGameNotify::OnClaimClosed()
{
    return with_scene([](IMJTableHandlers& scene) { return scene.OnClaimClosed(); });
}

int CMJGameNotify::OnPongCalled(const ClaimCalledNotice& notice)
{
    return with_scene([&](IMJTableHandlers& scene) { return scene.OnPongCalled(notice); });
}

int CMJGameNotify::OnChowCalled(const ClaimCalledNotice& notice)
{
    return with_scene([&](IMJTableHandlers& scene) { return scene.OnChowCalled(notice); });
}

int CMJGameNotify::OnKongCalled(const KongCalledNotice& notice)
{
    return with_scene([&](IMJTableHandlers& scene) { return scene.OnKongCalled(notice); });
}

int CMJGameNotify::OnPong(const MeldNotice& notice)
{
    return with_scene([&](IMJTableHandlers& scene) { return scene.OnPong(notice); });
}

int CMJGameNotify::OnChow(const MeldNotice& notice)
{
    return with_scene([&](IMJTableHandlers& scene) { return scene.OnChow(notice); });
}

int CMJGameNotify::OnKong(int message_id, const MeldNotice& notice)
{
    return with_scene([&](IMJTableHandlers& scene) { return scene.OnKong(message_id, notice); });
}

int CMJGameNotify::OnFlowerReplaced(const FlowerNotice& notice)
{
    return with_scene([&](IMJTableHandlers& scene) { return scene.OnFlowerReplaced(notice); });
}

int CMJGameNotify::OnPlayerStatus(const PlayerStatusNotice& notice)
{
    return with_scene([&](IMJTableHandlers& scene) { return scene.OnPlayerStatus(notice); });
}

// The payload arrives here raw, so it is parsed in this method. If that fails, neither the exit
// box nor the framework's own handling runs.
void CMJGameNotify::OnTableClosed(std::span<const std::uint8_t> data)
{
    std::string refusal;
    const std::optional<TableClosedNotice> notice =
        TableClosedNotice::Parse(platform::ByteReader(data), CurrentMessageLimits(m_host), refusal);
    if (!notice) {
        LogRefusedNotice(game_notice::kTableClosed, data.size(), refusal);
        return;
    }
    OnPlayerForcedExit(*notice, data);
}

std::string CMJGameNotify::ForcedExitText(const TableClosedNotice& notice) const
{
    const std::string name = m_app.GetSeatDisplayName(notice.chair);
    if (!notice.forced)
        return name + " 已经离开，游戏结束。";
    // The changes are losses, shown as the amounts taken; negated in 64 bits so that no value
    // from the server overflows.
    const std::int64_t silver = -static_cast<std::int64_t>(notice.silver_change);
    const std::int64_t score = -static_cast<std::int64_t>(notice.score_change);
    return name + " 已经强行退出，游戏结束。(扣除" + std::to_string(silver) + "两," + std::to_string(score) +
           "分)";
}

void CMJGameNotify::OnPlayerForcedExit(const TableClosedNotice& notice, std::span<const std::uint8_t> data)
{
    // The qualified call runs the framework's handling; an unqualified one would return to the
    // override above and recurse.
    CGameNotify::OnTableClosed(data);
    m_host.BringMainWindowToFront();
    const std::string text = ForcedExitText(notice);
    // If there is no such frame, or BeginEnding answers false, neither the box nor the close
    // message follows.
    auto* ending = dynamic_cast<client::CGameFrameWnd*>(m_app.GetMainFrame());
    if (!ending || !ending->BeginEnding("forced-exit notice"))
        return;
    int seconds = kForcedExitBoxSeconds;
    // The answer is not read: either button, or the end of the 10 seconds, leads to the close.
    m_app.GameMessageBox(text, "确定", "取消", &seconds, client::msgbox_type::kInformationCancel);
    // The frame is looked up again since it may have gone while the box was open. The close is
    // posted, so this handler can return before the window acts on it.
    if (client::IGameFrame* frame = m_app.GetMainFrame())
        frame->post_message(client::CGameFrameWnd::kWmClose, 0, 0);
}

int CMJGameNotify::OnNetworkLost()
{
    client::IGameFrame* frame = m_app.GetMainFrame();
    auto* ending = dynamic_cast<client::CGameFrameWnd*>(frame);
    // A missing frame does not stop the notice: the box is still shown, with 0 reported as the
    // window handle.
    if (ending && !ending->BeginEnding("network-lost notice"))
        return 0;
    // Recorded before the box and the window's destruction, while the running state can still be
    // read. `frame` is not used once the box has opened.
    m_app.SetGameRanAtDisconnect(frame && m_app.IsGameRunning() ? 1 : 0);
    m_app.ReportToHall(frame ? frame->window_handle() : 0);
    m_app.ShowPlainMessageBox("网络连接中断，请重新登录大厅", client::BoxKind::Information);
    m_host.DestroyMainWindow();
    return 0;
}

} // namespace table
