#pragma once
// A test hook: when QULI_TEST_HAND_DUMP names a file, the scene appends what it holds of the
// table when a hand's result arrives, before the result reveals the hands, so that an
// end-to-end test can compare it with what the server dealt and sent:
//   "own-hand CHAIR TILE..."        the own concealed tiles (the drawn tile included); an
//                                   onlooker's also when the watched hand's faces arrive;
//   "other-concealed CHAIR TILE..." another seat's concealed records as this client knows them
//                                   (200 for a face it was never told);
//   "other-melds CHAIR TILE..."     that seat's meld records;
//   "other-river CHAIR TILE..."     that seat's river and pending discard.
// It also notes where the player would click, so that a test can drive the real window from the
// scene's own layout (view pixels, left and top inside, right and bottom outside):
//   "place NAME LEFT TOP RIGHT BOTTOM"   a button the player may press now: start, pong, kong,
//                                        chow, hu, pass, ok under the result panel, or on the
//                                        tool row music, skin, sort, autoplay (托管), screenshot,
//                                        last-result (上局); also the claim-bar and the auto-play
//                                        banner where they are shown, each seat's name plate
//                                        (plate-SEAT) whenever it is drawn, and an onlooker's
//                                        look (看牌);
//   "own-tiles PLAYABLE TILE LEFT TOP RIGHT BOTTOM..." the own concealed tiles as drawn, each with
//                                        its box; PLAYABLE 1 when a click on one plays it;
//   "place clock-SS LEFT TOP RIGHT BOTTOM" the clock's two digits as they show SS seconds.
// And what a tool changed, and the chat lines the table writes:
//   "state view W H"                     the table view's size after a layout;
//   "state music 0|1", "state autoplay 0|1", "state last-result 0|1" (上局's panel),
//   "state style NAME", "state chat-end 0|1" (the chat's last line in view or not),
//   "state look-button 0|1" (an onlooker's 看牌 pressed and waiting, or taking a press again);
//   "state press|release X Y SS LIT"      the left button pressed or released at view pixel X Y,
//                                        as it reaches the scene: the seconds SS the clock shows
//                                        then ("--" when it is not shown) and the claim buttons
//                                        lit then, by their place names joined by '+' ("-" for
//                                        none);
//   "state move X Y"                     the painted table's view (kind 1): the pointer's move to
//                                        view pixel X Y, once the table has taken it;
//   "chat TEXT"                          a line for the chat pane, the table's or the chat pane's
//                                        own (GBK, line ends as spaces).
// After a hand's result has been taken:
//   "result-state AUTOPLAY BANNER LINE" the auto-play state, 1 when its banner is still shown, and
//                                       the chat line auto-play's end wrote (GBK; "-" for none).
// The panes note their places and what they show the same way (table/app/PaneTestHook.h).
// Without the variable nothing is written.

#include "table/core/TableRecords.h"

#include <array>
#include <string_view>
#include <vector>

namespace table {

using RiverRow = std::array<MJTile, kRiverRecords>;

struct ScreenBox
{
    int left { 0 };
    int top { 0 };
    int right { 0 };
    int bottom { 0 };
};

struct PlacedTile
{
    TileId tile { kNoTile };
    ScreenBox box;
};

// Whether the hook writes at all (the scene skips gathering what it would write).
bool IsHandDumpOn();

// The own chair and the records of its hand.
void DumpOwnHandForTest(int chair, const HandRow& hand);

// Another seat's chair and its records.
void DumpOtherSeatForTest(int chair, const HandRow& hand, const RiverRow& river, const MJTile& pending);

// A button the player may press now, by name.
void DumpPlaceForTest(std::string_view name, const ScreenBox& box);

// The table's auto-play after a result.
void DumpResultStateForTest(int auto_play, bool banner_shown, std::string_view ended_line);

// The own concealed tiles where they are drawn.
void DumpOwnTilesForTest(bool playable, const std::vector<PlacedTile>& tiles);

// A state line: "state " and the words given.
void DumpStateForTest(std::string_view what);

// A chat line as the table writes it.
void DumpChatForTest(std::string_view text);

} // namespace table
