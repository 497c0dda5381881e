#pragma once
// What the game's panes ask of the mahjong application beyond the framework's application that
// they reach through GetGameApp: the table configuration and the settings dialog. CMJGameApp
// implements it beside client::CGameApp; under an application that does not, a pane finds no
// table configuration and opens no dialog. GUI thread only.

namespace table {

class CMJTableConfig;

class IMJPaneHost
{
public:
    virtual ~IMJPaneHost() = default;

    // Null while the application has none.
    virtual CMJTableConfig* GetTableConfig() = 0;
    // The settings dialog, modal.
    virtual void DoSettingsDialog() = 0;
};

} // namespace table
