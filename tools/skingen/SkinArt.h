#pragma once
// The framework skin's own pictures (dialog and pane backgrounds, splitter strips, the dealer
// marks of the drawn table) and the lobby's (portraits, chat faces), and the default portrait.

#include <QImage>

namespace skingen {

QImage DialogBackground(int width, int height);
// Splitter tiles in which every row (vertical bar) or column (horizontal bar) differs.
QImage SplitterVertical(int width, int height);
QImage SplitterHorizontal(int width, int height);
QImage OperateBackground(int width, int height);
// Four dealer marks of 24 × 24, one per seat, turned as the seat's name runs.
QImage DealerMarks();
QImage SkinIcon();
// Portrait n of the lobby, 32 × 32, on nothing (the caller keys it).
QImage Portrait(int number);
QImage DefaultPortrait();
// The chat view's face button icon: a small smiling face, 16 × 16 on nothing.
QImage FaceButtonIcon();
// Chat face n (1-40), 20 × 20 on white.
QImage Face(int number);

} // namespace skingen
