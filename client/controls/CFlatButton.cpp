/*
 * Paints and runs a push button that can be flat, carry one or two pictures and act as a check
 * box. The setters store state and ask for a repaint; pointer, focus and enable events feed
 * m_mouse_over through track_pointer and end_hover. paintEvent then reads that state and draws
 * from the back forwards: frame, background, edges, picture, caption, focus mark. DrawIcon must
 * come before DrawCaption, since it decides how much room the text has left.
 */
#include "client/controls/CFlatButton.h"

#include "client/CGameApp.h"
#include "client/SystemColors.h"
#include "platform/Gbk.h"
#include "platform/Paths.h"
#include "platform/qt/GbkQt.h"
#include "platform/qt/ImageFile.h"

#include <QApplication>
#include <QEnterEvent>
#include <QEvent>
#include <QHelpEvent>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <algorithm>

namespace client {

namespace {

// A system colour, read at every paint.
QColor system(SysColor which)
{
    return to_qcolor(sys_color(which));
}

// A line from `a` to `b`, the end point excluded, as the GDI line calls draw it.
void line_to(QPainter& dc, QPoint a, QPoint b)
{
    // QPainter draws both end points, so the end is pulled back one pixel along each axis that
    // moves: (0,0) to (5,0) is drawn as (0,0) to (4,0), five pixels.
    QPoint end = b;
    if (b.x() > a.x())
        end.rx() -= 1;
    else if (b.x() < a.x())
        end.rx() += 1;
    if (b.y() > a.y())
        end.ry() -= 1;
    else if (b.y() < a.y())
        end.ry() += 1;
    dc.drawLine(a, end);
}

void polyline(QPainter& dc, const QColor& colour, QPoint a, QPoint b, QPoint c)
{
    dc.setPen(colour);
    // The first line leaves out the corner b and the second starts on it, so the corner is painted
    // once; c stays unpainted.
    line_to(dc, a, b);
    line_to(dc, b, c);
}

// The disabled look of an image: its shape in the highlight colour one pixel right and down,
// then in the shadow colour in place.
void draw_embossed(QPainter& dc, QPoint at, const QPixmap& picture)
{
    // A 32-bit format is required, because the loop below treats the scan lines as QRgb values.
    QImage shape = picture.toImage().convertToFormat(QImage::Format_ARGB32);
    auto tinted = [&](const QColor& colour) {
        QImage out = shape;
        for (int y = 0; y < out.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
            // A pixel with some alpha becomes fully opaque, so soft edges turn hard and the shape
            // is a plain silhouette.
            for (int x = 0; x < out.width(); ++x)
                line[x] = qAlpha(line[x]) > 0 ? colour.rgb() : 0;
        }
        return out;
    };
    dc.drawImage(at + QPoint(1, 1), tinted(system(SysColor::BtnHighlight)));
    dc.drawImage(at, tinted(system(SysColor::BtnShadow)));
}

std::string icon_resource_path(int id)
{
    const CGameApp* app = GetGameApp();
    const std::string folder = app ? app->GetExeDir() : platform::program_folder();
    // The relative path is appended directly, so the folder has to end in a slash.
    return folder + "res/icon/" + std::to_string(id) + ".png";
}

} // namespace

CFlatButton::CFlatButton(QWidget* parent, std::uint32_t style) : QAbstractButton(parent)
{
    // Without tracking, moves with no button held would not reach mouseMoveEvent, and the hover
    // look could not follow the pointer.
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
    ResetColors(false);
    PreSubclassWindow(style);
    // Connected before outside code can connect, so slots added later to clicked find m_checked
    // already toggled.
    connect(this, &QAbstractButton::clicked, this, &CFlatButton::on_clicked);
}

CFlatButton::~CFlatButton() = default;

void CFlatButton::PreSubclassWindow(std::uint32_t style)
{
    m_button_type = style & kTypeMask;
    if (style & kCheckBoxBit)
        m_check_box = true;
    // The default button is remembered in m_default for the black frame in paintEvent, then
    // treated as type 0.
    if (m_button_type == kDefPushButton) {
        m_default = true;
        m_button_type = 0;
    }
}

void CFlatButton::free_images()
{
    m_icons = {};
}

void CFlatButton::repaint_if(bool repaint)
{
    if (repaint)
        update();
}

int CFlatButton::SetIcons(int icon_in, int icon_out)
{
    const QPixmap in = platform::read_pixmap_file(icon_resource_path(icon_in));
    // The resting picture is derived from the first one, so no second file is read.
    if (icon_out == kGreyIcon)
        return SetIcons(in, QPixmap(), true);
    QPixmap out;
    if (icon_out != kNoIcon) {
        out = platform::read_pixmap_file(icon_resource_path(icon_out));
        // A resting picture that was asked for but cannot be read fails the whole call and drops
        // the earlier pictures; with kNoIcon a null one is fine.
        if (out.isNull()) {
            free_images();
            return 1;
        }
    }
    return SetIcons(in, out, false);
}

int CFlatButton::SetIcons(const QPixmap& icon_in, const QPixmap& icon_out, bool grey_out)
{
    // The old pictures go first, so a failed call leaves the button with none.
    free_images();
    if (icon_in.isNull()) {
        update();
        return 1;
    }
    m_icons[0] = icon_in;
    // A null resting picture is allowed: DrawIcon then uses picture 0 in both states.
    m_icons[1] = grey_out ? GreyCopy(icon_in) : icon_out;
    update();
    return kOk;
}

QPixmap CFlatButton::GreyCopy(const QPixmap& picture)
{
    QImage image = picture.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = line[x];
            if ((pixel & 0xFFFFFF) == 0)
                continue; // black stays black
            // A weighted brightness, cut to a whole number: 200, 100, 50 gives 59.8 + 58.7 + 5.7 =
            // 124.2, stored as 124. The alpha is kept below, so the outline does not change.
            const int grey =
                static_cast<int>(0.299 * qRed(pixel) + 0.587 * qGreen(pixel) + 0.114 * qBlue(pixel));
            line[x] = qRgba(grey, grey, grey, qAlpha(pixel));
        }
    }
    return QPixmap::fromImage(image);
}

