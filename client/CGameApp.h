#pragma once
// CGameApp: the framework's application object. Exactly one exists for the life of the process
// (GetGameApp). It owns what the lobby handed over (the command line, the table snapshot with the
// records of 8 seats and 64 onlookers), the client's paths and settings, the start-up and exit
// sequences, the status-text channel to the status thread, and the portraits of the seats. The
// working members — connection, skin manager, notification dispatcher — belong to the game layer,
// which hands them out through the virtual accessors. Everything runs on the GUI thread.

#include "client/FrameworkSeams.h"
#include "client/core/HandOver.h"
#include "client/core/PlayerInfo.h"
#include "client/core/TableSnapshot.h"
#include "platform/KeyFile.h"

#include <QList>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace client {

class CGameConnect;
class CGameNotify;

// Answers of the plain message box.
enum class BoxAnswer
{
    Ok,
    Yes,
    No,
};
enum class BoxKind
{
    Information, // OK
    Error,       // OK
    Question,    // Yes and No
};

class CGameApp
{
public:
    static constexpr int kDefaultPortraitIcon = 151;
    static constexpr std::uint32_t kLogFlags = 0xA001D;

    CGameApp(std::string name, int default_port, int version_major, int version_minor);
    virtual ~CGameApp();
    CGameApp(const CGameApp&) = delete;
    CGameApp& operator=(const CGameApp&) = delete;

    // The process's text after the program name (the hand-over text), set by main.
    void SetCommandLine(std::string text) { m_command_line = std::move(text); }

    // Start-up and exit. InitInstance false ends the program after ExitInstance.
    virtual bool InitInstance();
    // Points the daily log at its folder and opens the transport log (the first step of start-up).
    void OpenDailyLog();
    virtual int ExitInstance();

    // Virtual operations the game layer overrides.
    virtual int IsGameRunning();
    virtual CGameNotify* GetNotify() { return nullptr; }
    virtual ISkinManager* GetSkinManager() { return nullptr; }
    virtual CGameConnect* GetConnect() { return nullptr; }
    virtual int IsQuickCatch() { return 0; }
    // The game layer's table data block, into which game data from the server are copied; empty
    // when there is none.
    virtual std::span<std::uint8_t> GetTableConfigData() { return {}; }
    virtual void PlaySound(int /*resource_id*/, std::uint32_t /*flags*/) {}
    virtual int IsSilent() { return 0; }
    virtual void Relaunch();
    virtual void StartLobby();
    virtual void LeaveGame();
    virtual bool RunSelf(const std::string& arguments);

    // Accessors.
    int IsLowResolution() const { return m_low_resolution; }
    int IsStandalone() const { return m_standalone; }
    int GetVersionMajor() const { return m_version_major; }
    int GetVersionMinor() const { return m_version_minor; }
    const std::string& GetGameName() const { return m_game_name; }
    int GetGameID() const { return m_handover.game_id; }
    int GetRoomID() const { return m_handover.room_id; }
    int GetTableNO() const { return m_handover.table_no; }
    int GetChairNO() const { return m_handover.chair_no; }
    int GetUserID() const { return m_handover.user_id; }
    int IsLookOn() const { return m_handover.look_on; }
    int HasTableData() const { return m_handover.has_table_data; }
    std::int32_t GetHallWnd() const { return m_handover.hall_wnd; }
    std::string GetServerHost() const { return m_handover.server_host; }
    int GetServerPort() const { return m_handover.server_port; }
    std::string GetWindowTitle() const { return m_handover.window_title; }
    void SetHasTableData(int flag) { m_handover.has_table_data = flag; }
    int GetRequiredVersionMajor() const { return m_required_major; }
    int GetRequiredVersionMinor() const { return m_required_minor; }
    void SetGameRanAtDisconnect(int flag) { m_game_ran_at_disconnect = flag; }
    int GameRanAtDisconnect() const { return m_game_ran_at_disconnect; }
    const HandOverValues& HandOver() const { return m_handover; }
    // The lobby hand-over key, read from the key file at start-up.
    const std::optional<platform::CipherKey>& LobbyKey() const { return m_lobby_key; }
    void SetLobbyKey(const platform::CipherKey& key) { m_lobby_key = key; }
    // The game connection's key, read from the key file at start-up.
    const std::optional<platform::CipherKey>& GameKey() const { return m_game_key; }
    void SetGameKey(const platform::CipherKey& key) { m_game_key = key; }
    // The low-resolution rule: a screen at most 800 pixels wide.
    static int LowResolutionFor(int screen_width) { return screen_width <= 800 ? 1 : 0; }

    // Paths (folders end with '/') and settings.
    std::string GetExeDir() const;
    std::string GetTempDir() const;
    std::string GetIniPath() const;
    std::string GetSkinPath() const;
    std::string GetHallDir() const;
    std::string GetHallIniPath() const;
    std::string GetUserDataPath() const;
    std::string GetPortraitDir() const;
    std::string GetAdvertURL() const;
    std::string GetRulesURL() const;
    std::string GetSkinsPageURL() const;
    // The base web address of the rules and skin pages: WEB/Site of the game ini, ending in '/'.
    std::string GetSiteAddress() const;

