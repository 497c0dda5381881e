/*
 * Builds paths from the program's folder, reads whole files and splits file names. GetFileExt and
 * GetFileBaseName cut at the same dot, so joining the base name and the extension gives back the
 * full name.
 */
#include "engine/base/FilePaths.h"

#include "engine/base/EngineLog.h"
#include "platform/FileSystem.h"
#include "platform/Gbk.h"
#include "platform/Paths.h"

namespace engine {

namespace {

// Position just after the last directory separator, 0 when there is none.
std::size_t NameStart(std::string_view path)
{
    return platform::parent_folder(path).size();
}

// Position of the extension's dot within the file name, npos when there is none.
std::size_t ExtensionDot(std::string_view name)
{
    // Keeps the last dot found: "a.tar.gz" gives 5, hence extension ".gz" and base name "a.tar".
    std::size_t dot = std::string_view::npos;
    for (std::size_t p = gbk::find_byte(name, '.'); p != std::string_view::npos;
         p = gbk::find_byte(name, '.', p + 1))
        dot = p;
    return dot;
}

} // namespace

const std::string& GetExeDir()
{
    static const std::string dir = platform::program_folder();
    return dir;
}

std::string MakeExePath(std::string_view relative)
{
    return GetExeDir() + std::string(relative);
}

int FileExists(std::string_view relative)
{
    return platform::name_taken(MakeExePath(relative)) ? 1 : 0;
}

std::optional<std::string> ReadWholeFile(std::string_view path)
{
    if (path.empty())
        return std::nullopt;
    platform::FileBytes file = platform::read_file(path, kMaxWholeFileBytes);
    if (!file.ok()) {
        // The view need not end in a zero byte, so its length is passed with the pointer.
        WriteDailyLog("文件%.*s 打开失败!", static_cast<int>(path.size()), path.data());
        return std::nullopt;
    }
    // A member of a local is not moved implicitly; without std::move the contents would be copied.
    return std::move(file.bytes);
}

std::string GetFileExt(std::string_view path)
{
    // The folder part is cut first, so that the dot in "a.b/readme" is not taken for an extension.
    std::string_view name = path.substr(NameStart(path));
    std::size_t dot = ExtensionDot(name);
    return dot == std::string_view::npos ? std::string() : std::string(name.substr(dot));
}

std::string GetFileBaseName(std::string_view path)
{
    std::string_view name = path.substr(NameStart(path));
    // With no dot the count is npos and the whole name is kept; ".cfg" gives an empty base name.
    return std::string(name.substr(0, ExtensionDot(name)));
}

} // namespace engine
