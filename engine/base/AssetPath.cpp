#include "engine/base/AssetPath.h"

#include "engine/base/FilePaths.h"
#include "platform/Gbk.h"

#include <filesystem>
#include <system_error>

namespace engine {

namespace {

namespace fs = std::filesystem;

bool SameIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z')
            x = static_cast<unsigned char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<unsigned char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

// The entry of `folder` whose name matches `part` ignoring case; empty when there is none.
std::string FindIgnoringCase(const fs::path& folder, const std::string& part)
{
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        std::string name = it->path().filename().string();
        if (SameIgnoringAsciiCase(name, part))
            return name;
    }
    return {};
}

} // namespace

std::string ResolveAssetPath(std::string_view gbk_path)
{
    const std::string native = ToFileSystemPath(gbk_path);
    std::error_code error;
    if (native.empty() || fs::exists(native, error))
        return std::string(gbk_path);
    fs::path resolved = native.front() == '/' ? fs::path("/") : fs::path();
    for (const fs::path& part : fs::path(native).relative_path()) {
        const std::string name = part.string();
        const fs::path folder = resolved.empty() ? fs::path(".") : resolved;
        if (name == "." || name == ".." || fs::exists(folder / name, error)) {
            resolved /= name;
            continue;
        }
        const std::string match = FindIgnoringCase(folder, name);
        if (match.empty())
            return std::string(gbk_path);
        resolved /= match;
    }
    return gbk::from_utf8(resolved.string());
}

} // namespace engine
