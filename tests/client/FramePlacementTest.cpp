// Where the frame lies once restored from its maximised start: with room for the window manager's
// decorations on the work area, centred, three quarters of the work area when that is more than
// the least size, and its title bar on the work area when even the least size does not fit.
#include "client/FramePlacement.h"

#include <gtest/gtest.h>

namespace {

struct Case
{
    const char* what;
    QRect work_area;
    QSize least;
    QRect expected; // outer top left, client size
};

// The whole frame, decorations included, as the place lets the window manager draw it.
QRect with_decorations(const QRect& place)
{
    return QRect(place.topLeft(), place.size().grownBy(client::kDecorationRoom));
}

TEST(FramePlacement, TheRestoredFrameLiesOnTheWorkAreaWithItsDecorations)
{
    const Case cases[] = {
        { "1280 x 1024, wider than three quarters",
          { 0, 0, 1280, 1024 },
          { 1001, 640 },
          { 131, 108, 1001, 768 } },
        { "1920 x 1080 with a panel above", { 0, 32, 1920, 1048 }, { 1001, 640 }, { 232, 143, 1440, 786 } },
        { "1024 x 768: the least size", { 0, 0, 1024, 768 }, { 1001, 640 }, { 3, 44, 1001, 640 } },
        { "a second screen to the right", { 1280, 0, 1600, 1200 }, { 1001, 640 }, { 1472, 130, 1200, 900 } },
        { "800 x 600, the small table's least size", { 0, 0, 800, 600 }, { 767, 480 }, { 8, 40, 767, 480 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QRect place = client::RestoredFramePlace(c.work_area, c.least);
        EXPECT_EQ(place, c.expected);
        EXPECT_TRUE(c.work_area.contains(with_decorations(place)));
        EXPECT_GE(place.width(), c.least.width());
        EXPECT_GE(place.height(), c.least.height());
    }
}

TEST(FramePlacement, AWorkAreaBelowTheLeastSizeKeepsTheTitleBarOnIt)
{
    // A netbook's 1024 x 600: the frame cannot shrink below its least size, so it starts at the
    // work area's top left and runs off the bottom, where no title bar is.
    const QRect work_area(0, 24, 1024, 576);
    const QRect place = client::RestoredFramePlace(work_area, { 1001, 640 });
    EXPECT_EQ(place.size(), QSize(1001, 640));
    EXPECT_EQ(place.topLeft(), QPoint(3, 24));
    EXPECT_TRUE(work_area.contains(place.topLeft()));
}

} // namespace
