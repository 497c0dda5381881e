#pragma once
// The list of every file the client loads from beside itself: pictures with their resource names,
// colour keys and sizes, program sounds, claim-voice folders, music, the framework skin and the
// lobby's folder tree. The stand-in generator writes exactly these files, its tests load each of
// them, and the table client can check its own tables against this one.
//
// Names are GBK, as the program uses them (file names on disk are their UTF-8 form). Folders are
// relative to the program folder, with '/' separators and no trailing '/'; the lobby tree lies
// under kLobbyFolder beside them. Plain data: no state, any thread.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace assets {

using ColourRef = std::uint32_t; // 0x00BBGGRR

inline constexpr ColourRef kKeyAsDecoded = 0xFF00FF; // magenta: the picture is used as decoded
inline constexpr ColourRef kKeyBlue = 0xFF0000;
inline constexpr ColourRef kKeyGreen = 0x00FF00;
inline constexpr ColourRef kKeyPortrait = 0x808000; // RGB(0, 128, 128)

// How a picture's see-through pixels are told apart.
enum class Transparency
{
    Opaque,  // every pixel is drawn
    Alpha,   // a real alpha channel (PNG, 32-bit BMP, .pps alpha plane)
    KeyOnly, // exactly the key colour, and no pixel near it, marks what is not drawn
};

enum class SizeRule
{
    Exact,   // width and height are what the program relies on
    Minimum, // the program reads the size from the picture; these are the least it needs
};

struct PictureSpec
{
    std::string folder;
    std::string file;
    std::string label; // resource name without the kind; empty: the file's title
    ColourRef key { kKeyAsDecoded };
    int width { 0 };  // the whole picture
    int height { 0 }; // all frames
    int cells { 1 };  // cells side by side
    int frames { 1 }; // frames one below the other
    Transparency transparency { Transparency::Alpha };
    SizeRule size_rule { SizeRule::Exact };

    std::string path() const { return folder + "/" + file; }
    int cell_width() const { return width / cells; }
    int frame_height() const { return height / frames; }
};

// The table styles made (folders skins/<style> and sound/<style>); the first is the default.
const std::vector<std::string>& TableStyles();

// Tile strips hold one cell per picture column; the column of a tile is its GetTilePicture.
inline constexpr int kTileCells = 47;
inline constexpr int kBackColumn = 46;

// Pictures of skins/Common (the scene's common pictures and its .pps buttons).
std::vector<PictureSpec> CommonPictures();
// Pictures of skins/<style>, both large-tile strips included.
std::vector<PictureSpec> TablePictures(std::string_view style);
// The framework skin skins/skin1: the bitmaps its skin.ini names (the skin library serves them
// by name), the splitter strips, the dialog background and the icon.
std::vector<PictureSpec> FrameworkSkinPictures();
// The bitmap names of [BitmapResource] with their files, in the order skin.ini lists them.
struct SkinBitmap
{
    std::string name;
    std::string file;
};
std::vector<SkinBitmap> FrameworkSkinBitmaps();
inline constexpr std::string_view kFrameworkSkinFolder = "skins/skin1";
// The panes' push buttons that the skin library draws: pictures of four cells side by side
// (normal, hover, pressed, disabled). The operate pane's cells are the skin's button size
// ([DLGBAR] BTNWidth × BTNHeight), the advert strip's the strip's 65 × 20 buttons.
inline constexpr int kButtonStateCells = 4;
inline constexpr int kOperateButtonWidth = 52;
inline constexpr int kOperateButtonHeight = 36;
inline constexpr int kStripButtonWidth = 65;
inline constexpr int kStripButtonHeight = 20;
struct SkinButtonPicture
{
    std::string name; // the bitmap name the pane skins its button with
    int button_id { 0 };
    int cell_width { 0 };
    int cell_height { 0 };
};
std::vector<SkinButtonPicture> SkinButtonPictures();

// Program resources: the player list's default portrait icon (151), the chat view's face button
// icon (152, drawn at its own size on the 20 × 20 button) and the notices' default portrait bitmap
// (162, shown as it is on the notice's teal, which is the portrait key).
std::vector<PictureSpec> ProgramPictures();

// Program wave sounds res/sound/<id>.wav.
std::vector<int> ProgramSoundIds();
std::string ProgramSoundPath(int id);

// Claim-voice folders below "sound": names beginning with '0' are voice kind 0, with '1' kind 1.
struct VoiceFolder
{
    std::string name;
    int kind { 0 };
    std::string variant; // speaker variant of the Mandarin voice
    int pitch { 50 };    // speech pitch, 0-99
};
const std::vector<VoiceFolder>& VoiceFolders();
// The claim voices by name (peng0 …, hua1) with what each says.
struct VoiceLine
{
    std::string file_title; // "peng0", or a tile kind number "1" … "37"
    std::string words;      // GBK
};
std::vector<VoiceLine> VoiceLines();
// Tile kinds that have a voice: 1-9, 11-19, 21-29, 31-37.
std::vector<int> VoicedTileKinds();

// Music of a style.
std::string MusicPath(std::string_view style);

// The lobby's folder tree (portraits, faces, user data) lies below this folder.
inline constexpr std::string_view kLobbyFolder = "lobby";
inline constexpr std::string_view kPortraitFolder = "lobby/Share/Image/portrait";
inline constexpr std::string_view kFaceFolder = "lobby/Share/Image/face";
inline constexpr int kFaceCount = 40;
// Portrait numbers that have a file; the others are missing on purpose (the fallbacks show).
std::vector<int> PortraitNumbers();
inline constexpr int kPortraitCount = 10; // numbers 0-9 are in use
std::vector<PictureSpec> LobbyPictures();
// The user whose data file the tree holds (the test lobby's own user).
inline constexpr int kLobbyUserId = 101;
std::string UserDataPath(int user_id);

// Text files written: skin.ini, face.ini, the user data file.
std::vector<std::string> TextFilePaths();

// Every picture above, for the tests and the contact sheet.
std::vector<PictureSpec> AllPictures();
// Every file path, pictures, sounds, music and texts.
std::vector<std::string> AllFilePaths();

} // namespace assets
