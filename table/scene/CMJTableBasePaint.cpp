// The painting of the table of view kind 1 that belongs to its clock, dice and skin bitmaps.

#include "table/scene/CMJTableBase.h"

namespace table {

void CMJTableBase::LoadSkinBitmaps() {}

void CMJTableBase::DrawClock() {}

void CMJTableBase::DrawDice(int first, int second, int frame)
{
    m_dice_frame = DiceFrame { first, second, frame };
}

void CMJTableBase::capture_mouse() {}

} // namespace table
