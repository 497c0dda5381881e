/*
 * Takes the client through start-up, connection and exit, and offers the paths, status texts and
 * message boxes used on the way. InitInstance runs its steps in a fixed order, gives up at the
 * first that fails and ends in Connect. Status texts are posted to the status thread, so they go
 * nowhere until StartCommThread has succeeded. Paths are built from the program folder, the data
 * folder or the folder of the lobby's program. m_handover supplies the server's address and the
 * user, table and chair numbers to the other methods.
 */
#include "client/CGameApp.h"

#include "client/CGameCommThread.h"
#include "client/CGameConnect.h"
#include "client/CGameMsgDlg.h"
#include "client/PlainMessageBox.h"
#include "client/core/MachineId.h"
#include "client/core/ProcessLauncher.h"
#include "client/core/TextHelpers.h"
#include "net/NkbLog.h"
#include "net/NkbUtil.h"
#include "platform/DailyLog.h"
#include "platform/FileSystem.h"
#include "platform/Gbk.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/qt/BlockingWait.h"
#include "platform/qt/GbkQt.h"
#include "platform/qt/ImageFile.h"

#include <QApplication>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QScreen>
#include <QStyle>
#include <QUrl>
#include <csignal>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace client {

namespace {

// Set by the constructor and cleared by the destructor; it does not own the object.
CGameApp* g_app = nullptr;

constexpr std::size_t kIniValueRoom = 260; // values of up to 259 characters
constexpr std::size_t kShownUrlRoom = 80;  // an address in a chat line: its first 80 bytes
constexpr std::size_t kRunSelfRoom = 1024; // at most 1023 characters of arguments

// The result ends in a slash, so callers append file names directly; an empty folder becomes the
// root.
std::string folder_text(const std::string& folder)
{
    return folder.empty() ? std::string("/") : platform::with_trailing_slash(folder);
}

// A scheme and a host are both required: a bare host name or a file: address fails, while HTTP in
// capitals passes.
bool is_web_address(const std::string& url)
{
    QUrl parsed(gbk::to_qstring(url), QUrl::StrictMode);
    const QString scheme = parsed.scheme().toLower();
    return parsed.isValid() && (scheme == "http" || scheme == "https") && !parsed.host().isEmpty();
}

} // namespace

CGameApp* GetGameApp()
{
    return g_app;
}

void RestoreWaitCursor()
{
    // Qt keeps override cursors on a stack and this takes off one, so it pairs with a single
    // setOverrideCursor.
    if (QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
}

CGameApp::CGameApp(std::string name, int default_port, int version_major, int version_minor)
    : m_version_major(version_major), m_version_minor(version_minor), m_default_port(default_port),
      m_game_name(std::move(name))
{
    // The cast yields null when no GUI application exists yet, and the flag then stays 0.
    if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance()); gui && gui->primaryScreen())
        m_low_resolution = LowResolutionFor(gui->primaryScreen()->geometry().width());
    // Chairs are numbered from 0, so 0 could not mark a number that has not been given.
    m_handover.table_no = -1;
    m_handover.chair_no = -1;
    g_app = this;
}

CGameApp::~CGameApp()
{
    // Does nothing after ExitInstance, which has already stopped the thread; it matters when the
    // object goes without that call.
    StopCommThread();
    // If a later object has taken the pointer over, it must stay.
    if (g_app == this)
        g_app = nullptr;
}

// The daily log lives in the program folder. Where that folder cannot be written (an installed,
// read-only copy) it goes to the data folder instead, and its first entry of the run says so.
void CGameApp::OpenDailyLog()
{
    const std::string program = folder_text(ProgramFolder());
    const std::string folder = folder_text(DataFolder());
    platform::DailyLog::instance().set_folder(folder);
    net::Nkb_LogInit("Game", kLogFlags);
    // Both sides went through folder_text, so a missing trailing slash alone does not count as a
    // difference.
    if (folder != program)
        net::Nkb_Log("程序目录 %s 不能写入，日志写在 %s", program.c_str(), folder.c_str());
}

