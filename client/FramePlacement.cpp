#include "client/FramePlacement.h"

#include <algorithm>

namespace client {

namespace {

// One side: the wanted length within [least, room], and the start that centres it with its
// decorations in the span; never before the span's start.
struct Span
{
    int start;
    int length;
};

Span place_along(int span_start, int span_length, int least, int decorations)
{
    const int room = span_length - decorations;
    const int length = std::max(least, std::min(span_length * 3 / 4, room));
    const int start = span_start + std::max(0, (span_length - length - decorations) / 2);
    return Span { start, length };
}

} // namespace

QRect RestoredFramePlace(const QRect& work_area, const QSize& least)
{
    const Span across = place_along(work_area.left(), work_area.width(), least.width(),
                                    kDecorationRoom.left() + kDecorationRoom.right());
    const Span down = place_along(work_area.top(), work_area.height(), least.height(),
                                  kDecorationRoom.top() + kDecorationRoom.bottom());
    return QRect(across.start, down.start, across.length, down.length);
}

} // namespace client
