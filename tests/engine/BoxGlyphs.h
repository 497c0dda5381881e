#pragma once
// A glyph source for layout tests: every character is a solid box filling its cell but for an
// empty first column and first row, so that neighbouring characters stay apart in the picture.
// It records the fonts it was set to and the characters it rasterised (with the font then set),
// and can paint a fixed coverage instead of 255. BoxesIn finds the boxes again in a buffer.

#include "engine/text/GlyphSource.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

namespace enginetest {

struct SeenFont
{
    std::string face;
    int size { 0 };
    int weight { 0 };
    bool italic { false };
    bool underline { false };
};

struct RenderCall
{
    std::uint16_t code { 0 };
    int advance { 0 };
    SeenFont font;
};

struct GlyphLog
{
    std::vector<SeenFont> fonts;
    std::vector<RenderCall> renders;
};

class BoxGlyphs final : public engine::GlyphSource
{
public:
    explicit BoxGlyphs(GlyphLog* log = nullptr, std::uint8_t coverage = 255)
        : m_log(log), m_coverage(coverage)
    {
    }

    bool set_font(const engine::FontSpec& font) override
    {
        m_font = SeenFont { std::string(font.face), font.size, font.weight, font.italic, font.underline };
        if (m_log)
            m_log->fonts.push_back(m_font);
        return true;
    }
    void render(std::uint16_t code, int advance, engine::GlyphCoverage& out) override
    {
        if (m_log)
            m_log->renders.push_back(RenderCall { code, advance, m_font });
        out.width = advance;
        out.height = m_font.size;
        out.coverage.assign(static_cast<std::size_t>(std::max(advance, 0)) * std::max(m_font.size, 0), 0);
        for (int y = 1; y < out.height; ++y)
            for (int x = 1; x < out.width; ++x)
                out.coverage[static_cast<std::size_t>(y) * out.width + x] = m_coverage;
    }

private:
    GlyphLog* m_log;
    std::uint8_t m_coverage;
    SeenFont m_font;
};

struct Box
{
    int x, y, w, h;
    std::uint32_t pixel;
    friend bool operator==(const Box& a, const Box& b)
    {
        return std::tie(a.x, a.y, a.w, a.h) == std::tie(b.x, b.y, b.w, b.h);
    }
};

// The painted rectangles of a buffer (a pixel is painted when it is not 0), in the order of their
// top-left corners, row by row.
inline std::vector<Box> BoxesIn(const std::vector<std::uint32_t>& pixels, int width, int height)
{
    auto painted = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < width && y < height &&
               pixels[static_cast<std::size_t>(y) * width + x] != 0;
    };
    std::vector<Box> boxes;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            if (!painted(x, y) || painted(x - 1, y) || painted(x, y - 1))
                continue;
            int w = 0;
            while (painted(x + w, y))
                ++w;
            int h = 0;
            while (painted(x, y + h))
                ++h;
            boxes.push_back(Box { x, y, w, h, pixels[static_cast<std::size_t>(y) * width + x] });
        }
    return boxes;
}

} // namespace enginetest
