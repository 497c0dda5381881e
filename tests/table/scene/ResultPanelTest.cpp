// The result panel read back: every text it writes with its place and colour, every tile and icon
// with its place, for a discard win, a self-drawn win, three winners with a concealed kong and a
// drawn hand; and the panel's pixels against a PNG golden per case (tests/table/scene/goldens,
// rewritten with QULI_UPDATE_GOLDENS=1). The own chair is 1 and deals; the seat names are 玩家0
// to 玩家3.

#include "SceneFixture.h"

#include "engine/entities/TextEntity.h"
#include "platform/image/ImageDecoder.h"
#include "table/scene/ResultPanelCanvas.h"

#include <cstdlib>
#include <cstring>
#include <fstream>

namespace scenetest {
namespace {

using Kind = table::ResultPanelMark::Kind;

constexpr engine::ColourRef kWhite = 0xFFFFFF;
// Only the name line of chair 1's column has this colour. The same name in a winner row is white,
// so the expectations below use kWhite there.
constexpr engine::ColourRef kOwn = 0xFF8000;

// Writes the value little-endian. The cast to unsigned keeps the shift well defined for negatives,
// so -8 becomes the bytes F8 FF FF FF. The offset is not checked, so the caller must leave four
// bytes after it.
void put(std::vector<std::uint8_t>& bytes, std::size_t offset, std::int32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[offset + static_cast<std::size_t>(i)] =
            static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) >> (8 * i));
}

// What a test varies for one winner; result_bytes fills in the rest. Tiles are ids, not kinds, and
// -1 stands for no tile.
struct Winner
{
    int chair;
    std::vector<TileId> hand;
    // Each meld has four places, and a meld of three ends in -1. A chair has room for four melds
    // in the record.
    std::vector<std::array<TileId, 4>> melds;
    // The position is the index into the fan name list, and the sign picks the form: a positive
    // value is points, a negative one a multiplier. { 8, 4, -2 } reads as 8分, 4分 and ×2 for the
    // first three names.
    std::vector<int> fans;
    // One tile id stands for a whole concealed kong. Its four tiles are also listed as a meld when
    // the panel is to draw them.
    std::array<TileId, 4> concealed_kongs { -1, -1, -1, -1 };
};

