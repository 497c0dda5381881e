#pragma once
// ResultPanelCanvas: what the result panel draws, on the panel's text plane and, beside it, as a
// list of marks (each text with its place and colour, each picture with its place, size and what
// it shows), so that the panel's content can be read back without looking at pixels.
//
// A short-lived view over the panel's entity; the marks belong to the caller. GUI thread only.

#include "engine/entities/TextEntity.h"
#include "engine/pictures/FrameRect.h"
#include "engine/pixels/Colour.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace table {

struct ResultPanelMark
{
    enum class Kind
    {
        Text,     // `text` in `colour`
        Tile,     // the face of tile `tile`
        TileBack, // a face-down tile (a concealed kong's) of tile `tile`
        Picture,  // the picture named `text` (background and icons)
    };
    Kind kind { Kind::Text };
    int x { 0 };
    int y { 0 };
    std::string text;
    engine::ColourRef colour { 0 };
    std::int32_t tile { -1 };
    int width { 0 };
    int height { 0 };

    bool operator==(const ResultPanelMark&) const = default;
};

class ResultPanelCanvas
{
public:
    ResultPanelCanvas(engine::Entity& panel, std::vector<ResultPanelMark>& marks)
        : m_text(panel), m_marks(marks)
    {
        m_marks.clear();
    }

    void Clear() { m_text.Clear(); }
    void SetFont(int size, int weight, std::string_view face) { m_text.SetFont(size, weight, face); }
    void SetColour(engine::ColourRef colour);
    void Text(int x, int y, const std::string& text);
    // A picture rectangle at (x, y), its size the rectangle's (0: the canvas's).
    void Picture(int x, int y, const std::string& name, const engine::FrameRect& source);
    void Tile(int x, int y, std::int32_t tile, bool face_down, const engine::FrameRect& source);

private:
    engine::TextEntity m_text;
    std::vector<ResultPanelMark>& m_marks;
    engine::ColourRef m_colour { 0 };
};

} // namespace table
