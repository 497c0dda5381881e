#pragma once
// The pictures of the table of view kind 1: the twenty skin bitmaps by their skin-library names
// (in loading order) and the twelve dice strips "DICE1" to "DICE12". The table loads them from
// the current skin and its painters read them; a picture the skin lacks stays null and draws
// nothing.
//
// Tile pictures are horizontal strips of equal cells (one cell for backs, sides, joker and win
// pictures); every one is drawn with pure blue transparent.

#include "host/qt/gdi/Bitmap.h"

#include <array>
#include <cstddef>
#include <string_view>

namespace table {

enum class SkinBitmap : std::size_t
{
    kClock,
    kClockHand,
    kClockDigit,
    kSmallBack0,
    kSmallBack1,
    kBack0,
    kBack1,
    kLarge1,
    kLarge2,
    kMiddle0,
    kMiddle1,
    kMiddle2,
    kMiddle3,
    kSide0,
    kSide1,
    kSide2,
    kSmall0,
    kSmall1,
    kJoker,
    kHu,
    kCount,
};

inline constexpr std::size_t kSkinBitmapCount = static_cast<std::size_t>(SkinBitmap::kCount);
inline constexpr std::size_t kDiceBitmapCount = 12;

// The skin-library names, in loading order.
inline constexpr std::array<std::string_view, kSkinBitmapCount> kSkinBitmapNames {
    "CLOCK",     "CLOCK_HAND", "CLOCK_DIGIT", "MJ_SMALLBACK0", "MJ_SMALLBACK1", "MJ_BACK0",   "MJ_BACK1",
    "MJ_LARGE1", "MJ_LARGE2",  "MJ_MIDDLE0",  "MJ_MIDDLE1",    "MJ_MIDDLE2",    "MJ_MIDDLE3", "MJ_SIDE0",
    "MJ_SIDE1",  "MJ_SIDE2",   "MJ_SMALL0",   "MJ_SMALL1",     "MJ_JOKER",      "MJ_HU",
};

struct TableBitmaps
{
    std::array<gdi::Bitmap, kSkinBitmapCount> skin {};
    std::array<gdi::Bitmap, kDiceBitmapCount> dice {}; // index 0 = "DICE1"

    const gdi::Bitmap& operator[](SkinBitmap which) const
    {
        return skin[static_cast<std::size_t>(which) % kSkinBitmapCount];
    }
    gdi::Bitmap& operator[](SkinBitmap which)
    {
        return skin[static_cast<std::size_t>(which) % kSkinBitmapCount];
    }
    // The strip "DICE<number>", number 1-12; a null bitmap for any other number.
    const gdi::Bitmap& Dice(int number) const
    {
        static const gdi::Bitmap kNone;
        return number >= 1 && number <= static_cast<int>(kDiceBitmapCount)
                   ? dice[static_cast<std::size_t>(number - 1)]
                   : kNone;
    }
};

// Tile cells of the pictures.
namespace tile_cell {
inline constexpr int kLargeWidth = 42;
inline constexpr int kLargeHeight = 60;
} // namespace tile_cell

} // namespace table