bool CGameApp::InitInstance()
{
    OpenDailyLog();
    if (ISkinManager* skins = GetSkinManager())
        skins->LoadSkin();
    if (!ParseCommandLine())
        return false;
    if (!LoadKeys())
        return false;
    net::Nkb_RegisterSocketWindowClass();
    // Socket initialisation: writes to a closed peer must fail, not end the process.
    std::signal(SIGPIPE, SIG_IGN);
    // The socket is opened only to learn whether the process can have one, so that this fault gets
    // its own text instead of looking like an unreachable server. Descriptor 0 is valid, hence the
    // test for less than 0.
    int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (probe < 0) {
        ShowPlainMessageBox("Windows通信端口初始化失败。", BoxKind::Error);
        return false;
    }
    ::close(probe);
    // The thread has to run before Connect, which posts its status texts through it and gives its
    // id to the connection.
    if (!StartCommThread()) {
        ShowPlainMessageBox("通讯线程创建失败。", BoxKind::Error);
        return false;
    }
    // No box on failure here: Connect has already shown the reason as a status text.
    return Connect();
}

bool CGameApp::LoadKeys()
{
    auto keys = platform::KeyFile::load_default();
    // The result is tested before keys.keys is dereferenced. On failure neither member is touched.
    if (!keys.ok()) {
        net::Nkb_Log("key file: %s", keys.error.c_str());
        ShowPlainMessageBox(keys.error, BoxKind::Error);
        return false;
    }
    m_lobby_key = keys.keys->lobby;
    m_game_key = keys.keys->game;
    return true;
}

// Also runs after an InitInstance that stopped half-way, so its steps must cope with parts that
// were not started: Disconnect accepts a missing connection and StopCommThread a missing thread.
int CGameApp::ExitInstance()
{
    // The socket's thread ends before anything it writes to (the log) goes.
    Disconnect();
    if (ISkinManager* skins = GetSkinManager())
        skins->UnloadSkin();
    net::Nkb_UnregisterSocketWindowClass();
    // Every thread is joined before the log closes, so nothing writes to a closed log.
    StopCommThread();
    net::Nkb_LogClose();
    return 0;
}

int CGameApp::IsGameRunning()
{
    // The id of the frame's game timer doubles as the flag: nonzero means running, and no frame
    // counts as not running.
    return m_frame ? m_frame->game_timer_id() : 0;
}

// Makes one attempt and blocks the caller meanwhile. Success hides the status text; a failed
// attempt leaves its text up for a fixed wait, then reports to the lobby with window 0. Standalone
// mode counts as success without any connection.
bool CGameApp::Connect()
{
    if (m_standalone)
        return true;
    ShowStatus("正在连接游戏服务器......", 1);
    CGameConnect* connection = GetConnect();
    if (!connection) {
        ReportToHall(0);
        return false;
    }
    // Proxy, cipher and notify thread are set before Connect so that they are in place when the
    // connection is made. A notify id of 0 is passed when there is no status thread.
    connection->ReadProxySettings(GetHallIniPath());
    connection->InitCipher();
    connection->SetNotifyThread(m_comm_thread ? m_comm_thread->thread_id() : 0);
    int proxy_failed = 0;
    if (connection->Connect("", m_handover.server_host, m_handover.server_port, proxy_failed)) {
        std::string text;
        // On a version mismatch the connection is still open when this method returns false;
        // Disconnect in ExitInstance closes it.
        if (connection->CheckVersion(text, m_required_major, m_required_minor)) {
            ShowStatus(nullptr, 0);
            return true;
        }
        ShowStatus(text.c_str(), 1);
        // Without the pause the program would go on to its exit and the text would vanish before
        // anyone could read it.
        WaitBlocking(3000);
    } else {
        const std::string server = m_handover.server_host + ":" + std::to_string(m_handover.server_port);
        // Only the value 1 blames the proxy; any other is reported as an unreachable server.
        std::string text = proxy_failed == 1 ? "无法连接代理服务器【" + connection->GetProxyHost() +
                                                   "】，请检查设置是否正确。"
                                             : std::string("无法连接游戏服务器，请稍后再试。");
        TellStartFault(proxy_failed == 1 ? "no connection to the proxy " + connection->GetProxyHost() +
                                               " for the game server " + server
                                         : "no connection to the game server " + server);
        ShowStatus(text.c_str(), 1);
        WaitBlocking(2000);
    }
    ReportToHall(0);
    return false;
}

void CGameApp::LeaveGame()
{
    // The leave message needs the open connection, so it is sent before the frame ends the game
    // and the connection is closed.
    if (CGameConnect* connection = GetConnect())
        connection->SendLeaveGame(m_handover.user_id, m_handover.chair_no);
    if (m_frame)
        m_frame->end_game();
    Disconnect();
}

void CGameApp::Disconnect()
{
    if (CGameConnect* connection = GetConnect())
        connection->Disconnect();
}

