#pragma once
// The program directory and whole-file reading. Paths are GBK texts as the game writes them
// ('\' or '/' between parts); the file-system layer (platform/FileSystem.h) opens them.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

// The directory of the program file with a trailing '/', found once and kept.
const std::string& GetExeDir();
// The program directory followed by `relative`.
std::string MakeExePath(std::string_view relative);
// Whether the file `relative` to the program directory exists.
int FileExists(std::string_view relative);
// Largest file ReadWholeFile reads.
constexpr std::uint64_t kMaxWholeFileBytes = 256ull * 1024 * 1024;
// The whole file: nullopt for an empty path (silently) or a file that cannot be read or is larger
// than kMaxWholeFileBytes (logged as "文件%s 打开失败!").
std::optional<std::string> ReadWholeFile(std::string_view path);

// The extension with its dot (".png"), empty when there is none.
std::string GetFileExt(std::string_view path);
// The file name without directory and extension.
std::string GetFileBaseName(std::string_view path);

} // namespace engine
