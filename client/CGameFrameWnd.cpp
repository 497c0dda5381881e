#include "client/CGameFrameWnd.h"

#include "client/CGameApp.h"
#include "client/CGameConnect.h"
#include "client/CGameMsgDlg.h"
#include "client/CGameNotify.h"
#include "client/FrameLobbyEndpoint.h"
#include "client/FramePlacement.h"
#include "client/HttpFetch.h"
#include "client/WaitCursor.h"
#include "client/panes/CGameChatView.h"
#include "client/panes/CGamePlayerView.h"
#include "client/panes/CGameTableView.h"
#include "client/panes/PaneMessages.h"
#include "net/NkbLog.h"
#include "net/NkbSocketNotice.h"
#include "platform/FileSystem.h"
#include "platform/Gbk.h"
#include "platform/MessageTarget.h"
#include "platform/Messages.h"
#include "platform/qt/GbkQt.h"
#include "platform/qt/GuiQueue.h"
#include "platform/qt/SkinLibrary.h"
#include "platform/qt/WindowManager.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMenuBar>
#include <QResizeEvent>
#include <QScreen>
#include <cstdio>

namespace client {

namespace {

constexpr int kEnterFailedPauseMs = 2000;
constexpr int kPlayerLeftStatusSeconds = 3;
constexpr int kLostConnectionBoxSeconds = 15;
constexpr int kConfirmBoxSeconds = 5;
constexpr int kSkinChangeDelayMs = 1;
constexpr int kFirstSkinCommand = 20001;
constexpr int kLastSkinCommand = 20064;
constexpr int kMoreSkinsCommand = 20000;
constexpr int kSkinSwitchFlags = 1;
constexpr std::string_view kNoticeTag = "<notify>";

// A lobby record travelling from the endpoint to the frame's own queue.
struct LobbyRecordData final : platform::MessageData
{
    explicit LobbyRecordData(platform::LobbyRecord r) : record(std::move(r)) {}
    platform::LobbyRecord record;
};

bool starts_with_notice_tag(const std::string& body)
{
    return body.size() >= kNoticeTag.size() && gbk::to_lower(body.substr(0, kNoticeTag.size())) == kNoticeTag;
}

std::string read_whole(const std::string& file, std::size_t limit)
{
    return platform::read_file(file, limit).bytes;
}

} // namespace

class CGameFrameWnd::Target final : public platform::MessageTarget
{
public:
    Target(platform::MessageQueue& queue, CGameFrameWnd& frame) : MessageTarget(queue), m_frame(frame) {}
    platform::LResult on_message(platform::Message& message) override { return m_frame.OnMessage(message); }

private:
    CGameFrameWnd& m_frame;
};

CGameFrameWnd* GetMainFrame()
{
    CGameApp* app = GetGameApp();
    return app ? dynamic_cast<CGameFrameWnd*>(app->GetMainFrame()) : nullptr;
}

CGameFrameWnd::CGameFrameWnd(CGameApp& app, QWidget* parent)
    : QMainWindow(parent), m_app(app), m_receiver(app, *this)
{
}

CGameFrameWnd::~CGameFrameWnd()
{
    stop_timer(kWatchdogTimer);
    stop_timer(kNoticeTimer);
    stop_timer(kCloseTimer);
    // The endpoint's thread and the download workers end before the frame's parts go.
    m_endpoint.reset();
    finish_jobs();
    if (m_app.GetMainFrame() == this)
        m_app.SetMainFrame(nullptr);
    if (m_target)
        if (platform::GuiQueue* queue = platform::GuiQueue::current())
            queue->set_log(nullptr);
}

bool CGameFrameWnd::OnCreate()
{
    platform::GuiQueue* queue = platform::GuiQueue::current();
    if (!queue) {
        net::Nkb_Log("frame window: no GUI queue");
        return false;
    }
    m_target = std::make_unique<Target>(*queue, *this);
    queue->set_log([](std::string_view text) { net::Nkb_LogWrite(text); });
    // Lobby records are handled on the frame's own queue, so that a blocking wait holds them like
    // every other message; the lobby gets the default result at once.
    const platform::Handle target = m_target->handle();
    m_endpoint = FrameLobbyEndpoint::open(this, [target](const platform::LobbyRecord& record) {
        if (record.message == platform::kWmCopyData)
            platform::post(target, platform::kWmCopyData, record.wparam, 0,
                           std::make_unique<LobbyRecordData>(record));
        return 0u;
    });
    if (!m_endpoint) {
        net::Nkb_Log("frame window: no lobby endpoint");
        return false;
    }
    m_document = std::make_unique<CGameDoc>();
    m_document->OnNewDocument();
    setCentralWidget(new CGameView(this));
    platform::SkinLibrary::process().attach_frame(this, kSkinLibraryFrameFlags);
    m_target->set_timer(kWatchdogTimer, std::chrono::milliseconds(kWatchdogPeriodMs));
    m_watchdog_timer = kWatchdogTimer;
    setWindowTitle(gbk::to_qstring(m_app.GetWindowTitle()));
    return true;
}

void CGameFrameWnd::ActivateFrame()
{
    if (QMenuBar* bar = menuWidget() ? qobject_cast<QMenuBar*>(menuWidget()) : nullptr)
        bar->hide();
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect work_area = screen->availableGeometry();
        if (platform::desktop_manages_windows()) {
            // The window manager maximises the frame and, on a restore, returns it to the place
            // it had when shown: a place that fits the work area with the manager's decorations.
            const QRect restored = RestoredFramePlace(work_area, minimumSize().expandedTo(minimumSizeHint()));
            resize(restored.size());
            move(restored.topLeft());
        } else {
            // Without a window manager nobody maximises: the frame takes the work area itself.
            setGeometry(work_area);
        }
    }
    showMaximized();
    raise();
    activateWindow();
}

