#pragma once
// What the application base calls on the framework's other members — the skin manager, the
// status thread and the main frame — as interfaces, so that the application's start-up, exit and
// lobby steps run without them and tests can stand in for each. The server connection is the
// class itself (client/CGameConnect.h): fakes derive from it and override what they need.
//
// The game layer owns the objects and hands them out through CGameApp's virtual accessors.

#include <QIcon>
#include <cstdint>
#include <memory>
#include <string>

class QWidget;

namespace client {

class CGameChatView;

// The four colours of the frame's borders, in the order the skin names them.
struct SkinFrameColors
{
    std::uint32_t left_in { 0 };
    std::uint32_t left_out { 0 };
    std::uint32_t right_in { 0 };
    std::uint32_t right_out { 0 };
};

// The skin manager (CSkinManager implements it). Paths are file names on disk with '/'; folders
// end in '/'; skin names are GBK. Colours are COLORREF values (0x00BBGGRR).
class ISkinManager
{
public:
    virtual ~ISkinManager() = default;
    // The stored or default skin becomes current, the skins are listed and the skin library
    // loads the current one; its result, 0 without a skin.
    virtual int LoadSkin() = 0;
    virtual void UnloadSkin() = 0;
    virtual void EnumSkins() = 0;
    // The current skin path becomes `path`, also written to the game ini.
    virtual void SetSkinPath(const std::string& path) = 0;
    virtual int HasSkin() const = 0;
    virtual int IsCurrentSkin(const std::string& path) const = 0;
    virtual int FindCurrentSkinIndex() const = 0;
    // Opens the skin menu with its right edge at the screen point (x, y) for `owner` and returns
    // the chosen command (20000, 20001 + skin index), 0 when dismissed.
    virtual int ShowSkinMenu(int x, int y, QWidget* owner) = 0;
    virtual std::string GetSkinPath() const = 0;
    virtual std::string GetSkinDir() const = 0;
    virtual std::string GetJpgResourcePath(const std::string& key) const = 0;
    virtual std::string GetBitmapResourcePath(const std::string& key) const = 0;
    virtual std::string GetSkinName(const std::string& skin_ini) const = 0;
    // The skin's "skin.ico" beside the given skin.ini; a null icon when missing.
    virtual QIcon GetSkinIconPath(const std::string& skin_ini) const = 0;
    virtual std::uint32_t ReadColor(const std::string& section, const std::string& key,
                                    std::uint32_t fallback) const = 0;
    virtual int GetDlgBarBKLeftWidth() const = 0;
    virtual int GetAdvertLeft() const = 0;
    virtual int GetAdvertTop() const = 0;
    virtual int GetButtonWidth() const = 0;
    virtual int GetButtonHeight() const = 0;
    virtual int GetSplitterVerWidth() const = 0;
    virtual int GetSplitterHorHeight() const = 0;
    virtual void GetFrameColors(SkinFrameColors& out) const = 0;

    // The skin the user picked in the frame's skin menu, kept until the frame applies it.
    virtual void set_pending_skin_path(const std::string& path) = 0;
    virtual std::string pending_skin_path() const = 0;
    // The skin.ini path listed under `index`; empty when no skin has that index.
    virtual std::string skin_path_at(int index) const = 0;
};

// The running status thread (CGameCommThread implements it). Status texts travel as heap copies
// that the thread frees.
class IStatusThread
{
public:
    virtual ~IStatusThread() = default;
    virtual std::uint32_t thread_id() const = 0;
    // Posts a thread message; `text` (may be null) passes to the thread. False when it failed.
    virtual bool post(std::uint32_t message, std::unique_ptr<std::string> text, std::int32_t lparam) = 0;
    // Ends and joins the thread.
    virtual void stop() = 0;
};

// The main frame window (CGameFrameWnd implements it).
class IGameFrame
{
public:
    virtual ~IGameFrame() = default;
    // The frame's window handle: its lobby-link endpoint number.
    virtual std::int32_t window_handle() const = 0;
    // The frame's message target on the GUI thread, to which the status thread relays the socket
    // notifications.
    virtual std::uint32_t message_handle() const = 0;
    // Sends marked-up text to the chat view; false without one.
    virtual bool show_chat_text(const std::string& text) = 0;
    // The table view's game timer (non-zero while a game runs); 0 without a table view.
    virtual int game_timer_id() const = 0;
    // The table view's EndGame; nothing without a table view.
    virtual void end_game() = 0;
    // Posts a message to the frame itself.
    virtual void post_message(std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam) = 0;
    // Starts the notice download; the chat view asks for it when the game is entered. A frame
    // without notices has nothing to start.
    virtual void StartNotifyDownload() {}
    // The chat pane, null without one (the player list writes call lines and addresses there).
    virtual CGameChatView* GetChatView() { return nullptr; }
    // The main window itself, the parent of the application's message boxes; null for a frame
    // that has no window of its own.
    virtual QWidget* main_window() { return nullptr; }
};

// Status-thread messages.
constexpr std::uint32_t kStatusShowText = 0x9051;
constexpr std::uint32_t kStatusMainWindow = 0x903D;
constexpr std::uint32_t kStatusQuit = 0x903C;
// Frame messages.
constexpr std::uint32_t kFrameUrlOpened = 0x9056;
constexpr std::uint32_t kFrameSnapshotStored = 0x9049;
constexpr std::uint32_t kFrameEnterTable = 0x904E;
constexpr std::uint32_t kFrameNoticeReady = 0x9054;
constexpr std::uint32_t kFrameLobbyData = 0x822D;
// Messages between the frame and its panes.
constexpr std::uint32_t kPaneGameEntered = 0x8164;
constexpr std::uint32_t kPaneClearChat = 0x816A;
constexpr std::uint32_t kPaneSkinPath = 0x816C;
constexpr std::uint32_t kChatAppend = 0x81C8;
constexpr std::uint32_t kChatInputText = 0x81C9;
constexpr std::uint32_t kChatFace = 0x81CA;
constexpr std::uint32_t kChatLink = 0x81CB;
constexpr std::uint32_t kLookPermission = 0x8D1E;
// Lobby messages.
constexpr std::uint32_t kHallRegister = 0x9105;
constexpr std::uint32_t kHallServerValue = 0x9107;
constexpr std::uint32_t kHallPlayerClicked = 0x9108;

} // namespace client
