/*
 * Connects Qt's menu layout and drawing to the owner-drawn items of a CIconMenu. IconMenuWidget
 * puts the QAction into each style option; the style gets the record back from it and hands it to
 * the owning menu for measuring or painting. Items that yield no record go to QProxyStyle, while
 * the panel, frame and empty area are painted here in the desktop's colours. The style keeps only
 * a reference to its menu, so the menu must outlive any call into it.
 */
#include "client/IconMenuStyle.h"

#include "client/CIconMenu.h"
#include "client/IconMenuPainter.h"
#include "client/MenuFlags.h"
#include "client/SystemColors.h"

#include <QAction>
#include <QPainter>
#include <QStyleOptionMenuItem>

namespace client {

namespace {

// The menu frame: one pixel, items right against it.
constexpr int kPanelWidth = 1;

// Null sends the caller to the base style: the option is not a menu item, its styleObject is not
// an action, the action lacks the record mark, or the record has no owner-draw flag. That flag is
// read from the record itself, not from the flags property kept on the action.
const IconMenuItem* owner_drawn_record(const QStyleOption* option)
{
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    if (!item)
        return nullptr;
    const auto* action = qobject_cast<const QAction*>(item->styleObject);
    const IconMenuItem* record = action ? record_of(action) : nullptr;
    return record && (record->flags & mf::kOwnerDraw) ? record : nullptr;
}

} // namespace

IconMenuItem* record_of(const QAction* action)
{
    if (!action || !action->property(kIconMenuRecordProperty).toBool())
        return nullptr;
    // The action's data holds the record's address as an integer and the cast checks nothing, so
    // the mark has to be tested first: another menu's action may carry any data. The record must
    // still exist when the pointer is used.
    return reinterpret_cast<IconMenuItem*>(action->data().value<quintptr>());
}

std::uint32_t system_flags_of(const QAction* action)
{
    // An action without the property gives an invalid QVariant, which reads as 0, so no flag is
    // set.
    return action ? action->property(kIconMenuFlagsProperty).toUInt() : 0;
}

IconMenuStyle::IconMenuStyle(const CIconMenu& owner) : m_owner(owner) {}

QSize IconMenuStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                                      const QWidget* widget) const
{
    if (type == CT_MenuItem)
        if (const IconMenuItem* record = owner_drawn_record(option)) {
            QSize wanted = m_owner.MeasureItem(*record);
            // A zero width would hide the item; the menu takes the widest item's width anyway.
            return QSize(std::max(1, wanted.width()), wanted.height());
        }
    return QProxyStyle::sizeFromContents(type, option, size, widget);
}

void IconMenuStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                const QWidget* widget) const
{
    if (element == CE_MenuEmptyArea) {
        painter->fillRect(option->rect, to_qcolor(sys_color(SysColor::Menu)));
        return;
    }
    if (element == CE_MenuItem)
        if (const IconMenuItem* record = owner_drawn_record(option)) {
            // Cannot be null here: owner_drawn_record has already made the same cast with success.
            const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
            MenuPaintRequest request;
            const QRect& r = option->rect;
            // QRect::right() and bottom() name the last pixel inside, while WinRect wants the edge
            // just outside. With left 2 and width 100 the sum gives 102, where right() would give
            // 101.
            request.rect = { r.left(), r.top(), r.left() + r.width(), r.top() + r.height() };
            request.record = record;
            request.selected = (option->state & State_Selected) != 0;
            // Grey and check state come from the action's flags, not from the option's state as
            // the selection does.
            const std::uint32_t state = system_flags_of(qobject_cast<const QAction*>(item->styleObject));
            request.grayed = (state & mf::kGrayed) != 0;
            request.checked = (state & mf::kChecked) != 0;
            // Qt may go on to the next item with the same painter, so pens, fonts and brushes set
            // by DrawItem must not leak out.
            painter->save();
            m_owner.DrawItem(*painter, request);
            painter->restore();
            return;
        }
    QProxyStyle::drawControl(element, option, painter, widget);
}

void IconMenuStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                  const QWidget* widget) const
{
    if (element == PE_PanelMenu) {
        painter->fillRect(option->rect, to_qcolor(sys_color(SysColor::Menu)));
        return;
    }
    if (element == PE_FrameMenu) {
        painter->save();
        painter->setPen(to_qcolor(sys_color(SysColor::BtnShadow)));
        painter->setBrush(Qt::NoBrush);
        // A one-pixel outline covers one pixel more than the rectangle's width and height, so a
        // menu 100 wide needs 99 here to keep its right and bottom lines visible.
        painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
        painter->restore();
        return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

int IconMenuStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
{
    switch (metric) {
    // Must match the one-pixel frame drawn for PE_FrameMenu; a smaller value would let items cover
    // it.
    case PM_MenuPanelWidth:
        return kPanelWidth;
    case PM_MenuHMargin:
    case PM_MenuVMargin:
    case PM_MenuDesktopFrameWidth:
        return 0;
    default:
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

int IconMenuStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                             QStyleHintReturn* result) const
{
    // Grey items can be selected, as on the desktop this menu imitates; the flat painter draws
    // them unselected all the same.
    if (hint == SH_Menu_AllowActiveAndDisabled)
        return 1;
    return QProxyStyle::styleHint(hint, option, widget, result);
}

void IconMenuWidget::initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const
{
    QMenu::initStyleOption(option, action);
    // Set after the base call, so that whatever the base stores in styleObject cannot replace the
    // action. The cast is needed because the field is a non-const pointer; the style only reads
    // through it.
    option->styleObject = const_cast<QAction*>(action);
}

} // namespace client
