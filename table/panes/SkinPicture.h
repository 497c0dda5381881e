#pragma once
// A skin bitmap as the table keeps it (SkinBitmapRes): the skin library's picture, held as a bitmap
// of the drawing layer so that the painted table draws it without converting it again.
//
// GUI thread only.

#include "host/qt/gdi/Bitmap.h"
#include "table/core/SkinBitmapRes.h"

#include <QPixmap>

namespace table {

class SkinPicture final : public SkinBitmapRes
{
public:
    explicit SkinPicture(const QPixmap& pixmap) : m_bitmap(pixmap.toImage()) {}
    const gdi::Bitmap& Bitmap() const { return m_bitmap; }

    // A handle on the picture; null for a null pixmap (the skin has no such bitmap).
    static SkinBitmapHandle Make(const QPixmap& pixmap);
    // The drawing layer's bitmap of a skin bitmap made here; a null bitmap for any other.
    static const gdi::Bitmap& Of(const SkinBitmapRes& bitmap);

private:
    gdi::Bitmap m_bitmap;
};

} // namespace table
