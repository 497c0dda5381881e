#include "client/ResourceBitmap.h"

#include "platform/Paths.h"

#include <QImageReader>
#include <QString>

namespace client {

namespace {

std::filesystem::path& folder_setting()
{
    static std::filesystem::path folder;
    return folder;
}

} // namespace

void SetResourceBitmapFolder(const std::filesystem::path& folder)
{
    folder_setting() = folder;
}

std::filesystem::path ResourceBitmapFile(int resource_id)
{
    std::filesystem::path folder = folder_setting();
    if (folder.empty())
        folder = platform::program_folder() / "res" / "bitmap";
    return folder / (std::to_string(resource_id) + ".bmp");
}

QImage LoadResourceBitmap(int resource_id)
{
    if (resource_id < 0)
        return {};
    QImageReader reader(QString::fromStdString(ResourceBitmapFile(resource_id).string()), "BMP");
    return reader.read();
}

} // namespace client
