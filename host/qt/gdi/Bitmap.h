#pragma once
// A picture of the drawing layer: a shared, immutable QImage. Copies share the pixels; a null
// bitmap (no picture loaded) has size 0 and draws nothing. For each transparency key the bitmap
// keeps, made once on first use, an ARGB copy whose pixels of exactly the key colour have
// alpha 0 and all others alpha 255; a transparent copy draws that picture.
//
// GUI thread only (the key cache is filled without locking).

#include "host/qt/gdi/Colour.h"

#include <QImage>
#include <memory>

namespace gdi {

class Bitmap
{
public:
    Bitmap() = default;
    // Takes a copy of the image (shared, implicitly); a null image gives a null bitmap.
    explicit Bitmap(const QImage& image);

    bool IsNull() const { return !m_data; }
    int Width() const;
    int Height() const;
    // The picture as loaded (opaque copies draw it); a null image for a null bitmap.
    const QImage& Image() const;
    // The picture with the key colour transparent (exact RGB match, alpha ignored); it stays
    // valid as long as the bitmap's picture lives.
    const QImage& Keyed(ColorRef key) const;
    // Whether two bitmaps share one picture.
    bool SharesWith(const Bitmap& other) const { return m_data == other.m_data; }

private:
    struct Data;
    std::shared_ptr<Data> m_data;
};

// The ARGB picture with every pixel of exactly `key` (RGB) transparent and all others opaque.
QImage MakeKeyedImage(const QImage& image, ColorRef key);

} // namespace gdi