// A result record with its four entries: chair 1 deals and wins 24 points and 240 silver, the
// others lose 8 and 80; every winner has an open kong worth 2 and a concealed one worth 4 when it
// has one.
std::vector<std::uint8_t> result_bytes(const std::vector<Winner>& winners, int discarder, TileId tile,
                                       bool drawn)
{
    // The buffer is 2852 bytes: 2164 for the record, then one 172-byte entry per chair. Zero
    // filling matters, because everything not written below is read as 0, including the end of the
    // fan name text.
    std::vector<std::uint8_t> b(2164 + 4 * 172, 0);
    put(b, 0, drawn ? 2 : 0);
    put(b, 16, 1);
    put(b, 676, discarder);
    put(b, 680, winners.empty() ? -1 : winners.front().chair);
    put(b, 684, tile);
    put(b, 700, static_cast<std::int32_t>(winners.size()));
    put(b, 724, 4);
    const char* fans = "清一色|碰碰胡|门前清|杠上开花|海底捞月";
    // Copied without its terminator; the zero bytes after it end the text. The names are split at
    // the bars, and their order gives the fan indices used by Winner::fans.
    std::memcpy(b.data() + 1360, fans, std::strlen(fans));
    for (int c = 0; c < 4; ++c) {
        // The amounts depend on the chair alone, not on the winners passed in. Chair 1 shows 24
        // and 240 even when another chair wins, and column() relies on that.
        put(b, 288 + 4 * static_cast<std::size_t>(c), c == 1 ? 24 : -8);
        put(b, 320 + 4 * static_cast<std::size_t>(c), c == 1 ? 240 : -80);
        // Tile id 0 is a real tile, so unused meld and kong places must hold -1 and not the
        // buffer's zeros. This has to run before the winners are written, or it would erase their
        // melds. Each meld takes seven numbers, 28 bytes, so the four chairs fill 1652 to 2100,
        // where the kong table starts.
        for (int g = 0; g < 4; ++g)
            for (int k = 0; k < 7; ++k)
                put(b, 1652 + static_cast<std::size_t>((c * 4 + g) * 28 + k * 4), -1);
        for (int k = 0; k < 4; ++k)
            put(b, 2100 + static_cast<std::size_t>(c * 16 + k * 4), -1);
        // In a drawn hand chairs 1 and 3 get the flag that the panel shows as 听牌; chairs 0 and 2
        // show 流局.
        if (drawn)
            put(b, 704 + 4 * static_cast<std::size_t>(c), c % 2);
    }
    for (const Winner& w : winners) {
        const std::size_t c = static_cast<std::size_t>(w.chair);
        put(b, 660 + 4 * c, 1);
        put(b, 832 + 4 * c, static_cast<std::int32_t>(w.hand.size()));
        // Each chair has 32 places of four bytes, so chair 1 starts at 848 + 128 = 976. A longer
        // hand would run into the next chair's, and for chair 3 into the fan names at 1360.
        for (std::size_t k = 0; k < w.hand.size(); ++k)
            put(b, 848 + (c * 32 + k) * 4, w.hand[k]);
        // Only the first four of a meld's seven numbers are replaced; the last three keep -1.
        for (std::size_t g = 0; g < w.melds.size(); ++g)
            for (std::size_t k = 0; k < 4; ++k)
                put(b, 1652 + (c * 4 + g) * 28 + k * 4, w.melds[g][k]);
        for (std::size_t k = 0; k < 4; ++k)
            put(b, 2100 + c * 16 + k * 4, w.concealed_kongs[k]);
        // The chair's own entry: chair 1 starts at 2164 + 172 = 2336. Fan values begin 12 bytes in
        // and the total stands at 140, which leaves room for 32 fans.
        const std::size_t entry = 2164 + c * 172;
        int total = 0;
        for (std::size_t f = 0; f < w.fans.size(); ++f) {
            put(b, entry + 12 + 4 * f, w.fans[f]);
            // Multipliers are left out of the total: { 8, 4, -2 } gives 12, not 10 or 24.
            total += w.fans[f] > 0 ? w.fans[f] : 0;
        }
        put(b, entry + 140, total);
        put(b, entry + 144, 2);
        put(b, entry + 152, w.concealed_kongs[0] >= 0 ? 4 : 0);
    }
    return b;
}

// A tile's kind as the game counts it: suit × 10 + value for the suits, 30 + value for honours.
int kind(TileId t)
{
    // Dividing by 36 gives the suit and the remainder by 9 the value, so the four copies of a tile
    // share one kind: 73, 82, 91 and 100 are all 22. Tile 28 gives 0 × 10 + 1 + 1 = 2, and the
    // first honour, 108, gives 31.
    return t < 108 ? t / 36 * 10 + t % 9 + 1 : 30 + (t - 108) % 7 + 1;
}

