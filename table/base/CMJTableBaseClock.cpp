// The table of view kind 1's own pictures: the skin bitmaps by their skin-library names, the
// turn clock (face, hand cell and two digits), the banker line and the dice, each repainted
// through the view's back buffer; and the mouse capture of a drag.

#include "table/base/CMJTableBase.h"

#include "client/CGameApp.h"
#include "host/qt/gdi/PaintSurface.h"
#include "host/qt/gdi/WindowInput.h"
#include "platform/qt/SkinLibrary.h"
#include "table/core/TextFormat.h"

#include <algorithm>
#include <cstdio>

namespace table {

namespace {

// The hand picture is a horizontal strip of square cells, one for each direction 0 to 7, so
// direction 3 starts at x = 168.
constexpr int kClockHandCell = 56;
constexpr int kDigitWidth = 8;
constexpr int kDigitHeight = 17;
// One pixel more than the digit width, which leaves a one-pixel gap between the two digits.
constexpr int kDigitStep = 9;
constexpr int kDiceCellWidth = 106;
constexpr int kDiceCellHeight = 99;
constexpr int kDiceFrames = 9;
constexpr int kBankerLineGap = 20;
constexpr gdi::ColorRef kBankerTextColour = 0x00FFFF;

// A name that yields a null pixmap gives an empty bitmap, without an attempt to convert it.
gdi::Bitmap skin_bitmap(std::string_view name)
{
    const QPixmap pixmap = platform::SkinLibrary::process().skinppGetBitmapRes(name);
    return pixmap.isNull() ? gdi::Bitmap {} : gdi::Bitmap(pixmap.toImage());
}

// Carries over height, weight and escapement; the other font fields keep the defaults of
// gdi::Font.
gdi::Font font_of(const TableFont& f)
{
    gdi::Font font;
    font.height = f.height;
    font.weight = f.weight;
    font.escapement = f.escapement;
    return font;
}

} // namespace

void CMJTableBase::LoadSkinBitmaps()
{
    for (std::size_t i = 0; i < kSkinBitmapCount; ++i)
        m_bitmaps.skin[i] = skin_bitmap(kSkinBitmapNames[i]);
    for (std::size_t i = 0; i < kDiceBitmapCount; ++i) {
        // Array index 0 holds DICE1, so the names run one ahead of the index.
        char name[12];
        std::snprintf(name, sizeof name, "DICE%d", static_cast<int>(i + 1));
        m_bitmaps.dice[i] = skin_bitmap(name);
    }
}

// ---- Clock ----

void CMJTableBase::DrawClock()
{
    RepaintArea(GetClockRect(), [this](gdi::Dc& dc) { PaintClock(dc); });
}

// Paints from back to front: the face, the hand over it, then the digits. The hand and digit
// offsets are relative to the clock's top left corner, so the whole clock moves with GetClockRect.
void CMJTableBase::PaintClock(gdi::Dc& dc)
{
    if (!m_clock.shown)
        return;
    const engine::Rect r = GetClockRect();
    dc.TransparentCopy(r.left, r.top, kClockSize, kClockSize, m_bitmaps[SkinBitmap::kClock], 0, 0,
                       gdi::kKeyGreen);
    // The clamp keeps the source cell inside the eight-cell strip, whatever direction was stored.
    const int direction = std::clamp(m_clock.shown_direction, 0, 7);
    dc.TransparentCopy(r.left + m_clock.hand_x, r.top + m_clock.hand_y, kClockHandCell, kClockHandCell,
                       m_bitmaps[SkinBitmap::kClockHand], direction * kClockHandCell, 0, gdi::kKeyGreen);
    if (!m_clock.show_digits)
        return;
    // Clamping to 0..99 guarantees exactly two characters, which the loop and the digit arithmetic
    // below rely on. 7 seconds become "07", whose second digit is copied from x = 56; 120 seconds
    // show as 99.
    char digits[4];
    std::snprintf(digits, sizeof digits, "%02d", std::clamp(m_clock.seconds, 0, 99));
    for (int i = 0; i < 2; ++i)
        dc.TransparentCopy(r.left + m_clock.digits_x + i * kDigitStep, r.top + m_clock.digits_y, kDigitWidth,
                           kDigitHeight, m_bitmaps[SkinBitmap::kClockDigit], (digits[i] - '0') * kDigitWidth,
                           0, gdi::kKeyGreen);
}

// ---- Banker line ----

void CMJTableBase::DrawBankerInfo(gdi::Dc& dc)
{
    const CMJTableConfig& config = GetTableConfig();
    if (!config.IsHandRunning())
        return;
    const engine::Rect r = GetBankerInfoRect();
    // The first line starts a third of the way down the area: with a height of 60 it is drawn at
    // 20 and the stake line at 40.
    const int step = (r.bottom - r.top) / 3;
    const gdi::BkMode mode = dc.SetBkMode(gdi::BkMode::kTransparent);
    const gdi::ColorRef colour = dc.SetTextColor(kBankerTextColour);
    {
        // The inner block ends the font's scope before the text colour and background mode are put
        // back.
        const gdi::FontScope font(dc, font_of(Font(3)));
        const int dealer = config.GetDealerChair();
        dc.TextOut(r.left, r.top + step, FormatText("庄:%s", Host().GetSeatName(dealer).c_str()));
        const std::string label = config.GetStakeLabel();
        const std::string stake = config.IsMoneyGame()
                                      ? FormatText("%s:%d 两", label.c_str(), config.GetSilverStake())
                                      : FormatText("%s:%d 分", label.c_str(), config.GetScoreStake());
        dc.TextOut(r.left, r.top + step + kBankerLineGap, stake);
    }
    dc.SetTextColor(colour);
    dc.SetBkMode(mode);
}

// ---- Dice ----

void CMJTableBase::DrawDice(int first, int second, int frame)
{
    // Faces select a bitmap and the frame selects a cell in it, so values outside 1..6 and 0..8
    // are refused before anything is repainted.
    if (first < 1 || first > 6 || second < 1 || second > 6 || frame < 0 || frame >= kDiceFrames)
        return;
    const engine::Rect r = GetDiceRect();
    RepaintArea(r, [&](gdi::Dc& dc) {
        const int half = (r.right - r.left) / 2;
        dc.TransparentCopy(r.left, r.top, kDiceCellWidth, kDiceCellHeight, m_bitmaps.Dice(first),
                           frame * kDiceCellWidth, 0, gdi::kKeyBlue);
        // The second die stands in the right half of the area and uses the second set of six
        // bitmaps: a 3 is taken from Dice(9), while a first die of 3 uses Dice(3).
        dc.TransparentCopy(r.left + half, r.top, kDiceCellWidth, kDiceCellHeight, m_bitmaps.Dice(second + 6),
                           frame * kDiceCellWidth, 0, gdi::kKeyBlue);
    });
}

// ---- Mouse capture ----

void CMJTableBase::capture_mouse()
{
    if (m_input)
        m_input->CaptureMouse();
}

void CMJTableBase::release_mouse_capture()
{
    // The engine's mouse control holds no window capture; the view of kind 1 does during a drag.
    if (m_input && m_input->HasMouseCapture())
        m_input->ReleaseMouse();
}

} // namespace table
