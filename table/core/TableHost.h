#pragma once
// What the table's headless core asks of the application that owns it: the local player's chair
// and role, the screen and table-view sizes, the program's sounds, the seated players' records
// and names, the voice folders, the skin's bitmaps and the table configuration. The mahjong
// application implements it over the framework; tests implement it with fixed answers. Everything
// runs on the GUI thread.

#include "client/core/PlayerInfo.h"
#include "table/core/SkinBitmapRes.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace table {

class CMJTableConfig;

class ITableHost
{
public:
    virtual ~ITableHost() = default;

    // The own chair (for an onlooker, the chair looked on at); read at every call.
    virtual int GetChairNO() const = 0;
    virtual int IsLookOn() const = 0;
    // 1 on a screen at most 800 pixels wide.
    virtual int IsLowResolution() const = 0;
    // The main frame's table view.
    virtual int GetMainViewWidth() const = 0;
    virtual int GetMainViewHeight() const = 0;
    // The whole screen.
    virtual int GetScreenWidth() const = 0;
    virtual int GetScreenHeight() const = 0;
    // The program's wave sound of that id: 0 when played; while the Silence setting is on nothing
    // is played and the setting's value is answered; kSoundNotPlayed when no device played it.
    virtual int PlayGameSound(int sound_id, std::uint32_t flags) = 0;
    static constexpr int kSoundNotPlayed = -1;
    // The display name of the player in a chair (GBK), empty for a free chair.
    virtual std::string GetSeatName(int chair) const = 0;
    // The record of the player in a chair, null for a free chair.
    virtual const client::PlayerInfo* GetSeatPlayer(int chair) const = 0;
    // Names (GBK) of the voice folders under the program's sound folder: those beginning with
    // '0' and those beginning with '1', in listing order.
    virtual void ListSoundFolders(std::vector<std::string>& first,
                                  std::vector<std::string>& second) const = 0;
    // The program folder, a GBK path ending in '/'.
    virtual std::string GetProgramFolder() const = 0;
    // The current skin's bitmap of that name from the skin library; null when the skin has none.
    virtual SkinBitmapHandle skinppGetBitmapRes(std::string_view name) const = 0;
    // The application's table configuration; null before it exists.
    virtual CMJTableConfig* GetTableConfig() = 0;
};

} // namespace table