int CFlatButton::SetPushStyle(std::uint8_t style, bool repaint)
{
    switch (style) {
    case 0:
        m_pressed_offset = { 1, 1 };
        break;
    case 1:
        m_pressed_offset = { 0, 2 };
        break;
    default:
        // An unknown style returns before the repaint and leaves the current offset in place.
        return kBadStyle;
    }
    repaint_if(repaint);
    return kOk;
}

int CFlatButton::SetAlign(std::uint8_t align, bool repaint)
{
    if (align > kAlignHorizRight)
        return kBadParameter;
    m_align = align;
    repaint_if(repaint);
    return kOk;
}

int CFlatButton::SetFlat(bool flat, bool repaint)
{
    m_flat = flat;
    repaint_if(repaint);
    return kOk;
}

int CFlatButton::SetCheckState(int checked, bool repaint)
{
    // Without check-box mode the call changes nothing, yet still returns kOk.
    if (m_check_box) {
        m_checked = checked != 0;
        repaint_if(repaint);
    }
    return kOk;
}

void CFlatButton::SetCheck(int state)
{
    // 1 and 2 both count as checked, other values clear it. The mode is not tested here, but
    // pressed_look ignores m_checked outside check-box mode.
    m_checked = state == 1 || state == 2;
    update();
}

int CFlatButton::ResetColors(bool repaint)
{
    const std::uint32_t face = sys_color(SysColor::BtnFace);
    const std::uint32_t text = sys_color(SysColor::BtnText);
    // Background and text colours alternate. They are copies, so a later change of scheme reaches
    // them only through another reset, while the edge colours are read at each paint.
    m_colours = { face, text, face, text, face, text };
    repaint_if(repaint);
    return kOk;
}

