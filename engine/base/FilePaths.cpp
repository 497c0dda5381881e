#include "engine/base/FilePaths.h"

#include "engine/base/EngineLog.h"
#include "platform/Gbk.h"

#include <cstdio>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace engine {

namespace {

// Position just after the last directory separator, 0 when there is none.
std::size_t NameStart(std::string_view path)
{
    std::size_t start = 0;
    for (std::size_t i = 0; i < path.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(path[i]);
        if (gbk::is_lead_byte(c))
            ++i;
        else if (c == '\\' || c == '/')
            start = i + 1;
    }
    return start;
}

// Position of the extension's dot within the file name, npos when there is none.
std::size_t ExtensionDot(std::string_view name)
{
    std::size_t dot = std::string_view::npos;
    for (std::size_t p = gbk::find_byte(name, '.'); p != std::string_view::npos;
         p = gbk::find_byte(name, '.', p + 1))
        dot = p;
    return dot;
}

struct FileCloser
{
    void operator()(std::FILE* f) const { std::fclose(f); }
};

} // namespace

const std::string& GetExeDir()
{
    static const std::string dir = [] {
        char buffer[4096];
        ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
        std::string path = n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string("./");
        return path.substr(0, path.rfind('/') + 1);
    }();
    return dir;
}

std::string MakeExePath(std::string_view relative)
{
    return GetExeDir() + ToFileSystemPath(relative);
}

int FileExists(std::string_view relative)
{
    struct stat st
    {
    };
    return stat(MakeExePath(relative).c_str(), &st) == 0 ? 1 : 0;
}

std::optional<std::string> ReadWholeFile(std::string_view path)
{
    if (path.empty())
        return std::nullopt;
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(ToFileSystemPath(path).c_str(), "rb"));
    struct stat st
    {
    };
    if (!file || fstat(fileno(file.get()), &st) != 0 || !S_ISREG(st.st_mode)) {
        WriteDailyLog("文件%.*s 打开失败!", static_cast<int>(path.size()), path.data());
        return std::nullopt;
    }
    std::string bytes(static_cast<std::size_t>(st.st_size), '\0');
    std::size_t got = std::fread(bytes.data(), 1, bytes.size(), file.get());
    bytes.resize(got);
    return bytes;
}

std::string GetFileExt(std::string_view path)
{
    std::string_view name = path.substr(NameStart(path));
    std::size_t dot = ExtensionDot(name);
    return dot == std::string_view::npos ? std::string() : std::string(name.substr(dot));
}

std::string GetFileBaseName(std::string_view path)
{
    std::string_view name = path.substr(NameStart(path));
    return std::string(name.substr(0, ExtensionDot(name)));
}

std::string ToFileSystemPath(std::string_view gbk_path)
{
    std::string slashed(gbk_path);
    for (std::size_t i = 0; i < slashed.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(slashed[i]);
        if (gbk::is_lead_byte(c))
            ++i;
        else if (c == '\\')
            slashed[i] = '/';
    }
    return gbk::to_utf8(slashed);
}

} // namespace engine
