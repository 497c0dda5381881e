#pragma once
// This game's seat painter: the mahjong painter, drawing the names as it does.

#include "table/core/CMJSeatPainter.h"

namespace table {

class CQuliSeatPainter : public CMJSeatPainter
{
public:
    using CMJSeatPainter::CMJSeatPainter;
    void DrawSeatName(ISeatNameCanvas& canvas, int seat) override
    {
        CMJSeatPainter::DrawSeatName(canvas, seat);
    }
};

} // namespace table
