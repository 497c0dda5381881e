#pragma once
// Test doubles of the table core: a host with settable answers that records the sounds it was
// asked to play, and a table with this game's variant answers whose engine ports record what the
// table asked of them.

#include "engine/base/LogSink.h"
#include "table/core/CQuliTableConfig.h"
#include "table/core/MJTableCore.h"
#include "table/core/TableHost.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace tabletest {

using table::TileId;
using table::TileList;

// Tile ids: suit s (0-2), value v (1-9), copy c (0-3); honours: value 1-7.
constexpr TileId T(int suit, int value, int copy = 0)
{
    return suit * 36 + copy * 9 + value - 1;
}
constexpr TileId H(int value, int copy = 0)
{
    return 108 + copy * 7 + value - 1;
}

// Keeps every engine log line while it lives (and puts the previous sink back), so tests see
// the refusals and write no log file.
class RecordingLog final : public engine::LogSink
{
public:
    RecordingLog() : m_previous(engine::CurrentLogSink()) { engine::SetLogSink(this); }
    ~RecordingLog() override { engine::SetLogSink(&m_previous); }
    void write(std::string_view text) override { lines.emplace_back(text); }
    bool Mentions(std::string_view part) const
    {
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& line) { return line.find(part) != std::string::npos; });
    }
    std::vector<std::string> lines;

private:
    engine::LogSink& m_previous;
};

class FakeHost final : public table::ITableHost
{
public:
    int chair { 0 };
    int look_on { 0 };
    int low_resolution { 0 };
    int view_width { 796 };
    int view_height { 600 };
    int screen_width { 1024 };
    int screen_height { 768 };
    std::vector<std::pair<int, std::uint32_t>> sounds;
    std::map<int, std::string> names;
    std::array<client::PlayerInfo, 4> players {};
    std::array<bool, 4> seated { true, true, true, true };
    std::vector<std::string> folders_a;
    std::vector<std::string> folders_b;
    std::filesystem::path program { "/opt/quli" };
    table::CMJTableConfig* config { nullptr };

    int GetChairNO() const override { return chair; }
    int IsLookOn() const override { return look_on; }
    int IsLowResolution() const override { return low_resolution; }
    int GetMainViewWidth() const override { return view_width; }
    int GetMainViewHeight() const override { return view_height; }
    int GetScreenWidth() const override { return screen_width; }
    int GetScreenHeight() const override { return screen_height; }
    int PlayGameSound(int id, std::uint32_t flags) override
    {
        sounds.emplace_back(id, flags);
        return sound_answer;
    }
    int sound_answer { 0 }; // what PlayGameSound answers: 0 played
    std::string GetSeatName(int c) const override
    {
        const auto it = names.find(c);
        return it == names.end() ? std::string {} : it->second;
    }
    const client::PlayerInfo* GetSeatPlayer(int c) const override
    {
        return c >= 0 && c < 4 && seated[c] ? &players[c] : nullptr;
    }
    void ListSoundFolders(std::vector<std::string>& a, std::vector<std::string>& b) const override
    {
        a = folders_a;
        b = folders_b;
    }
    std::string GetProgramFolder() const override { return (program / "").string(); }
    table::CMJTableConfig* GetTableConfig() override { return config; }
    // The skin's bitmaps by name; the names asked for, in order.
    std::map<std::string, table::SkinBitmapHandle, std::less<>> skin_bitmaps;
    mutable std::vector<std::string> bitmaps_asked;
    table::SkinBitmapHandle skinppGetBitmapRes(std::string_view name) const override
    {
        bitmaps_asked.emplace_back(name);
        const auto it = skin_bitmaps.find(name);
        return it == skin_bitmaps.end() ? nullptr : it->second;
    }
};

// This game's answers: 136 tiles, eight flower places; the rule flags are settable because the
// game's own word knows no wildcards, and the wildcard cases need one that does.
class TestTable : public table::MJTableCore
{
public:
    using table::MJTableCore::m_claims;
    using table::MJTableCore::m_drag;
    using table::MJTableCore::m_flowers;
    using table::MJTableCore::m_hands;
    using table::MJTableCore::m_pending;
    using table::MJTableCore::m_rivers;
    using table::MJTableCore::m_wall;

    struct Scheduled
    {
        int code;
        int data;
        int delay;
        bool operator==(const Scheduled&) const = default;
    };

    explicit TestTable(table::ITableHost& host) : MJTableCore(host) {}

    std::uint32_t rule_flags { 0x90082100 };
    int tile_total_answer { 136 };
    int width { 1024 };
    int height { 768 };
    int bar_height { 40 };
    table::ViewPoint cursor {};
    std::vector<Scheduled> scheduled;
    std::vector<int> shown_hands;
    std::vector<std::array<int, 3>> sprite_moves;
    int captures_released { 0 };
    int bar_refreshes { 0 };
    int walls_shown { 0 };

    std::uint32_t GetRuleFlags() const override { return rule_flags; }
    int GetTileTotal() const override { return tile_total_answer; }
    int GetFlowerSlots() const override { return 8; }
    void ShowHandTiles(int seat) override { shown_hands.push_back(seat); }
    void ShowWall() override { ++walls_shown; }

    table::HandRow& Hand(int seat) { return m_hands[seat]; }
    // Seat's concealed tile ids in record order from record `first`.
    std::vector<TileId> Concealed(int seat, int first = 0) const
    {
        std::vector<TileId> ids;
        for (int i = first; i < 18; ++i) {
            const table::MJTile& r = m_hands[seat][i];
            if (r.bUsed && r.bInHand) {
                ids.push_back(r.nTile);
            }
        }
        return ids;
    }
    // Fills seat's records 1.. with the ids (in hand, used); record 0 holds `drawn` when not -1.
    void SetHand(int seat, const std::vector<TileId>& ids, TileId drawn = table::kNoTile)
    {
        for (int i = 0; i < 14; ++i) {
            table::MJTile& r = m_hands[seat][i];
            r.bUsed = 0;
            r.bInHand = 0;
        }
        for (std::size_t i = 0; i < ids.size(); ++i) {
            table::MJTile& r = m_hands[seat][i + 1];
            r.nTile = ids[i];
            r.bUsed = 1;
            r.bInHand = 1;
        }
        if (drawn != table::kNoTile) {
            m_hands[seat][0].nTile = drawn;
            m_hands[seat][0].bUsed = 1;
            m_hands[seat][0].bInHand = 1;
        }
    }

protected:
    int view_width() const override { return width; }
    int view_height() const override { return height; }
    int system_bar_height() const override { return bar_height; }
    void schedule_event(int code, int data, int delay) override
    {
        scheduled.push_back({ code, data, delay });
    }
    void move_tile_sprite(int object, int x, int y) override { sprite_moves.push_back({ object, x, y }); }
    void release_mouse_capture() override { ++captures_released; }
    table::ViewPoint cursor_in_table_view() const override { return cursor; }
    void refresh_operation_bar() override { ++bar_refreshes; }
};

// A configuration whose game-data block tests write directly.
class TestConfig : public table::CQuliTableConfig
{
public:
    using table::CQuliTableConfig::CQuliTableConfig;
    rules::SeatInfoRecord& Block()
    {
        return *reinterpret_cast<rules::SeatInfoRecord*>(GameDataBytes().data());
    }
};

} // namespace tabletest
