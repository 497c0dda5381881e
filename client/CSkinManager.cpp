/*
 * Holds the path of the current skin.ini and answers questions about the skin from its keys, with
 * built-in values when no skin is set. LoadSkin takes the path from the game ini or a default,
 * scans the skins folder and hands the path to the skin library. The scan's index map feeds the
 * menu, so EnumSkins must run before the menu is shown; a chosen skin command less kCmdFirstSkin
 * is the index for skin_path_at.
 */
#include "client/CSkinManager.h"

#include "client/CGameApp.h"
#include "client/MenuResources.h"
#include "client/core/TextHelpers.h"
#include "net/NkbLog.h"
#include "net/NkbUtil.h"
#include "platform/FileSystem.h"
#include "platform/Gbk.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/qt/ImageFile.h"
#include "platform/qt/SkinLibrary.h"

#include <QIcon>
#include <QPixmap>
#include <algorithm>
#include <vector>

namespace client {

namespace {

constexpr std::size_t kPathRoom = 260; // paths of up to 259 characters
constexpr std::size_t kTextRoom = 258; // skin texts of up to 257 characters
constexpr std::size_t kNameRoom = 256; // skin names of up to 255 characters
constexpr int kLoadFlags = 1;

// Callers append "skins/" directly, so the folder must end in a separator; without an application
// object the paths become relative.
std::string exe_dir()
{
    CGameApp* app = GetGameApp();
    return app ? app->GetExeDir() : std::string();
}

std::string game_ini()
{
    CGameApp* app = GetGameApp();
    return app ? app->GetIniPath() : std::string();
}

std::string folder_of(const std::string& file)
{
    return net::Nkb_SplitPath(file, net::kPathDrive | net::kPathDir);
}

std::string read_text(const std::string& file, const char* section, const char* key, const char* fallback,
                      std::size_t room)
{
    if (file.empty())
        return fallback;
    return TrimBlanks(platform::profile_string(file, section, key, fallback, room));
}

} // namespace

CSkinManager::CSkinManager() : CSkinManager(platform::SkinLibrary::process()) {}

CSkinManager::CSkinManager(platform::SkinLibrary& library) : m_library(library)
{
    // The sink captures nothing, so it does not depend on this manager's lifetime if the library
    // goes on calling it.
    m_library.set_log_sink([](std::string_view text) { net::Nkb_LogWrite(text); });
}

CSkinManager::~CSkinManager() = default;

int CSkinManager::LoadSkin()
{
    // A stored path counts only if it still exists. The fallback goes through SetSkinPath, so it
    // is stored as the choice for the next start. With neither file the path is empty and the
    // result is 0, though the skins are still listed for the menu.
    const std::string stored = platform::profile_string(game_ini(), "SKIN", "Path", "", kPathRoom);
    if (!stored.empty() && net::Nkb_PathExists(stored, 0)) {
        m_skin_path = stored;
    } else {
        const std::string fallback = exe_dir() + "skins/skin1/skin.ini";
        if (net::Nkb_PathExists(fallback, 0))
            SetSkinPath(fallback);
        else
            m_skin_path.clear();
    }
    EnumSkins();
    if (m_skin_path.empty())
        return 0;
    return m_library.load_skin(m_skin_path, kLoadFlags);
}

// Leaves the ini entry alone, so a later LoadSkin can pick the same skin again.
void CSkinManager::UnloadSkin()
{
    if (m_skin_path.empty())
        return;
    m_library.remove_skin();
    m_skin_path.clear();
}

// Changes the current path and its stored copy but does not apply the skin to windows; LoadSkin
// does that. If the write fails, the new path is still current in memory.
void CSkinManager::SetSkinPath(const std::string& path)
{
    m_skin_path = path;
    if (!platform::write_profile_string(game_ini(), "SKIN", "Path", path))
        net::Nkb_Log("skin: the skin path could not be stored");
}

void CSkinManager::EnumSkins()
{
    const std::string folder = exe_dir() + "skins/";
    std::vector<std::string> names;
    for (const platform::FolderEntry& entry : platform::list_folder(folder))
        names.push_back(entry.name);
    // The folder's order is the names', without regard to case, as the desktop lists them.
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        const std::string la = gbk::to_lower(a);
        const std::string lb = gbk::to_lower(b);
        // Names equal apart from case are ordered by exact comparison, so their indexes do not
        // depend on the order in which the folder was read.
        return la != lb ? la < lb : a < b;
    });
    int index = 0;
    for (const std::string& name : names) {
        std::optional<std::string> ini = platform::find_below(folder + name, "skin.ini");
        // A folder without a skin.ini takes no index: blue, old and red, with none in old, give
        // blue 0 and red 1.
        if (!ini || !platform::is_file(*ini))
            continue;
        m_skins[index++] = *ini;
    }
}

int CSkinManager::HasSkin() const
{
    return m_skin_path.empty() ? 0 : 1;
}

// Compares spelling apart from case, not the files themselves, so two different paths to one file
// do not match.
int CSkinManager::IsCurrentSkin(const std::string& path) const
{
    return gbk::to_lower(path) == gbk::to_lower(m_skin_path) ? 1 : 0;
}

int CSkinManager::FindCurrentSkinIndex() const
{
    for (const auto& [index, path] : m_skins)
        if (IsCurrentSkin(path))
            return index;
    // Also the answer when the current skin lies outside the scanned folder.
    return -1;
}

