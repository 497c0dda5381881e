#pragma once
// CMJGameApp: the mahjong layer of the application object. On top of the framework's start-up it
// holds the view kind (1 the GDI table, 2 the engine-drawn scene, taken from the table scene at
// start-up), shares the chair count, wall side count, third seat-map value and view kind with
// the seat painter, the table scene and the table configuration, makes the main frame, plays the
// program's sounds unless the player silenced them, and resynchronises the table after a game
// request failed (Reconnect). It answers the table core's questions (ITableHost) from the
// framework's records and the frame, and carries the mahjong connection's and dispatcher's calls
// (IMJGameHost) to the scene and the frame's panes. The frame and its table views reach it as
// IMJFrameHost, the panes as IMJPaneHost.
//
// The game's application class owns the game objects and hands them out through the virtual
// accessors, which answer null here. The main frame belongs to the application from
// CreateMainFrame until DestroyMainFrame, which the program calls once the message loop has
// ended, before ExitInstance. Everything runs on the GUI thread; Reconnect holds it while it
// waits for replies and between tries.

#include "client/CGameApp.h"
#include "table/core/TableHost.h"
#include "table/frame/MJFrameHost.h"
#include "table/net/MJGameHost.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace table {

class CMJGameChatView;
class CMJGameFrameWnd;
class CMJGameTableView;
class CMJGameTableView2;
class CMJSeatMap;
class CMJSeatPainter;
class TableScene;

class CMJGameApp : public client::CGameApp, public ITableHost, public IMJGameHost, public IMJFrameHost
{
public:
    static constexpr int kReconnectTries = 3;
    static constexpr int kReconnectPauseMs = 3000;
    static constexpr int kReconnectBoxSeconds = 10;
    static constexpr int kBoxInformation = 0x41;

    CMJGameApp(std::string name, int default_port, int version_major, int version_minor);
    ~CMJGameApp() override;

    // The view kind from the table scene, then the framework's start-up.
    bool InitInstance() override;
    int ExitInstance() override;
    // The framework's sound call: PlayGameSound.
    void PlaySound(int sound_id, std::uint32_t flags) override;

    client::CGameApp& GetFrameworkApp() override { return *this; }
    TableScene* GetTableScene() override { return nullptr; }
    CMJSeatPainter* GetSeatPainter() override { return nullptr; }
    CMJTableConfig* GetTableConfig() override { return nullptr; }
    // Fetches the table's game data again (three tries, 3 s apart) and rebuilds the table from
    // them; after three failures tells the player, then disconnects and closes the main window.
    // Nothing when standalone or while a resynchronisation already runs.
    void Reconnect() override;
    // Makes the main frame with its panes, registers it with the lobby, shows it maximised and
    // titled; false when the frame could not be made.
    virtual bool CreateMainFrame();
    // Destroys the main frame (its panes and views with it).
    void DestroyMainFrame();
    void ShowPlayerDetails(client::PlayerInfo& /*record*/) override {}
    int IsRejectKanPaiAsk() override { return 0; }
    void DoSettingsDialog() override {}
    // Each stores the value in the seat painter, the table scene and the table configuration.
    virtual void SetChairCount(int count);
    virtual void SetSeatParam2(int wall_sides);
    virtual void SetSeatParam3(int value);
    // Stores the view kind in the seat painter and the configuration and as the application's
    // own; the scene keeps the one it was made with. Outside view kind 1 the seat painter redraws
    // the names through the scene.
    virtual void SetViewKind(int kind);
    int GetViewKind() const { return m_view_kind; }

    // Set once the chat pane could not be made; the frame then answers no chat pane.
    void SetNoChatPane(int flag) override { m_no_chat_pane = flag; }
    int NoChatPane() const override { return m_no_chat_pane; }

    // The main frame as the mahjong frame, null while there is none (or it is of another class).
    CMJGameFrameWnd* GetMainFrameWnd() const;
    // The main frame's mahjong chat pane; null while there is none.
    CMJGameChatView* GetMahjongChatView() const;
    // The main frame's table view of the engine-drawn scene; null while there is none.
    CMJGameTableView2* GetMahjongTableView() const;
    // The main frame's table view of view kind 1; null while there is none.
    CMJGameTableView* GetPaintedTableView() const;

    // ITableHost.
    int GetChairNO() const override { return CGameApp::GetChairNO(); }
    int IsLookOn() const override { return CGameApp::IsLookOn(); }
    int IsLowResolution() const override { return CGameApp::IsLowResolution(); }
    int GetMainViewWidth() const override;
    int GetMainViewHeight() const override;
    int GetScreenWidth() const override;
    int GetScreenHeight() const override;
    // Nothing while IsSilent, whose value it answers; else the program's wave sound with the
    // caller's flags, and 0.
    int PlayGameSound(int sound_id, std::uint32_t flags) override;
    std::string GetSeatName(int chair) const override { return CGameApp::GetSeatName(chair); }
    const client::PlayerInfo* GetSeatPlayer(int chair) const override;
    void ListSoundFolders(std::vector<std::string>& first, std::vector<std::string>& second) const override;
    std::string GetProgramFolder() const override { return GetExeDir(); }
    // The process's skin library's bitmap, as the painted table draws it.
    SkinBitmapHandle skinppGetBitmapRes(std::string_view name) const override;

    // IMJGameHost.
    IMJTableHandlers* GetTableHandlers() override;
    void LogGameMessage(std::int32_t message_id, std::span<const std::uint8_t> body) override;
    // The chat pane's lines (nothing without the mahjong chat pane).
    void ChatNewRound() override;
    void ChatRecordLine() override;
    void ChatPlayerStarted(std::int32_t user_id) override;
    void ChatLookPermission(const LookPermissionRecord& record) override;
    void PlayerListTakeResult(std::span<const std::uint8_t> result) override;
    // The advert pane's score list adds the hand's result.
    void ScorePaneTakeResult(std::span<const std::uint8_t> result) override;
    // The look-request notice, answering to the player list.
    void ShowLookRequestPopup(std::int32_t user_id) override;
    void RestartClock() override;
    void ResetAfterHand() override;
    void BringMainWindowToFront() override;
    // The main window goes without asking or leaving; the message loop ends.
    void DestroyMainWindow() override;

protected:
    // The frame class the application makes (the game's frame in the game's application).
    virtual std::unique_ptr<CMJGameFrameWnd> NewMainFrame();
    // Rebuilds the table from fresh game data, by view kind.
    void RefreshAfterResync();
    // The seat painter, the table scene's seat map and the table configuration (null where the
    // application has none).
    std::array<CMJSeatMap*, 3> SharedSeatMaps();

private:
    int m_view_kind { 1 };
    int m_no_chat_pane { 0 };
    bool m_reconnecting { false };
    std::unique_ptr<CMJGameFrameWnd> m_main_frame;
};

} // namespace table