    // Status texts, chat, web pages, message boxes.
    void ShowStatus(const char* text, int show);
    bool ShowStatusTimed(const char* text, int seconds);
    void ShowChatText(const std::string& text);
    // Opens an http or https address in the desktop's browser; anything else is refused (false).
    // A page that does not open says why in the chat (no site set, not a web address, no browser).
    bool OpenURL(const std::string& url);
    virtual int GameMessageBox(const std::string& text, const std::string& ok_caption,
                               const std::string& cancel_caption, int* seconds, int type,
                               int extra_height = 0, int extra_width = 0, int hide_cancel = 0,
                               int focus_ok = 0);
    void Disconnect();

    // The status thread: one per process, null while none runs.
    bool StartCommThread();
    void StopCommThread();
    IStatusThread* CommThread() const { return m_comm_thread.get(); }

    void LoadPortrait();
    const QList<QPixmap>& LargePortraits() const { return m_large_images; }
    const QList<QPixmap>& SmallPortraits() const { return m_small_images; }
    void ListSoundFolders(QStringList& first, QStringList& second) const;

    // The main frame (null before it exists and after it is gone).
    void SetMainFrame(IGameFrame* frame) { m_frame = frame; }
    IGameFrame* GetMainFrame() const { return m_frame; }

    // Lobby hand-over.
    bool ParseCommandLine();
    bool StoreTableInfo(std::span<const std::uint8_t> payload);
    // An onlooker's record into the first free slot; false (dropped) when all 64 are taken.
    bool StoreLooker(const PlayerInfo& record);
    void RegisterMainWnd(std::int32_t frame_wnd);
    void ReportToHall(std::int32_t frame_wnd);
    // Posts a private message (0x9107, 0x9108) with the frame's handle to the lobby.
    bool PostToHall(std::uint32_t message, std::int32_t lparam);
    // The lobby's window still exists (its endpoint accepts connections).
    bool IsHallAlive() const;
    bool Connect();

    // Look-ups: seats 0–7 are searched before onlookers 0–63.
    PlayerInfo* FindPlayer(int user_id);
    const PlayerInfo* FindPlayer(int user_id) const;
    int GetSeatCount() const { return m_snapshot.counts.seat_count(); }
    int GetSeatUserID(int chair) const;
    std::string GetSeatName(int chair) const;
    std::string GetSeatDisplayName(int chair) const;
    std::string GetPlayerName(int user_id) const;
    std::string GetPlayerDisplayName(int user_id) const;
    int GetPlayerChair(int user_id) const;
    int GetPlayerPortrait(int user_id) const;
    int GetPlayerColourFlag1(int user_id) const;
    int GetPlayerColourFlag2(int user_id) const;
    int GetPlayerColourFlag3(int user_id) const;
    int IsPlayerFlagBit12(int user_id) const;
    int IsLookOnUser(int user_id) const;
    int IsExitBlocked() const;
    std::string GetPositionName1() const { return m_snapshot.info.location_name1(); }
    std::string GetPositionName2() const { return m_snapshot.info.location_name2(); }
    std::string GetNotifyHost() const { return m_snapshot.info.notify_host(); }
    const TableSnapshot& Snapshot() const { return m_snapshot; }

    // Seams for tests and the game layer: the plain message box, the blocking wait of the
    // connection steps, the status thread's maker and the program to relaunch.
    virtual BoxAnswer ShowPlainMessageBox(const std::string& text, BoxKind kind);
    virtual void WaitBlocking(int milliseconds);
    // The status thread with its dialog (CGameCommThread); null when it cannot start.
    virtual std::unique_ptr<IStatusThread> CreateCommThread();
    virtual std::string OwnExecutablePath() const;
    // The program folder and the folder of writable files (platform/Paths.h), GBK paths.
    virtual std::string ProgramFolder() const;
    virtual std::string DataFolder() const;
    virtual bool LaunchProgram(const std::string& program, const std::vector<std::string>& arguments);

protected:
    void SetStandalone(int flag) { m_standalone = flag; }

private:
    bool LoadKeys();
    // A start-up fault said where whoever started the program looks: one line in the daily log
    // and one on standard error, "<program>: <what>".
    void TellStartFault(const std::string& what) const;
    // A chat line in the error colour: the page's address (cut, without markup) and why.
    void SayPageNotOpened(const std::string& url, const char* why);
    static std::string SeatDisplayName(const PlayerInfo& record);
    const PlayerInfo* SeatRecord(int chair) const;

    int m_low_resolution { 0 };
    int m_standalone { 0 };
    int m_required_major { 0 };
    int m_required_minor { 0 };
    int m_version_major { 0 };
    int m_version_minor { 0 };
    int m_default_port { 0 };
    std::string m_game_name;
    int m_game_ran_at_disconnect { 0 };
    HandOverValues m_handover;
    std::unique_ptr<TableSnapshot> m_snapshot_storage { std::make_unique<TableSnapshot>() };
    TableSnapshot& m_snapshot { *m_snapshot_storage };
    QList<QPixmap> m_large_images;
    QList<QPixmap> m_small_images;

    std::string m_command_line;
    std::optional<platform::CipherKey> m_lobby_key;
    std::optional<platform::CipherKey> m_game_key;
    std::unique_ptr<IStatusThread> m_comm_thread;
    IGameFrame* m_frame { nullptr };
};

// The application object, or null before it is made.
CGameApp* GetGameApp();
// Ends the application's wait cursor.
void RestoreWaitCursor();

} // namespace client
