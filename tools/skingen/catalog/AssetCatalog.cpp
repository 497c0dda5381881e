/*
 * Builds the lists of pictures, sounds, texts and music that make up the skins, as data: it reads
 * and writes no files. Small helpers fill one PictureSpec each, and the group functions string
 * them together for the shared pictures, one table style, the framework skin, the program and the
 * lobby. AllPictures joins these groups, and AllFilePaths turns them into paths and adds sounds,
 * voices, music and text files. A picture added to a group therefore reaches both lists without
 * further changes, while a new group has to be joined there by hand.
 */
#include "tools/skingen/catalog/AssetCatalog.h"

#include <cstdio>

namespace assets {

namespace {

// The folder for pictures that do not depend on the table style; TablePictures builds its folder
// from the style's name instead.
constexpr std::string_view kCommon = "skins/Common";

// Width and height are those of the whole file, not of one cell. The texts are copied into the
// spec, so temporary strings such as the result of numbered may be passed. Cells and frames keep
// their defaults unless strip sets them.
PictureSpec picture(std::string_view folder, std::string_view file, std::string_view label, ColourRef key,
                    int width, int height, Transparency transparency, SizeRule rule = SizeRule::Exact)
{
    PictureSpec spec;
    spec.folder = std::string(folder);
    spec.file = std::string(file);
    spec.label = std::string(label);
    spec.key = key;
    spec.width = width;
    spec.height = height;
    spec.transparency = transparency;
    spec.size_rule = rule;
    return spec;
}

// Records how the picture is divided, cells side by side and frames one below the other. It does
// not touch the size, so the caller must already have multiplied it: nine dice frames of 106 are
// passed as 9 * 106 with cells = 9.
PictureSpec strip(PictureSpec spec, int cells, int frames = 1)
{
    spec.cells = cells;
    spec.frames = frames;
    return spec;
}

// A tile strip of 47 cells.
PictureSpec tiles(std::string_view folder, std::string_view file, std::string_view label, ColourRef key,
                  int cell_width, int cell_height, Transparency transparency)
{
    // The multiplication happens here, so callers give the size of one tile: 54 × 77 becomes a
    // strip 2538 wide and 77 high.
    return strip(picture(folder, file, label, key, kTileCells * cell_width, cell_height, transparency),
                 kTileCells);
}

// The format must hold exactly one %d. The result is cut at 63 bytes, which the short names here
// do not reach; "dice%d.bmp" with 3 gives "dice3.bmp".
std::string numbered(const char* format, int n)
{
    char text[64];
    std::snprintf(text, sizeof text, format, n);
    return text;
}

// The .pps image buttons: four states one below the other (normal, hover, pressed, disabled).
constexpr int kButtonStates = 4;

} // namespace

// The names serve as folder names for both pictures and music, so a further entry here adds a full
// set of table pictures and one music file to the lists. The list is built on the first call and
// the reference stays valid afterwards.
const std::vector<std::string>& TableStyles()
{
    static const std::vector<std::string> styles { "Classic", "Ocean" };
    return styles;
}

std::vector<PictureSpec> CommonPictures()
{
    using T = Transparency;
    std::vector<PictureSpec> list;
    // Twelve strips of nine frames, each file 954 × 99. Unlike most pictures in this group they
    // carry a key colour, and no alpha.
    for (int n = 1; n <= 12; ++n)
        list.push_back(strip(picture(kCommon, numbered("dice%d.bmp", n), numbered("骰子%d", n), kKeyBlue,
                                     9 * 106, 99, T::KeyOnly),
                             9));
    list.push_back(picture(kCommon, "start.bmp", "开始", kKeyAsDecoded, 80, 30, T::Alpha));
    list.push_back(picture(kCommon, "AskKanPai.bmp", "看牌", kKeyAsDecoded, 80, 30, T::Alpha));
    // Ten digits share 80 pixels, so each is 8 wide, the size ClockDigits draws.
    list.push_back(strip(picture(kCommon, "clock_digit.bmp", "数字", kKeyGreen, 80, 17, T::KeyOnly), 10));
    list.push_back(strip(picture(kCommon, "dnxb.png", "东南西北", kKeyAsDecoded, 4 * 59, 61, T::Alpha), 4));
    // Cells of 30: 0 the dealer mark, 1 the stake icon, 2-5 音乐 换肤 排序 托管.
    list.push_back(strip(picture(kCommon, "buff.bmp", "BUFF", kKeyAsDecoded, 6 * 30, 30, T::Alpha), 6));
    list.push_back(
        picture(kCommon, "arrowhead.bmp", "系统栏箭头", kKeyAsDecoded, 16, 30, T::Alpha, SizeRule::Minimum));
    list.push_back(
        picture(kCommon, "Autoplay.bmp", "托管", kKeyAsDecoded, 220, 44, T::Alpha, SizeRule::Minimum));
    list.push_back(picture(kCommon, "hu.bmp", "胡牌", kKeyAsDecoded, 120, 80, T::Alpha, SizeRule::Minimum));
    list.push_back(
        picture(kCommon, "note.bmp", "说明板", kKeyAsDecoded, 128, 40, T::Alpha, SizeRule::Minimum));
    list.push_back(picture(kCommon, "hand.png", "手", kKeyAsDecoded, 48, 48, T::Alpha, SizeRule::Minimum));
    // The particle cell the scene uses lies at x 80.
    list.push_back(strip(picture(kCommon, "partical.png", "粒子", kKeyAsDecoded, 5 * 20, 20, T::Alpha), 5));
    // One cell across and four states down, each 46 × 24, so a file is 96 high. The file's name is
    // the button's text, and the label stays empty.
    for (const char* name : { "音乐", "换肤", "排序", "托管", "截图", "上局" })
        list.push_back(strip(picture(kCommon, std::string(name) + ".pps", "", kKeyAsDecoded, 46,
                                     kButtonStates * 24, T::Alpha, SizeRule::Minimum),
                             1, kButtonStates));
    // Kept apart from the loop above because its states are larger, 80 × 30, which makes the file
    // 120 high.
    list.push_back(strip(
        picture(kCommon, "确定.pps", "", kKeyAsDecoded, 80, kButtonStates * 30, T::Alpha, SizeRule::Minimum),
        1, kButtonStates));
    list.push_back(
        picture(kCommon, "流局.pps", "流局图标", kKeyAsDecoded, 64, 53, T::Alpha, SizeRule::Minimum));
    list.push_back(picture(kCommon, "结果自摸.pps", "结果自摸图标", kKeyAsDecoded, 64, 53, T::Alpha));
    list.push_back(picture(kCommon, "结果胡.pps", "结果胡图标", kKeyAsDecoded, 52, 53, T::Alpha));
    return list;
}

// The same list for each style, differing in the folder alone. The name is not checked against
// TableStyles; an unknown one yields paths in a folder of that name.
std::vector<PictureSpec> TablePictures(std::string_view style)
{
    using T = Transparency;
    const std::string folder = "skins/" + std::string(style);
    const ColourRef key = kKeyAsDecoded;
    std::vector<PictureSpec> list;
    list.push_back(picture(folder, "TableCloth0.bmp", "桌面", key, 128, 128, T::Opaque, SizeRule::Minimum));
    // A single back has the size of one cell in the face strip of the same number: 22 × 23 here
    // and in mj_small0, 17 × 27 in the pair numbered 1. Change both together.
    list.push_back(picture(folder, "mj_smallback0.bmp", "牌墙背面0", key, 22, 23, T::Alpha));
    list.push_back(picture(folder, "mj_smallback1.bmp", "牌墙背面1", key, 17, 27, T::Alpha));
    list.push_back(tiles(folder, "mj_small0.bmp", "牌墙正面0", key, 22, 23, T::Alpha));
    list.push_back(tiles(folder, "mj_small1.bmp", "牌墙正面1", key, 17, 27, T::Alpha));
    // These two match the cells of the middle strips: 33 × 32 for numbers 0 and 2, 26 × 36 for 1
    // and 3.
    list.push_back(picture(folder, "mj_back0.bmp", "背面0", key, 33, 32, T::Alpha));
    list.push_back(picture(folder, "mj_back1.bmp", "背面1", key, 26, 36, T::Alpha));
    // The large tiles come in two sizes, 42 × 60 and 54 × 77. The joker mark further down has the
    // larger size, so it covers a cell of the second strip exactly.
    list.push_back(tiles(folder, "mj_large800.bmp", "正面大图", key, 42, 60, T::Alpha));
    list.push_back(tiles(folder, "mj_large1024.bmp", "正面大图", key, 54, 77, T::Alpha));
    list.push_back(tiles(folder, "mj_middle0.bmp", "正面中图0", key, 33, 32, T::Alpha));
    list.push_back(tiles(folder, "mj_middle1.bmp", "正面中图1", key, 26, 36, T::Alpha));
    list.push_back(tiles(folder, "mj_middle2.bmp", "正面中图2", key, 33, 32, T::Alpha));
    list.push_back(tiles(folder, "mj_middle3.bmp", "正面中图3", key, 26, 36, T::Alpha));
    // The side pictures 0 and 2 share one size, 19 × 49, while number 1 is wider and lower at 26 ×
    // 37.
    list.push_back(picture(folder, "mj_side0.bmp", "侧面0", key, 19, 49, T::Alpha));
    list.push_back(picture(folder, "mj_side1.bmp", "侧面1", key, 26, 37, T::Alpha));
    list.push_back(picture(folder, "mj_side2.bmp", "侧面2", key, 19, 49, T::Alpha));
    list.push_back(picture(folder, "clock.bmp", "计时钟", key, 65, 65, T::Alpha));
    // Eight cells of 56, so the file is 448 wide; each is smaller than the clock face of 65.
    list.push_back(strip(picture(folder, "clock_hand.bmp", "钟指针", key, 8 * 56, 56, T::Alpha), 8));
    list.push_back(picture(folder, "mj_joker.bmp", "财神", key, 54, 77, T::Alpha));
    // Five claim cells of 40 (碰 杠 吃 胡 过) and two more: 吃 shows five cells from x 80 while the
    // player picks the tiles of a chow.
    list.push_back(strip(picture(folder, "PGCHG.png", "碰杠吃胡过", key, 7 * 40, 40, T::Alpha), 7));
    // The three pieces of a bar have one height, 48 here and 36 for the second bar, so that they
    // fit side by side. The ends have alpha, while the middle piece is opaque.
    list.push_back(picture(folder, "frame0_left.bmp", "操作栏左", key, 14, 48, T::Alpha, SizeRule::Minimum));
    list.push_back(picture(folder, "frame0_main.bmp", "操作栏中", key, 48, 48, T::Opaque, SizeRule::Minimum));
    list.push_back(picture(folder, "frame0_right.bmp", "操作栏右", key, 14, 48, T::Alpha, SizeRule::Minimum));
    list.push_back(picture(folder, "frame1_left.bmp", "系统栏左", key, 10, 36, T::Alpha, SizeRule::Minimum));
    list.push_back(picture(folder, "frame1_main.bmp", "系统栏中", key, 36, 36, T::Opaque, SizeRule::Minimum));
    list.push_back(picture(folder, "frame1_right.bmp", "系统栏右", key, 10, 36, T::Alpha, SizeRule::Minimum));
    list.push_back(picture(folder, "结算.pps", "结算", key, 566, 465, T::Alpha));
    return list;
}

// Pairs each name with a file of the same title. FrameworkSkinPictures lists a picture for each of
// these files, so an entry added here needs one there; skin.ico is listed there and not here, as
// it is no bitmap.
std::vector<SkinBitmap> FrameworkSkinBitmaps()
{
    std::vector<SkinBitmap> list;
    for (const char* name :
         { "CommDlgBK",  "SplitterVerBK", "SplitterHorBK", "OperateBK",     "MJ_ZHUANG",     "TableCloth",
           "CLOCK",      "CLOCK_HAND",    "CLOCK_DIGIT",   "MJ_SMALLBACK0", "MJ_SMALLBACK1", "MJ_BACK0",
           "MJ_BACK1",   "MJ_LARGE1",     "MJ_LARGE2",     "MJ_MIDDLE0",    "MJ_MIDDLE1",    "MJ_MIDDLE2",
           "MJ_MIDDLE3", "MJ_SIDE0",      "MJ_SIDE1",      "MJ_SIDE2",      "MJ_SMALL0",     "MJ_SMALL1",
           "MJ_JOKER",   "MJ_HU" })
        list.push_back({ name, std::string(name) + ".bmp" });
    for (int n = 1; n <= 12; ++n)
        list.push_back({ numbered("DICE%d", n), numbered("DICE%d.bmp", n) });
    // Taken from the button list rather than typed again, so names and pictures of the buttons
    // stay in step.
    for (const SkinButtonPicture& button : SkinButtonPictures())
        list.push_back({ button.name, button.name + ".bmp" });
    return list;
}

// The shared source for the skin's buttons: name, number, and the width and height of one state.
// FrameworkSkinBitmaps uses the names, and FrameworkSkinPictures the names and sizes.
std::vector<SkinButtonPicture> SkinButtonPictures()
{
    const int w = kOperateButtonWidth, h = kOperateButtonHeight;
    const int sw = kStripButtonWidth, sh = kStripButtonHeight;
    return { { "OperateRules", 1001, w, h },   { "OperateSettings", 1002, w, h },
             { "OperateSpare", 1003, w, h },   { "OperateLeave", 1004, w, h },
             { "AdvertScores", 1815, sw, sh }, { "AdvertPage", 1816, sw, sh } };
}

std::vector<PictureSpec> FrameworkSkinPictures()
{
    using T = Transparency;
    const std::string_view f = kFrameworkSkinFolder;
    // Tiles and dice in this group use the blue key, the clock pictures the green one. The artwork
    // must not contain the exact key colour of its own file, or those spots would turn
    // transparent.
    const ColourRef blue = kKeyBlue;
    const ColourRef green = kKeyGreen;
    std::vector<PictureSpec> list;
    list.push_back(picture(f, "CommDlgBK.bmp", "", kKeyAsDecoded, 310, 73, T::Opaque, SizeRule::Minimum));
    // Splitter strips whose rows (vertical bars) and columns (horizontal bars) all differ, so that
    // where the tiling starts shows.
    list.push_back(picture(f, "SplitterVerBK.bmp", "", kKeyAsDecoded, 8, 4, T::Opaque));
    list.push_back(picture(f, "SplitterHorBK.bmp", "", kKeyAsDecoded, 4, 6, T::Opaque));
    list.push_back(picture(f, "OperateBK.bmp", "", kKeyAsDecoded, 32, 32, T::Opaque, SizeRule::Minimum));
    // Four cells of 24 side by side. It is marked KeyOnly although the key is given as
    // kKeyAsDecoded, unlike the blue and green files below.
    list.push_back(strip(picture(f, "MJ_ZHUANG.bmp", "", kKeyAsDecoded, 4 * 24, 24, T::KeyOnly), 4));
    list.push_back(picture(f, "TableCloth.bmp", "", kKeyAsDecoded, 256, 256, T::Opaque, SizeRule::Minimum));
    list.push_back(picture(f, "CLOCK.bmp", "", green, 65, 65, T::KeyOnly));
    list.push_back(strip(picture(f, "CLOCK_HAND.bmp", "", green, 8 * 56, 56, T::KeyOnly), 8));
    list.push_back(strip(picture(f, "CLOCK_DIGIT.bmp", "", green, 80, 17, T::KeyOnly), 10));
    list.push_back(picture(f, "MJ_SMALLBACK0.bmp", "", blue, 22, 23, T::KeyOnly));
    // One pixel lower than its counterpart in the table styles, 26 against 27, and so is MJ_SMALL1
    // below. The two sets cannot share their sizes.
    list.push_back(picture(f, "MJ_SMALLBACK1.bmp", "", blue, 17, 26, T::KeyOnly));
    list.push_back(picture(f, "MJ_BACK0.bmp", "", blue, 33, 32, T::KeyOnly));
    list.push_back(picture(f, "MJ_BACK1.bmp", "", blue, 26, 36, T::KeyOnly));
    // Both large strips have cells of 42 × 60 here, where the table styles have two different
    // sizes. The joker and winning marks below have this size too.
    list.push_back(tiles(f, "MJ_LARGE1.bmp", "", blue, 42, 60, T::KeyOnly));
    list.push_back(tiles(f, "MJ_LARGE2.bmp", "", blue, 42, 60, T::KeyOnly));
    list.push_back(tiles(f, "MJ_MIDDLE0.bmp", "", blue, 33, 32, T::KeyOnly));
    list.push_back(tiles(f, "MJ_MIDDLE1.bmp", "", blue, 26, 36, T::KeyOnly));
    list.push_back(tiles(f, "MJ_MIDDLE2.bmp", "", blue, 33, 32, T::KeyOnly));
    list.push_back(tiles(f, "MJ_MIDDLE3.bmp", "", blue, 26, 36, T::KeyOnly));
    list.push_back(picture(f, "MJ_SIDE0.bmp", "", blue, 19, 49, T::KeyOnly));
    list.push_back(picture(f, "MJ_SIDE1.bmp", "", blue, 26, 37, T::KeyOnly));
    list.push_back(picture(f, "MJ_SIDE2.bmp", "", blue, 19, 49, T::KeyOnly));
    list.push_back(tiles(f, "MJ_SMALL0.bmp", "", blue, 22, 23, T::KeyOnly));
    list.push_back(tiles(f, "MJ_SMALL1.bmp", "", blue, 17, 26, T::KeyOnly));
    list.push_back(picture(f, "MJ_JOKER.bmp", "", blue, 42, 60, T::KeyOnly));
    list.push_back(picture(f, "MJ_HU.bmp", "", blue, 42, 60, T::KeyOnly));
    // The same frames as the shared dice, but with upper-case names and in the framework's folder.
    for (int n = 1; n <= 12; ++n)
        list.push_back(strip(picture(f, numbered("DICE%d.bmp", n), "", blue, 9 * 106, 99, T::KeyOnly), 9));
    list.push_back(picture(f, "skin.ico", "", kKeyAsDecoded, 32, 32, T::Alpha));
    // The states lie side by side, not one below the other as in the .pps buttons, so the width is
    // multiplied and the height is that of one state.
    for (const SkinButtonPicture& button : SkinButtonPictures())
        list.push_back(strip(picture(f, button.name + ".bmp", "", kKeyAsDecoded,
                                     kButtonStateCells * button.cell_width, button.cell_height, T::Alpha),
                             kButtonStateCells));
    return list;
}

// Three pictures from two folders. The bitmap has the portrait key, the same as the lobby's
// portraits, while the two PNG files use alpha.
std::vector<PictureSpec> ProgramPictures()
{
    return { picture("res/icon", "151.png", "", kKeyAsDecoded, 32, 32, Transparency::Alpha),
             picture("res/icon", "152.png", "", kKeyAsDecoded, 16, 16, Transparency::Alpha),
             picture("res/bitmap", "162.bmp", "", kKeyPortrait, 32, 32, Transparency::KeyOnly) };
}

// Two runs with both ends included, 16 and 9 numbers, so 25 in all. The numbers between the runs
// have no sound.
std::vector<int> ProgramSoundIds()
{
    std::vector<int> ids;
    for (int id = 29000; id <= 29015; ++id)
        ids.push_back(id);
    for (int id = 29100; id <= 29108; ++id)
        ids.push_back(id);
    return ids;
}

// The number is the file's title: 29000 gives "res/sound/29000.wav". It is not checked against
// ProgramSoundIds.
std::string ProgramSoundPath(int id)
{
    return numbered("res/sound/%d.wav", id);
}

const std::vector<VoiceFolder>& VoiceFolders()
{
    // The first value is the directory below "sound/" in which AllFilePaths expects a full set of
    // voice lines; the second repeats the digit the name begins with.
    static const std::vector<VoiceFolder> folders {
        { "0-male-low", 0, "m3", 30 },
        { "0-male-high", 0, "m1", 62 },
        { "1-female-low", 1, "f2", 45 },
        { "1-female-high", 1, "f4", 75 },
    };
    return folders;
}

// Encodes a tile as suit times ten plus value: 1-9, 11-19, 21-29 for the suits and 31-37 for the
// honours, 34 kinds in all. Flowers are left out. No kind ends in 0, which VoiceLines relies on
// when it subtracts one for its arrays.
std::vector<int> VoicedTileKinds()
{
    std::vector<int> kinds;
    for (int suit = 0; suit < 3; ++suit)
        for (int value = 1; value <= 9; ++value)
            kinds.push_back(suit * 10 + value);
    for (int value = 1; value <= 7; ++value)
        kinds.push_back(30 + value);
    return kinds;
}

std::vector<VoiceLine> VoiceLines()
{
    // The eleven calls come first, each with a file title and the words spoken. Titles that differ
    // by a digit may share the same words, as peng0 and peng1 do.
    std::vector<VoiceLine> lines {
        { "peng0", "碰" }, { "peng1", "碰" },  { "gang0", "杠" }, { "gang1", "暗杠" },
        { "gang2", "杠" }, { "chi0", "吃" },   { "chi1", "吃" },  { "hu0", "胡" },
        { "hu1", "胡了" }, { "hua0", "补花" }, { "hua1", "花" },
    };
    static const char* const numerals[] = { "一", "二", "三", "四", "五", "六", "七", "八", "九" };
    // The order must follow the suit digit of the tile kinds: 0 characters, 1 bamboos, 2 dots.
    static const char* const suits[] = { "万", "条", "筒" };
    static const char* const honours[] = { "东风", "南风", "西风", "北风", "红中", "发财", "白板" };
    for (int kind : VoicedTileKinds()) {
        // Takes the kind apart again: 25 is suit 2, value 5 and gives 五筒; 33 is suit 3, value 3
        // and gives 西风.
        const int suit = kind / 10;
        const int value = kind % 10;
        std::string words;
        // The one of bamboos is spoken by its own name, 幺鸡, rather than as numeral and suit.
        if (suit < 3)
            words = kind == 11 ? std::string("幺鸡") : std::string(numerals[value - 1]) + suits[suit];
        else
            words = honours[value - 1];
        // The kind itself is the file title, so 25 ends up as "25.wav". With the calls this makes
        // 45 lines.
        lines.push_back({ std::to_string(kind), words });
    }
    return lines;
}

// Music lies beside the voice folders under "sound/", in a folder named after the style, for
// example "sound/Ocean/default.mp3".
std::string MusicPath(std::string_view style)
{
    return "sound/" + std::string(style) + "/default.mp3";
}

std::vector<int> PortraitNumbers()
{
    return { 0, 1, 2, 3, 5, 6, 7, 8 }; // 4 and 9 are missing
}

std::vector<PictureSpec> LobbyPictures()
{
    std::vector<PictureSpec> list;
    // One picture per existing number, so the gaps in the numbering carry over to the files: there
    // is no "4_0.bmp".
    for (int n : PortraitNumbers())
        list.push_back(picture(kPortraitFolder, numbered("%d_0.bmp", n), "", kKeyPortrait, 32, 32,
                               Transparency::KeyOnly));
    // Faces are counted from 1 and the last number is included, so kFaceCount is also the number
    // of files.
    for (int n = 1; n <= kFaceCount; ++n)
        list.push_back(
            picture(kFaceFolder, numbered("%d.bmp", n), "", kKeyAsDecoded, 20, 20, Transparency::Opaque));
    return list;
}

// The user's number is the file's title, so 7 gives "/temp/7.dat" below the lobby folder.
std::string UserDataPath(int user_id)
{
    return std::string(kLobbyFolder) + numbered("/temp/%d.dat", user_id);
}

// Files with neither picture nor sound. They have no PictureSpec and reach AllFilePaths through
// this list alone.
std::vector<std::string> TextFilePaths()
{
    return { std::string(kFrameworkSkinFolder) + "/skin.ini", std::string(kFaceFolder) + "/face.ini",
             UserDataPath(kLobbyUserId) };
}

// The order is fixed: shared pictures, then each style's set, then framework, program and lobby.
// Nothing removes duplicates, so two groups must not name the same file.
std::vector<PictureSpec> AllPictures()
{
    std::vector<PictureSpec> all = CommonPictures();
    for (const std::string& style : TableStyles()) {
        // Kept in a variable because both iterators have to come from the same vector; two calls
        // would return two separate ones.
        auto table = TablePictures(style);
        all.insert(all.end(), table.begin(), table.end());
    }
    // These three functions take no arguments and have the same return type, so they can be called
    // through one pointer. TablePictures needs a style and has a loop of its own.
    for (auto* group : { FrameworkSkinPictures, ProgramPictures, LobbyPictures }) {
        auto more = group();
        all.insert(all.end(), more.begin(), more.end());
    }
    return all;
}

// Gathers the path of each file in the catalog, relative to a common root: pictures, program
// sounds, voices, music and texts. A new kind of file has to be added here as well, or it will be
// absent from the result.
std::vector<std::string> AllFilePaths()
{
    std::vector<std::string> paths;
    for (const PictureSpec& spec : AllPictures())
        paths.push_back(spec.path());
    for (int id : ProgramSoundIds())
        paths.push_back(ProgramSoundPath(id));
    // Each voice folder holds the full set of lines, so four folders of 45 lines give 180 files,
    // such as "sound/1-female-low/25.wav".
    for (const VoiceFolder& folder : VoiceFolders())
        for (const VoiceLine& line : VoiceLines())
            paths.push_back("sound/" + folder.name + "/" + line.file_title + ".wav");
    for (const std::string& style : TableStyles())
        paths.push_back(MusicPath(style));
    for (const std::string& text : TextFilePaths())
        paths.push_back(text);
    return paths;
}

} // namespace assets
