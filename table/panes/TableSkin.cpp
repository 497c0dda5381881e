/*
 * Forwards its calls to one skin library and keeps no state but the reference to it, so a pane can
 * build a TableSkin on the spot for a single call, as CMJOperateView does.
 */
#include "table/panes/TableSkin.h"

#include "platform/qt/SkinLibrary.h"

namespace table {

// Only a reference is held: the library must outlive this object.
TableSkin::TableSkin() : m_library(platform::SkinLibrary::process()) {}

QPixmap TableSkin::skinppGetBitmapRes(std::string_view name) const
{
    return m_library.skinppGetBitmapRes(name);
}

void TableSkin::SkinButton(QAbstractButton* button, std::string_view picture_name) const
{
    m_library.skin_button(button, picture_name);
}

void TableSkin::skinppSetNoDrawText(QWidget* button, int flag) const
{
    m_library.skinppSetNoDrawText(button, flag);
}

void TableSkin::skinppSetDialogEraseBkgnd(QWidget* dialog, int flag) const
{
    m_library.skinppSetDialogEraseBkgnd(dialog, flag);
}

void TableSkin::skinppSetBackgroundDC(QWidget* window, const QImage* background) const
{
    m_library.skinppSetBackgroundDC(window, background);
}

void TableSkin::BeforeHide(QWidget* window) const
{
    m_library.before_hide(window);
}

void TableSkin::AttachButton(QWidget* button) const
{
    m_library.attach_button(button, 0);
}

} // namespace table
