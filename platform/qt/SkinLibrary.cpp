/*
 * Applies a skin to the running application and answers requests for its pictures. Loading a skin
 * first forgets the old one's pictures, then reads the catalog, then lays the skin's colours over
 * the saved desktop palette; removing it puts that palette back. Picture requests go through
 * skinppGetBitmapRes(), which decodes on first use and caches by name, and button_picture() adds a
 * size check on top. Skinned buttons are tracked by weak pointers so that a skin change can
 * repaint them and the destructor can take their skins off.
 */
#include "platform/qt/SkinLibrary.h"

#include "platform/qt/ButtonSkin.h"

#include <QAbstractButton>
#include <QApplication>
#include <QImageReader>
#include <QWidget>
#include <algorithm>
#include <array>
#include <utility>

namespace platform {

namespace {

struct PaletteKey
{
    std::string_view key;
    QPalette::ColorRole role;
};

constexpr std::array<PaletteKey, 8> kPaletteKeys { {
    { "Window", QPalette::Window },
    { "WindowText", QPalette::WindowText },
    { "Base", QPalette::Base },
    { "Text", QPalette::Text },
    { "Button", QPalette::Button },
    { "ButtonText", QPalette::ButtonText },
    { "Highlight", QPalette::Highlight },
    { "HighlightText", QPalette::HighlightedText },
} };

// Red is in the lowest byte: 0x00336699 gives red 0x99, green 0x66 and blue 0x33.
QColor colour_of(std::uint32_t colorref)
{
    return QColor(static_cast<int>(colorref & 0xFF), static_cast<int>(colorref >> 8 & 0xFF),
                  static_cast<int>(colorref >> 16 & 0xFF));
}

} // namespace

SkinLibrary::~SkinLibrary()
{
    // The buttons may outlive the library; they go back to drawing themselves.
    for (const QPointer<QAbstractButton>& button : m_skinned_buttons)
        if (button)
            delete button->findChild<ButtonSkin*>(QString(), Qt::FindDirectChildrenOnly);
    // The palette can only be set while the application object exists.
    if (qApp)
        restore_palette();
}

SkinLibrary& SkinLibrary::process()
{
    // Never destroyed: its pixmaps must not outlive the application object at exit.
    static SkinLibrary* library = new SkinLibrary;
    return *library;
}

int SkinLibrary::load_skin(const std::string& skin_ini, int /*flags*/)
{
    // The pictures go before the load, so none of the old skin can be served under the new one.
    // The repaint this asks for happens later, from the event loop, when the new catalog is in
    // place.
    drop_bitmaps();
    if (!m_catalog.load(skin_ini)) {
        log("skin: cannot read " + skin_ini);
        restore_palette();
        return 0;
    }
    apply_palette();
    return 1;
}

void SkinLibrary::remove_skin()
{
    m_catalog.clear();
    drop_bitmaps();
    restore_palette();
}

void SkinLibrary::drop_bitmaps()
{
    m_bitmaps.clear();
    // Cleared with the pictures, so a button picture that is too narrow is reported again under
    // the next skin.
    m_refused_buttons.clear();
    // Destroyed buttons must be removed first, because the loop below uses the pointers unchecked.
    std::erase_if(m_skinned_buttons, [](const QPointer<QAbstractButton>& button) { return button.isNull(); });
    for (const QPointer<QAbstractButton>& button : m_skinned_buttons)
        button->update();
}

int SkinLibrary::switch_skin(const std::string& skin_ini, int flags)
{
    return load_skin(skin_ini, flags);
}

void SkinLibrary::attach_frame(QWidget* /*frame*/, int /*flags*/) {}

void SkinLibrary::attach_button(QWidget* /*button*/, int /*flags*/) {}

void SkinLibrary::before_hide(QWidget* /*window*/) {}

QPixmap SkinLibrary::skinppGetBitmapRes(std::string_view name)
{
    const std::string key(name);
    if (auto known = m_bitmaps.find(key); known != m_bitmaps.end())
        return known->second;
    SkinCatalog::BitmapFile found = m_catalog.bitmap_file(name);
    QPixmap pixmap;
    switch (found.lookup) {
    case SkinCatalog::Lookup::Found: {
        QImageReader reader(QString::fromStdString(found.file.string()));
        QImage image = reader.read();
        if (image.isNull())
            log("skin: bitmap " + key + " does not decode: " + found.file.string());
        else
            pixmap = QPixmap::fromImage(std::move(image));
        break;
    }
    case SkinCatalog::Lookup::Refused:
        log("skin: bitmap name refused: " + key);
        break;
    case SkinCatalog::Lookup::Missing:
    case SkinCatalog::Lookup::NoSkin:
        break;
    }
    // Failures are cached too, as null pixmaps, so a bad name is looked up and logged once per
    // skin rather than at every paint. With no skin loaded nothing is remembered.
    if (m_catalog.loaded())
        m_bitmaps.emplace(key, pixmap);
    return pixmap;
}

void SkinLibrary::skin_button(QAbstractButton* button, std::string_view picture_name)
{
    if (!button)
        return;
    // A button carries at most one ButtonSkin; a second would draw over the first, so an existing
    // one is only renamed.
    if (auto* skin = button->findChild<ButtonSkin*>(QString(), Qt::FindDirectChildrenOnly)) {
        skin->set_name(std::string(picture_name));
        return;
    }
    new ButtonSkin(*button, *this, std::string(picture_name));
    // Dead entries are swept at each addition, which keeps the list from growing as buttons come
    // and go.
    std::erase_if(m_skinned_buttons, [](const QPointer<QAbstractButton>& known) { return known.isNull(); });
    m_skinned_buttons.emplace_back(button);
}

QPixmap SkinLibrary::button_picture(std::string_view name)
{
    QPixmap picture = skinppGetBitmapRes(name);
    // A null picture is returned as it is, since the lookup has already dealt with it; only a
    // picture whose normal cell comes out empty is refused.
    if (picture.isNull() || !state_cell(picture.size(), ButtonState::Normal).isEmpty())
        return picture;
    // The insertion succeeds only for a name not yet in the set, which limits the message to one
    // per name and skin.
    if (m_refused_buttons.emplace(name).second)
        log("skin: button picture " + std::string(name) + " is narrower than its four cells");
    return {};
}

void SkinLibrary::skinppSetNoDrawText(QWidget* /*button*/, int /*flag*/) {}

void SkinLibrary::skinppSetDialogEraseBkgnd(QWidget* dialog, int flag)
{
    if (dialog)
        dialog->setAutoFillBackground(flag != 0);
}

void SkinLibrary::skinppSetBackgroundDC(QWidget* /*window*/, const QImage* /*background*/) {}

void SkinLibrary::apply_palette()
{
    if (!qApp)
        return;
    // Saved only when no copy is kept; otherwise a second skin loaded over the first would save
    // the first one's colours as the desktop's.
    if (!m_desktop_palette)
        m_desktop_palette = QApplication::palette();
    // Starting from the desktop's palette means a role that only the previous skin set, say
    // Button, falls back to the desktop's colour.
    QPalette palette = *m_desktop_palette;
    for (const PaletteKey& entry : kPaletteKeys)
        if (std::optional<std::uint32_t> colour = m_catalog.palette_colour(entry.key))
            palette.setColor(entry.role, colour_of(*colour));
    QApplication::setPalette(palette);
}

void SkinLibrary::restore_palette()
{
    if (!qApp || !m_desktop_palette)
        return;
    QApplication::setPalette(*m_desktop_palette);
    // Forgetting the copy makes a second call do nothing, and lets the next skin save the palette
    // in force at that time.
    m_desktop_palette.reset();
}

void SkinLibrary::log(std::string_view text) const
{
    if (m_log)
        m_log(text);
}

} // namespace platform