void CGameApp::StartLobby()
{
    // The lobby's program is named by ExePath of [SYSTEM] in Kelf.ini; a 是 that cannot start it
    // says why, in a box and to whoever started this program, before the program ends.
    const std::string lobby = GetLobbyExePath();
    const std::string kelf = KelfIniPath();
    if (lobby.empty()) {
        TellStartFault("no lobby program configured: ExePath of [SYSTEM] in " + kelf + " names none");
        ShowPlainMessageBox("没有配置游戏大厅：" + kelf + " 的 [SYSTEM] 节中没有 ExePath（大厅程序的路径）。",
                            BoxKind::Error);
        return;
    }
    if (!LaunchProgram(lobby, {})) {
        TellStartFault("the lobby program " + lobby + " (ExePath of [SYSTEM] in " + kelf + ") did not start");
        ShowPlainMessageBox("无法启动游戏大厅：" + lobby + "（" + kelf + " 的 [SYSTEM] 节 ExePath）。",
                            BoxKind::Error);
    }
}

bool CGameApp::RunSelf(const std::string& arguments)
{
    m_handover.has_table_data = 1;
    m_handover.look_on = 0;
    // The text goes over as one single argument, however many words it holds.
    return LaunchProgram(OwnExecutablePath(), { gbk::cut(arguments, kRunSelfRoom - 1) });
}

void CGameApp::Relaunch()
{
    // Both flags are set first because the new process's command line is built from m_handover.
    m_handover.has_table_data = 1;
    m_handover.look_on = 0;
    LaunchProgram(OwnExecutablePath(), { BuildRelaunchLine(m_handover) });
}

// StartLobby, RunSelf and Relaunch all start programs through here, so one override catches the
// three of them, and a refused start is logged in one place.
bool CGameApp::LaunchProgram(const std::string& program, const std::vector<std::string>& arguments)
{
    SpawnResult result = SpawnProgram(program, arguments);
    if (!result.started)
        net::Nkb_Log("start of %s refused: %s", program.c_str(), result.error.c_str());
    return result.started;
}

std::string CGameApp::OwnExecutablePath() const
{
    return platform::own_executable();
}

std::string CGameApp::ProgramFolder() const
{
    return platform::program_folder();
}

// The log, the temp folder and the game ini take their folder from here, so an override moves them
// together.
std::string CGameApp::DataFolder() const
{
    return platform::data_folder();
}

std::string CGameApp::GetExeDir() const
{
    return folder_text(ProgramFolder());
}

std::string CGameApp::GetTempDir() const
{
    const std::string folder = folder_text(DataFolder()) + "temp/";
    // Asked for on each call, so a folder deleted during the run is made again.
    platform::create_folders(folder);
    return folder;
}

std::string CGameApp::GetIniPath() const
{
    return folder_text(DataFolder()) + m_game_name + ".ini";
}

std::string CGameApp::GetSkinPath() const
{
    // Read from the ini on each call, so a changed skin path is seen without a restart.
    return platform::profile_string(GetIniPath(), "SKIN", "Path", "", kIniValueRoom);
}

std::string CGameApp::GetHallDir() const
{
    // Keeps the folder part of the lobby's program path and drops the file name. The lobby's ini,
    // the user data and the portraits are all looked for below it.
    return net::Nkb_SplitPath(GetLobbyExePath(), net::kPathDrive | net::kPathDir);
}

std::string CGameApp::GetHallIniPath() const
{
    return GetHallDir() + "ViruZida" + ".ini";
}

std::string CGameApp::GetUserDataPath() const
{
    // User 1234 gives temp/1234.dat below the lobby's folder.
    return GetHallDir() + "temp/" + std::to_string(m_handover.user_id) + ".dat";
}

std::string CGameApp::GetPortraitDir() const
{
    return GetHallDir() + "Share/Image/portrait/";
}

std::string CGameApp::GetAdvertURL() const
{
    // An address set in the game ini wins, and one made only of blanks counts as not set.
    // Otherwise the address is built from the table snapshot's host and the game id, so the
    // snapshot must have been stored by then.
    std::string url = TrimBlanks(platform::profile_string(GetIniPath(), "ADVERT", "WWW3", "", kIniValueRoom));
    if (!url.empty())
        return url;
    return "http://" + m_snapshot.info.advert_host() + "/advert/window/" +
           std::to_string(m_handover.game_id) + "/qd.htm";
}

std::string CGameApp::GetSiteAddress() const
{
    std::string site = TrimBlanks(platform::profile_string(GetIniPath(), "WEB", "Site", "", kIniValueRoom));
    // An unset site must stay empty and not become a lone slash: OpenURL tests for empty to tell a
    // missing setting from a bad address.
    if (!site.empty() && site.back() != '/')
        site += '/';
    return site;
}

