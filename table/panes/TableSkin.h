#pragma once
// What the table client calls of the skin library, in one place: the current skin's bitmaps by
// name (a null pixmap when the skin has no bitmap of that name; the caller draws without it and
// may keep the pixmap as long as it likes), the panes' push buttons that the library draws from
// the skin's state pictures, the calls that leave a button's text undrawn, erase a
// dialog's background and hand over a painted view's background, and the two entries called by
// number: 39 just before the program hides a window, 37 with each button of the painted table
// view after it is made.
//
// The calls go to one skin library, the process's unless another is given (tests). GUI thread
// only, in the order the callers make them.

#include <QPixmap>
#include <string_view>

class QAbstractButton;
class QImage;
class QWidget;

namespace platform {
class SkinLibrary;
}

namespace table {

class TableSkin
{
public:
    TableSkin();
    explicit TableSkin(platform::SkinLibrary& library) : m_library(library) {}

    QPixmap skinppGetBitmapRes(std::string_view name) const;
    // The library draws the button from the skin's state picture of that name.
    void SkinButton(QAbstractButton* button, std::string_view picture_name) const;
    void skinppSetNoDrawText(QWidget* button, int flag) const;
    void skinppSetDialogEraseBkgnd(QWidget* dialog, int flag) const;
    void skinppSetBackgroundDC(QWidget* window, const QImage* background) const;
    // Entry 39: the window is about to be hidden.
    void BeforeHide(QWidget* window) const;
    // Entry 37 (with 0): a button of the painted table view was made.
    void AttachButton(QWidget* button) const;

private:
    platform::SkinLibrary& m_library;
};

} // namespace table
