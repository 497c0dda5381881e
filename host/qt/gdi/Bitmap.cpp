#include "host/qt/gdi/Bitmap.h"

#include <deque>
#include <utility>

namespace gdi {

struct Bitmap::Data
{
    QImage image;
    // One keyed picture per key asked for (the table uses up to three keys); a deque keeps the
    // pictures already handed out in place when another key is added.
    mutable std::deque<std::pair<ColorRef, QImage>> keyed;
};

Bitmap::Bitmap(const QImage& image)
{
    if (!image.isNull()) {
        m_data = std::make_shared<Data>();
        m_data->image = image;
    }
}

int Bitmap::Width() const
{
    return m_data ? m_data->image.width() : 0;
}

int Bitmap::Height() const
{
    return m_data ? m_data->image.height() : 0;
}

const QImage& Bitmap::Image() const
{
    static const QImage kNull;
    return m_data ? m_data->image : kNull;
}

const QImage& Bitmap::Keyed(ColorRef key) const
{
    if (!m_data) {
        return Image();
    }
    for (const auto& [k, picture] : m_data->keyed) {
        if (k == key) {
            return picture;
        }
    }
    m_data->keyed.emplace_back(key, MakeKeyedImage(m_data->image, key));
    return m_data->keyed.back().second;
}

QImage MakeKeyedImage(const QImage& image, ColorRef key)
{
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    const QRgb key_rgb = qRgb(RedOf(key), GreenOf(key), BlueOf(key)) & 0x00FFFFFF;
    for (int y = 0; y < out.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            const QRgb rgb = row[x] & 0x00FFFFFF;
            row[x] = rgb == key_rgb ? 0u : (rgb | 0xFF000000u);
        }
    }
    return out.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace gdi