std::string CGameApp::GetRulesURL() const
{
    // With no site set this is a relative path without a scheme, which OpenURL refuses and
    // explains in the chat.
    return GetSiteAddress() + "rules/" + m_game_name + ".html";
}

std::string CGameApp::GetSkinsPageURL() const
{
    return GetSiteAddress() + "skin/" + m_game_name + "/";
}

// A null text with show set still posts a block, holding an empty string; only show = 0 posts no
// block, which is the hide request. The last argument is the seconds, so 0 starts no hide timer.
void CGameApp::ShowStatus(const char* text, int show)
{
    if (!m_comm_thread)
        return;
    if (show)
        m_comm_thread->post(kStatusShowText, std::make_unique<std::string>(text ? text : ""), 0);
    else
        m_comm_thread->post(kStatusShowText, nullptr, 0);
}

bool CGameApp::ShowStatusTimed(const char* text, int seconds)
{
    if (!m_comm_thread)
        return false;
    // The result tells whether the message was posted, not whether the text has appeared.
    return m_comm_thread->post(kStatusShowText, std::make_unique<std::string>(text ? text : ""), seconds);
}

void CGameApp::ShowChatText(const std::string& text)
{
    if (m_frame)
        m_frame->show_chat_text(text);
}

void CGameApp::SayPageNotOpened(const std::string& url, const char* why)
{
    std::string shown;
    // Going byte by byte cannot split a GBK character: the second byte of a pair is 0x40 or
    // higher, while the two brackets are 0x3C and 0x3E.
    for (const char c : gbk::cut(url, kShownUrlRoom))
        if (c != '<' && c != '>') // no markup of the address's own
            shown += c;
    ShowChatText(" <c=255>无法打开网页“" + shown + "”：" + why + "。<>\r\n");
}

bool CGameApp::OpenURL(const std::string& url)
{
    if (!is_web_address(url)) {
        net::Nkb_Log("address refused, not http or https: %s", gbk::cut(url, 259).c_str());
        // A page of the game's site whose address was never set is the usual case.
        const bool site_missing = GetSiteAddress().empty() && url.find("://") == std::string::npos;
        SayPageNotOpened(url, site_missing ? "没有设置游戏网站的地址" : "只能打开 http 或 https 的网址");
        return false;
    }
    // There is no return between here and RestoreWaitCursor, so the wait cursor cannot be left
    // behind.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    std::string status = "正在打开" + gbk::cut(url, 32) + "...";
    ShowStatusTimed(status.c_str(), 20);
    // The desktop opens the browser without a shell; the frame hides the status text when told.
    net::Nkb_Log("opening %s", gbk::cut(url, 259).c_str());
    bool opened = QDesktopServices::openUrl(QUrl(gbk::to_qstring(gbk::cut(url, 259))));
    // Sent whether or not the browser opened, so the status text need not last its full 20
    // seconds.
    if (m_frame)
        m_frame->post_message(kFrameUrlOpened, 0, 0);
    RestoreWaitCursor();
    if (!opened)
        SayPageNotOpened(url, "没有找到可以打开网页的浏览器");
    return opened;
}

int CGameApp::GameMessageBox(const std::string& text, const std::string& ok_caption,
                             const std::string& cancel_caption, int* seconds, int type, int extra_height,
                             int extra_width, int hide_cancel, int focus_ok)
{
    // Over the table window whichever window is active, also while the user is in another program.
    CGameMsgDlg dialog(m_frame ? m_frame->main_window() : nullptr);
    dialog.m_ok_caption = gbk::to_qstring(ok_caption);
    dialog.m_cancel_caption = gbk::to_qstring(cancel_caption);
    dialog.m_text = gbk::to_qstring(text);
    // seconds works both ways: it gives the starting count, or 10 when null, and takes back what
    // was left when the box closed. A count that ended at -1 is handed back as 0.
    dialog.m_countdown = seconds ? *seconds : 10;
    dialog.m_type = type;
    dialog.m_extra_height = extra_height;
    dialog.m_extra_width = extra_width;
    dialog.m_hide_cancel = hide_cancel;
    dialog.m_focus_ok = focus_ok;
    dialog.m_text_colour = Qt::black;
    dialog.set_caption(gbk::to_qstring(GetWindowTitle()));
    int result = dialog.DoModal();
    if (seconds)
        *seconds = dialog.m_countdown < 0 ? 0 : dialog.m_countdown;
    return result;
}

std::unique_ptr<IStatusThread> CGameApp::CreateCommThread()
{
    return CGameCommThread::Start();
}

