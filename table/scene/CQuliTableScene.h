#pragma once
// CQuliTableScene: this game's table scene, the one the application makes. It fixes the game's
// constants on top of the mahjong scene: 136 tiles (ids 0-135, no flower tiles in the wall),
// eight flower places per seat, the rule flag word handed to the rules calls, and the view kind
// of the engine-drawn table; its own table pictures add the result panel's background. The
// result panel, its buttons and the auto-play decision are operations of the scene chain that the
// later layers fill.
//
// Owned by the application for the whole process. GUI thread only.

#include "table/scene/CMJTableScene.h"

namespace table {

class CQuliTableScene : public CMJTableScene
{
public:
    static constexpr std::uint32_t kRuleFlags = 0x90082100;
    static constexpr int kTileTotal = 136;
    static constexpr int kFlowerSlots = 8;
    static constexpr int kHandSlots = 18;
    static constexpr int kHandSize = 14;

    CQuliTableScene(ITableHost& host, ISceneHost& services) : CMJTableScene(host, services) {}

    std::uint32_t GetRuleFlags() const override { return kRuleFlags; }
    int GetTileTotal() const override { return kTileTotal; }
    int GetFlowerSlots() const override { return kFlowerSlots; }
    int GetHandSlotCount() const override { return kHandSlots; }
    int GetHandSize() const override { return kHandSize; }

    // The style's table pictures, then the result panel's background.
    void LoadTableResources(const std::string& style) override;
    std::int32_t ResultPanelPicture() const { return m_result_panel; }

private:
    std::int32_t m_result_panel { 0 };
};

} // namespace table