std::int32_t CGameFrameWnd::window_handle() const
{
    return m_endpoint ? m_endpoint->handle() : 0;
}

std::uint32_t CGameFrameWnd::message_handle() const
{
    return m_target ? m_target->handle() : 0;
}

void CGameFrameWnd::post_message(std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam)
{
    if (m_target)
        platform::post(m_target->handle(), message, wparam, lparam);
}

platform::LResult CGameFrameWnd::send_to_self(std::uint32_t message, platform::WParam wparam,
                                              platform::LParam lparam)
{
    platform::Message sent { message, wparam, lparam, nullptr, {} };
    return OnMessage(sent);
}

bool CGameFrameWnd::show_chat_text(const std::string& text)
{
    CGameChatView* chat = GetChatView();
    if (!chat)
        return false;
    SendPaneText(chat->handle(), kChatAppend, text);
    return true;
}

int CGameFrameWnd::game_timer_id() const
{
    auto* self = const_cast<CGameFrameWnd*>(this);
    CGameTableView* view = self->GetTableView();
    return view ? static_cast<int>(view->GameTimer()) : 0;
}

void CGameFrameWnd::end_game()
{
    if (CGameTableView* view = GetTableView())
        view->EndGame();
}

int CGameFrameWnd::GetTableViewWidth()
{
    CGameTableView* view = GetTableView();
    return view ? view->GetViewWidth() : 0;
}

int CGameFrameWnd::GetTableViewHeight()
{
    CGameTableView* view = GetTableView();
    return view ? view->GetViewHeight() : 0;
}

platform::LResult CGameFrameWnd::OnMessage(platform::Message& message)
{
    switch (message.id) {
    case kWmClose:
        close();
        return 0;
    case kFrameSnapshotStored:
        OnSnapshotStored();
        return 0;
    case kFrameEnterTable:
        return OnEnterGame();
    case kSkinButtonMessage:
        if (const auto* rect = reinterpret_cast<const QRect*>(message.wparam))
            return OnSkinButton(*rect);
        return 0;
    case kPaneSkinPath:
        OnSkinCommand(static_cast<int>(message.wparam));
        return 0;
    case kFrameNoticeReady:
        OnNotifyFileReady(static_cast<int>(message.wparam));
        return 0;
    case kFrameUrlOpened:
        OnOpenUrlDone();
        return 0;
    case net::kNkbSocketMessage:
        OnSocketEvent(message.take_data<net::NkbSocketNotice>());
        return 0;
    case platform::kWmCopyData:
        if (auto data = message.take_data<LobbyRecordData>())
            return m_receiver.OnCopyData(data->record.wparam, data->record.bytes);
        return 0;
    case platform::timer_message:
        OnTimer(message.wparam);
        return 0;
    default:
        return 0;
    }
}

void CGameFrameWnd::stop_timer(platform::TimerId id)
{
    if (m_target)
        m_target->kill_timer(id);
    if (id == kWatchdogTimer)
        m_watchdog_timer = 0;
    else if (id == kNoticeTimer)
        m_notice_timer = 0;
    else if (id == kCloseTimer)
        m_close_timer = 0;
}

