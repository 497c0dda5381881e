/*
 * Each drawing call puts its item on the panel's text plane and then appends a mark describing it,
 * so the caller's list keeps drawing order. SetColour gives the colour to the plane and also keeps
 * it in m_colour. Later text marks copy it from there, so it must be set before the text it
 * applies to.
 */
#include "table/scene/ResultPanelCanvas.h"

namespace table {

void ResultPanelCanvas::SetColour(engine::ColourRef colour)
{
    m_colour = colour;
    m_text.SetTextColour(colour);
}

void ResultPanelCanvas::Text(int x, int y, const std::string& text)
{
    m_text.DrawText(x, y, text);
    ResultPanelMark mark;
    mark.kind = ResultPanelMark::Kind::Text;
    mark.x = x;
    mark.y = y;
    mark.text = text;
    mark.colour = m_colour;
    m_marks.push_back(std::move(mark));
}

void ResultPanelCanvas::Picture(int x, int y, const std::string& name, const engine::FrameRect& source)
{
    m_text.DrawImageFrame(x, y, &source, source.width, source.height, 0.0, 1.0, engine::kKeyColour);
    ResultPanelMark mark;
    mark.kind = ResultPanelMark::Kind::Picture;
    mark.x = x;
    mark.y = y;
    mark.text = name;
    // The mark takes the rectangle's size as passed, so a 0 stays 0 here.
    mark.width = source.width;
    mark.height = source.height;
    m_marks.push_back(std::move(mark));
}

void ResultPanelCanvas::Tile(int x, int y, std::int32_t tile, bool face_down, const engine::FrameRect& source)
{
    m_text.DrawImageFrame(x, y, &source, source.width, source.height, 0.0, 1.0, engine::kKeyColour);
    ResultPanelMark mark;
    mark.kind = face_down ? ResultPanelMark::Kind::TileBack : ResultPanelMark::Kind::Tile;
    mark.x = x;
    mark.y = y;
    mark.tile = tile;
    mark.width = source.width;
    mark.height = source.height;
    m_marks.push_back(std::move(mark));
}

} // namespace table
