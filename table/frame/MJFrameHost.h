#pragma once
// What the mahjong main frame and its table views ask of the mahjong application beyond the
// panes' questions (IMJPaneHost): the framework's application object itself, the table scene and
// the seat painter it owns, the flag the frame sets when its chat pane could not be made, and the
// player-details popup. CMJGameApp implements it; the frame and its views borrow it for their
// whole life. GUI thread only.

#include "table/panes/MJPaneHost.h"

namespace client {
class CGameApp;
class PlayerInfo;
} // namespace client

namespace table {

class CMJSeatPainter;
class TableScene;

class IMJFrameHost : public IMJPaneHost
{
public:
    // The same object as the framework's application.
    virtual client::CGameApp& GetFrameworkApp() = 0;
    // Null while the application has none.
    virtual TableScene* GetTableScene() = 0;
    virtual CMJSeatPainter* GetSeatPainter() = 0;
    // Set once the chat pane could not be made; the frame then answers no chat pane.
    virtual void SetNoChatPane(int flag) = 0;
    virtual int NoChatPane() const = 0;
    // The lobby's record of a player in the details popup.
    virtual void ShowPlayerDetails(client::PlayerInfo& record) = 0;
};

} // namespace table
