#pragma once
// The skin library: the process's current skin as the windows see it. It stands where a library
// that re-drew every native window stood; here the windows are Qt widgets, so a skin gives them
// its colours through the application palette (section [Palette] of skin.ini: Window, WindowText,
// Base, Text, Button, ButtonText, Highlight, HighlightText as "r g b"; roles it leaves out keep the
// desktop's), hands out its named bitmaps and draws the push buttons it is asked to skin from
// the skin's state pictures (ButtonSkin.h). The entries that only re-drew native window frames
// and dialogs have nothing to do here and do nothing.
//
// One library per process (process()), used on the GUI thread. Bitmaps are decoded once per skin
// and kept until the skin changes; a caller may keep the pixmap it was given. Skinned buttons
// take the new skin's pictures when the skin changes.

#include "platform/SkinCatalog.h"

#include <QPalette>
#include <QPixmap>
#include <QPointer>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

class QAbstractButton;
class QImage;
class QWidget;

namespace platform {

class SkinLibrary
{
public:
    using LogSink = std::function<void(std::string_view)>;

    SkinLibrary() = default;
    ~SkinLibrary();
    SkinLibrary(const SkinLibrary&) = delete;
    SkinLibrary& operator=(const SkinLibrary&) = delete;

    static SkinLibrary& process();

    // Where refusals are reported (a bitmap name or file that is refused or does not decode).
    void set_log_sink(LogSink sink) { m_log = std::move(sink); }

    // Loads the skin of that skin.ini and applies it (entry 3); non-zero on success. A failed
    // load leaves no skin.
    int load_skin(const std::string& skin_ini, int flags);
    // Removes the current skin and gives the windows the desktop's colours back (entry 2).
    void remove_skin();
    // Replaces the current skin with another (entry 5); non-zero on success.
    int switch_skin(const std::string& skin_ini, int flags);
    // Entry 12, called once with the main frame: frames are drawn by the desktop.
    void attach_frame(QWidget* frame, int flags);
    // Entry 37, called with each button of a painted table view: buttons draw themselves.
    void attach_button(QWidget* button, int flags);
    // Entry 39, called before a window is hidden: nothing of it is drawn by the library.
    void before_hide(QWidget* window);

    bool has_skin() const { return m_catalog.loaded(); }
    const SkinCatalog& catalog() const { return m_catalog; }

    // The current skin's bitmap of that name; a null pixmap when the skin has none.
    QPixmap skinppGetBitmapRes(std::string_view name);
    // Draws the button from the current skin's state picture of that name from now on (a second
    // call renames it). Null buttons are ignored.
    void skin_button(QAbstractButton* button, std::string_view picture_name);
    // The state picture of a skinned button: null when the skin has none, or when it is narrower
    // than its four cells (reported once per skin).
    QPixmap button_picture(std::string_view name);
    // The library draws no button texts (a skinned button's picture carries its lettering), so a
    // button's text is already left undrawn.
    void skinppSetNoDrawText(QWidget* button, int flag);
    // The dialog's background is erased (filled with the palette's window colour) before painting.
    void skinppSetDialogEraseBkgnd(QWidget* dialog, int flag);
    // A painted view's background belongs to the view itself; nothing is taken over.
    void skinppSetBackgroundDC(QWidget* window, const QImage* background);

private:
    void apply_palette();
    void restore_palette();
    // The skin's pictures are gone: forget them and let the skinned buttons draw again.
    void drop_bitmaps();
    void log(std::string_view text) const;

    SkinCatalog m_catalog;
    std::map<std::string, QPixmap> m_bitmaps;
    std::set<std::string> m_refused_buttons;
    std::vector<QPointer<QAbstractButton>> m_skinned_buttons;
    std::optional<QPalette> m_desktop_palette;
    LogSink m_log;
};

} // namespace platform
