#pragma once
// The cloth scene: the smallest table scene, for the host view's tests. An engine object that
// draws the current style's table cloth ("TableCloth0.bmp" of skins/<style>/, its
// top-left 744 x 710 pixels stretched over the screen and cached) and nothing else: it has no
// table objects to clear, restore or lay out, takes no game messages, and keeps the message log
// of the requests the connection echoes. The style is the one the game's settings name (SKIN
// Style0-2 and Default, read when the engine's screen is first set up).
//
// Owned by its test, hosted by the table view. GUI thread only.

#include "engine/game/GameBase.h"
#include "table/base/TableScene.h"
#include "table/core/CMJSeatMap.h"
#include "table/core/GameMessageLog.h"

#include <string>

namespace table {

class CMJGameApp;

class ClothScene : public engine::GameBase, public TableScene
{
public:
    static constexpr const char* kClothFile = "TableCloth0.bmp";
    static constexpr const char* kClothName = "桌面";
    static constexpr int kClothWidth = 744;
    static constexpr int kClothHeight = 710;

    explicit ClothScene(CMJGameApp& app);
    ~ClothScene() override;

    // The style's folder and its cloth as the background (after the screen set-up).
    void LoadResources() override;
    // The game has been entered: the cloth again, redrawn where the screen changes.
    void InitGameData() override;

    engine::GameBase* GetGame() override { return this; }
    CMJSeatMap& GetSeatMap() override { return m_seat_map; }
    IMJTableHandlers* GetTableHandlers() override { return nullptr; }
    void LogGameMessage(std::int32_t message_id, std::span<const std::uint8_t> body) override;
    void ClearTable() override {}
    void RestoreTable() override {}
    // Every item is drawn again at the next frame.
    void RefreshItems(int kind) override;
    void ResetAfterHand() override {}
    void RelayoutScene() override {}
    void ReloadSkinBitmaps() override {}

    const std::string& StyleName() const { return m_style; }
    std::int32_t ClothImage() const { return m_cloth; }
    const GameMessageLog& MessageLog() const { return m_log; }

private:
    void ShowCloth();

    CMJGameApp& m_app;
    CMJSeatMap m_seat_map;
    GameMessageLog m_log;
    std::string m_style;
    std::int32_t m_cloth { 0 };
};

} // namespace table
