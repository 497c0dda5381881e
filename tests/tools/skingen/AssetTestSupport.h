#pragma once
// Shared by the asset tests: where the generated tree lies, and pictures loaded the way the
// client loads them, through the engine's resource manager.

#include "engine/pixels/ImageRes.h"
#include "engine/resources/ResourceManager.h"
#include "platform/Gbk.h"
#include "tools/skingen/catalog/AssetCatalog.h"

#include <QApplication>
#include <QImage>

#include <filesystem>
#include <fstream>
#include <string>

namespace assettest {

// The one application object of the test program, made on first use and kept to the end.
inline QApplication& gui_app()
{
    static int argc = 1;
    static char name[] = "test_skingen";
    static char* argv[] = { name, nullptr };
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

inline std::filesystem::path share_dir()
{
    return QULI_SHARE_DIR;
}

// The file of a catalog path (GBK) on disk.
inline std::filesystem::path on_disk(const std::filesystem::path& root, const std::string& gbk_relative)
{
    return root / gbk::to_utf8(gbk_relative);
}

// The bytes of a file (empty when it cannot be read).
inline std::string read_all(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    if (!in || error)
        return {};
    std::string bytes(size, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(size));
    return in ? bytes : std::string {};
}

struct FatalExit
{
    int code;
};

// The picture of a catalog entry as the client gets it: its folder as the resource manager's base
// path, registered under its label and decoded on first use. Null when it does not load.
inline const engine::ImageRes* load_picture(engine::ResourceManager& manager, const assets::PictureSpec& spec)
{
    manager.SetExitFunction([](int code) { throw FatalExit { code }; });
    manager.SetBasePath(gbk::from_utf8((share_dir() / gbk::to_utf8(spec.folder)).string() + "/"));
    const std::int32_t id =
        manager.Register(spec.file, spec.label.empty() ? nullptr : spec.label.c_str(), ".imge", 0, 1);
    if (id == 0)
        return nullptr;
    try {
        return manager.GetRes(id);
    } catch (const FatalExit&) {
        return nullptr;
    }
}

// A truecolour picture as a QImage (the engine's pixels are in QImage's ARGB32 byte order).
inline QImage to_qimage(const engine::ImageRes& image)
{
    const int rows = image.height * image.frame_count;
    return QImage(image.pixels.data(), image.width, rows, image.width * 4, QImage::Format_ARGB32).copy();
}

} // namespace assettest
