#pragma once
// Pictures from files named by GBK paths. The bytes come through the file-system layer
// (platform/FileSystem.h) and Qt decodes them from memory, so Qt never opens a path of ours.

#include <QImage>
#include <QPixmap>
#include <string_view>

namespace platform {

// Largest picture file read.
constexpr std::uint64_t kMaxImageFileBytes = 64ull * 1024 * 1024;

// The decoded picture; a null image when the file is missing, too large or does not decode.
// `format` as Qt names it ("BMP", "PNG"); nullptr lets Qt tell by the bytes.
QImage read_image_file(std::string_view gbk_path, const char* format = nullptr);
QPixmap read_pixmap_file(std::string_view gbk_path, const char* format = nullptr);

} // namespace platform