bool CGameApp::StartCommThread()
{
    // A second call keeps the running thread and reports success.
    if (m_comm_thread)
        return true;
    m_comm_thread = CreateCommThread();
    return m_comm_thread != nullptr;
}

void CGameApp::StopCommThread()
{
    if (!m_comm_thread)
        return;
    // The thread is stopped before its object is destroyed. Once the pointer is null, ShowStatus
    // and ShowStatusTimed do nothing.
    m_comm_thread->stop();
    m_comm_thread.reset();
}

void CGameApp::LoadPortrait()
{
    QPixmap fallback = QIcon(platform::read_pixmap_file(GetExeDir() + "res/icon/" +
                                                        std::to_string(kDefaultPortraitIcon) + ".png"))
                           .pixmap(32, 32);
    // A missing icon file gives a null pixmap, so the style's own icon steps in; chairs without a
    // picture then still have something to show.
    if (fallback.isNull())
        fallback = QApplication::style()->standardIcon(QStyle::SP_DirHomeIcon).pixmap(32, 32);
    // Image i belongs to chair i: a new snapshot starts the lists afresh.
    m_large_images.clear();
    m_small_images.clear();
    // The count comes from the snapshot and goes on to index its seats, so it is held in range:
    // with a maximum of 8, a count of 20 becomes 8 and -1 becomes 0.
    const int seats = std::clamp(GetSeatCount(), 0, kMaxSeats);
    for (int chair = 0; chair < seats; ++chair) {
        const std::string file =
            GetPortraitDir() + std::to_string(m_snapshot.seats[chair].portrait()) + "_0.bmp";
        QImage picture = platform::read_image_file(file, "BMP");
        QPixmap large;
        if (!picture.isNull()) {
            // scaled() without a mode does no smoothing. That matters for the mask below, since
            // blended edge pixels would no longer match the mask colour and would show as a
            // fringe.
            picture = picture.convertToFormat(QImage::Format_ARGB32).scaled(32, 32);
            QPixmap pixmap = QPixmap::fromImage(picture);
            // Pixels of exactly this colour become transparent. A COLORREF holds blue, green, red
            // from the high byte down, so 0x808000 is red 0, green 128, blue 128.
            pixmap.setMask(pixmap.createMaskFromColor(QColor(0, 128, 128))); // COLORREF 0x808000
            large = pixmap;
        } else {
            large = fallback;
        }
        m_large_images.append(large);
        // Made from the finished large picture, so the transparency carries over; smoothing does
        // no harm once the mask is set.
        m_small_images.append(large.scaled(16, 16, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    }
}

void CGameApp::ListSoundFolders(QStringList& first, QStringList& second) const
{
    // The folder is "Sound" in any case of its letters ("sound" on disk).
    const auto sound = platform::find_below(ProgramFolder(), "Sound");
    if (!sound)
        return;
    // The first character of a folder's name picks the list, 0 or 1; other names and plain files
    // are passed over. Names are appended, so what the caller's lists already hold stays.
    for (const platform::FolderEntry& entry : platform::list_folder(*sound)) {
        if (entry.kind != platform::EntryKind::folder)
            continue;
        if (entry.name.starts_with('0'))
            first.append(gbk::to_qstring(entry.name));
        else if (entry.name.starts_with('1'))
            second.append(gbk::to_qstring(entry.name));
    }
}

BoxAnswer CGameApp::ShowPlainMessageBox(const std::string& text, BoxKind kind)
{
    const QString title = gbk::to_qstring(GetWindowTitle());
    switch (kind) {
    case BoxKind::Question:
        return RunPlainMessageBox(QMessageBox::Information, title, gbk::to_qstring(text),
                                  PlainBoxButtons::YesNo)
                   ? BoxAnswer::Yes
                   : BoxAnswer::No;
    case BoxKind::Error:
        RunPlainMessageBox(QMessageBox::Critical, title, gbk::to_qstring(text), PlainBoxButtons::Ok);
        return BoxAnswer::Ok;
    case BoxKind::Information:
        // Leaves the switch for the plain OK box below, which also serves any value outside the
        // enum.
        break;
    }
    RunPlainMessageBox(QMessageBox::Information, title, gbk::to_qstring(text), PlainBoxButtons::Ok);
    return BoxAnswer::Ok;
}

void CGameApp::WaitBlocking(int milliseconds)
{
    // The status dialog registered itself for blocking waits, so its text and bar stay alive
    // meanwhile. Tests can override this method to skip the delay.
    platform::BlockingWait::sleep(std::chrono::milliseconds(milliseconds));
}

} // namespace client