int CFlatButton::SetColor(std::uint8_t index, std::uint32_t colour, bool repaint)
{
    if (index >= m_colours.size())
        return kBadIndex;
    m_colours[index] = colour;
    repaint_if(repaint);
    return kOk;
}

int CFlatButton::ShadeColor(std::uint8_t index, short shade, bool repaint)
{
    if (index >= m_colours.size())
        return kBadIndex;
    if (shade < -255 || shade > 255)
        return kBadParameter;
    const std::uint32_t colour = m_colours[index];
    const int r = static_cast<int>(colour & 0xFF);
    const int g = static_cast<int>((colour >> 8) & 0xFF);
    const int b = static_cast<int>((colour >> 16) & 0xFF);
    // One delta for all three channels, limited by the channel nearest to the bound.
    const int delta = shade > 0 ? std::min<int>(shade, 255 - std::max({ r, g, b }))
                                : std::max<int>(shade, -std::min({ r, g, b }));
    // The limited delta keeps the channels within 0 to 255, so none carries into its neighbour,
    // and their differences survive: 236, 233, 216 shaded by 30 moves by 19 to 255, 252, 235.
    m_colours[index] = static_cast<std::uint32_t>(r + delta) | static_cast<std::uint32_t>(g + delta) << 8 |
                       static_cast<std::uint32_t>(b + delta) << 16;
    repaint_if(repaint);
    return kOk;
}

void CFlatButton::SetTip(const char* text, bool activate)
{
    // Null keeps the old text and the old active state; an empty text is stored and shows no tip.
    if (!text)
        return;
    m_tip = gbk::to_qstring(text);
    m_tip_active = activate;
}

void CFlatButton::on_clicked()
{
    // Taken by code so that the button has the focus however the click came about.
    setFocus(Qt::MouseFocusReason);
    if (m_check_box) {
        m_checked = !m_checked;
        update();
    }
}

void CFlatButton::track_pointer(QPoint local, Qt::MouseButtons buttons)
{
    // A drag begun elsewhere does not light the button. For the same reason, a press dragged off
    // it does not light it again on return until the left button is released.
    if ((buttons & Qt::LeftButton) && !m_mouse_over)
        return;
    if (!m_flat)
        return;
    // activeWindow() is null while no window of this application is active, so the button then
    // stays dark unless m_always_track is set.
    if (rect().contains(local) && (m_always_track || QApplication::activeWindow())) {
        if (!m_mouse_over) {
            m_mouse_over = true;
            update();
        }
        return;
    }
    end_hover();
}

void CFlatButton::end_hover()
{
    if (m_flat && m_mouse_over) {
        m_mouse_over = false;
        update();
    }
}

void CFlatButton::mouseMoveEvent(QMouseEvent* event)
{
    QAbstractButton::mouseMoveEvent(event);
    track_pointer(event->position().toPoint(), event->buttons());
}

void CFlatButton::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    // The live button state is passed so that a drag entering the button is recognised as one.
    track_pointer(event->position().toPoint(), QGuiApplication::mouseButtons());
}

void CFlatButton::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    end_hover();
}

void CFlatButton::focusOutEvent(QFocusEvent* event)
{
    QAbstractButton::focusOutEvent(event);
    // The hover look goes with the focus even if the pointer is still inside; the next move can
    // bring it back.
    end_hover();
}

void CFlatButton::changeEvent(QEvent* event)
{
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::EnabledChange && !isEnabled())
        end_hover(); // Qt has already moved the focus on to the next widget
}

bool CFlatButton::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        if (m_tip_active && !m_tip.isEmpty())
            QToolTip::showText(help->globalPos(), m_tip, this, rect());
        else
            QToolTip::hideText();
        // Handled here, so QWidget's own tooltip text is not consulted. Passing rect() above makes
        // Qt hide the tip once the pointer leaves the button.
        return true;
    }
    return QAbstractButton::event(event);
}

