#pragma once
// Tile sizes in pixels that go with the table pictures: the large own-hand tile (smaller on a
// screen at most 800 pixels wide), the wall tiles, the lying middle tiles of the four seat
// orientations and the standing tiles of the other seats. The layouts read them; the scene sets
// them with its pictures.

namespace table {

struct TileMetrics
{
    struct Large
    {
        int width;
        int height;
    };
    struct Wall
    {
        int side_step;   // seats 0 and 2: step between stacks
        int side_height; // seats 0 and 2: tile height
        int end_step;    // seats 1 and 3: step between stacks
        int end_face;    // seats 1 and 3: height of the face below the edge
        int lift;        // the upper tile of a stack is drawn this much higher
    };
    // A lying tile: drawn width x (face + edge).
    struct Middle
    {
        int width;
        int face;
        int edge;
    };
    // A standing tile of seat 0 or 2: drawn width x (head + step).
    struct SideStanding
    {
        int step;
        int head;
        int width;
    };
    // A standing tile of seat 1: drawn width x (face + edge).
    struct TopStanding
    {
        int width;
        int face;
        int edge;
    };

    Large large { 54, 77 };
    Wall wall { 13, 22, 17, 16, 10 };
    Middle middle[4] { { 33, 21, 11 }, { 26, 25, 11 }, { 33, 21, 11 }, { 26, 25, 11 } };
    SideStanding side0 { 26, 23, 19 };
    TopStanding top { 26, 25, 12 };
    SideStanding side2 { 26, 23, 19 };
    int claim_cell { 40 };
    int tool_cell { 30 };

    static constexpr int kLowResolutionWidth = 800;
    // The metrics for a screen of this width.
    static TileMetrics ForScreenWidth(int screen_width)
    {
        TileMetrics m;
        m.large = screen_width <= kLowResolutionWidth ? Large { 42, 60 } : Large { 54, 77 };
        return m;
    }
};

} // namespace table
