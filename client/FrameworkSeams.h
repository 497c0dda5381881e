#pragma once
// What the application base calls on the framework's other members — the skin manager, the
// status thread and the main frame — as interfaces, so that the application's start-up, exit and
// lobby steps run without them and tests can stand in for each. The server connection is the
// class itself (client/CGameConnect.h): fakes derive from it and override what they need.
//
// The game layer owns the objects and hands them out through CGameApp's virtual accessors.

#include <cstdint>
#include <memory>
#include <string>

namespace client {

// The skin manager (CSkinManager implements it).
class ISkinManager
{
public:
    virtual ~ISkinManager() = default;
    virtual int LoadSkin() = 0;
    virtual void UnloadSkin() = 0;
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
