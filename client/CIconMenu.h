#pragma once
// CIconMenu: the client's context menus. A menu level is a QMenu whose actions stand for the
// items; every item below the top level is drawn by the menu's own painters (IconMenuStyle) from
// the record the action carries (QAction::data holds the IconMenuItem*). The level owns its
// records and its submenus, each itself a CIconMenu, so the tree can be changed by command or by
// position, and the whole of it is built from a menu template (MenuResources.h).
//
// Typical use: LoadMenu(id), GetSubMenu(0), changes through the operations below,
// TrackPopupMenu on that submenu, DestroyMenu. GUI thread only.
//
// Texts are GBK at this interface and kept as UTF-16 in the records. Operations that find a
// command search the tree depth first: at a popup its submenu first.

#include "client/IconMenuItem.h"
#include "client/IconMenuPainter.h"
#include "client/MenuFlags.h"

#include <QList>
#include <QPixmap>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class QAction;
class QMenu;
class QWidget;

namespace client {

class IconMenuStyle;
class IconMenuWidget;

class CIconMenu
{
public:
    static constexpr std::uint32_t kAfterLast = 0xFFFFFFFF; // position -1
    static constexpr std::uint32_t kDefaultDisabledText = 0x808080;

    CIconMenu();
    virtual ~CIconMenu();
    CIconMenu(const CIconMenu&) = delete;
    CIconMenu& operator=(const CIconMenu&) = delete;

    // Builds the tree from the program's menu resource; false (and the object left empty) when
    // there is no such resource or its template is malformed.
    virtual bool LoadMenu(std::uint32_t resource_id);
    // The same from template bytes.
    virtual bool LoadMenu(std::span<const std::uint8_t> template_bytes);
    // Frees the submenus, records and the menu itself; safe on an empty object. False when there
    // was no menu.
    virtual bool DestroyMenu();

    // What an owner-drawn item asks for: its width and height with the menu's icon size.
    virtual QSize MeasureItem(const IconMenuItem& record) const;
    // Paints an owner-drawn item: the request brings the item's rectangle, record and state; the
    // menu adds its icon size, default command and grey text colour and chooses the painter.
    virtual void DrawItem(QPainter& painter, MenuPaintRequest request) const;

    // Appends an item; command 0 makes a separator; icon is a bitmap resource id, -1 none.
    // Popups come only from templates: a popup flag is refused (false).
    bool AppendItem(std::uint32_t flags, std::uint32_t command, std::string_view text, int icon);
    // Inserts before a position (mf::kByPosition; kAfterLast appends) or before a command's item.
    bool InsertItem(std::uint32_t position, std::uint32_t flags, std::uint32_t command, std::string_view text,
                    int icon);
    bool RemoveItem(std::uint32_t item, std::uint32_t flags);
    // Gives every item of the command the image `index` of `images` (null removes the icon) and,
    // when `text` is not null, the text. False when the command is nowhere in the tree.
    bool SetItemImage(const char* text, std::uint32_t command, const QList<QPixmap>* images, int index);
    // The record's text, by position or by command; shown at the next paint.
    bool SetItemText(std::uint32_t item, std::string_view text, std::uint32_t flags);
    // The row of images after the record's text, by position or by command (row.images null: none);
    // the item is measured again. False without such an item.
    bool SetItemTrailingImages(std::uint32_t item, const TrailingImageRow& row, std::uint32_t flags);
    // The submenu at the position; null when that item opens none.
    CIconMenu* GetSubMenu(int position) const;
    // Items with this command are drawn in bold.
    void SetDefaultItem(std::uint32_t command) { m_default_command = command; }

    // The plain menu operations of the level (by command they search the tree).
    int GetMenuItemCount() const;
    // The command at the position; 0 for a separator, -1 for a popup or no item.
    std::int64_t GetMenuItemID(int position) const;
    // The item's state flags (grayed, disabled, checked, popup, separator, owner-draw); -1 when
    // there is no such item.
    std::int64_t GetMenuState(std::uint32_t item, std::uint32_t flags) const;
    // Sets grayed/disabled (mf::kGrayed, mf::kDisabled or mf::kEnabled); the previous state or -1.
    std::int64_t EnableMenuItem(std::uint32_t item, std::uint32_t flags);
    // Sets checked (mf::kChecked or mf::kUnchecked); the previous check state or -1.
    std::int64_t CheckMenuItem(std::uint32_t item, std::uint32_t flags);

    // Shows the level as a popup at the screen point, aligned by the tpm flags, until the user
    // chooses or dismisses. With tpm::kReturnCmd the chosen command (0 if none) is returned;
    // otherwise the command goes to on_command and the result is 1. The popup runs a nested event
    // loop; when the level is destroyed during it, the popup closes and the result is 0.
    int TrackPopupMenu(std::uint32_t flags, int x, int y, QWidget* owner);
    std::function<void(std::uint32_t)> on_command;

    // The level's records (position order), for the painters and tests.
    const std::vector<std::unique_ptr<IconMenuItem>>& items() const { return m_items; }
    QMenu* menu() const;
    std::uintptr_t handle() const;
    int icon_width() const { return m_icon_width; }
    int icon_height() const { return m_icon_height; }
    std::uint32_t default_command() const { return m_default_command; }
    std::uint32_t disabled_text_colour() const { return m_disabled_text_colour; }

private:
    struct Place
    {
        CIconMenu* level { nullptr };
        int position { -1 };
    };

    void create_menu();
    bool add_item(int position, std::uint32_t flags, std::uintptr_t command, std::u16string text, int icon);
    bool append_popup(std::uint32_t flags, std::unique_ptr<CIconMenu> submenu, std::u16string text);
    void align_tab_columns();
    bool load_icon(IconMenuItem& record, int icon) const;
    bool remove_at(int position);
    // Sets the bits of `mask` in the item's state to those of `flags`; the old bits, -1 without item.
    std::int64_t set_state(std::uint32_t item, std::uint32_t flags, std::uint32_t mask);
    Place find_command(std::uintptr_t command, const std::vector<Place>& skip = {}) const;
    Place find_item(std::uint32_t item, std::uint32_t flags) const;
    QAction* action_at(int position) const;
    void attach(QAction* action, IconMenuItem* record, std::uint32_t flags, std::uintptr_t command);
    CIconMenu* submenu_of(const QAction* action) const;

    // Declared before the menu so that the menu, which uses it, goes first.
    std::unique_ptr<IconMenuStyle> m_style;
    std::unique_ptr<IconMenuWidget> m_menu;
    std::vector<std::unique_ptr<IconMenuItem>> m_items;
    std::vector<std::unique_ptr<CIconMenu>> m_submenus;
    int m_icon_width { 16 };
    int m_icon_height { 15 };
    std::uint32_t m_mask_colour { 0xC0C0C0 };
    bool m_use_mask_colour { false };
    std::uint32_t m_default_command { 0 };
    std::uint32_t m_disabled_text_colour { kDefaultDisabledText };
};

} // namespace client
