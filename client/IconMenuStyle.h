#pragma once
// The proxy style through which a CIconMenu level measures and paints its owner-drawn items, and
// the QMenu that hands each item's record to it. The QMenu passes the item's action in the style
// option (styleObject), so the style finds the record in QAction::data. Items without the
// owner-draw flag (a loaded top level) are left to the base style.

#include <QMenu>
#include <QProxyStyle>
#include <cstdint>

namespace client {

class CIconMenu;
struct IconMenuItem;

class IconMenuStyle final : public QProxyStyle
{
public:
    explicit IconMenuStyle(const CIconMenu& owner);

    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override;
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* result) const override;

private:
    const CIconMenu& m_owner;
};

class IconMenuWidget final : public QMenu
{
public:
    IconMenuWidget() = default;

protected:
    void initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const override;
};

// What an icon menu's action carries: the record in QAction::data, and as properties the mark
// that it is one of ours, its command and the flags the menu keeps for it.
constexpr const char* kIconMenuRecordProperty = "quli_icon_menu";
constexpr const char* kIconMenuCommandProperty = "quli_command";
constexpr const char* kIconMenuFlagsProperty = "quli_flags";

// The record an action carries; null for actions of other menus.
IconMenuItem* record_of(const QAction* action);
// The item flags the menu keeps for the action (grayed, checked, popup, separator, owner-draw).
std::uint32_t system_flags_of(const QAction* action);

} // namespace client
