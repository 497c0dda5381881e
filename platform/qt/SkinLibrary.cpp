#include "platform/qt/SkinLibrary.h"

#include <QApplication>
#include <QImageReader>
#include <QWidget>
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

QColor colour_of(std::uint32_t colorref)
{
    return QColor(static_cast<int>(colorref & 0xFF), static_cast<int>(colorref >> 8 & 0xFF),
                  static_cast<int>(colorref >> 16 & 0xFF));
}

} // namespace

SkinLibrary::~SkinLibrary()
{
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
    m_bitmaps.clear();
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
    m_bitmaps.clear();
    m_catalog.clear();
    restore_palette();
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
    if (m_catalog.loaded())
        m_bitmaps.emplace(key, pixmap);
    return pixmap;
}

void SkinLibrary::skinppSetNoDrawText(QWidget* /*button*/, int /*flag*/) {}

void SkinLibrary::skinppSetDialogEraseBkgnd(QWidget* dialog, int flag)
{
    if (dialog)
        dialog->setAutoFillBackground(flag != 0);
}

void SkinLibrary::skinppSetBackgroundDC(QWidget* /*window*/, const QPixmap* /*background*/) {}

void SkinLibrary::apply_palette()
{
    if (!qApp)
        return;
    if (!m_desktop_palette)
        m_desktop_palette = QApplication::palette();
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
    m_desktop_palette.reset();
}

void SkinLibrary::log(std::string_view text) const
{
    if (m_log)
        m_log(text);
}

} // namespace platform
