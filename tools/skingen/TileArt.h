#pragma once
// Mahjong tiles: the faces of the 47 picture columns (9 characters, 9 bamboos, 9 dots, 7
// honours, 12 flowers, the back) and the tile bodies they sit on, upright (the own hand), lying
// (melds, rivers, flowers, the wall) and standing seen from the side (the other hands).
//
// Faces are designed in a box of 60 × 80 units and mapped onto each body's face area, turned for
// the seat that owns the tile, so every strip shows the same tiles at its own size.

#include "tools/skingen/StyleLook.h"

#include <QImage>
#include <QPainter>

namespace skingen {

inline constexpr double kFaceBoxWidth = 60;
inline constexpr double kFaceBoxHeight = 80;

// Draws the face of a picture column (0-45) into the face box of the painter's coordinates.
void PaintTileFace(QPainter& painter, int column);

// How a lying tile's face is turned on the table: the top of its characters points away from
// the seat that owns it.
enum class FaceTurn
{
    Up = 0,     // the own seat's tiles
    Right = 90, // the left seat's
    Down = 180, // the opposite seat's
    Left = 270, // the right seat's
};

struct LyingTile
{
    int width { 0 };
    int face_height { 0 }; // the top surface
    int edge { 0 };        // the near edge below it
    FaceTurn turn { FaceTurn::Up };
};

// A strip of 47 cells of one body; column 46 is the tile face down.
QImage UprightStrip(const StyleLook& look, int width, int height);
QImage LyingStrip(const StyleLook& look, const LyingTile& tile);
// One tile lying face down.
QImage LyingBack(const StyleLook& look, const LyingTile& tile);

// A standing tile of another seat: the opposite seat shows its back and top; the side seats
// show the long side, their face layer towards the player who holds them.
enum class StandingSide
{
    Left,
    Opposite,
    Right,
};
QImage StandingTile(const StyleLook& look, StandingSide side, int width, int height, int top_height);

// The wildcard (财神) mark laid over a tile, and the winning-tile mark.
QImage JokerMark(int width, int height);
QImage WinningMark(int width, int height);

// Dims a picture towards grey (the disabled own tiles).
QImage Dimmed(const QImage& image);

} // namespace skingen
