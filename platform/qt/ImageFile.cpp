/*
 * Loads a whole file into memory under a size limit and decodes it there, giving a null picture on
 * failure.
 */
#include "platform/qt/ImageFile.h"

#include "platform/FileSystem.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>

namespace platform {

QImage read_image_file(std::string_view gbk_path, const char* format)
{
    FileBytes file = read_file(gbk_path, kMaxImageFileBytes);
    if (!file.ok())
        return {};
    QByteArray bytes = QByteArray::fromStdString(file.bytes);
    // The buffer refers to these bytes and the reader to the buffer, so they must be declared in
    // this order.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    // An empty format makes Qt detect it from the content.
    QImageReader reader(&buffer, format ? QByteArray(format) : QByteArray());
    return reader.read();
}

QPixmap read_pixmap_file(std::string_view gbk_path, const char* format)
{
    QImage image = read_image_file(gbk_path, format);
    return image.isNull() ? QPixmap() : QPixmap::fromImage(std::move(image));
}

} // namespace platform
