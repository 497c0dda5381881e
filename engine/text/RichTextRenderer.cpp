/*
 * Lays out marked-up GBK text from left to right and blends its glyphs into a 32-bit pixel buffer.
 * Layout walks the text, letting ParseTag change m_style for tags and DrawGlyph place characters.
 * When drawing, a line is walked twice: the first NewLine rewinds position, pen and style to the
 * line's start, the second moves on to the next line. Measuring walks a line once. Both walks
 * share the pen, line and style members, so the style a tag changes has to come back from
 * m_line_style before the second walk.
 */
#include "engine/text/RichTextRenderer.h"

#include "engine/base/EngineLog.h"
#include "engine/base/TextFunctions.h"
#include "platform/Gbk.h"

#include <algorithm>
#include <cstring>

namespace engine {

namespace {

constexpr int kBold = 700;
constexpr std::size_t kFaceBytes = sizeof(TextStyle::face);

std::string_view FaceOf(const TextStyle& style)
{
    // The length is bounded by the array, so a face filling all 32 bytes without a NUL is not read
    // past.
    return std::string_view(style.face, strnlen(style.face, kFaceBytes));
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

} // namespace

// ---- life ----

bool RichTextRenderer::Create()
{
    return Create(MakeGlyphSource());
}

bool RichTextRenderer::Create(std::unique_ptr<GlyphSource> source)
{
    Destroy();
    m_source = std::move(source);
    if (m_source) {
        m_glyphs = std::make_unique<GlyphCache>(*m_source);
    } else {
        WriteLogText("字体创建错误，m_hBitmap==NULL||m_data==NULL");
        ShowLastError("字体创建");
    }
    m_style.colour = kInitialColour;
    m_style.pitch = 0;
    m_style.rowspace = 0;
    ClearLinks();
    m_line_style = TextStyle {};
    m_line_style.weight = 0; // zeroed whole
    return m_source != nullptr;
}

void RichTextRenderer::Destroy()
{
    m_glyphs.reset();
    m_source.reset();
    m_font_made = false;
    m_font_id = {};
}

// ---- font, colour and style ----

void RichTextRenderer::SetFont(int size, int weight, std::string_view face, int italic, int underline)
{
    // One byte of the array stays free for the NUL. The comparison uses the cut name, so an
    // overlong face still matches its stored copy on the next call.
    const std::string_view cut = face.substr(0, gbk::cut_length(face, kFaceBytes - 1));
    if (m_font_made && size == m_style.size && weight == m_style.weight && cut == FaceOf(m_style) &&
        italic == m_style.italic && underline == m_style.underline)
        return;
    m_font_made = true;
    m_font_id = {};
    gbk::copy_to(m_style.face, kFaceBytes, cut);
    m_style.size = std::clamp(size, 0, kMaxSize);
    m_style.advance = m_style.size;
    m_half_size = (m_style.size + 1) / 2;
    m_style.weight = weight;
    m_style.italic = italic;
    m_style.underline = underline;
}

ColourRef RichTextRenderer::SetColour(ColourRef colour)
{
    m_style.colour = colour;
    return colour;
}

void RichTextRenderer::ApplyStyle(const TextStyle& style)
{
    // SetFont runs first for what lies outside the block, m_half_size and m_font_made; the
    // assignment then brings margins, spacing and wrap. It also brings the size unclamped, which
    // Layout and DrawGlyph check against kMaxSize themselves.
    SetFont(style.size, style.weight, FaceOf(style), style.italic, style.underline);
    SetColour(style.colour);
    m_style = style;
    m_style.face[kFaceBytes - 1] = '\0';
    m_font_id = {};
}

void RichTextRenderer::ClearLinks()
{
    m_links.clear();
    m_link_index = -1;
}

void RichTextRenderer::AddLink(std::string text)
{
    if (m_links.size() >= kMaxLinks) {
        if (m_links.size() == kMaxLinks)
            WriteLogText("文字链接过多,已忽略");
        return;
    }
    m_links.push_back(std::move(text));
}

std::uint32_t RichTextRenderer::DrawPixel() const
{
    return OpaquePixelOf(m_style.colour);
}

// ---- drawing and measuring ----

void RichTextRenderer::DrawText(std::uint32_t* pixels, int width, int height, int x, int y,
                                std::string_view text)
{
    m_measure_only = false;
    Layout(pixels, width, height, x, y, text);
}

void RichTextRenderer::MeasureText(int x, int y, std::string_view text, int& width, int& height)
{
    m_measure_only = true;
    // Layout can return before it sets either result, for instance at a size of 300; the zeros
    // then give 0 × 0.
    m_widest = 0;
    m_text_bottom = 0;
    Layout(nullptr, kMeasureWidth, kMeasureHeight, x, y, text);
    m_measure_only = false;
    width = static_cast<int>(std::clamp<std::int64_t>(m_widest, 0, kMeasureWidth));
    height = static_cast<int>(std::clamp<std::int64_t>(m_text_bottom, 0, kMeasureHeight));
}

void RichTextRenderer::Layout(std::uint32_t* pixels, int width, int height, int x, int y,
                              std::string_view text)
{
    text = text.substr(0, text.find('\0'));
    if (m_style.size >= kMaxSize)
        return;
    m_text = text;
    m_pixels = pixels;
    m_width = std::max(width, 0);
    m_height = std::max(height, 0);
    m_pen_x = x;
    m_pos = 0;
    m_widest = 0;
    // Closing tags such as /size go back to this copy, and the returns after this point restore
    // it; a text that runs to its end keeps the style its tags left.
    m_saved = m_style;
    m_line_top = y;
    m_half_size = (m_style.size + 1) / 2;
    m_style.advance = m_style.size;
    if (m_height < static_cast<std::int64_t>(y) + m_style.size) {
        ApplyStyle(m_saved);
        return;
    }
    if (m_style.left_margin > 0 && m_pen_x < m_style.left_margin)
        m_pen_x = m_style.left_margin;
    StartFirstLine();

    const std::size_t end = text.size();
    while (m_pos < end) {
        if (text[m_pos] == '<') {
            const std::size_t close = TagEnd(m_pos);
            if (close != std::string_view::npos &&
                ParseTag(std::string(text.substr(m_pos + 1, close - m_pos)))) {
                m_pos = close + 1;
                // The position is already past the tag, so a new line starts behind it. Break tags
                // get here by moving the pen to the right edge. The second condition sends the
                // last line back for its drawing pass when the text ends in a tag.
                if (m_pen_x >= m_width - static_cast<std::int64_t>(m_style.right_margin) ||
                    (m_pos >= end && m_pass == Pass::Measure && !m_measure_only))
                    NewLine();
                continue;
            }
        }
        const auto lead = static_cast<unsigned char>(text[m_pos]);
        const int bytes = lead > 128 ? 2 : 1;
        if (bytes == 2 && m_pos + 1 >= end) {
            // A lead byte with nothing after it ends the text: nothing is read past it.
            if (m_pass == Pass::Measure && !m_measure_only) {
                NewLine();
                continue;
            }
            break;
        }
        const auto code = static_cast<std::uint16_t>(
            bytes == 2 ? (lead << 8) | static_cast<unsigned char>(text[m_pos + 1]) : lead);
        const int advance = bytes == 2 ? m_style.advance : m_half_size;
        // The pitch is only added between characters, never before the first one of a line: the
        // overflow test must judge the same place, or a line start that cannot take the pitch
        // would start new lines without end.
        const bool line_start = m_pen_x == m_line_start_x;
        const std::int64_t next_x =
            line_start ? m_pen_x : m_pen_x + static_cast<std::int64_t>(m_style.pitch) * bytes;
        if (Overflows(next_x, advance)) {
            // Without wrapping the measured line is still drawn, up to the overflow.
            const bool measured = m_pass == Pass::Measure && !m_measure_only;
            // Height for another line is asked for only in the drawing pass; a measuring pass that
            // has to be drawn merely rewinds. With width 100, no margins or pitch and size 20,
            // five double-byte characters end at 100 and still fit, while the sixth would end at
            // 120 and comes here.
            if ((m_style.wrap != 0 && (m_pass == Pass::Measure || RoomForNextLine())) || measured) {
                NewLine();
                // Taken again on the new line only when it fits between the margins there; a
                // character that never fits would otherwise start line after line.
                if (m_width >= m_pen_x + advance && !Overflows(m_pen_x, advance))
                    continue;
            }
            ApplyStyle(m_saved);
            m_text_bottom = m_line_bottom;
            return;
        }
        m_pen_x = next_x;
        DrawGlyph(code, bytes);
        m_pos += static_cast<std::size_t>(bytes);
        m_widest = std::max(m_widest, m_pen_x + m_style.right_margin);
        // The last line has no overflow to end its measuring pass, so the end of the text rewinds
        // it; without this it would never be drawn.
        if (m_pos >= end && m_pass == Pass::Measure && !m_measure_only)
            NewLine();
    }
    m_text_bottom = m_line_bottom;
}

bool RichTextRenderer::Overflows(std::int64_t next_x, int advance) const
{
    return m_width - static_cast<std::int64_t>(m_style.right_margin) < next_x + advance;
}

bool RichTextRenderer::RoomForNextLine() const
{
    // The next line begins below this one plus the row spacing and needs the current size: height
    // 50, top 0, line height 20, spacing 2 and size 20 pass with 42, while the line after that
    // needs 64.
    return m_height >= m_line_top + m_line_height + m_style.rowspace + m_style.size;
}

void RichTextRenderer::StartFirstLine()
{
    m_line_style = m_style;
    m_line_start_x = m_pen_x;
    m_line_height = 1;
    m_line_bottom = m_line_top + 1;
    m_line_start_pos = 0;
    m_pass = Pass::Measure;
}

void RichTextRenderer::NewLine()
{
    if (m_measure_only) {
        StartNextLine(1);
        return;
    }
    if (m_pass == Pass::Measure) {
        // Rewind: the measured line is drawn from its start with the style it started with.
        m_pos = m_line_start_pos;
        m_pen_x = m_line_start_x;
        // m_line_height is left as measured, so the drawing pass knows the line's bottom from its
        // first character on.
        ApplyStyle(m_line_style);
        m_pass = Pass::Draw;
        return;
    }
    StartNextLine(m_style.size);
}

void RichTextRenderer::StartNextLine(std::int64_t line_height)
{
    // m_line_height must still be that of the finished line here: a top of 10, height 20 and
    // spacing 3 put the new top at 33.
    m_line_top += m_style.rowspace + m_line_height;
    m_pen_x = m_style.left_margin;
    m_line_start_x = m_style.left_margin;
    // Every line takes at least one row, as the first does: lines of a size-0 font would
    // otherwise take no room, and a line that cannot be laid out would start again without end.
    m_line_height = std::max<std::int64_t>(line_height, 1);
    m_line_bottom = m_line_top + m_line_height;
    m_line_start_pos = m_pos;
    m_pass = Pass::Measure;
    m_line_style = m_style;
}

void RichTextRenderer::DrawGlyph(std::uint16_t code, int bytes)
{
    const int full = std::clamp(bytes == 2 ? m_style.advance : m_half_size, 0, kMaxSize);
    int advance = full;
    // A character crossing the buffer's right edge is narrowed to the columns left; with none left
    // it is dropped and the pen stays. Layout's own test includes the right margin, so this
    // matters when that margin is negative.
    if (m_pen_x + advance >= m_width) {
        advance = static_cast<int>(std::clamp<std::int64_t>(m_width - m_pen_x, -1, kMaxSize));
        if (advance <= 0)
            return;
    }
    m_line_height = std::max<std::int64_t>(m_line_height, m_style.size);
    m_line_bottom = m_line_top + m_line_height;
    // Glyphs stand on the shared bottom: with sizes 32 and 16 on a line at top 0, the smaller
    // starts at row 16. In the measuring pass the bottom may still grow, so this value counts only
    // when drawing.
    const std::int64_t top = m_line_bottom - m_style.size;
    if (m_pass == Pass::Draw && !m_measure_only) {
        // Blend turns top into an unsigned offset and adds left as it is, so neither may be
        // negative there; such characters only move the pen.
        if (m_pen_x < m_style.left_margin || top < 0 || m_pen_x < 0) {
            m_pen_x += static_cast<std::int64_t>(bytes) * m_style.pitch + advance;
            return;
        }
        if (m_glyphs && m_pixels) {
            if (!m_glyphs->IsCurrent(m_font_id))
                m_font_id =
                    m_glyphs->Font(FontSpec { FaceOf(m_style), std::min(m_style.size, kMaxSize),
                                              m_style.weight, m_style.italic != 0, m_style.underline != 0 });
            // The cache is asked for the full width and Blend gets the narrowed one, so a
            // character cut at the edge needs no cell of its own.
            Blend(m_glyphs->Get(m_font_id, code, full), static_cast<int>(m_pen_x), static_cast<int>(top),
                  advance);
        }
    }
    m_pen_x += advance;
}

// Red and blue are blended in one multiply: each product stays below 2^16, so the two channels
// never reach each other and the result is the per-byte (colour·c + old·(255 − c)) >> 8.
void RichTextRenderer::Blend(const GlyphCache::Glyph& glyph, int left, int top, int columns)
{
    const GlyphCoverage& cell = glyph.cell;
    const int rows = std::min({ cell.height, m_style.size, m_height - top });
    columns = std::min(columns, cell.width);
    const std::uint32_t colour = DrawPixel() & 0x00FFFFFFu;
    const std::uint32_t colour_rb = colour & 0x00FF00FFu;
    const std::uint32_t colour_g = colour & 0x0000FF00u;
    for (int i = 0; i < rows; ++i) {
        const auto [first, span_end] = glyph.spans[static_cast<std::size_t>(i)];
        const int end = std::min<int>(span_end, columns);
        const std::uint8_t* cover = cell.coverage.data() + static_cast<std::size_t>(i) * cell.width;
        std::uint32_t* row =
            m_pixels + static_cast<std::size_t>(top + i) * static_cast<std::size_t>(m_width) + left;
        for (int j = first; j < end; ++j) {
            const std::uint32_t c = cover[j];
            if (c == 0)
                continue;
            const std::uint32_t old = row[j];
            const std::uint32_t alpha = old >> 24;
            // A fully transparent pixel has its colour bytes replaced; blending would mix whatever
            // colour they still hold into the glyph.
            if (alpha == 0) {
                row[j] = colour | (c << 24);
                continue;
            }
            // Colour byte 200 over 100 at coverage 128 gives (25600 + 12700) >> 8 = 149. Full
            // coverage turns 255 into 254, since the shift divides by 256, not 255.
            const std::uint32_t keep = 255 - c;
            const std::uint32_t rb = ((colour_rb * c + (old & 0x00FF00FFu) * keep) >> 8) & 0x00FF00FFu;
            const std::uint32_t g = ((colour_g * c + (old & 0x0000FF00u) * keep) >> 8) & 0x0000FF00u;
            row[j] = rb | g | (std::max(alpha, c) << 24);
        }
    }
}

// ---- tags ----

std::size_t RichTextRenderer::TagEnd(std::size_t pos) const
{
    const std::size_t last = std::min(m_text.size(), pos + 1 + kTagReach);
    for (std::size_t i = pos + 1; i < last; ++i)
        if (m_text[i] == '>')
            return i == pos + 1 ? std::string_view::npos : i; // "<>" is text
    return std::string_view::npos;
}

// `body` runs from after the '<' to the '>' included.
bool RichTextRenderer::ParseTag(std::string body)
{
    AsciiLower(body);
    const auto at = [&body](std::size_t i) { return i < body.size() ? body[i] : '>'; };
    std::size_t i = 0;
    while (IsBlank(at(i)))
        ++i;
    const std::size_t head_end = std::min(body.find_first_of(":>", i), body.size());
    const std::string_view head(body.data() + i, head_end - i);
    if (head == "script") {
        // The link keeps the lower-cased body with its head but without the '>': script:Buy 1 is
        // stored as script:buy 1.
        AddLink(body.substr(0, body.size() - 1));
        m_link_index = 0;
        return true;
    }
    // Swallows a tag such as //:note without effect; //note has a different head and goes on to
    // the attributes.
    if (head == "//")
        return true;

    int applied = 0;
    std::size_t p = 0;
    // Attributes apply from left to right until ApplyTag refuses one. size=20;foo=1 sets the size
    // and counts as a tag, while foo=1;size=20 stops at once, changes nothing and is printed as
    // text.
    for (;;) {
        while (IsBlank(at(p)) || at(p) == ';')
            ++p;
        if (at(p) == '>')
            break;
        const std::size_t name_start = p;
        while (at(p) != '=' && at(p) != '>' && !(at(p) == ';' && p > name_start))
            ++p;
        const std::string name = body.substr(name_start, p - name_start);
        if (at(p) != '=') {
            if (!ApplyTag(name, ""))
                break;
            ++applied;
        }
        while (IsBlank(at(p)) || at(p) == '=')
            ++p;
        const std::size_t value_start = p;
        while (at(p) != ';' && at(p) != '>')
            ++p;
        if (!ApplyTag(name, std::string_view(body).substr(value_start, p - value_start)))
            break;
        ++applied;
    }
    return applied > 0;
}

bool RichTextRenderer::ApplyTag(std::string_view name, std::string_view value)
{
    const std::int32_t number = ParseInt(value);
    if (name == "color" || name == "c") {
        // One colour is remembered, not a stack: after two colour tags, /color returns to the
        // first one's colour however often it is repeated.
        m_remembered_colour = m_style.colour;
        SetColour(static_cast<ColourRef>(number));
    } else if (name == "rgb") {
        std::vector<std::string> parts;
        if (SplitComma(value, parts) != 3)
            return false;
        m_remembered_colour = m_style.colour;
        // The casts keep the low eight bits: 300 becomes 44.
        SetColour(MakeColourRef(static_cast<std::uint8_t>(ParseInt(parts[0])),
                                static_cast<std::uint8_t>(ParseInt(parts[1])),
                                static_cast<std::uint8_t>(ParseInt(parts[2]))));
    } else if (name == "/color") {
        SetColour(m_remembered_colour);
    } else if (name == "size") {
        // Size, face and weight tags pass zero for the last two arguments and so switch italic and
        // underline off.
        SetFont(number, m_style.weight, FaceOf(m_style), 0, 0);
    } else if (name == "/size") {
        // Goes back to the size at the start of the text, not to that of an enclosing size tag.
        SetFont(m_saved.size, m_style.weight, FaceOf(m_style), 0, 0);
    } else if (name == "fontname") {
        SetFont(m_style.size, m_style.weight, StripQuotes(value), 0, 0);
    } else if (name == "/fontname") {
        SetFont(m_style.size, m_style.weight, FaceOf(m_saved), 0, 0);
    } else if (name == "bold") {
        SetFont(m_style.size, value.empty() ? kBold : number, FaceOf(m_style), 0, 0);
    } else if (name == "/bold") {
        SetFont(m_style.size, m_saved.weight, FaceOf(m_style), 0, 0);
    } else if (name == "underline" || name == "/underline") {
        SetFont(m_style.size, m_style.weight, FaceOf(m_style), m_style.italic, name == "underline" ? 1 : 0);
    } else if (name == "italic" || name == "/italic") {
        SetFont(m_style.size, m_style.weight, FaceOf(m_style), name == "italic" ? 1 : 0, m_style.underline);
    } else if (name == "rowspace") {
        m_style.rowspace = number;
    } else if (name == "/rowspace") {
        m_style.rowspace = m_saved.rowspace;
    } else if (name == "pitch") {
        m_style.pitch = number;
    } else if (name == "/pitch") {
        m_style.pitch = m_saved.pitch;
    } else if (name == "rightmargin") {
        m_style.right_margin = number;
    } else if (name == "/rightmargin") {
        m_style.right_margin = m_saved.right_margin;
    } else if (name == "leftmargin") {
        m_style.left_margin = number;
        m_line_start_x = std::max<std::int64_t>(m_line_start_x, number);
    } else if (name == "/leftmargin") {
        m_style.left_margin = m_saved.left_margin;
    } else if (name == "break") {
        // Layout compares the pen with this same edge right after the tag and starts the new line.
        m_pen_x = m_width - static_cast<std::int64_t>(m_style.right_margin);
    } else {
        return false;
    }
    return true;
}

} // namespace engine
