/*
 * Turns catalogue entries into files on disk: pictures, ini texts, tones, music and spoken lines.
 * For a picture, MakePictures walks the catalogue lists, a paint_ function picks a painter by file
 * name, and write_picture checks the size and picks the file format. A name without a painter
 * raises an exception, which ends the step rather than leave a gap unnoticed. Catalogue paths are
 * GBK and pass through disk_path to become UTF-8 paths below out_dir. Music and voices come from
 * outside programs started with RunProgram, while the other files are written from memory.
 */
#include "tools/skingen/Generator.h"

#include "platform/Gbk.h"
#include "tools/skingen/PaneButtonArt.h"
#include "tools/skingen/PictureFile.h"
#include "tools/skingen/SkinArt.h"
#include "tools/skingen/SoundArt.h"
#include "tools/skingen/StyleLook.h"
#include "tools/skingen/TableArt.h"
#include "tools/skingen/TileArt.h"
#include "tools/skingen/catalog/AssetCatalog.h"

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <stdexcept>

namespace skingen {

namespace {

using assets::PictureSpec;
using assets::Transparency;

std::string disk_path(const GeneratorOptions& options, std::string_view gbk_relative)
{
    return options.out_dir + "/" + gbk::to_utf8(gbk_relative);
}

bool ends_with(std::string_view text, std::string_view tail)
{
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

void write_picture(const GeneratorOptions& options, const PictureSpec& spec, const QImage& painted)
{
    // Some painters take no size, such as ClockFace, so a mismatch with the catalogue is caught
    // here before anything is written.
    if (painted.width() != spec.width || painted.height() != spec.height)
        throw std::runtime_error("painted " + spec.path() + " at the wrong size");
    const std::string path = disk_path(options, spec.path());
    const std::string& file = spec.file;
    // The extension decides first; transparency matters just for the names left over, which go out
    // as BMP. A key-only picture passes through KeyedCopy with its key, an opaque one is written
    // directly as 24 bits, and the rest go out with 32 bits.
    if (ends_with(file, ".png"))
        WritePng(painted, path);
    else if (ends_with(file, ".pps"))
        WritePps(painted, spec.frames, path);
    else if (ends_with(file, ".ico"))
        WriteIco(painted, path);
    else if (spec.transparency == Transparency::KeyOnly)
        WriteBmp24(KeyedCopy(painted, spec.key), path);
    else if (spec.transparency == Transparency::Opaque)
        WriteBmp24(painted, path);
    else
        // The banner is drawn into a plane keyed on magenta, so its clear pixels hold magenta too.
        WriteBmp32(painted, path, file == "Autoplay.bmp" ? ClearPixels::Magenta : ClearPixels::Spread);
}

LyingTile middle_tile(int orientation)
{
    // Orientation k is screen seat k's: 0 the left seat, 1 the opposite, 2 the right, 3 the own.
    switch (orientation) {
    case 0:
        return { 33, 21, 11, FaceTurn::Right };
    case 1:
        return { 26, 25, 11, FaceTurn::Down };
    case 2:
        return { 33, 21, 11, FaceTurn::Left };
    default:
        return { 26, 25, 11, FaceTurn::Up };
    }
}

// The height splits into two numbers that add up to it again: a picture 38 high gives 28 and 10.
// Orientations other than 0 share the side-wall shape.
LyingTile wall_tile(int orientation, int height)
{
    // The top and bottom walls lie across the table, the side walls along it.
    return orientation == 0 ? LyingTile { 22, height - 10, 10, FaceTurn::Up }
                            : LyingTile { 17, height - 10, 10, FaceTurn::Right };
}

// The picture of one table-style file, at the catalog's size.
QImage paint_table_picture(const StyleLook& look, const PictureSpec& spec)
{
    const std::string& f = spec.file;
    const int h = spec.height;
    if (f.rfind("TableCloth", 0) == 0)
        return TableCloth(look, spec.width, h);
    // mj_smallback must be tested before mj_small, which is a prefix of it, or backs would be
    // painted by LyingStrip. The character five from the end is the digit before a four-character
    // extension: MJ_SMALL1.bmp gives '1', and taking '0' off makes it 1. Comparisons are
    // case-sensitive, so both spellings are listed.
    if (f.rfind("mj_smallback", 0) == 0 || f.rfind("MJ_SMALLBACK", 0) == 0)
        return LyingBack(look, wall_tile(f[f.size() - 5] - '0', h));
    if (f.rfind("mj_small", 0) == 0 || f.rfind("MJ_SMALL", 0) == 0)
        return LyingStrip(look, wall_tile(f[f.size() - 5] - '0', h));
    if (f.rfind("mj_back", 0) == 0 || f.rfind("MJ_BACK", 0) == 0)
        return LyingBack(look, middle_tile(f[f.size() - 5] == '0' ? 0 : 1));
    if (f.rfind("mj_large", 0) == 0 || f == "MJ_LARGE1.bmp")
        return UprightStrip(look, spec.cell_width(), h);
    if (f == "MJ_LARGE2.bmp")
        return Dimmed(UprightStrip(look, spec.cell_width(), h));
    if (f.rfind("mj_middle", 0) == 0 || f.rfind("MJ_MIDDLE", 0) == 0)
        return LyingStrip(look, middle_tile(f[f.size() - 5] - '0'));
    if (f.rfind("mj_side", 0) == 0 || f.rfind("MJ_SIDE", 0) == 0) {
        const char n = f[f.size() - 5];
        if (n == '1')
            return StandingTile(look, StandingSide::Opposite, spec.width, h, 12);
        return StandingTile(look, n == '0' ? StandingSide::Left : StandingSide::Right, spec.width, h, 23);
    }
    if (f == "clock.bmp" || f == "CLOCK.bmp")
        return ClockFace(look);
    if (f == "clock_hand.bmp" || f == "CLOCK_HAND.bmp")
        return ClockHands();
    if (f == "mj_joker.bmp" || f == "MJ_JOKER.bmp")
        return JokerMark(spec.width, h);
    if (f == "MJ_HU.bmp")
        return WinningMark(spec.width, h);
    if (f == "PGCHG.png")
        return ClaimButtons();
    if (f.rfind("frame", 0) == 0) {
        // A name with neither left nor right in it is taken as the middle piece, so no frame name
        // reaches the exception below.
        const BarPart part = f.find("left") != std::string::npos    ? BarPart::Left
                             : f.find("right") != std::string::npos ? BarPart::Right
                                                                    : BarPart::Middle;
        return BarPiece(look, part, spec.width, h);
    }
    if (f == "结算.pps")
        return ResultPanel(look, spec.width, h);
    throw std::runtime_error("no painter for " + spec.path());
}

QImage paint_common_picture(const PictureSpec& spec)
{
    const std::string& f = spec.file;
    int dice = 0;
    // sscanf returns 1 as soon as the number is read. Numbers 1 to 6 are the faces in order, and 7
    // upwards repeat them with the second argument true: dice8.bmp gives (8 - 1) % 6 + 1 = 2 and
    // true.
    if (std::sscanf(f.c_str(), "dice%d.bmp", &dice) == 1 || std::sscanf(f.c_str(), "DICE%d.bmp", &dice) == 1)
        return DiceStrip((dice - 1) % 6 + 1, dice > 6);
    // Built once, on the first call, and looked up by the exact file name, so both spellings of
    // the digit strip need an entry.
    static const std::map<std::string, std::function<QImage(const PictureSpec&)>> painters {
        { "start.bmp",
          [](const PictureSpec& s) { return PlainButton("开始", QColor(30, 150, 70), s.width, s.height); } },
        { "AskKanPai.bmp",
          [](const PictureSpec& s) { return PlainButton("看牌", QColor(40, 100, 200), s.width, s.height); } },
        { "clock_digit.bmp", [](const PictureSpec&) { return ClockDigits(); } },
        { "CLOCK_DIGIT.bmp", [](const PictureSpec&) { return ClockDigits(); } },
        { "dnxb.png", [](const PictureSpec&) { return WindMarks(); } },
        { "buff.bmp", [](const PictureSpec&) { return BuffIcons(); } },
        { "arrowhead.bmp", [](const PictureSpec&) { return ArrowHead(); } },
        { "Autoplay.bmp", [](const PictureSpec& s) { return AutoplayBanner(s.width, s.height); } },
        { "hu.bmp", [](const PictureSpec& s) { return WinPicture(s.width, s.height); } },
        { "note.bmp", [](const PictureSpec& s) { return NoteBoard(s.width, s.height); } },
        { "hand.png", [](const PictureSpec& s) { return HandPointer(s.width, s.height); } },
        { "partical.png", [](const PictureSpec&) { return Particles(); } },
        { "流局.pps",
          [](const PictureSpec& s) { return Seal("流局", QColor(90, 110, 150), s.width, s.height); } },
        { "结果自摸.pps",
          [](const PictureSpec& s) { return Seal("自摸", QColor(210, 40, 30), s.width, s.height); } },
        { "结果胡.pps",
          [](const PictureSpec& s) { return Seal("胡", QColor(210, 40, 30), s.width, s.height); } },
        { "确定.pps",
          [](const PictureSpec& s) {
              return StateButton("确定", QColor(200, 130, 30), s.width, s.frame_height());
          } },
    };
    // The map is asked before the general .pps rule below, so 确定.pps keeps its own colour instead
    // of the tool buttons' blue.
    const auto found = painters.find(f);
    if (found != painters.end())
        return found->second(spec);
    if (ends_with(f, ".pps") && spec.frames == 4) // the tool buttons, labelled by their titles
        return StateButton(f.substr(0, f.size() - 4), QColor(60, 110, 170), spec.width, spec.frame_height());
    throw std::runtime_error("no painter for " + spec.path());
}

QImage paint_framework_picture(const PictureSpec& spec)
{
    const std::string& f = spec.file;
    if (f == "CommDlgBK.bmp")
        return DialogBackground(spec.width, spec.height);
    if (f == "SplitterVerBK.bmp")
        return SplitterVertical(spec.width, spec.height);
    if (f == "SplitterHorBK.bmp")
        return SplitterHorizontal(spec.width, spec.height);
    if (f == "OperateBK.bmp")
        return OperateBackground(spec.width, spec.height);
    if (f == "MJ_ZHUANG.bmp")
        return DealerMarks();
    if (f == "skin.ico")
        return SkinIcon();
    static const std::map<std::string, PaneButton> buttons {
        { "OperateRules.bmp", PaneButton::Rules },    { "OperateSettings.bmp", PaneButton::Settings },
        { "OperateSpare.bmp", PaneButton::Spare },    { "OperateLeave.bmp", PaneButton::Leave },
        { "AdvertPage.bmp", PaneButton::AdvertPage }, { "AdvertScores.bmp", PaneButton::Scores },
    };
    // A name missing from this map is no error yet: it goes on to the dice and digit test, then to
    // the table painter, which throws for names it does not know.
    if (const auto button = buttons.find(f); button != buttons.end())
        return PaneButtonStates(button->second, spec.cell_width(), spec.height);
    // Upper-case dice and digits are picked out here since paint_table_picture has no branch for
    // them and would throw.
    if (f.rfind("DICE", 0) == 0 || f == "CLOCK_DIGIT.bmp")
        return paint_common_picture(spec);
    // The drawn table's bitmaps are the Classic style's pictures under the names the skin serves.
    return paint_table_picture(LookOf(assets::TableStyles().front()), spec);
}

QImage paint_lobby_picture(const PictureSpec& spec)
{
    int n = 0;
    // The pattern "%d.bmp" would also accept 5_0.bmp, since sscanf counts the number before it
    // compares the rest, so the folder has to tell portraits from faces.
    if (spec.folder == assets::kPortraitFolder && std::sscanf(spec.file.c_str(), "%d_0.bmp", &n) == 1)
        return Portrait(n);
    if (spec.folder == assets::kFaceFolder && std::sscanf(spec.file.c_str(), "%d.bmp", &n) == 1)
        return Face(n);
    throw std::runtime_error("no painter for " + spec.path());
}

QImage paint_program_picture(const PictureSpec& spec)
{
    if (spec.file == "151.png" || spec.file == "162.bmp")
        return DefaultPortrait();
    if (spec.file == "152.png")
        return FaceButtonIcon();
    throw std::runtime_error("no painter for " + spec.path());
}

// Text files hold GBK with CRLF line ends, as the profile reader expects.
void write_text(const GeneratorOptions& options, std::string_view gbk_relative,
                const std::vector<std::string>& lines)
{
    // The lines must already be GBK, since nothing is converted here. The last line ends in CRLF
    // too.
    std::string bytes;
    for (const std::string& line : lines)
        bytes += line + "\r\n";
    WriteBytes(disk_path(options, gbk_relative), bytes);
}

void write_skin_ini(const GeneratorOptions& options)
{
    std::vector<std::string> lines {
        "[SKIN]",
        "Name=翠绿经典",
        "",
        "[DLGBAR]",
        "AdvertLeft=3",
        "AdvertTop=3",
        "BTNWidth=" + std::to_string(assets::kOperateButtonWidth),
        "BTNHeight=" + std::to_string(assets::kOperateButtonHeight),
        "",
        "[BitmapResource]",
        "DlgBarBKLeftWidth=0",
    };
    // [BitmapResource] is the section still open at this point, so the catalogue's bitmaps must be
    // added before `rest`, which starts new sections.
    for (const assets::SkinBitmap& bitmap : assets::FrameworkSkinBitmaps())
        lines.push_back(bitmap.name + "=" + bitmap.file);
    const std::vector<std::string> rest {
        "",
        "[JPGResource]",
        "",
        "[FRAMECOLOR]",
        "LeftIn=0 0 0",
        "LeftOut=128 128 128",
        "RightIn=212 208 200",
        "RightOut=255 255 255",
        "",
        "[SPLITTER]",
        "VerWidth=8",
        "HorHeight=6",
        "",
        "[CommColors]",
        "WaitBarfg=46 70 26",
        "WaitBarbg=115 148 66",
        "TableColor=0 64 0",
        "",
        // The colours the skin library gives the windows.
        "[Palette]",
        "Window=232 240 226",
        "WindowText=20 40 20",
        "Base=250 252 246",
        "Text=16 30 16",
        "Button=206 222 198",
        "ButtonText=20 40 20",
        "Highlight=46 110 60",
        "HighlightText=255 255 255",
    };
    lines.insert(lines.end(), rest.begin(), rest.end());
    write_text(options, std::string(assets::kFrameworkSkinFolder) + "/skin.ini", lines);
}

void write_face_ini(const GeneratorOptions& options)
{
    static const char* const moods[] = { "微笑", "大笑", "难过", "惊讶", "无语", "眨眼", "害羞", "生气" };
    static const char* const shades[] = { "", "(粉)", "(蓝)", "(绿)", "(紫)" };
    std::vector<std::string> lines { "[Remark]" };
    // The mood changes with each face and the shade after eight: 1 is 微笑, 9 is 微笑(粉), 10 is 大笑(粉).
    // With 8 moods and 5 shades, names would repeat from 41 on.
    for (int n = 1; n <= assets::kFaceCount; ++n)
        lines.push_back(std::to_string(n) + "=" + moods[(n - 1) % 8] + shades[((n - 1) / 8) % 5]);
    write_text(options, std::string(assets::kFaceFolder) + "/face.ini", lines);
}

// COLORREF keeps red in the lowest byte, then green, then blue: 255 is pure red, 32768 is 128 *
// 256, a green of 128, and 10715996 is red 92, green 131, blue 163.
void write_user_data(const GeneratorOptions& options)
{
    // Colours as COLORREF numbers: friends green, known players brown-blue, unwelcome red.
    write_text(options, assets::UserDataPath(assets::kLobbyUserId),
               { "[PLAYER]", "FriendColor=32768", "KnowColor=10715996", "UnwelcomeColor=255" });
}

} // namespace

// The lists are walked one after another and the ini files come last, so an exception from a
// picture leaves them unwritten. Pictures finished before it stay on disk.
void MakePictures(const GeneratorOptions& options)
{
    for (const PictureSpec& spec : assets::CommonPictures())
        write_picture(options, spec, paint_common_picture(spec));
    for (const std::string& style : assets::TableStyles()) {
        const StyleLook look = LookOf(style);
        for (const PictureSpec& spec : assets::TablePictures(style))
            write_picture(options, spec, paint_table_picture(look, spec));
    }
    for (const PictureSpec& spec : assets::FrameworkSkinPictures())
        write_picture(options, spec, paint_framework_picture(spec));
    for (const PictureSpec& spec : assets::ProgramPictures())
        write_picture(options, spec, paint_program_picture(spec));
    for (const PictureSpec& spec : assets::LobbyPictures())
        write_picture(options, spec, paint_lobby_picture(spec));
    write_skin_ini(options);
    write_face_ini(options);
    write_user_data(options);
}

void MakeProgramSounds(const GeneratorOptions& options)
{
    for (int id : assets::ProgramSoundIds())
        WriteBytes(disk_path(options, assets::ProgramSoundPath(id)), WaveBytes(ProgramTone(id)));
}

void MakeMusic(const GeneratorOptions& options)
{
    for (const std::string& style : assets::TableStyles()) {
        const std::string mp3 = disk_path(options, assets::MusicPath(style));
        // The wave goes next to the mp3 under a name derived from it, so two styles with different
        // mp3 paths do not share a temporary file.
        const std::string wav = mp3 + ".tmp.wav";
        WriteBytes(wav, WaveBytes(StyleMelody(style)));
        // Mono at 64 kbit/s, without the ReplayGain analysis. lame reads the wave from disk, so it
        // must be fully written before this call and removed after it.
        RunProgram(options.lame, { "--quiet", "--noreplaygain", "-m", "m", "-b", "64", wav, mp3 });
        std::filesystem::remove(wav);
    }
}

void MakeVoiceFolder(const GeneratorOptions& options, int folder_index)
{
    const auto& folders = assets::VoiceFolders();
    if (folder_index < 0 || folder_index >= static_cast<int>(folders.size()))
        throw std::runtime_error("no voice folder " + std::to_string(folder_index));
    const assets::VoiceFolder& folder = folders[folder_index];
    const std::string dir = disk_path(options, "sound/" + folder.name);
    // The folder has to exist before espeak-ng writes its wave files into it; one left from an
    // earlier run is no error.
    std::filesystem::create_directories(dir);
    // One process runs per line. "cmn+" with the variant chooses a Mandarin voice in that timbre,
    // -p sets the pitch, -s the speed in words per minute and -w the wave file. The words are
    // converted from GBK to UTF-8 first.
    for (const assets::VoiceLine& line : assets::VoiceLines())
        RunProgram(options.espeak,
                   { "-v", "cmn+" + folder.variant, "-p", std::to_string(folder.pitch), "-s", "150", "-w",
                     dir + "/" + line.file_title + ".wav", gbk::to_utf8(line.words) });
}

} // namespace skingen
