#pragma once
// What the table fuzzers share: a log sink that keeps nothing, a host with fixed answers (the
// own chair and the onlooker flag settable) and a table of this game's shape whose engine ports
// do nothing.

#include "engine/base/LogSink.h"
#include "table/core/MJTableCore.h"
#include "table/core/TableHost.h"

#include <cstddef>

namespace fuzztable {

// Refusals are logged; the fuzzer keeps none of them.
class QuietSink final : public engine::LogSink
{
public:
    void write(std::string_view) override {}
};

class Host final : public table::ITableHost
{
public:
    int chair { 0 };
    int look_on { 0 };
    table::CMJTableConfig* config { nullptr };

    int GetChairNO() const override { return chair; }
    int IsLookOn() const override { return look_on; }
    int IsLowResolution() const override { return chair & 1; }
    int GetMainViewWidth() const override { return 796; }
    int GetMainViewHeight() const override { return 600; }
    int GetScreenWidth() const override { return 1024; }
    int GetScreenHeight() const override { return 768; }
    int PlayGameSound(int, std::uint32_t) override { return 0; }
    std::string GetSeatName(int chair_no) const override { return chair_no == 1 ? "a<b" : "名"; }
    const client::PlayerInfo* GetSeatPlayer(int) const override { return nullptr; }
    void ListSoundFolders(std::vector<std::string>&, std::vector<std::string>&) const override {}
    table::SkinBitmapHandle skinppGetBitmapRes(std::string_view) const override { return nullptr; }
    std::string GetProgramFolder() const override { return "/nonexistent/"; }
    table::CMJTableConfig* GetTableConfig() override { return config; }
};

class Table final : public table::MJTableCore
{
public:
    using MJTableCore::MJTableCore;
    int tile_total { 136 };
    std::uint32_t rule_flags { 0 };
    int GetTileTotal() const override { return tile_total; }
    std::uint32_t GetRuleFlags() const override { return rule_flags; }
    int GetFlowerSlots() const override { return 8; }
    void SortOwnHand() { SortHand(m_hands[3], 0, 17); }
    table::MJTile& Wall(int position) { return m_wall.at(static_cast<std::size_t>(position)); }

protected:
    int view_width() const override { return 1024; }
    int view_height() const override { return 768; }
    int system_bar_height() const override { return 40; }
    void schedule_event(int, int, int) override {}
    void move_tile_sprite(int, int, int) override {}
    void release_mouse_capture() override {}
    table::ViewPoint cursor_in_table_view() const override { return {}; }
    void refresh_operation_bar() override {}
};

} // namespace fuzztable
