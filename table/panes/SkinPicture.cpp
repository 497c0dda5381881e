/*
 * Wraps skin pixmaps as shared handles and finds the drawing bitmap behind a handle again.
 */
#include "table/panes/SkinPicture.h"

namespace table {

SkinBitmapHandle SkinPicture::Make(const QPixmap& pixmap)
{
    if (pixmap.isNull())
        return nullptr;
    return std::make_shared<const SkinPicture>(pixmap);
}

const gdi::Bitmap& SkinPicture::Of(const SkinBitmapRes& bitmap)
{
    // Static, so that the returned reference stays valid after the call.
    static const gdi::Bitmap kNone;
    const auto* picture = dynamic_cast<const SkinPicture*>(&bitmap);
    return picture ? picture->Bitmap() : kNone;
}

} // namespace table
