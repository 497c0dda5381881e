#pragma once
// A pane of the main frame that takes the skin's pictures itself: the frame calls ApplySkin on
// each such pane after it has given the splitters their bar bitmaps (at creation and after every
// skin change). GUI thread only.

namespace table {

class SkinnedPane
{
public:
    virtual ~SkinnedPane() = default;
    virtual void ApplySkin() = 0;
};

} // namespace table
