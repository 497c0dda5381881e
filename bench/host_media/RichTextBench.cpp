// The rich-text renderer on FreeType glyphs: the blend of a cached glyph per character, and the
// layout and drawing of a 200-character marked-up line (colour, size and weight changes, GBK and
// ASCII). Beside each, Qt drawing the same characters with QPainter::drawText into a QImage of
// the same format, with the same font file, as the reference.

#include "engine/text/RichTextRenderer.h"
#include "host/media/FreeTypeGlyphSource.h"
#include "platform/Gbk.h"

#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// The surface is wide enough to keep each line on one row: 100 characters at 16 pixels need about
// 1600, and the last of the ten Qt runs starts at x = 9 × 320 = 2880.
constexpr int kWidth = 4000;
constexpr int kHeight = 64;

// 100 double-byte characters.
std::string PlainLine()
{
    std::string line;
    for (int i = 0; i < 10; ++i)
        line += "东南西北中发白万条筒";
    return line;
}

// 200 characters in runs of 20 with a tag between runs.
std::string MarkedUpLine()
{
    // The runs cycle through these six, so run 6 starts again at the first tag. Run 7 reopens the
    // size and no later run closes it: the line ends with a size and a colour still changed.
    const char* tags[] = { "<c=255>", "<size=20>", "<bold>", "</bold>", "<c=32768>", "</size>" };
    std::string line;
    for (int run = 0; run < 10; ++run) {
        line += tags[run % 6];
        line += run % 2 ? "Mahjong table 2.0 ok" : "东南西北中发白万条筒";
    }
    return line;
}

struct Renderer
{
    engine::RichTextRenderer renderer;
    // Opaque white at the start and not cleared between draws, so each iteration blends over the
    // text of the one before. The QImage references do the same, which keeps clearing out of both
    // figures.
    std::vector<std::uint32_t> pixels = std::vector<std::uint32_t>(kWidth * kHeight, 0xFFFFFFFFu);
    engine::TextStyle style;

    Renderer()
    {
        renderer.Create(std::make_unique<media::FreeTypeGlyphSource>());
        renderer.SetFont(16, 400, "宋体", 0, 0);
        renderer.SetColour(0);
        // Read back after the font and colour are set, so that the copy holds both; the wrap
        // change below reaches the renderer only when Draw applies the copy.
        renderer.GetStyle(style);
        style.wrap = 1;
    }
    void Draw(const std::string& text)
    {
        // Every draw starts from the same saved style, whatever tags the previous line left open.
        renderer.ApplyStyle(style);
        renderer.DrawText(pixels.data(), kWidth, kHeight, 0, 0, text);
    }
};

QGuiApplication& Gui()
{
    // Qt reads this variable while the application object is built, so it has to be set before the
    // static below is first reached. A value already in the environment wins.
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // QGuiApplication keeps referring to argc and argv, so they are static and live as long as it
    // does.
    static int argc = 1;
    static char name[] = "bench_host_media";
    static char* argv[] = { name, nullptr };
    static QGuiApplication app(argc, argv);
    return app;
}

QFont ReferenceFont(int pixels, bool bold)
{
    QFont font("WenQuanYi Zen Hei Mono");
    // A size in pixels rather than points, so that the glyph size does not depend on DPI.
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

void BM_CachedGlyphBlend_100Chars(benchmark::State& state)
{
    Renderer r;
    const std::string line = PlainLine();
    r.Draw(line); // every glyph cached from here on
    for (auto _ : state) {
        r.Draw(line);
        benchmark::DoNotOptimize(r.pixels.data());
    }
    state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_CachedGlyphBlend_100Chars);

void BM_QPainterReference_100Chars(benchmark::State& state)
{
    Gui();
    QImage image(kWidth, kHeight, QImage::Format_ARGB32);
    image.fill(Qt::white);
    // Converted once, ahead of the loop, so the timing holds only Qt's drawing.
    const QString line = QString::fromStdString(gbk::to_utf8(PlainLine()));
    QPainter painter(&image);
    painter.setFont(ReferenceFont(16, false));
    painter.setPen(Qt::black);
    for (auto _ : state) {
        // drawText takes y as the baseline; with 0 most of each glyph would lie above the image
        // and go unpainted.
        painter.drawText(0, 14, line);
        benchmark::DoNotOptimize(image.bits());
    }
    state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_QPainterReference_100Chars);

void BM_MarkedUpLine_200Chars(benchmark::State& state)
{
    Renderer r;
    const std::string line = MarkedUpLine();
    // An untimed first draw meets every size and weight the tags select, so the loop does not pay
    // for first use.
    r.Draw(line);
    for (auto _ : state) {
        r.Draw(line);
        benchmark::DoNotOptimize(r.pixels.data());
    }
    state.SetItemsProcessed(state.iterations() * 200);
}
BENCHMARK(BM_MarkedUpLine_200Chars)->Unit(benchmark::kMicrosecond);

void BM_QPainterReference_200CharRuns(benchmark::State& state)
{
    Gui();
    QImage image(kWidth, kHeight, QImage::Format_ARGB32);
    image.fill(Qt::white);
    std::vector<QString> runs;
    for (int run = 0; run < 10; ++run)
        runs.push_back(
            QString::fromStdString(gbk::to_utf8(run % 2 ? "Mahjong table 2.0 ok" : "东南西北中发白万条筒")));
    // Runs 0, 3, 6 and 9 take the first font, 1, 4 and 7 the second, 2, 5 and 8 the bold one.
    const QFont fonts[] = { ReferenceFont(16, false), ReferenceFont(20, false), ReferenceFont(20, true) };
    QPainter painter(&image);
    for (auto _ : state) {
        int x = 0;
        for (int run = 0; run < 10; ++run) {
            // Font and pen change inside the timed loop because the marked-up line pays for its
            // tag changes there too.
            painter.setFont(fonts[run % 3]);
            painter.setPen(run % 2 ? Qt::red : Qt::darkGreen);
            painter.drawText(x, 18, runs[static_cast<std::size_t>(run)]);
            // A fixed step spares measuring the text: ten characters of 20 pixels take about 200,
            // so 320 keeps the runs apart.
            x += 320;
        }
        benchmark::DoNotOptimize(image.bits());
    }
    state.SetItemsProcessed(state.iterations() * 200);
}
BENCHMARK(BM_QPainterReference_200CharRuns)->Unit(benchmark::kMicrosecond);

} // namespace
