#pragma once
// The table scene as the application, the frame and the host view see it: the engine object that
// the table view hosts, the seat map it shares its chair count and view kind through, and the
// operations a resynchronisation and the view's services call. The application owns the scene
// for the whole process; the view only borrows its engine object.
//
// CMJTableScene, the engine-drawn table, implements it (the application makes this game's
// CQuliTableScene): its engine object and its seat map are the scene itself. ClearTable and
// LogGameMessage are named by MJTableCore as well; the scene's one override of each stands for
// both bases.
//
// Everything runs on the GUI thread.

#include <cstdint>
#include <span>

namespace engine {
class GameBase;
}

namespace table {

class CMJSeatMap;
class IMJTableHandlers;
class ISeatPainterPort;

class TableScene
{
public:
    // The view kinds the scene states at construction.
    static constexpr int kViewKindGdi = 1;
    static constexpr int kViewKindEngine = 2;
    // RefreshItems' kind that refreshes every display item.
    static constexpr int kRefreshAll = 100;

    virtual ~TableScene() = default;

    // The engine object to attach to the table view; null for a scene without one.
    virtual engine::GameBase* GetGame() = 0;
    // The seat map whose chair count, wall side count and third value the scene uses; its view
    // kind is the scene's own (1 for the GDI table, 2 for the engine-drawn scene), set when the
    // scene is made.
    virtual CMJSeatMap& GetSeatMap() = 0;
    // The handlers of the server's game messages; null for a scene that takes none.
    virtual IMJTableHandlers* GetTableHandlers() = 0;
    // What the seat painter redraws a seat's name through while the scene draws the names itself
    // (view kind 2); null for a scene whose names the table view paints.
    virtual ISeatPainterPort* GetSeatPainterPort() { return nullptr; }
    // The scene's message log takes a request body as the message that echoes it.
    virtual void LogGameMessage(std::int32_t message_id, std::span<const std::uint8_t> body) = 0;

    // Resynchronisation after a failed game request: clear the table's objects, rebuild the hand
    // state from the configuration's game data, refresh the display items of a kind.
    virtual void ClearTable() = 0;
    virtual void RestoreTable() = 0;
    virtual void RefreshItems(int kind) = 0;

    // Services the table view hands on: the reset after a hand, the layout of the bars and
    // buttons for the window size, the skin bitmaps of the scene.
    virtual void ResetAfterHand() = 0;
    virtual void RelayoutScene() = 0;
    virtual void ReloadSkinBitmaps() = 0;
};

} // namespace table
