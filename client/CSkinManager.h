#pragma once
// CSkinManager: which skin is current, where it is remembered (SKIN/Path of the game ini), which
// skins are installed below the program's "skins/" folder, the popup menu that offers them, and
// the answers to the panes' questions about the current skin's skin.ini (picture paths, colours,
// sizes). The skin library (platform::SkinLibrary) applies the skin to the windows. The game's
// application object owns one; GUI thread only.
//
// Skin indexes count from 0 in the order the skins folder lists (names sorted without regard to
// case); the menu offers skin i as command 20001 + i after 20000 "更多皮肤...".

#include "client/CIconMenu.h"
#include "client/FrameworkSeams.h"

#include <map>
#include <string>

namespace platform {
class SkinLibrary;
}

namespace client {

constexpr int kCmdMoreSkins = 20000;
constexpr int kCmdFirstSkin = 20001;

class CSkinManager : public ISkinManager
{
public:
    // Uses the process's skin library unless given another one.
    CSkinManager();
    explicit CSkinManager(platform::SkinLibrary& library);
    ~CSkinManager() override;

    int LoadSkin() override;
    void UnloadSkin() override;
    void EnumSkins() override;
    void SetSkinPath(const std::string& path) override;
    int HasSkin() const override;
    int IsCurrentSkin(const std::string& path) const override;
    int FindCurrentSkinIndex() const override;
    int ShowSkinMenu(int x, int y, QWidget* owner) override;
    std::string GetSkinPath() const override { return m_skin_path; }
    std::string GetSkinDir() const override;
    std::string GetJpgResourcePath(const std::string& key) const override;
    std::string GetBitmapResourcePath(const std::string& key) const override;
    std::string GetSkinName(const std::string& skin_ini) const override;
    QIcon GetSkinIconPath(const std::string& skin_ini) const override;
    std::uint32_t ReadColor(const std::string& section, const std::string& key,
                            std::uint32_t fallback) const override;
    int GetDlgBarBKLeftWidth() const override;
    int GetAdvertLeft() const override;
    int GetAdvertTop() const override;
    int GetButtonWidth() const override;
    int GetButtonHeight() const override;
    int GetSplitterVerWidth() const override;
    int GetSplitterHorHeight() const override;
    void GetFrameColors(SkinFrameColors& out) const override;

    void set_pending_skin_path(const std::string& path) override { m_pending_path = path; }
    std::string pending_skin_path() const override { return m_pending_path; }
    std::string skin_path_at(int index) const override;

    // The listed skins by index.
    const std::map<int, std::string>& skins() const { return m_skins; }
    // Fills the skin menu's first level for the listed skins (what ShowSkinMenu shows); false
    // when the menu resource cannot be loaded.
    bool BuildSkinMenu();
    CIconMenu& skin_menu() { return m_menu; }

private:
    std::string resource_path(const char* section, const std::string& key) const;
    int read_int(const char* section, const char* key, int fallback) const;

    platform::SkinLibrary& m_library;
    CIconMenu m_menu;
    std::string m_skin_path;
    std::string m_pending_path;
    std::map<int, std::string> m_skins;
};

} // namespace client