void CGameFrameWnd::OnTimer(platform::TimerId id)
{
    switch (id) {
    case kWatchdogTimer:
        CheckLobbyAlive();
        break;
    case kNoticeTimer:
        StartNotifyDownload();
        break;
    case kCloseTimer:
        stop_timer(kCloseTimer);
        if (m_table_open)
            post_message(kWmClose, 0, 0);
        break;
    case kSkinTimer:
        if (m_target)
            m_target->kill_timer(kSkinTimer);
        if (ISkinManager* skins = m_app.GetSkinManager())
            ApplySkinPath(skins->pending_skin_path());
        break;
    default:
        break;
    }
}

void CGameFrameWnd::CheckLobbyAlive()
{
    if (m_app.IsStandalone() || m_app.IsHallAlive())
        return;
    // The lobby is gone: the loop ends at once, without asking, leaving or reporting.
    net::Nkb_Log("the lobby's window is gone: the client ends");
    QCoreApplication::exit(0);
}

void CGameFrameWnd::snapshot_stored()
{
    post_message(kFrameSnapshotStored, 0, 0);
}

void CGameFrameWnd::looker_joined(const PlayerInfo& record)
{
    if (CGamePlayerView* players = GetPlayerView())
        players->AddLooker(record);
    if (CGameChatView* chat = GetChatView())
        chat->OnLookerJoined(record);
}

void CGameFrameWnd::player_left(const PlayerLeftNotice& notice)
{
    OnPlayerLeft(notice);
}

void CGameFrameWnd::lobby_data(std::span<const std::uint8_t> buffer)
{
    send_to_self(kFrameLobbyData, reinterpret_cast<platform::WParam>(buffer.data()),
                 static_cast<platform::LParam>(buffer.size()));
}

std::chrono::milliseconds CGameFrameWnd::NoticePeriod(std::int32_t seconds)
{
    if (seconds <= 0)
        seconds = kDefaultNoticePeriodSeconds;
    if (seconds > kMaxNoticePeriodSeconds) {
        net::Nkb_Log("notice period of %d s refused: %d s used", static_cast<int>(seconds),
                     kMaxNoticePeriodSeconds);
        seconds = kMaxNoticePeriodSeconds;
    }
    return std::chrono::milliseconds(std::int64_t { seconds } * 1000);
}

void CGameFrameWnd::OnSnapshotStored()
{
    if (m_target) {
        m_target->set_timer(kNoticeTimer, NoticePeriod(m_app.Snapshot().info.notify_period()));
        m_notice_timer = kNoticeTimer;
    }
    m_app.LoadPortrait();
    post_message(kFrameEnterTable, 0, 0);
}

int CGameFrameWnd::OnEnterGame()
{
    std::string text;
    CGameConnect* connection = m_app.GetConnect();
    if (connection && connection->EnterGame(text)) {
        send_to_self(kPaneGameEntered);
        return 1;
    }
    m_app.ShowStatus(text.c_str(), 1);
    m_app.WaitBlocking(kEnterFailedPauseMs);
    post_message(kWmClose, 0, 0);
    return 0;
}

void CGameFrameWnd::OnSocketEvent(std::unique_ptr<net::NkbSocketNotice> notice)
{
    if (!notice || !notice->block || !notice->record)
        return;
    CGameConnect* connection = m_app.GetConnect();
    const std::int32_t current = connection ? connection->GetConnId() : 0;
    if (current == 0 || notice->block->connection_id != current) {
        net::Nkb_Log("notification %d of connection %d dropped: the connection is %d",
                     notice->record->MessageId(), notice->block->connection_id, current);
        return;
    }
    const std::int32_t kind = notice->record->MessageId();
    if (kind == net::kNotifyClosed || kind == net::kNotifyError) {
        OnConnectionLost();
        return;
    }
    const net::NkbMsgRecord& record = *notice->record;
    std::span<const std::uint8_t> payload;
    if (record.payload && record.length > 0)
        payload = { record.payload.get(), record.length };
    if (CGameNotify* notify = m_app.GetNotify())
        notify->DispatchArrived(kind, payload, notice->arrived_ms);
    // What the table shows may have changed: a click held from before must not act on it.
    if (CGameTableView* view = GetTableView(); view && !CGameNotify::ReachesOnlyPanes(kind))
        view->NoteTableChanged();
}

