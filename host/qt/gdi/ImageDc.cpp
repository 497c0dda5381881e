/*
 * Draws the layer's pictures, shapes and text onto a QImage through one QPainter held for the
 * context's whole life. The painter's resting state is SourceOver composition: opaque copies
 * switch to Source and back again, because keyed copies and text blend with what is already there.
 * Colours, text mode and font are kept as members and take effect when text is drawn. BackBuffer
 * owns the picture a view keeps between paints and opens a fresh context on it for each round of
 * drawing.
 */
#include "host/qt/gdi/ImageDc.h"

#include "host/media/FaceMap.h"
#include "platform/qt/GbkQt.h"

#include <QFontMetrics>
#include <QString>

#include <algorithm>
#include <utility>

namespace gdi {

namespace {

// Used when a font states height 0, since Qt refuses a pixel size that is not positive.
constexpr int kDefaultPixelSize = 16;

QRect ToQRect(const engine::Rect& r)
{
    return QRect(r.left, r.top, r.width(), r.height());
}

} // namespace

// m_qfont is built from m_font, so m_font has to stay declared before it in the class: members are
// initialised in declaration order.
ImageDc::ImageDc(QImage& image) : m_image(image), m_painter(&image), m_qfont(ToQFont(m_font))
{
    m_painter.setFont(m_qfont);
}

ImageDc::~ImageDc() = default;

int ImageDc::Width() const
{
    return m_image.width();
}

int ImageDc::Height() const
{
    return m_image.height();
}

void ImageDc::DrawCell(int x, int y, int w, int h, const QImage& picture, int src_x, int src_y)
{
    if (picture.isNull() || w <= 0 || h <= 0) {
        return;
    }
    // Only the part of the cell inside the picture is drawn, at its own place.
    const QRect cell = QRect(src_x, src_y, w, h).intersected(picture.rect());
    if (cell.isEmpty()) {
        return;
    }
    // The target moves by as much as the clipping cut off the left and top. With x = 50, src_x =
    // -2 and w = 10, the cell becomes columns 0 to 7 and lands at x = 52.
    m_painter.drawImage(QPoint(x + cell.x() - src_x, y + cell.y() - src_y), picture, cell);
}

void ImageDc::Copy(int x, int y, int w, int h, const Bitmap& src, int src_x, int src_y)
{
    // Source replaces the target pixels outright instead of blending, so any alpha in the picture
    // cannot let the old contents show through.
    m_painter.setCompositionMode(QPainter::CompositionMode_Source);
    DrawCell(x, y, w, h, src.Image(), src_x, src_y);
    m_painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void ImageDc::TransparentCopy(int x, int y, int w, int h, const Bitmap& src, int src_x, int src_y,
                              ColorRef key)
{
    if (src.IsNull()) {
        return;
    }
    // Works under SourceOver: keyed pixels have alpha 0 and leave the target as it is, all others
    // have alpha 255 and replace it.
    DrawCell(x, y, w, h, src.Keyed(key), src_x, src_y);
}

void ImageDc::StretchCopy(const engine::Rect& dst, const Bitmap& src, const engine::Rect& src_rect)
{
    if (src.IsNull() || dst.empty() || src_rect.empty()) {
        return;
    }
    m_painter.setCompositionMode(QPainter::CompositionMode_Source);
    m_painter.drawImage(ToQRect(dst), src.Image(), ToQRect(src_rect));
    m_painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void ImageDc::CopyFrom(int x, int y, int w, int h, const Dc& src, int src_x, int src_y)
{
    const QImage* pixels = src.Pixels();
    // A context without pixels has nothing to give, and a copy from the surface onto itself is
    // refused, so this cannot be used to scroll.
    if (pixels == nullptr || pixels == &m_image) {
        return;
    }
    m_painter.setCompositionMode(QPainter::CompositionMode_Source);
    DrawCell(x, y, w, h, *pixels, src_x, src_y);
    m_painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void ImageDc::FillRect(const engine::Rect& r, ColorRef colour)
{
    if (!r.empty()) {
        m_painter.fillRect(ToQRect(r), ToQColor(colour));
    }
}

void ImageDc::FrameRect(const engine::Rect& r, ColorRef colour)
{
    if (r.empty()) {
        return;
    }
    const QColor c = ToQColor(colour);
    const int w = r.width();
    const int h = r.height();
    m_painter.fillRect(QRect(r.left, r.top, w, 1), c);
    // Right and bottom lie outside the rectangle, hence the -1: for left 10 and right 20 the
    // vertical lines are columns 10 and 19.
    m_painter.fillRect(QRect(r.left, r.bottom - 1, w, 1), c);
    m_painter.fillRect(QRect(r.left, r.top, 1, h), c);
    m_painter.fillRect(QRect(r.right - 1, r.top, 1, h), c);
}

ColorRef ImageDc::SetTextColor(ColorRef colour)
{
    // Only remembers the colour; TextOut hands it to the painter as the pen.
    return std::exchange(m_text_colour, colour);
}

ColorRef ImageDc::SetBkColor(ColorRef colour)
{
    return std::exchange(m_back_colour, colour);
}

BkMode ImageDc::SetBkMode(BkMode mode)
{
    return std::exchange(m_mode, mode);
}

Font ImageDc::SelectFont(const Font& font)
{
    // Building a QFont means a face lookup and perhaps a width measurement, so selecting the same
    // font again skips it.
    if (!(font == m_font)) {
        m_qfont = ToQFont(font);
        m_painter.setFont(m_qfont);
    }
    return std::exchange(m_font, font);
}

void ImageDc::TextOut(int x, int y, std::string_view gbk_text)
{
    if (gbk_text.empty()) {
        return;
    }
    const QString text = gbk::to_qstring(gbk_text);
    const QFontMetrics metrics(m_qfont);
    // Full turns drop out, so 3600 counts as unturned and still gets its opaque box.
    const int escapement = m_font.escapement % 3600;
    if (m_mode == BkMode::kOpaque && escapement == 0) {
        m_painter.fillRect(QRect(x, y, metrics.horizontalAdvance(text), metrics.height()),
                           ToQColor(m_back_colour));
    }
    m_painter.setPen(ToQColor(m_text_colour));
    if (escapement == 0) {
        // Qt places text by its baseline, while callers give the top-left corner, so the ascent is
        // added.
        m_painter.drawText(QPoint(x, y + metrics.ascent()), text);
        return;
    }
    m_painter.save();
    m_painter.translate(x, y);
    // Qt turns clockwise for positive angles with y pointing down, hence the minus: 900 becomes
    // -90 degrees and the text runs upwards. The restore below takes back the shift and the turn
    // for later drawing.
    m_painter.rotate(-escapement / 10.0);
    m_painter.drawText(QPoint(0, metrics.ascent()), text);
    m_painter.restore();
}

Size ImageDc::GetTextExtent(std::string_view gbk_text)
{
    // The same metrics as the opaque box in TextOut, so a measured size matches the area filled
    // there.
    const QFontMetrics metrics(m_qfont);
    return { metrics.horizontalAdvance(gbk::to_qstring(gbk_text)), metrics.height() };
}

void ImageDc::SetClipRect(const engine::Rect& r)
{
    m_painter.setClipRect(ToQRect(r).intersected(m_image.rect()));
}

void ImageDc::ClearClip()
{
    // Switches clipping off altogether and does not go back to an earlier rectangle.
    m_painter.setClipping(false);
}

QFont ImageDc::ToQFont(const Font& font)
{
    QFont q(QString::fromStdString(std::string(media::FamilyForFace(font.face))));
    // The sign is dropped: -16 and 16 both ask for a pixel size of 16.
    const int size = font.height < 0 ? -font.height : font.height;
    q.setPixelSize(size > 0 ? size : kDefaultPixelSize);
    q.setWeight(font.weight >= kWeightBold ? QFont::Bold : QFont::Normal);
    q.setStyleStrategy(QFont::NoAntialias);
    if (font.width > 0) {
        // The face's glyphs stretched to the asked average width.
        const int natural = QFontMetrics(q).averageCharWidth();
        // Stretch is a percentage of the natural width: 6 asked for against a natural 8 gives 75.
        // Qt accepts 1 to 4000.
        if (natural > 0)
            q.setStretch(std::clamp(font.width * 100 / natural, 1, 4000));
    }
    return q;
}

void BackBuffer::Resize(int width, int height)
{
    if (width == m_image.width() && height == m_image.height()) {
        return;
    }
    // A negative size counts as 0 and yields a null image. No context from Open may be alive here,
    // as its painter draws on the picture being replaced.
    QImage next(std::max(width, 0), std::max(height, 0), QImage::Format_RGB32);
    next.fill(Qt::black);
    if (!m_image.isNull() && !next.isNull()) {
        QPainter painter(&next);
        painter.drawImage(0, 0, m_image);
    }
    m_image = std::move(next);
}

std::unique_ptr<Dc> BackBuffer::Open()
{
    return std::make_unique<ImageDc>(m_image);
}

} // namespace gdi
