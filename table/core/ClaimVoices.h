#pragma once
// The table's voices: every claim, win and flower is announced in the voice of the seat that
// makes it, and every discard names its tile. A seat's voice folder is the seat painter's (a
// folder under the program's sound folder, ending with '/'); a claim's file is that folder + the
// claim's voice name + ".wav", a tile's file that folder + the tile's kind number + ".wav".

#include <string>

namespace table {

// Claim kinds (the voices' index) that the table plays.
namespace claim_voice {
constexpr int kPongOwn = 0;
constexpr int kPongCalled = 1;
constexpr int kKongOwnHand = 2;
constexpr int kConcealedKongCalled = 3;
constexpr int kKongOnDiscard = 4;
constexpr int kKongCalled = 5;
constexpr int kChowOwn = 8;
constexpr int kChowCalled = 9;
constexpr int kWinOwn = 10;
constexpr int kWinner = 11;
constexpr int kFlowerOwn = 12;
constexpr int kFlowerCalled = 13;
constexpr int kLast = 13;
} // namespace claim_voice

// The voice name of a claim kind: "peng0" ... "hua1"; empty for a kind outside 0-13.
std::string claim_voice_name(int kind);
// `folder` + `name` + ".wav"; empty while the seat has no folder.
std::string voice_file(const std::string& folder, const std::string& name);
// `folder` + the number + ".wav"; empty while the seat has no folder.
std::string tile_voice_file(const std::string& folder, int number);

} // namespace table