std::string CSkinManager::skin_path_at(int index) const
{
    auto found = m_skins.find(index);
    return found == m_skins.end() ? std::string() : found->second;
}

bool CSkinManager::BuildSkinMenu()
{
    if (!m_menu.LoadMenu(kMenuSkin))
        return false;
    CIconMenu* menu = m_menu.GetSubMenu(0);
    if (!menu)
        return false;
    // Each insert goes to position 0, so walking backwards leaves index order: inserting 2, 1, 0
    // reads 0, 1, 2 from the top.
    for (auto it = m_skins.rbegin(); it != m_skins.rend(); ++it) {
        const auto& [index, path] = *it;
        std::uint32_t flags = mf::kByPosition;
        if (IsCurrentSkin(path))
            flags |= mf::kChecked;
        menu->InsertItem(0, flags, static_cast<std::uint32_t>(kCmdFirstSkin + index), GetSkinName(path), -1);
    }
    // Three skins fill positions 0 to 2, so the blank entry goes in at 3, just after them.
    if (!m_skins.empty())
        menu->InsertItem(static_cast<std::uint32_t>(m_skins.size()), mf::kByPosition, 0, "", -1);
    menu->RemoveItem(kCmdMoreSkinsTemplate, mf::kByCommand);
    menu->AppendItem(mf::kString, kCmdMoreSkins, "更多皮肤...", -1);
    return true;
}

int CSkinManager::ShowSkinMenu(int x, int y, QWidget* owner)
{
    int command = 0;
    if (BuildSkinMenu())
        command = m_menu.GetSubMenu(0)->TrackPopupMenu(tpm::kReturnCmd | tpm::kRightAlign, x, y, owner);
    // Runs after a failed build too, so nothing half made stays for the next call; the command is
    // then 0.
    m_menu.DestroyMenu();
    return command;
}

std::string CSkinManager::GetSkinDir() const
{
    return folder_of(m_skin_path);
}

std::string CSkinManager::resource_path(const char* section, const std::string& key) const
{
    const std::string folder = GetSkinDir();
    const std::string value = read_text(m_skin_path, section, key.c_str(), "", kTextRoom);
    // A missing key gives the skin folder itself, so a non-empty result does not mean that a
    // picture was named.
    if (value.empty())
        return folder;
    std::optional<platform::RelativeName> name = platform::RelativeName::from_outside(value);
    if (!name) {
        net::Nkb_Log("skin: file name of %s/%s refused", section, key.c_str());
        return folder;
    }
    if (std::optional<std::string> found = platform::find_below(folder, *name))
        return *found;
    // The joined path is returned even when the lookup found nothing, so callers must cope with a
    // file that is not there.
    return folder + name->text();
}

std::string CSkinManager::GetJpgResourcePath(const std::string& key) const
{
    return resource_path("JPGResource", key);
}

std::string CSkinManager::GetBitmapResourcePath(const std::string& key) const
{
    return resource_path("BitmapResource", key);
}

std::string CSkinManager::GetSkinName(const std::string& skin_ini) const
{
    return read_text(skin_ini, "SKIN", "Name", "方案", kNameRoom);
}

QIcon CSkinManager::GetSkinIconPath(const std::string& skin_ini) const
{
    std::optional<std::string> file = platform::find_below(folder_of(skin_ini), "skin.ico");
    if (!file)
        return {};
    QImage image = platform::read_image_file(*file);
    if (image.isNull())
        return {};
    return QIcon(QPixmap::fromImage(std::move(image)));
}

std::uint32_t CSkinManager::ReadColor(const std::string& section, const std::string& key,
                                      std::uint32_t fallback) const
{
    const std::string text = read_text(m_skin_path, section.c_str(), key.c_str(), "", kTextRoom);
    return ParseRgbString(text, fallback);
}

int CSkinManager::read_int(const char* section, const char* key, int fallback) const
{
    if (m_skin_path.empty())
        return fallback;
    return platform::profile_int(m_skin_path, section, key, fallback);
}

int CSkinManager::GetDlgBarBKLeftWidth() const
{
    return read_int("BitmapResource", "DlgBarBKLeftWidth", 0);
}

int CSkinManager::GetAdvertLeft() const
{
    return read_int("DLGBAR", "AdvertLeft", 3);
}

int CSkinManager::GetAdvertTop() const
{
    return read_int("DLGBAR", "AdvertTop", 3);
}

int CSkinManager::GetButtonWidth() const
{
    return read_int("DLGBAR", "BTNWidth", 0);
}

int CSkinManager::GetButtonHeight() const
{
    return read_int("DLGBAR", "BTNHeight", 0);
}

int CSkinManager::GetSplitterVerWidth() const
{
    return read_int("SPLITTER", "VerWidth", 8);
}

int CSkinManager::GetSplitterHorHeight() const
{
    return read_int("SPLITTER", "HorHeight", 6);
}

// Each colour is read with its own fallback, so a skin need not name all four.
void CSkinManager::GetFrameColors(SkinFrameColors& out) const
{
    out.left_in = ReadColor("FRAMECOLOR", "LeftIn", 0);
    out.left_out = ReadColor("FRAMECOLOR", "LeftOut", 0x808080);
    out.right_in = ReadColor("FRAMECOLOR", "RightIn", 0xC8D0D4);
    out.right_out = ReadColor("FRAMECOLOR", "RightOut", 0xFFFFFF);
}

} // namespace client
