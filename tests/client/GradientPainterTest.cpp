/*
 * Checks how a list of colour stops becomes runs of equal colour along a length, and how those
 * runs land on a rectangle. Each test sets the colours, has the painter build bands, and compares
 * lengths and colours with values worked out by hand; one also paints into an image and reads
 * pixels back. Colours hold red in the low byte and blue in the third. An end of -1 means up to
 * the full length, and an end that is given is exclusive.
 */
#include "TestApp.h"
#include "client/CGradientPainter.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <numeric>

using client::CGradientPainter;
using client::GradientBand;

namespace {

// Repeats one level in all three channels; the level must stay within 0 to 255, or its high bits
// would spill into the next channel.
std::uint32_t grey(int level)
{
    const auto v = static_cast<std::uint32_t>(level);
    return v | v << 8 | v << 16;
}

// The first band that covers any pixel (a step that ends where the cut starts gives an empty one).
GradientBand first_shown(const std::vector<GradientBand>& bands)
{
    for (const GradientBand& band : bands)
        if (band.length > 0)
            return band;
    // With no visible band the caller gets a default band, so a length check beside it tells the
    // two cases apart.
    return {};
}

int total_length(const std::vector<GradientBand>& bands)
{
    return std::accumulate(bands.begin(), bands.end(), 0,
                           [](int sum, const GradientBand& b) { return sum + b.length; });
}

TEST(GradientPainter, BlackBlackWhiteOverAHundredRows)
{
    CGradientPainter painter;
    painter.SetColours({ 0x000000, 0x000000, 0xFFFFFF });
    ASSERT_EQ(painter.shares(), (std::vector<double> { 50.0, 50.0 }));
    std::vector<GradientBand> bands;
    painter.BuildBands(bands, 100, 0, -1, CGradientPainter::kUnlimitedSteps);
    // One flat band for the equal black stops, then 50 one-pixel bands for black to white.
    ASSERT_EQ(bands.size(), 51u);
    EXPECT_EQ(bands[0], (GradientBand { 0x000000, 50 }));
    // 255 steps capped by the 50 rows: channel u × 5.1, truncated.
    for (int u = 0; u < 50; ++u)
        EXPECT_EQ(bands[static_cast<std::size_t>(u) + 1],
                  (GradientBand { grey(static_cast<int>(u * 5.1f)), 1 }))
            << u;
    EXPECT_EQ(bands[2].colour, grey(5));
    // The last band is u = 49: 49 × 5.1 = 249.9, cut to 249, so the end colour itself is not
    // reached.
    EXPECT_EQ(bands[50].colour, grey(249));

    QImage image(20, 100, QImage::Format_RGB32);
    // Magenta is in no band, so a row the painter missed cannot pass for black.
    image.fill(Qt::magenta);
    {
        // The inner scope ends the painter before the image is read.
        QPainter p(&image);
        painter.SetDirection(CGradientPainter::kTopToBottom);
        painter.Paint(p, QRect(0, 0, 20, 100), 0, -1, 0);
    }
    // Row 50 is black too: it is the first step of the second segment, and the ramp shows from row
    // 51.
    for (int y = 0; y < 51; ++y)
        EXPECT_EQ(image.pixelColor(10, y), QColor(0, 0, 0)) << y;
    EXPECT_EQ(image.pixelColor(0, 51), QColor(5, 5, 5));
    EXPECT_EQ(image.pixelColor(19, 99), QColor(249, 249, 249));
}

TEST(GradientPainter, SegmentsStepsAndCuts)
{
    CGradientPainter painter;
    std::vector<GradientBand> bands;
    // Red to blue over 10 pixels: 10 steps of 25.5, truncated toward zero.
    painter.SetColours({ 0x0000FF, 0xFF0000 });
    painter.BuildBands(bands, 10, 0, -1, CGradientPainter::kUnlimitedSteps);
    ASSERT_EQ(bands.size(), 10u);
    // The truncation applies to the change, not to the resulting channel: 255 - 25 is 0xE6, while
    // cutting 229.5 would give 0xE5.
    EXPECT_EQ(bands[1].colour, 0x1900E6u); // red 255 - 25, blue 25
    EXPECT_EQ(total_length(bands), 10);

    // A step budget is shared by the segments: 236 over two gives 118 bands for 500 pixels.
    bands.clear();
    painter.SetColours({ 0x000000, 0xFFFFFF, 0x000000 });
    painter.BuildBands(bands, 1000, 0, -1, 236);
    ASSERT_EQ(bands.size(), 236u);
    EXPECT_EQ(total_length(bands), 1000);
    // 500 / 118 is about 4.24 pixels, so the first bands get 4, and some later ones must be longer
    // for the total to reach 1000.
    EXPECT_EQ(bands[0].length, 4);
    EXPECT_EQ(bands[1].length, 4);

    // Part of the length: (30, 60) of black to white over 100 gives 30 pixels, clipped at both ends.
    bands.clear();
    painter.SetColours({ 0x000000, 0xFFFFFF });
    painter.BuildBands(bands, 100, 30, 60, CGradientPainter::kUnlimitedSteps);
    EXPECT_EQ(total_length(bands), 30);
    // The ramp still spans the full 100 pixels, so the cut starts at 30 × 2.55 = 76.5, cut to 76,
    // and not at black.
    EXPECT_EQ(first_shown(bands).colour, grey(static_cast<int>(30 * 2.55f)));

    // Equal stops and a single colour are one flat band per segment.
    bands.clear();
    painter.SetColours({ 0x808000, 0x808000, 0x808000 });
    painter.BuildBands(bands, 80, 0, -1, CGradientPainter::kUnlimitedSteps);
    // Neighbouring segments of the same colour are not merged: two halves of 80 stay two bands of
    // 40.
    EXPECT_EQ(bands, (std::vector<GradientBand> { { 0x808000, 40 }, { 0x808000, 40 } }));
    bands.clear();
    painter.SetColours({ 0x123456 });
    // One colour has no segment and so no share, yet it still fills the range from 10 to 80.
    EXPECT_TRUE(painter.shares().empty());
    painter.BuildBands(bands, 80, 10, -1, CGradientPainter::kUnlimitedSteps);
    EXPECT_EQ(bands, (std::vector<GradientBand> { { 0x123456, 70 } }));
    bands.clear();
    painter.SetColours({});
    painter.BuildBands(bands, 80, 0, -1, CGradientPainter::kUnlimitedSteps);
    EXPECT_TRUE(bands.empty());
}

TEST(GradientPainter, BandRectangleForEachDirection)
{
    CGradientPainter painter;
    const QRect rect(10, 20, 100, 50);
    struct Case
    {
        int direction;
        QRect band;
    };
    // The band covers 5 to 15 along the direction. The reversed directions measure from the far
    // edge: 110 - 15 = 95 across and 70 - 15 = 55 down. The unknown direction 7 acts as left to
    // right.
    const Case cases[] = {
        { CGradientPainter::kLeftToRight, QRect(15, 20, 10, 50) },
        { CGradientPainter::kRightToLeft, QRect(95, 20, 10, 50) },
        { CGradientPainter::kTopToBottom, QRect(10, 25, 100, 10) },
        { CGradientPainter::kBottomToTop, QRect(10, 55, 100, 10) },
        { 7, QRect(15, 20, 10, 50) },
    };
    for (const Case& k : cases) {
        painter.SetDirection(k.direction);
        EXPECT_EQ(painter.BandRect(rect, 5, 15), k.band) << k.direction;
    }
    painter.SetDirection(CGradientPainter::kRightToLeft);
    EXPECT_EQ(painter.BandRect(rect, 0, -1), rect);
}

TEST(GradientPainter, AnOffsetTurnsTheGradient)
{
    CGradientPainter painter;
    painter.SetColours({ 0x000000, 0xFFFFFF });
    std::vector<GradientBand> bands;
    painter.BuildBandsAt(bands, 50, 100, 0, -1, CGradientPainter::kUnlimitedSteps);
    EXPECT_EQ(total_length(bands), 100);
    // An offset of 50 starts halfway up the ramp (127), runs to its end, wraps round to black and
    // stops at pixel 49 (124), still covering 100 pixels.
    EXPECT_EQ(first_shown(bands).colour, grey(static_cast<int>(50 * 2.55f)));
    EXPECT_EQ(bands.back().colour, grey(static_cast<int>(49 * 2.55f)));
    std::vector<GradientBand> plain;
    std::vector<GradientBand> turned;
    painter.BuildBands(plain, 100, 0, -1, CGradientPainter::kUnlimitedSteps);
    painter.BuildBandsAt(turned, 0, 100, 0, -1, CGradientPainter::kUnlimitedSteps);
    EXPECT_EQ(plain, turned);
}

} // namespace
