/*
 * Holds the game's conversation with its server: it connects directly or through a proxy tunnel,
 * sends requests and turns replies into a success flag, a reply code and a text for the player.
 * ReadProxySettings and SetNotifyThread store values that are read at connect time, so they must
 * come before Connect. The requests all pass through SendRequest, which either waits for a reply
 * or, by way of SendOnly, asks for none. The application object supplies the user, room, table and
 * chair for the bodies, and its table data block receives the game data that comes back.
 */
#include "client/CGameConnect.h"

#include "client/CGameApp.h"
#include "client/WaitCursor.h"
#include "client/core/MachineId.h"
#include "net/NkbLimits.h"
#include "net/NkbLog.h"
#include "platform/Gbk.h"
#include "platform/IniFile.h"

#include <cstring>
#include <system_error>
#include <thread>

namespace client {

namespace {

constexpr char kGreeting[] = "Hello! Game Channel.";
constexpr int kGreetingBytes = sizeof kGreeting; // with its terminating zero: 21
constexpr int kSynchronousWaitMs = 10000;
// Applies to StartConnected on a finished tunnel; building the tunnel and connecting directly use
// kConnectTimeoutSeconds.
constexpr int kTunnelConnectTimeoutSeconds = 5;
constexpr int kAlwaysCrc = 1;
using net::kMaxFragmentPayload; // the game channel sends chunks as large as the transport takes
// Counted in bits: 128 bits are 16 bytes of key.
constexpr int kGameKeyBits = 128;
constexpr std::uint32_t kGameCipherFlags = 0x100;

constexpr const char* kTextDisconnected = "与服务器连接已经断开。";
constexpr const char* kTextTimedOut = "请求处理超时。";
constexpr const char* kTextSendFailed = "请求发送失败。";
constexpr const char* kTextServerBusy = "服务器繁忙，请稍候再试。";
constexpr const char* kTextTooOld = "您的游戏程序太旧了,必须下载新的程序才能玩游戏。";
constexpr const char* kTextServerUpdating = "服务正在更新中，请稍候再试。";
constexpr const char* kTextNeedsUpdate = "您的游戏程序需要更新。";

// Runs a blocking step on a helper thread while the calling thread waits through
// platform::wait_any, which on the GUI thread keeps the status dialog painting and animating. A
// helper the system cannot give fails the step (0): the connection could not be made.
template <typename Work> int run_while_waiting(Work work)
{
    // The event stays signalled once set, so a step that finishes before the wait begins is still
    // noticed.
    platform::Event done(platform::Event::Reset::Manual);
    int result = 0;
    std::thread worker;
    try {
        // The helper captures work, result and done by reference. The join below must therefore
        // come before the return, and it also makes the written result visible to this thread.
        worker = std::thread([&] {
            result = work();
            done.set();
        });
    } catch (const std::system_error& error) {
        net::Nkb_Log("connection step not run: no thread (%s)", error.what());
        // 0 and not -1, so Connect does not blame the proxy for a missing thread.
        return 0;
    }
    platform::Event* events[] = { &done };
    platform::wait_any(events);
    worker.join();
    return result;
}

} // namespace

// The caller chooses key, cipher and compression; the checksum setting and the chunk size are
// fixed here for each game connection.
CGameConnect::CGameConnect(const std::uint8_t* key, int key_bits, std::uint32_t cipher_flags,
                           std::uint32_t compression_flags)
    : net::CNkbSocket(key, key_bits, cipher_flags, compression_flags, kAlwaysCrc, kMaxFragmentPayload)
{
}

CGameConnect::~CGameConnect()
{
    // The socket thread must end before the members it may read go away.
    Stop();
}

CGameApp* CGameConnect::GetGameApp()
{
    // The namespace is needed: a bare GetGameApp() would find this member function first and call
    // itself without end.
    return client::GetGameApp();
}

int CGameConnect::InitCipher()
{
    CGameApp* app = GetGameApp();
    if (!app || !app->GameKey()) {
        net::Nkb_Log("game connection: no game key, the cipher is not set");
        return 0;
    }
    // The key is copied into this object first, so the pointer given to SetFilterParams leads to a
    // member and not to the application's copy.
    m_game_key = *app->GameKey();
    return SetFilterParams(m_game_key.data(), kGameKeyBits, kGameCipherFlags, 0);
}

// The result is 1 in each case, also when nothing was connected.
int CGameConnect::Disconnect()
{
    // After a tunnel handed its handle over the connector holds none: one owner per handle.
    m_connector->Close();
    Stop();
    return 1;
}

std::string CGameConnect::GetProxyHost() const
{
    return m_proxy.host;
}

// Only stored here; Create and StartConnected receive it at the next Connect, so a change does not
// reach a running connection.
void CGameConnect::SetNotifyThread(std::uint32_t thread)
{
    m_notify_thread = thread;
}

// A file that cannot be loaded is replaced by an empty one, so the defaults apply: no proxy, port
// 1080, kind 3. The result is 1 even then.
int CGameConnect::ReadProxySettings(const std::string& ini_path)
{
    std::optional<platform::IniFile> ini = platform::IniFile::load(ini_path);
    if (!ini)
        ini = platform::IniFile();
    auto text = [&](const char* key) {
        // Cuts each text to kSettingRoom - 1 bytes, the limit Connect also applies to the names it
        // keeps.
        return gbk::cut(ini->get_string("PROXY", key, ""), kSettingRoom - 1);
    };
    m_proxy.use = ini->get_int("PROXY", "Need", 0);
    m_proxy.port = ini->get_int("PROXY", "Port", 1080);
    m_proxy.kind = ini->get_int("PROXY", "Sock", 3);
    m_proxy.host = text("Host");
    m_proxy.user = text("User");
    m_proxy.password = text("pwd");
    return 1;
}

// Ends any earlier connection first, then takes the route that m_proxy.use selects. proxy_failed
// is written only when the tunnel fails, so the caller must clear it beforehand.
int CGameConnect::Connect(const std::string& local_name, const std::string& host, int port, int& proxy_failed)
{
    WaitCursor cursor;
    Stop();
    int connected = m_proxy.use ? connect_via_proxy(host, port) : connect_direct(host, port);
    // The -1 of a failed tunnel must not leave this method: a caller that tests for non-zero would
    // take it for success.
    if (connected < 0) {
        proxy_failed = 1;
        return 0;
    }
    // Port and names are recorded only on success; after a failed attempt they still describe the
    // earlier connection.
    if (connected) {
        m_port = port;
        m_local_name = gbk::cut(local_name, kSettingRoom - 1);
        m_host = gbk::cut(host, kSettingRoom - 1);
    }
    return connected;
}

// 1 connected, 0 failed.
int CGameConnect::connect_direct(const std::string& host, int port)
{
    return run_while_waiting([&] {
        return Create(host.c_str(), port, kConnectTimeoutSeconds, 0, m_notify_thread, 0, kGreeting,
                      kGreetingBytes, kSynchronousWaitMs, 0);
    });
}

// 1 connected, 0 the message socket failed on the tunnel, -1 the tunnel failed.
int CGameConnect::connect_via_proxy(const std::string& host, int port)
{
    return run_while_waiting([&] {
        if (!m_connector->ConnectViaProxy(host, port, m_proxy.kind, m_proxy.host, m_proxy.port,
                                          m_proxy.user.c_str(), m_proxy.password.c_str(),
                                          kConnectTimeoutSeconds)) {
            net::Nkb_Log("proxy tunnel to %s:%d through %s:%d (kind %d) failed: error %d", host.c_str(), port,
                         m_proxy.host.c_str(), m_proxy.port, m_proxy.kind,
                         static_cast<int>(m_connector->LastError()));
            return -1;
        }
        // Detach gives the tunnel's handle to the message socket, so the connector no longer owns
        // it and its Close cannot shut the live connection.
        return StartConnected(m_connector->Detach(), 0, m_notify_thread, 0, kGreeting, kGreetingBytes,
                              kSynchronousWaitMs, nullptr, 0, kTunnelConnectTimeoutSeconds);
    });
}

int CGameConnect::GetRequestTimeout(int request_id)
{
    return RequestTimeoutSeconds(request_id);
}

// An unknown code leaves the text as it was, so the caller's earlier content survives.
void CGameConnect::GetReplyErrorText(std::string& text, int reply_code)
{
    if (const char* known = ReplyCodeText(reply_code))
        text = known;
}

// A result of 1 means the exchange worked, not that the server agreed: callers must still compare
// reply_code. size goes in as the body's length and comes out as the reply's, or as 0 when no
// reply is wanted.
int CGameConnect::SendRequest(std::string& text, int request_id, std::uint32_t& size, const void* body,
                              int& reply_code, std::unique_ptr<std::uint8_t[]>& reply_data, int wait)
{
    WaitCursor cursor;
    if (!IsConnected()) {
        net::Nkb_Log("request %d not sent: no connection", request_id);
        reply_code = reply_code::kDisconnected;
        text = kTextDisconnected;
        return 0;
    }
    net::NkbConnBlock options;
    options.socket = GetSocket();
    options.reply_wanted = wait ? 1 : 0;
    net::NkbMsgRecord message;
    message.SetMessageId(request_id);
    // A null body sends an empty payload whatever size says.
    message.SetPayload(body, body ? size : 0);
    net::NkbMsgRecord reply;
    int timed_out = 0;
    // The timeout table is in seconds and Request takes milliseconds, so 30 becomes 30000.
    if (!Request(options, message, &reply, &timed_out, GetRequestTimeout(request_id) * 1000, 0, 0, 1, nullptr,
                 0)) {
        // Only a timeout sets reply_code; after another failure it keeps the caller's value, which
        // is why the callers here start it at 0.
        if (timed_out) {
            reply_code = reply_code::kTimedOut;
            text = kTextTimedOut;
        } else {
            text = kTextSendFailed;
        }
        return 0;
    }
    if (!wait) {
        size = 0;
        reply_code = 0;
        reply_data.reset();
        return 1;
    }
    size = reply.length;
    reply_code = reply.MessageId();
    // The payload's ownership passes to the caller; it can be null, so callers test it before
    // reading.
    reply_data = std::move(reply.payload);
    GetReplyErrorText(text, reply_code);
    return 1;
}

// Without an application object the head is value-initialised instead of failing the request.
RequestHead CGameConnect::OwnHead()
{
    CGameApp* app = GetGameApp();
    if (!app)
        return {};
    return { app->GetUserID(), app->GetRoomID(), app->GetTableNO(), app->GetChairNO() };
}

// size is a by-value copy because SendRequest resets it. The error text and code are dropped, so
// the caller learns only 1 or 0.
int CGameConnect::SendOnly(int request_id, const void* body, std::uint32_t size)
{
    std::string text;
    int code = 0;
    std::unique_ptr<std::uint8_t[]> data;
    return SendRequest(text, request_id, size, body, code, data, 0);
}

// 0 covers both a failed request and any other reply code, so it does not prove that no game is
// running.
int CGameConnect::QueryGameRunning()
{
    HeadBody body(OwnHead());
    std::string text;
    std::uint32_t size = body.size;
    int code = 0;
    std::unique_ptr<std::uint8_t[]> data;
    if (!SendRequest(text, request_id::kQueryGameRunning, size, body.data(), code, data, 1))
        return 0;
    return code == reply_code::kGameRunning ? 1 : 0;
}

int CGameConnect::RequestGameData()
{
    HeadBody body(OwnHead());
    std::string text;
    std::uint32_t size = body.size;
    int code = 0;
    std::unique_ptr<std::uint8_t[]> data;
    if (!SendRequest(text, request_id::kRequestGameData, size, body.data(), code, data, 1))
        return 0;
    if (code != reply_code::kGameData || !data)
        return 0;
    // size now holds the reply's length, no longer that of the body sent.
    return CopyIntoTableData(data.get(), size);
}

// Returns 1 only when both version numbers match. Otherwise text gives the reason, and a required
// number is written only where the server's is the higher one.
int CGameConnect::CheckVersion(std::string& text, int& required_major, int& required_minor)
{
    WaitCursor cursor;
    std::uint32_t size = 0;
    int code = 0;
    std::unique_ptr<std::uint8_t[]> data;
    if (!SendRequest(text, request_id::kCheckVersion, size, nullptr, code, data, 1) || !data) {
        // Replaces whatever SendRequest wrote, so a timeout or lost connection also reads as a
        // busy server here.
        text = kTextServerBusy;
        return 0;
    }
    std::optional<ServerVersion> server = ParseVersionReply({ data.get(), size });
    if (!server) {
        net::Nkb_Log("version reply of %u bytes refused: %zu expected", size, ServerVersion::kReplyBytes);
        text = kTextServerBusy;
        return 0;
    }
    CGameApp* app = GetGameApp();
    const int major = app ? app->GetVersionMajor() : 0;
    const int minor = app ? app->GetVersionMinor() : 0;
    if (major == server->major && minor == server->minor)
        return 1;
    // The major number decides before the minor one: 2.9 against a server at 3.1 is too old and
    // sets required_major to 3, leaving required_minor alone. 3.2 against 3.1 counts as a server
    // still being updated.
    if (major < server->major) {
        text = kTextTooOld;
        required_major = server->major;
    } else if (major > server->major) {
        text = kTextServerUpdating;
    } else if (minor < server->minor) {
        text = kTextNeedsUpdate;
        required_minor = server->minor;
    } else {
        text = kTextServerUpdating;
    }
    return 0;
}

int CGameConnect::FillEnterGame(EnterGameBody& body)
{
    // Clearing first matters: on failure the body's user id stays 0, which EnterGame tests in
    // place of the return value.
    body.clear();
    CGameApp* app = GetGameApp();
    const PlayerInfo* own = app ? app->FindPlayer(app->GetUserID()) : nullptr;
    // The id is tested apart from the record because FindPlayer(0) can match an unused slot.
    if (!own || app->GetUserID() == 0)
        return 0;
    EnterGameValues values;
    values.user_id = own->user_id();
    values.flags = own->flags();
    values.game_id = app->GetGameID();
    values.room_id = app->GetRoomID();
    values.table_no = app->GetTableNO();
    values.chair_no = app->GetChairNO();
    values.machine_id = GetMachineId();
    values.look_on = app->IsLookOn();
    values.score = own->score();
    values.silver = own->silver();
    values.level_value = own->level_value();
    values.quick_catch = app->IsQuickCatch();
    const TableInfo& table = app->Snapshot().info;
    values.table_options = table.option_word();
    // The snapshot keeps them in offset order 292, 296, 304, ...; the body wants 296 first.
    const auto table_values = table.table_values();
    values.table_values[0] = table_values[1];
    values.table_values[1] = table_values[0];
    for (std::size_t i = 2; i < table_values.size(); ++i)
        values.table_values[i] = table_values[i];
    body.fill(values);
    return 1;
}

int CGameConnect::EnterGame(std::string& text)
{
    EnterGameBody body;
    FillEnterGame(body);
    if (body.user_id() == 0) {
        text = ReplyCodeText(reply_code::kObjectMissing);
        return 0;
    }
    std::uint32_t size = body.size;
    int code = 0;
    std::unique_ptr<std::uint8_t[]> data;
    if (!SendRequest(text, request_id::kEnterGame, size, body.data(), code, data, 1))
        return 0;
    if (code != reply_code::kEnteredGame)
        return 0;
    CGameApp* app = GetGameApp();
    // The server has already accepted the entry, so a missing application object does not turn it
    // into a failure.
    if (!app)
        return 1;
    if (size < 1 || !data) {
        app->SetHasTableData(0);
        return 1;
    }
    // Data that could not be stored leave nothing to return into.
    const int stored = StoreGameData(data.get(), size);
    // A looker's data are stored too, but the flag stays 0 for them.
    app->SetHasTableData(stored && !app->IsLookOn() ? 1 : 0);
    return 1;
}

int CGameConnect::StoreGameData(const std::uint8_t* data, std::uint32_t size)
{
    return size > 0 ? CopyIntoTableData(data, size) : 0;
}

// Copies all or nothing: data larger than the block are refused, while shorter data overwrite only
// its front and leave the rest unchanged.
int CGameConnect::CopyIntoTableData(const std::uint8_t* data, std::uint32_t size)
{
    CGameApp* app = GetGameApp();
    std::span<std::uint8_t> block = app ? app->GetTableConfigData() : std::span<std::uint8_t>();
    if (block.empty() || !data)
        return 0;
    if (size > block.size()) {
        net::Nkb_Log("game data of %u bytes refused: the table data block holds %zu", size, block.size());
        return 0;
    }
    std::memcpy(block.data(), data, size);
    return 1;
}

int CGameConnect::SendStartGame(std::string& text)
{
    // SendOnly drops its error text, so text is empty after a failure as well.
    text.clear();
    HeadBody body(OwnHead());
    return SendOnly(request_id::kStartGame, body.data(), body.size);
}

// The user and chair named by the caller are the target; the own ones are sent beside them, so the
// two may differ. Without an application object the own fields keep their defaults.
int CGameConnect::SendLeaveGame(int user_id, int chair)
{
    CGameApp* app = GetGameApp();
    LeaveGameValues values;
    values.target_user = user_id;
    values.target_chair = chair;
    if (app) {
        values.room_id = app->GetRoomID();
        values.table_no = app->GetTableNO();
        values.own_chair = app->GetChairNO();
        values.own_user = app->GetUserID();
    }
    values.machine_id = GetMachineId();
    LeaveGameBody body(values);
    return SendOnly(request_id::kLeaveGame, body.data(), body.size);
}

int CGameConnect::SendChat(const std::string& text)
{
    ChatBody body(OwnHead(), GetMachineId(), text);
    return SendOnly(request_id::kChat, body.data(), body.size);
}

int CGameConnect::SendCallPlayer(int target_user_id)
{
    CGameApp* app = GetGameApp();
    // The chair is -1 both without an application object and for a target the snapshot does not
    // hold; the request is sent all the same.
    CallBody body(OwnHead(), target_user_id, app ? app->GetPlayerChair(target_user_id) : -1);
    return SendOnly(request_id::kCallPlayer, body.data(), body.size);
}

// The value goes out unchanged behind the own head, and no reply is awaited.
int CGameConnect::Send201180(int value)
{
    ValueBody body(OwnHead(), value);
    return SendOnly(request_id::kValue201180, body.data(), body.size);
}

} // namespace client