void CGameFrameWnd::OnConnectionLost()
{
    m_app.SetGameRanAtDisconnect(m_app.IsGameRunning() ? 1 : 0);
    m_app.Disconnect();
    std::string text;
    if (!m_app.IsGameRunning() || m_app.IsLookOn())
        text = "与服务器连接断开。";
    else
        text = "断线了！请尽快重入房间续玩。\r\n您的位置【" + m_app.GetPositionName1() + "_" +
               m_app.GetPositionName2() + "】。";
    end_game();
    if (!BeginEnding("the connection is lost"))
        return;
    int seconds = kLostConnectionBoxSeconds;
    m_app.GameMessageBox(text, "确定", "取消", &seconds, msgbox_type::kError);
    post_message(kWmClose, 0, 0);
}

bool CGameFrameWnd::BeginEnding(const char* why)
{
    if (m_ending || m_closing) {
        net::Nkb_Log("%s: the client is already ending, no second box", why);
        return false;
    }
    m_ending = true;
    return true;
}

void CGameFrameWnd::OnPlayerLeft(const PlayerLeftNotice& notice)
{
    const std::string text = m_app.GetSeatDisplayName(notice.chair) + "已经退出,游戏结束。";
    m_app.ShowStatusTimed(text.c_str(), kPlayerLeftStatusSeconds);
    if (m_target) {
        m_target->set_timer(kCloseTimer, std::chrono::milliseconds(kCloseDelayMs));
        m_close_timer = kCloseTimer;
    }
}

bool CGameFrameWnd::ConfirmClose()
{
    int seconds = kConfirmBoxSeconds;
    if (m_app.IsExitBlocked()) {
        m_app.GameMessageBox(
            "生命不息，战斗不止，请继续游戏。\r\n(如果游戏中有玩家长时间不活动，请您等待2分钟后再退出)",
            "确定", "取消", &seconds, msgbox_type::kInformation);
        return false;
    }
    return m_app.GameMessageBox("游戏还没有结束，现在退出要扣你分，还要扣你银子。确定退出吗？", "确定",
                                "取消", &seconds, msgbox_type::kQuestion) != IDCANCEL;
}

bool CGameFrameWnd::may_close()
{
    if (m_ending || m_app.IsLookOn())
        return true;
    CGameConnect* connection = m_app.GetConnect();
    if (!connection || !connection->QueryGameRunning())
        return true;
    m_asking = true;
    const bool confirmed = ConfirmClose();
    m_asking = false;
    // A table that ended while the question was up closes whatever the answer.
    return confirmed || m_ending;
}

void CGameFrameWnd::closeEvent(QCloseEvent* event)
{
    if (m_closing) {
        event->accept();
        return;
    }
    if (m_asking) {
        // A close posted while the question is up (its box runs an event loop): the answer decides.
        net::Nkb_Log("close while the close question is up: left to its answer");
        event->ignore();
        return;
    }
    if (!may_close()) {
        event->ignore();
        return;
    }
    CGameConnect* connection = m_app.GetConnect();
    m_closing = true;
    if (connection)
        connection->SendLeaveGame(m_app.GetUserID(), m_app.GetChairNO());
    m_app.ReportToHall(window_handle());
    m_app.StopCommThread();
    stop_timer(kWatchdogTimer);
    stop_timer(kNoticeTimer);
    stop_timer(kCloseTimer);
    // With the frame gone and the status dialog destroyed, no window is left: the application ends.
    event->accept();
}

void CGameFrameWnd::OnOpenUrlDone()
{
    m_app.ShowStatus(nullptr, 0);
}

void CGameFrameWnd::StartNotifyDownload()
{
    const std::string host = m_app.GetNotifyHost();
    if (host.empty())
        return;
    // Every download writes the same local file, so a second waits for the first to be read.
    if (!m_jobs.empty()) {
        net::Nkb_Log("notice download not started: the previous one has not ended");
        return;
    }
    auto job = std::make_unique<NotifyJob>();
    job->frame = message_handle();
    job->host = gbk::cut(host, 63);
    job->path = "/notify/game/" + std::to_string(m_app.GetGameID()) + ".txt";
    job->local_file = m_app.GetTempDir() + std::to_string(m_app.Snapshot().info.notify_file_number()) + "_" +
                      std::to_string(m_app.GetGameID()) + ".txt";
    const int id = m_next_job++;
    NotifyJob& started = *job;
    m_jobs.emplace_back(id, std::move(job));
    try {
        started.worker = std::thread([&started, id] {
            run_notice_job(started);
            platform::post(started.frame, kFrameNoticeReady, static_cast<platform::WParam>(id));
        });
    } catch (const std::system_error& error) {
        net::Nkb_Log("notice download not started: %s", error.what());
        m_jobs.pop_back();
    }
}