bool CFlatButton::pressed_look() const
{
    // A checked check box keeps the pressed look after the mouse button is released.
    return isDown() || (m_check_box && m_checked);
}

CFlatButton::ImagePlace CFlatButton::PlaceImage(const QRect& item, QSize image, bool has_caption,
                                                bool pressed) const
{
    // The starting values are also the result for an alignment outside the cases: picture at the
    // top left, caption over the whole item.
    ImagePlace place { item.topLeft(), item };
    const int w = image.width();
    const int h = image.height();
    const int centred_x = item.left() + (item.width() - w) / 2;
    const int centred_y = item.top() + (item.height() - h) / 2;
    switch (m_align) {
    case kAlignHoriz:
        if (!has_caption) {
            place.image.setX(centred_x);
        } else {
            // For a 100 x 30 item at the origin, a 16 x 16 picture and a margin of 4, the picture
            // lands at 4, 7 and the caption starts at 20.
            place.image.setX(item.left() + m_image_margin.x());
            place.caption.setLeft(place.caption.left() + w + m_image_margin.x());
        }
        place.image.setY(centred_y);
        break;
    case kAlignVert:
        place.image.setX(centred_x);
        if (has_caption) {
            place.image.setY(m_image_margin.y());
            place.caption.setTop(place.caption.top() + h);
        } else {
            place.image.setY(centred_y);
        }
        break;
    case kAlignHorizRight:
        if (!has_caption) {
            place.image.setX(centred_x);
        } else {
            place.image.setX(width() - m_image_margin.x() - w);
            const int right = item.width() - m_image_margin.x() - w; // old right - old left - margin - w
            place.caption.setLeft(m_image_margin.x());
            // QRect's right edge is inclusive, hence the 1 less. With an item and widget 100 wide,
            // a margin of 4 and a 16-pixel picture, the picture starts at 80 and the caption
            // covers 4 to 79.
            place.caption.setRight(right - 1);
            place.image.setY(centred_y);
        }
        break;
    default:
        break;
    }
    // Check boxes are left out, or the picture would stay shifted for as long as the box is
    // checked.
    if (pressed && !m_check_box)
        place.image += m_pressed_offset;
    return place;
}

void CFlatButton::DrawBackground(QPainter& dc, const QRect& rect)
{
    std::uint32_t colour = m_colours[kBackOut];
    // Hover and the pressed look take precedence over focus, so the focus colour appears only on a
    // resting button.
    if (m_mouse_over || pressed_look())
        colour = m_colours[kBackIn];
    else if (hasFocus())
        colour = m_colours[kBackFocus];
    dc.fillRect(rect, to_qcolor(colour));
}

// Paints nothing, so the flat branches of paintEvent that call it add no frame.
int CFlatButton::DrawBorder(QPainter& /*dc*/, const QRect& /*rect*/)
{
    return 0;
}

void CFlatButton::DrawIcon(QPainter& dc, bool has_caption, const QRect& item, QRect& caption, bool pressed,
                           bool disabled)
{
    // Image 0 while hovered or pressed (in check-box mode: while checked), else the resting one.
    const bool hot = m_check_box ? pressed : (pressed || m_mouse_over);
    const QPixmap& picture = (hot || m_icons[1].isNull()) ? m_icons[0] : m_icons[1];
    const ImagePlace place = PlaceImage(item, picture.size(), has_caption, pressed);
    // Passes the reduced text area back to paintEvent, which gives it to DrawCaption.
    caption = place.caption;
    dc.save();
    // Keeps a picture larger than the item from painting past its right and bottom edges.
    dc.setClipRect(QRect(place.image, item.bottomRight()), Qt::IntersectClip);
    if (disabled)
        draw_embossed(dc, place.image, picture);
    else
        dc.drawPixmap(place.image, picture);
    dc.restore();
}

