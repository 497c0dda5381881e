/*
 * Turns a resource id into a bitmap path and loads it, from a folder kept in one function-local
 * static string.
 */
#include "client/ResourceBitmap.h"

#include "platform/FileSystem.h"
#include "platform/Paths.h"
#include "platform/qt/ImageFile.h"

namespace client {

namespace {

std::string& folder_setting()
{
    static std::string folder;
    return folder;
}

} // namespace

void SetResourceBitmapFolder(const std::string& folder)
{
    folder_setting() = platform::with_trailing_slash(folder);
}

std::string ResourceBitmapFile(int resource_id)
{
    std::string folder = folder_setting();
    // The default is worked out afresh here and not stored, so folder_setting() stays empty.
    if (folder.empty())
        folder = platform::program_folder() + "res/bitmap/";
    return folder + std::to_string(resource_id) + ".bmp";
}

QImage LoadResourceBitmap(int resource_id)
{
    // A negative id gives a null image without touching the disk.
    if (resource_id < 0)
        return {};
    return platform::read_image_file(ResourceBitmapFile(resource_id), "BMP");
}

} // namespace client
