#pragma once
// The table's pictures besides the tiles: dice, clock, marks, buttons, banners, effects, bars,
// cloth and the result panel. Each function paints one picture at the size the catalog gives;
// the generator writes it in its file format (and keys it where the file needs a key colour).

#include "tools/skingen/StyleLook.h"

#include <QImage>

#include <string_view>

namespace skingen {

// One die thrown: 9 frames of 106 × 99 side by side, the last showing `value` (1-6). The second
// die of a pair tumbles in from the other side.
QImage DiceStrip(int value, bool second_die);
// A plain 80 × 30 button (start, look at hand).
QImage PlainButton(std::string_view gbk, const QColor& colour, int width, int height);
// The ten clock digits, 8 × 17 each, drawn as hard-edged segments.
QImage ClockDigits();
QImage WindMarks();
QImage BuffIcons();
QImage ArrowHead();
// The auto-play banner: its text pure red, outlined in white, nothing else red.
QImage AutoplayBanner(int width, int height);
QImage WinPicture(int width, int height);
QImage NoteBoard(int width, int height);
QImage HandPointer(int width, int height);
QImage Particles();
// An image button of four states one below the other: normal, hover, pressed, disabled.
QImage StateButton(std::string_view gbk, const QColor& colour, int width, int state_height);
// A round seal stamp (流局, 自摸, 胡 of the result panel).
QImage Seal(std::string_view gbk, const QColor& colour, int width, int height);

QImage TableCloth(const StyleLook& look, int width, int height);
QImage ClockFace(const StyleLook& look);
QImage ClockHands();
QImage ClaimButtons();
enum class BarPart
{
    Left,
    Middle,
    Right,
};
QImage BarPiece(const StyleLook& look, BarPart part, int width, int height);
QImage ResultPanel(const StyleLook& look, int width, int height);

} // namespace skingen
