// Feeds arbitrary text to the rich-text renderer, drawn into a small buffer and measured, with a
// glyph source whose boxes cover the whole cell, so that a tag value, a margin, a size or a cut
// character that sends the layout outside the buffer or into an endless loop shows.

#include "engine/base/LogSink.h"
#include "engine/text/GlyphSource.h"
#include "engine/text/RichTextRenderer.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace {

class DropLog final : public engine::LogSink
{
public:
    void write(std::string_view) override {}
};

class FullBoxes final : public engine::GlyphSource
{
public:
    bool set_font(const engine::FontSpec& font) override
    {
        m_size = font.size;
        return true;
    }
    void render(std::uint16_t, int advance, engine::GlyphCoverage& out) override
    {
        out.width = advance;
        out.height = m_size;
        out.coverage.assign(static_cast<std::size_t>(advance) * static_cast<std::size_t>(m_size), 200);
    }

private:
    int m_size { 0 };
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static DropLog log;
    engine::SetLogSink(&log);
    if (size < 2)
        return 0;
    engine::RichTextRenderer renderer;
    renderer.Create(std::make_unique<FullBoxes>());
    // The first two bytes choose the starting size and the wrap flag.
    engine::TextStyle style;
    style.size = data[0] % 40;
    style.weight = 400;
    style.wrap = data[1] & 1;
    renderer.ApplyStyle(style);
    const std::string_view text(reinterpret_cast<const char*>(data + 2), size - 2);
    std::vector<std::uint32_t> pixels(48 * 32, 0);
    renderer.DrawText(pixels.data(), 48, 32, data[1] % 7, 1, text);
    int width = 0;
    int height = 0;
    renderer.ApplyStyle(style);
    renderer.MeasureText(0, 0, text, width, height);
    return 0;
}