// One written text, compared field by field. The stream operator lets a failed comparison print
// the values readably.
struct Text
{
    int x, y;
    std::string text;
    engine::ColourRef colour;
    bool operator==(const Text&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Text& t)
{
    // The hex setting stays on a stream, so std::dec has to follow or later numbers in the same
    // message would come out in hex.
    return out << "(" << t.x << ", " << t.y << ") \"" << t.text << "\" 0x" << std::hex << t.colour
               << std::dec;
}

// Holds the kind and not the tile id, so the expectations do not depend on which of the four
// copies was drawn.
struct Tile
{
    int x, y, kind;
    bool back;
    bool operator==(const Tile&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Tile& t)
{
    return out << "(" << t.x << ", " << t.y << ") kind " << t.kind << (t.back ? " back" : "");
}

struct Icon
{
    int x, y;
    std::string name;
    int width, height;
    bool operator==(const Icon&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Icon& i)
{
    return out << "(" << i.x << ", " << i.y << ") " << i.name << " " << i.width << "x" << i.height;
}

// A chair's column lines below the names: status, fans and kongs as given, then the hand's
// points and silver.
std::vector<Text> column(int chair, const std::vector<std::pair<int, std::string>>& lines)
{
    // The columns stand 130 apart, at 27, 157, 287 and 417 for chairs 0 to 3.
    const int x = 27 + 130 * chair;
    const std::string name = "玩家" + std::to_string(chair);
    // The order of the lines is part of the expectation, because the tests compare whole lists:
    // name first, then the given lines, then points and silver.
    std::vector<Text> out { { x, 200, chair == 1 ? name + "(庄)" : name, chair == 1 ? kOwn : kWhite } };
    for (const auto& [y, text] : lines)
        out.push_back({ x, y, text, kWhite });
    out.push_back({ x, 385, chair == 1 ? "共计 24分" : "共计 -8分", kWhite });
    out.push_back({ x, 405, chair == 1 ? "240两" : "-80两", kWhite });
    return out;
}

// Tiles laid right to left from x: one per kind given.
std::vector<Tile> row(int x, int y, const std::vector<int>& kinds)
{
    std::vector<Tile> out;
    for (int k : kinds) {
        out.push_back({ x, y, k, false });
        // A tile takes 26 pixels, so ten tiles from 464 end at 464 - 9 × 26 = 230. Kinds must
        // therefore be given from the rightmost tile to the leftmost.
        x -= 26;
    }
    return out;
}

template <typename T> void append(std::vector<T>& to, const std::vector<T>& more)
{
    to.insert(to.end(), more.begin(), more.end());
}

// The number of differing pixels with the place of the first. A count of -1 means no comparison
// could be made, which fails both a test expecting 0 and one expecting more than 0.
struct Golden
{
    int differing { 0 };
    std::string first;
};

// The panel's pixels against tests/table/scene/goldens/<name>.png: a pixel differs when one of its
// channels is more than 48 apart (glyph edges may round differently with another FreeType).
Golden compare_with_golden(const std::string& name, const engine::TextCanvas& canvas)
{
    const std::filesystem::path golden =
        std::filesystem::path(QULI_SOURCE_DIR) / "tests" / "table" / "scene" / "goldens" / (name + ".png");
    const std::filesystem::path actual = std::filesystem::path(::testing::TempDir()) / (name + "-actual.png");
    // The picture is written on every run, before any comparison, so it is there to look at when
    // the golden is missing or differs.
    scene_fixtures::WritePng(actual.string(), canvas.pixels.data(), canvas.width, canvas.height);
    // In update mode the new golden is read back and compared below, so such a run checks the PNG
    // round trip rather than the panel.
    if (const char* update = std::getenv("QULI_UPDATE_GOLDENS"); update && std::string(update) == "1")
        scene_fixtures::WritePng(golden.string(), canvas.pixels.data(), canvas.width, canvas.height);
    std::ifstream file(golden, std::ios::binary);
    if (!file)
        return { -1, "no golden " + golden.string() };
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                                          std::istreambuf_iterator<char>());
    const platform::image::DecodeResult decoded =
        platform::image::decode(bytes, platform::image::Format::Png);
    // Size and pixel format must match before the loop, since it indexes the golden with the
    // canvas's width and four bytes per pixel.
    if (!decoded || static_cast<int>(decoded.image->width) != canvas.width ||
        static_cast<int>(decoded.image->height) != canvas.height ||
        decoded.image->kind != platform::image::PixelKind::Bgra32)
        return { -1, "the golden does not decode to the panel's size" };
    const std::vector<std::uint8_t>& px = decoded.image->frames.at(0).pixels;
    Golden out;
    for (int y = 0; y < canvas.height; ++y)
        for (int x = 0; x < canvas.width; ++x) {
            const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(canvas.width) +
                                    static_cast<std::size_t>(x));
            const std::uint32_t got = canvas.pixels[at];
            bool differs = false;
            // Blue, green and red are bytes 0 to 2 of the golden's pixel and the low three bytes
            // of the canvas's number, so one index serves both. The fourth byte is ignored.
            for (int ch = 0; ch < 3; ++ch) {
                const int want = px[at * 4 + static_cast<std::size_t>(ch)];
                const int have = static_cast<int>((got >> (8 * ch)) & 0xFFu);
                // The limit itself still passes: 200 against 152 is 48 apart and equal enough, 200
                // against 151 differs.
                differs = differs || std::abs(want - have) > 48;
            }
            // The scan goes row by row from the top, so the recorded place is the topmost
            // difference, and the leftmost within that row.
            if (differs && out.differing++ == 0)
                out.first = "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
        }
    out.first += "; the picture is " + actual.string();
    return out;
}

class ResultPanelTest : public SceneFixture
{
protected:
    // Hands the bytes to the config and then raises the notice as the end of a game would.
    // Winners, flags and tile are taken from the scene's own reading of the record, so SetResult
    // must come first. A failed assertion leaves only this method; the calling test goes on.
    void ShowResult(const std::vector<std::uint8_t>& bytes)
    {
        ASSERT_TRUE(config.SetResult(bytes));
        table::ResultNotice notice;
        notice.record = bytes;
        notice.winners = scene->Result().record.mj.winners;
        for (int c = 0; c < 4; ++c)
            notice.won[static_cast<std::size_t>(c)] = scene->Result().record.mj.winner_flags[c];
        notice.tile = scene->Result().record.mj.tile;
        scene->OnGameResult(notice);
        Run(40);
    }
    // Keeps the panel's marks in the order they were made, as Tiles and Icons do. Order is thus
    // checked within each sort of mark but not between them; what covers what shows only in the
    // golden.
    std::vector<Text> Texts() const
    {
        std::vector<Text> out;
        for (const auto& m : scene->PanelMarks())
            if (m.kind == Kind::Text)
                out.push_back({ m.x, m.y, m.text, m.colour });
        return out;
    }
    std::vector<Tile> Tiles() const
    {
        std::vector<Tile> out;
        // A tile lying face down still carries its id, so its kind can be checked too.
        for (const auto& m : scene->PanelMarks())
            if (m.kind == Kind::Tile || m.kind == Kind::TileBack)
                out.push_back({ m.x, m.y, kind(m.tile), m.kind == Kind::TileBack });
        return out;
    }
    std::vector<Icon> Icons() const
    {
        std::vector<Icon> out;
        for (const auto& m : scene->PanelMarks())
            if (m.kind == Kind::Picture)
                out.push_back({ m.x, m.y, m.text, m.width, m.height });
        return out;
    }
    const engine::TextCanvas& Canvas()
    {
        engine::Entity* panel = Entity(scene->ResultPanel());
        const engine::TextCanvas* canvas = panel ? engine::TextEntity(*panel).Canvas() : nullptr;
        EXPECT_NE(canvas, nullptr);
        // A missing canvas is a non-fatal failure, and a reference must still be returned. The
        // static object outlives the call.
        static const engine::TextCanvas empty;
        return canvas ? *canvas : empty;
    }
    void ExpectGolden(const std::string& name)
    {
        const Golden g = compare_with_golden(name, Canvas());
        EXPECT_EQ(g.differing, 0) << name << ": first at " << g.first;
    }
    // The background, as every case draws it first.
    Icon Background() const
    {
        const auto& marks = scene->PanelMarks();
        // Name and size come from the panel itself, so comparing with Icons() proves only that the
        // first mark is a picture at 0, 0. SelfDrawnWin checks the name. Without marks, the single
        // empty icon cannot equal an empty list.
        return marks.empty() ? Icon {}
                             : Icon { 0, 0, marks.front().text, marks.front().width, marks.front().height };
    }
};

// Eleven tiles in hand plus one meld with the kinds 11, 12 and 13. The hand includes the winning
// tile 28, which the tests pass separately as well.
const Winner kSelfDrawn {
    1, { 0, 1, 2, 9, 10, 11, 18, 19, 20, 27, 28 }, { { 36, 37, 38, -1 } }, { 8, 4, -2 }
};

TEST_F(ResultPanelTest, SelfDrawnWin)
{
    Start();
    // No discarder, -1, is what makes this win read 自摸 instead of 胡, and no column gets a 放冲 line.
    ShowResult(result_bytes({ kSelfDrawn }, -1, 28, false));
    EXPECT_EQ(scene->IsResultPanelUp(), 1);
    std::vector<Text> texts = column(0, {});
    // The name of a winner row is written just before that winner's column, not ahead of all
    // columns, so it stands between chairs 0 and 1 here.
    texts.push_back({ 30, 110, "玩家1", kWhite });
    // Lines follow at steps of 15 from 215, and the total comes right after the last fan. The kong
    // lines have fixed places, 325 and 355; the concealed kong is worth 0 here, so 355 stays
    // empty.
    append(texts, column(1, { { 215, "自摸" },
                              { 230, "清一色 8分" },
                              { 245, "碰碰胡 4分" },
                              { 260, "门前清 ×2" },
                              { 275, "总计 12分" },
                              { 325, "明杠 2分" } }));
    append(texts, column(2, {}));
    append(texts, column(3, {}));
    EXPECT_EQ(Texts(), texts);
    // The winning tile apart at 500; the hand without it, kinds rising left to right; the pong
    // 10 pixels further left.
    std::vector<Tile> tiles { { 500, 100, kind(28), false } };
    append(tiles, row(464, 100, { 3, 3, 3, 2, 2, 2, 1, 1, 1, 1 }));
    // Ten tiles from 464 leave the next place at 204; the gap of 10 puts the meld's last tile at
    // 194 and its first at 194 - 2 × 26 = 142.
    append(tiles, { { 142, 100, 11, false }, { 168, 100, 12, false }, { 194, 100, 13, false } });
    EXPECT_EQ(Tiles(), tiles);
    // The icon stands 66 right of the winner's column, and its name and width depend on the kind
    // of win.
    EXPECT_EQ(Icons(), (std::vector<Icon> { Background(), { 157 + 66, 342, "结果自摸图标", 64, 53 } }));
    EXPECT_EQ(Background().name, "结算");
    ExpectGolden("result-self-drawn");
}

TEST_F(ResultPanelTest, DiscardWinNamesTheDiscarder)
{
    Start();
    const Winner w { 3, { 45, 46, 47, 54, 55, 56, 63, 64, 65, 72, 73, 74, 81 }, {}, { 16 } };
    ShowResult(result_bytes({ w }, 2, 81, false));
    std::vector<Text> texts = column(0, {});
    append(texts, column(1, {}));
    append(texts, column(2, { { 215, "放冲" } }));
    texts.push_back({ 30, 110, "玩家3", kWhite });
    append(texts,
           column(3, { { 215, "胡" }, { 230, "清一色 16分" }, { 245, "总计 16分" }, { 325, "明杠 2分" } }));
    EXPECT_EQ(Texts(), texts);
    // Tile 81 has kind 21, as has tile 72. Only the winning one is set apart, so 21 appears here
    // and once more in the row.
    std::vector<Tile> tiles { { 500, 100, 21, false } };
    append(tiles, row(464, 100, { 23, 22, 21, 13, 13, 13, 12, 12, 12, 11, 11, 11 }));
    EXPECT_EQ(Tiles(), tiles);
    EXPECT_EQ(Icons(), (std::vector<Icon> { Background(), { 417 + 66, 342, "结果胡图标", 52, 53 } }));
    ExpectGolden("result-discard-win");
}

// Three winners: rows from y 55, 42 apart; the first winner's concealed kong shows three backs
// with its fourth tile face up 11 pixels higher on the middle one.
TEST_F(ResultPanelTest, ThreeWinnersWithAConcealedKong)
{
    Start();
    // The kong's four tiles, all of kind 22, are given as a meld, and its first tile again as the
    // concealed kong; the second entry is what turns the meld face down.
    const Winner a { 0, { 0, 1, 2, 3, 4, 5, 6 }, { { 73, 82, 91, 100 } }, { 8 }, { 73, -1, -1, -1 } };
    const Winner b { 2, { 9, 10, 11, 12, 13, 14, 15 }, { { 40, 41, 42, -1 } }, { 4 } };
    const Winner c { 3, { 18, 19, 20, 21, 22, 23, 24 }, {}, { 2, -3 } };
    ShowResult(result_bytes({ a, b, c }, 1, 15, false));
    std::vector<Text> texts { { 30, 65, "玩家0", kWhite } };
    append(texts, column(0, { { 215, "胡" },
                              { 230, "清一色 8分" },
                              { 245, "总计 8分" },
                              { 325, "明杠 2分" },
                              { 355, "暗杠 4分" } }));
    append(texts, column(1, { { 215, "放冲" } }));
    texts.push_back({ 30, 107, "玩家2", kWhite });
    append(texts,
           column(2, { { 215, "胡" }, { 230, "清一色 4分" }, { 245, "总计 4分" }, { 325, "明杠 2分" } }));
    texts.push_back({ 30, 149, "玩家3", kWhite });
    append(texts, column(3, { { 215, "胡" },
                              { 230, "清一色 2分" },
                              { 245, "碰碰胡 ×3" },
                              { 260, "总计 2分" },
                              { 325, "明杠 2分" } }));
    EXPECT_EQ(Texts(), texts);
    std::vector<Tile> tiles { { 500, 55, 7, false } };
    // The winning tile is taken out of a hand by its id, not its kind. This hand holds tile 6,
    // also of kind 7, so all seven tiles stay in the row. Chair 2 holds tile 15 itself and keeps
    // six.
    append(tiles, row(464, 55, { 7, 6, 5, 4, 3, 2, 1 }));
    // Seven tiles from 464 leave 282, less the gap of 10 gives 272 for the rightmost back. The
    // face-up tile is drawn last, at 55 - 11 = 44.
    append(tiles,
           { { 220, 55, 22, true }, { 246, 55, 22, true }, { 272, 55, 22, true }, { 246, 44, 22, false } });
    tiles.push_back({ 500, 97, 7, false });
    append(tiles, row(464, 97, { 6, 5, 4, 3, 2, 1 }));
    append(tiles, { { 246, 97, 15, false }, { 272, 97, 16, false }, { 298, 97, 17, false } });
    tiles.push_back({ 500, 139, 7, false });
    append(tiles, row(464, 139, { 7, 6, 5, 4, 3, 2, 1 }));
    EXPECT_EQ(Tiles(), tiles);
    EXPECT_EQ(Icons(), (std::vector<Icon> { Background(),
                                            { 27 + 66, 342, "结果胡图标", 52, 53 },
                                            { 287 + 66, 342, "结果胡图标", 52, 53 },
                                            { 417 + 66, 342, "结果胡图标", 52, 53 } }));
    // The record names the kong by tile 73, yet another copy, 100, must count as part of it. Tile
    // 40 is of kind 15 and must not.
    EXPECT_EQ(scene->IsConcealedKongTile(scene->ChairToSeat(0), 100), 1);
    EXPECT_EQ(scene->IsConcealedKongTile(scene->ChairToSeat(0), 40), 0);
    ExpectGolden("result-three-winners");
}

TEST_F(ResultPanelTest, ADrawnHandShowsNoWinnerRowsAndNoIcons)
{
    Start();
    ShowResult(result_bytes({}, -1, -1, true));
    std::vector<Text> texts;
    for (int c = 0; c < 4; ++c)
        append(texts, column(c, { { 215, c % 2 ? "听牌" : "流局" } }));
    EXPECT_EQ(Texts(), texts);
    EXPECT_TRUE(Tiles().empty());
    // With no winner the background is the only picture left.
    EXPECT_EQ(Icons(), std::vector<Icon> { Background() });
    ExpectGolden("result-drawn");
}

// In a drawn hand the player who holds a drawn tile is revealed with it apart, and the concealed
// kong of that player stays face down, as in every revealed hand.
TEST_F(ResultPanelTest, ADrawnHandRevealsTheDrawersTilesWithTheirConcealedKongFaceDown)
{
    Start();
    constexpr int kChair = 3;
    const int seat = scene->ChairToSeat(kChair);
    table::HandRow& hand = scene->Hand(seat);
    // Clears every record first, so that only the tiles set below can be found in the hand.
    for (table::MJTile& r : hand)
        r = table::MJTile {};
    for (int i = 0; i <= 10; ++i) {
        hand[static_cast<std::size_t>(i)].nTile = i == 0 ? 30 : i - 1;
        hand[static_cast<std::size_t>(i)].bUsed = 1;
        hand[static_cast<std::size_t>(i)].bInHand = 1;
    }
    // The kong records hold 99, 90, 81 and 72, all of kind 21. They are used but not marked as in
    // hand, which separates them from the eleven tiles above.
    for (int i = 14; i <= 17; ++i) {
        hand[static_cast<std::size_t>(i)].nTile = 72 + 9 * (17 - i); // the four tiles of one kind
        hand[static_cast<std::size_t>(i)].bUsed = 1;
    }
    std::vector<std::uint8_t> bytes = result_bytes({}, -1, -1, true);
    const std::vector<TileId> final_hand { 30, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 };
    // result_bytes writes hands for winners only, so the drawn hand's tiles and the kong are added
    // here. The kong is named by 99, the tile in record 14.
    put(bytes, 832 + 4 * kChair, static_cast<std::int32_t>(final_hand.size()));
    for (std::size_t k = 0; k < final_hand.size(); ++k)
        put(bytes, 848 + (kChair * 32 + k) * 4, final_hand[k]);
    put(bytes, 2100 + kChair * 16, 99);
    ShowResult(bytes);
    for (int i = 14; i <= 17; ++i)
        EXPECT_EQ(hand[static_cast<std::size_t>(i)].nFace, table::kFaceDown) << "kong record " << i;
    for (int i = 0; i <= 10; ++i) {
        EXPECT_EQ(hand[static_cast<std::size_t>(i)].nFace, table::kFaceUp) << "record " << i;
        EXPECT_EQ(hand[static_cast<std::size_t>(i)].bInHand, 0) << "record " << i;
    }
    std::vector<TileId> revealed;
    for (int i = 0; i <= 10; ++i)
        revealed.push_back(hand[static_cast<std::size_t>(i)].nTile);
    // Both lists are sorted, so the test requires the same tiles but leaves open which record
    // holds which.
    std::sort(revealed.begin(), revealed.end());
    std::vector<TileId> expected = final_hand;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(revealed, expected);
}

// The golden comparison is no formality: one fan line drawn with another value is seen.
TEST_F(ResultPanelTest, TheGoldenSeesOneChangedFanLine)
{
    Start();
    std::vector<std::uint8_t> bytes = result_bytes({ kSelfDrawn }, -1, 28, false);
    // Chair 1's entry, fan index 1. The stored total of 12 is left as it was, so only the one fan
    // value changes.
    put(bytes, 2164 + 172 + 12 + 4, 5); // 碰碰胡 5分 instead of 4分
    ShowResult(bytes);
    // In update mode the comparison would write this deliberately changed picture over the golden
    // of the self-drawn win.
    if (std::getenv("QULI_UPDATE_GOLDENS"))
        GTEST_SKIP() << "goldens are being rewritten";
    const std::filesystem::path golden = std::filesystem::path(QULI_SOURCE_DIR) / "tests" / "table" /
                                         "scene" / "goldens" / "result-self-drawn.png";
    ASSERT_TRUE(std::filesystem::exists(golden));
    const Golden g = compare_with_golden("result-self-drawn", Canvas());
    EXPECT_GT(g.differing, 0);
}

// ---- The panel's life ----

TEST_F(ResultPanelTest, OkClosesThePanelAndLastResultShowsItAgain)
{
    Start();
    ShowResult(result_bytes({ kSelfDrawn }, -1, 28, false));
    EXPECT_EQ(scene->HasPreviousResult(), 1);
    EXPECT_EQ(scene->GetFanName(2), "门前清");
    // The list has five names, so index 7 lies past its end and gives an empty text.
    EXPECT_EQ(scene->GetFanName(7), "");
    services.running = 0;
    scene->OnButton(table::scene_event::kResultOk, engine::EventData {}, 0);
    EXPECT_EQ(scene->IsResultPanelUp(), 0);
    EXPECT_EQ(Entity(scene->StartButton()->GetEntityId())->GetShown(), 1);
    // The button toggles: the first press opens the panel with the kept result, the second closes
    // it.
    scene->OnButton(table::scene_event::kLastResult, engine::EventData {}, 0);
    EXPECT_EQ(scene->IsResultPanelUp(), 1);
    scene->OnButton(table::scene_event::kLastResult, engine::EventData {}, 0);
    EXPECT_EQ(scene->IsResultPanelUp(), 0);
}

// After a reconnect the game data carry the hand played before it: 上局 shows that result.
TEST_F(ResultPanelTest, AfterAReconnectLastResultShowsThePreviousHand)
{
    Start();
    const Winner w { 3, { 45, 46, 47, 54, 55, 56, 63, 64, 65, 72 }, {}, { 16 } };
    const std::vector<std::uint8_t> result = result_bytes({ w }, 2, 81, false);
    auto block = config.GameDataBytes();
    // Guards the copy below: the result needs 2852 bytes from 5080, so the block must reach at
    // least 7932.
    ASSERT_LE(5080 + result.size(), block.size());
    // Zero in this field means that a result follows at 5080. The test relies on block being the
    // config's own bytes, so that RestoreTable sees what is written here.
    std::memset(block.data() + 5076, 0, 4);
    std::memcpy(block.data() + 5080, result.data(), result.size());
    scene->RestoreTable();
    EXPECT_EQ(scene->HasPreviousResult(), 1);
    // Restoring makes the result available but does not open the panel by itself.
    EXPECT_EQ(scene->IsResultPanelUp(), 0);
    scene->OnButton(table::scene_event::kLastResult, engine::EventData {}, 0);
    EXPECT_EQ(scene->IsResultPanelUp(), 1);
    const std::vector<Text> texts = Texts();
    // 417 and 287 are the columns of chairs 3 and 2, the winner and the discarder of the restored
    // record.
    EXPECT_NE(std::find(texts.begin(), texts.end(), Text { 417, 215, "胡", kWhite }), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), Text { 287, 215, "放冲", kWhite }), texts.end());
    // Game data that say no result was played keep 上局 off.
    std::memset(block.data() + 5076, 1, 1);
    // The panel is still up, so this press closes it before the table is restored again.
    scene->OnButton(table::scene_event::kLastResult, engine::EventData {}, 0);
    scene->RestoreTable();
    EXPECT_EQ(scene->HasPreviousResult(), 0);
}

TEST_F(ResultPanelTest, LastResultDoesNothingBeforeAnyResult)
{
    Start();
    scene->OnButton(table::scene_event::kLastResult, engine::EventData {}, 0);
    EXPECT_EQ(scene->IsResultPanelUp(), 0);
    // Having no marks shows that the press did not even draw a panel, beyond its not being up.
    EXPECT_TRUE(scene->PanelMarks().empty());
}

} // namespace
} // namespace scenetest