void CFlatButton::DrawCaption(QPainter& dc, const QString& caption, const QRect& /*item*/,
                              QRect& caption_rect, bool pressed, bool disabled)
{
    // PlaceImage shifts only the picture, so the text gets the same offset here and the two move
    // together.
    if (pressed && !m_check_box)
        caption_rect.translate(m_pressed_offset);
    const int flags = Qt::TextWordWrap | Qt::AlignHCenter;
    // The wrapped text is measured first and then centred by hand in both directions: a 40 x 14
    // text in an 80 x 30 area moves in by 20 and 8.
    QRect measured = dc.boundingRect(caption_rect, flags, caption);
    measured.moveTo(caption_rect.left() + (caption_rect.width() - measured.width()) / 2,
                    caption_rect.top() + (caption_rect.height() - measured.height()) / 2);
    if (disabled) {
        dc.setPen(system(SysColor::BtnHighlight));
        // The light copy goes first, so the shadow copy covers it where they overlap and the text
        // looks engraved.
        dc.drawText(measured.translated(1, 1), flags, caption);
        dc.setPen(system(SysColor::BtnShadow));
        dc.drawText(measured, flags, caption);
        return;
    }
    const bool hot = m_mouse_over || pressed;
    dc.setPen(to_qcolor(m_colours[hot ? kForeIn : kForeOut]));
    dc.drawText(measured, flags, caption);
}

void CFlatButton::paintEvent(QPaintEvent* /*event*/)
{
    QPainter dc(this);
    const bool pressed = pressed_look();
    const bool focused = hasFocus();
    const bool disabled = !isEnabled();
    QRect item = rect();

    if (!m_flat && (focused || m_default)) {
        dc.setPen(Qt::black);
        dc.drawRect(item.adjusted(0, 0, -1, -1));
        // The black frame takes the outermost pixel, and the shrunken item keeps everything drawn
        // later inside it.
        item.adjust(1, 1, -1, -1);
    }
    DrawBackground(dc, item);

    // The right and bottom edges are made exclusive to suit line_to: an item 80 wide at 0 has
    // right() 79 and r 80.
    const int l = item.left(), t = item.top(), r = item.right() + 1, b = item.bottom() + 1;
    if (pressed) {
        if (m_flat) {
            if (m_draw_border)
                DrawBorder(dc, item);
        } else {
            dc.setPen(system(SysColor::BtnShadow));
            dc.drawRect(item.adjusted(0, 0, -1, -1));
        }
    } else if (m_flat) {
        if (m_mouse_over && m_draw_border)
            DrawBorder(dc, item);
    } else {
        // The order of these four matters: the dark lines come last and overwrite the bottom-left
        // and top-right ends of the light ones.
        polyline(dc, system(SysColor::BtnHighlight), { l, b - 1 }, { l, t }, { r, t });
        polyline(dc, system(SysColor::Light3D), { l + 1, b - 1 }, { l + 1, t + 1 }, { r, t + 1 });
        polyline(dc, system(SysColor::DkShadow3D), { l, b - 1 }, { r - 1, b - 1 }, { r - 1, t - 1 });
        polyline(dc, system(SysColor::BtnShadow), { l + 1, b - 2 }, { r - 2, b - 2 }, { r - 2, t });
    }

    const QString caption = text();
    // The caption has the whole item until DrawIcon cuts it down, so a button without a picture
    // centres its text over its full area.
    QRect caption_rect = item;
    if (!m_icons[0].isNull())
        DrawIcon(dc, !caption.isEmpty(), item, caption_rect, pressed, disabled);
    if (!caption.isEmpty())
        DrawCaption(dc, caption, item, caption_rect, pressed, disabled);

    if (focused && (!m_flat || m_flat_focus)) {
        dc.setPen(QPen(to_qcolor(sys_color(SysColor::WindowText)), 1, Qt::DotLine));
        // Drawn last, above picture and caption. drawRect covers one pixel more than the
        // rectangle's size, so 3 and -4 leave an equal gap of 3 on all sides.
        dc.drawRect(item.adjusted(3, 3, -4, -4));
    }
}

} // namespace client
