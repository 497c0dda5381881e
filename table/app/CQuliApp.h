#pragma once
// CQuliApp: this game's application object, one per process, made by the program after the
// QApplication and the GUI queue. It gives the framework the game's code name "Quli", the
// default server port 21296 and the client version 2.0, and owns, in this order, the skin
// manager, the server connection, the notification dispatcher, the table configuration, the
// table scene and the seat painter (destroyed in the reverse order), plus the three GAMESET
// settings (Silence, RejectKanPaiAsk, QuickCatch: read at start-up, written at exit, changed in
// between only by the settings dialog) and the player-details popup once it has been shown.
//
// Everything runs on the GUI thread.

#include "client/CSkinManager.h"
#include "table/app/AppSceneHost.h"
#include "table/app/CMJGameApp.h"
#include "table/core/CQuliSeatPainter.h"
#include "table/core/CQuliTableConfig.h"
#include "table/core/GameSettings.h"
#include "table/dialogs/AppDialogs.h"

#include <QRect>
#include <memory>
#include <optional>

namespace table {

class CQuliGameConnect;
class CQuliGameNotify;

// The game's skin manager: the framework's, as it stands.
class CQuliSkinManager final : public client::CSkinManager
{
public:
    using CSkinManager::CSkinManager;
    ~CQuliSkinManager() override;
};

class CQuliApp : public CMJGameApp
{
public:
    static constexpr const char* kGameName = "Quli";
    static constexpr int kDefaultPort = 21296;
    static constexpr int kVersionMajor = 2;
    static constexpr int kVersionMinor = 0;
    static constexpr int kChairCount = 4;
    // The popup sits this far left of the player list.
    static constexpr int kDetailsGap = 5;

    CQuliApp();
    ~CQuliApp() override;

    // Settings, chair count 4, then the mahjong and framework start-up and the main frame.
    bool InitInstance() override;
    // Settings written, then the framework's clean-up.
    int ExitInstance() override;

    client::CGameNotify* GetNotify() override;
    client::ISkinManager* GetSkinManager() override { return &m_skin_manager; }
    client::CGameConnect* GetConnect() override;
    int IsQuickCatch() override { return m_settings.quick_catch != 0 ? 1 : 0; }
    std::span<std::uint8_t> GetTableConfigData() override { return m_table_config.GameDataBytes(); }
    int IsSilent() override { return m_settings.silence; }
    TableScene* GetTableScene() override { return m_table_scene.get(); }
    CMJSeatPainter* GetSeatPainter() override { return &m_seat_painter; }
    CMJTableConfig* GetTableConfig() override { return &m_table_config; }
    int IsRejectKanPaiAsk() override { return m_settings.reject_kan_pai_ask; }
    // Shows the lobby's record of a player in the details popup, beside the player list; an
    // onlooker's record names the player it watches.
    void ShowPlayerDetails(client::PlayerInfo& record) override;
    // The settings dialog, preset from the three settings; OK copies its values back (they reach
    // the file at exit).
    void DoSettingsDialog() override;

    void ReadSettings();
    // False when the file could not be written (logged; nothing is shown).
    bool WriteSettings();
    const AppSettings& Settings() const { return m_settings; }

protected:
    std::unique_ptr<CMJGameFrameWnd> NewMainFrame() override;
    // The game's dialogs (a factory that answers null has the call logged and skipped).
    virtual std::unique_ptr<IPlayerDetailsPopup> CreatePlayerDetailsPopup(QWidget* owner);
    virtual std::unique_ptr<ISettingsDialog> CreateSettingsDialog(QWidget* owner);
    // A test build's own table class in place of the game's scene, before the start-up.
    void ReplaceTableScene(std::unique_ptr<TableScene> scene);
    AppSceneHost& SceneHost() { return m_scene_host; }

private:
    GameSettings SettingsFile() const { return GameSettings(GetIniPath()); }
    // The one place that makes the table scene, called while the application is constructed
    // (after the table configuration, before the seat painter: a scene may keep a reference to
    // the painter but must not use it in its constructor). It is the game's table scene.
    std::unique_ptr<TableScene> CreateTableScene();
    // The details popup's geometry (its inside, its size unchanged) that puts its frame's right
    // edge kDetailsGap left of the player list and its top at the table view's; none without a
    // main frame.
    std::optional<QRect> DetailsPlace(const QWidget& popup);

    CQuliSkinManager m_skin_manager;
    std::unique_ptr<CQuliGameConnect> m_connect;
    std::unique_ptr<CQuliGameNotify> m_notify;
    CQuliTableConfig m_table_config { *this };
    AppSceneHost m_scene_host { *this };
    std::unique_ptr<TableScene> m_table_scene;
    CQuliSeatPainter m_seat_painter { *this };
    AppSettings m_settings { .quick_catch = 0, .silence = 0, .reject_kan_pai_ask = 0 };
    std::unique_ptr<IPlayerDetailsPopup> m_details_popup;
};

} // namespace table
