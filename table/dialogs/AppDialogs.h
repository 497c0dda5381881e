#pragma once
// The two dialogs the application opens for the other panes: the player-details popup (modeless,
// made once and kept for the rest of the process, placed and refilled on every showing) and the
// settings dialog (modal, preset from the application's three settings, read back on OK). The
// game's dialog classes implement them; the application makes them through its factories and
// never depends on their widgets. GUI thread only.

#include "client/core/PlayerInfo.h"
#include "table/core/GameSettings.h"

#include <QPoint>

class QWidget;

namespace table {

class IPlayerDetailsPopup
{
public:
    virtual ~IPlayerDetailsPopup() = default;
    // The popup's window, owned by the popup (its owner window is the main frame).
    virtual QWidget* Window() = 0;
    // Fills the fields from the record (the "watching" text already set for an onlooker).
    virtual void Fill(const client::PlayerInfo& record) = 0;
};

class ISettingsDialog
{
public:
    virtual ~ISettingsDialog() = default;
    virtual void Preset(const AppSettings& values) = 0;
    // Runs the dialog modally; true when the user confirmed it.
    virtual bool Run() = 0;
    virtual AppSettings Values() const = 0;
};

} // namespace table