void CGameFrameWnd::run_notice_job(NotifyJob& job)
{
    // The path begins with '/': two slashes follow the host, as the notice server expects.
    FetchLimits limits;
    limits.max_bytes = kMaxNoticeBytes;
    limits.cancel = &job.cancel;
    const FetchResult page = http_get("http://" + job.host + "/" + job.path, limits);
    if (!page.ok) {
        net::Nkb_Log("notice download from %s failed: %s", job.host.c_str(), page.error.c_str());
        return;
    }
    if (!starts_with_notice_tag(page.body)) {
        net::Nkb_Log("notice from %s refused: it does not begin with the notice tag", job.host.c_str());
        return;
    }
    if (platform::replace_file(job.local_file, page.body))
        job.success = 1;
}

void CGameFrameWnd::OnNotifyFileReady(int job_id)
{
    auto it = std::find_if(m_jobs.begin(), m_jobs.end(),
                           [job_id](const auto& entry) { return entry.first == job_id; });
    if (it == m_jobs.end())
        return;
    std::unique_ptr<NotifyJob> job = std::move(it->second);
    m_jobs.erase(it);
    if (job->worker.joinable())
        job->worker.join();
    if (job->success != 1)
        return;
    const std::string text = read_whole(job->local_file, kMaxNoticeBytes);
    platform::remove_entry(job->local_file);
    if (CGameChatView* chat = GetChatView())
        chat->AddSystemText(text);
}

void CGameFrameWnd::finish_jobs()
{
    // A download stuck on a silent host does not hold the close up until its time limit.
    for (auto& [id, job] : m_jobs)
        job->cancel = true;
    for (auto& [id, job] : m_jobs)
        if (job->worker.joinable())
            job->worker.join();
    m_jobs.clear();
}

int CGameFrameWnd::OnSkinButton(const QRect& button_rect)
{
    ISkinManager* skins = m_app.GetSkinManager();
    if (!skins)
        return 1;
    int screen_width = 0;
    if (QScreen* screen = QGuiApplication::primaryScreen())
        screen_width = screen->geometry().width();
    const QRect frame = frameGeometry();
    const int x = std::min(screen_width, frame.left() + frame.width());
    const int y =
        frame.top() + button_rect.top() + button_rect.height(); // the rectangle's (exclusive) bottom
    QWidget* owner = GetDialogBar() ? GetDialogBar() : this;
    const int command = skins->ShowSkinMenu(x, y, owner);
    if (command > 0)
        post_message(kPaneSkinPath, static_cast<std::uintptr_t>(command), 0);
    return 1;
}

void CGameFrameWnd::OnSkinCommand(int command)
{
    WaitCursor cursor;
    if (command == kMoreSkinsCommand) {
        m_app.OpenURL(m_app.GetSkinsPageURL());
        return;
    }
    if (command < kFirstSkinCommand || command > kLastSkinCommand)
        return;
    ISkinManager* skins = m_app.GetSkinManager();
    if (!skins)
        return;
    const std::string path = skins->skin_path_at(command - kFirstSkinCommand);
    if (path.empty() || !platform::name_taken(path) || skins->IsCurrentSkin(path))
        return;
    showMinimized();
    skins->set_pending_skin_path(path);
    if (m_target)
        m_target->set_timer(kSkinTimer, std::chrono::milliseconds(kSkinChangeDelayMs));
}

void CGameFrameWnd::ApplySkinPath(const std::string& path)
{
    if (ISkinManager* skins = m_app.GetSkinManager())
        skins->SetSkinPath(path);
    if (IStatusThread* status = m_app.CommThread())
        status->post(kPaneSkinPath, std::make_unique<std::string>(path), 0);
    platform::SkinLibrary::process().switch_skin(path, kSkinSwitchFlags);
    ApplySkin();
    showNormal();
    // The panes lay themselves out again for the restored size.
    QResizeEvent resized(size(), size());
    QCoreApplication::sendEvent(this, &resized);
}

} // namespace client
