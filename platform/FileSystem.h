#pragma once
// The one place where the program's paths meet the file system.
//
// Paths inside the program are GBK text, like every other text: the program folder, the data and
// system folders, names from ini files, the server, the lobby and scripts. The file system's names
// are UTF-8 bytes. Every open, existence test, folder walk, creation, removal and rename of a path
// of ours goes through these functions, and only they convert.
//
// A GBK path becomes a file-system name by turning '\' (never a trail byte) into '/' and the text
// into UTF-8. A path that is not valid GBK, or holds a NUL, names nothing: every function fails on
// it (errno EINVAL). Going the other way, a file-system name counts only when a GBK path can name
// it again: it must be UTF-8, hold only characters GBK has, and hold no '\'. A folder walk leaves
// the other names out, since no path of ours could open them.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace platform {

// The path with every '\' that is not a trail byte turned into '/'.
std::string forward_slashes(std::string_view gbk_path);
// The file-system name of a GBK path; nullopt when the path names nothing.
std::optional<std::string> native_name(std::string_view gbk_path);
// The GBK path of a file-system name (from the environment, /proc, a folder walk); nullopt when
// no GBK path can name it.
std::optional<std::string> gbk_name(std::string_view native);

// The running program's file, GBK; empty when it cannot be found or named.
std::string own_executable();

struct FileCloser
{
    void operator()(std::FILE* file) const;
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// fopen with close-on-exec; `mode` as fopen's ("rb", "wb", "ab").
FileHandle open_file(std::string_view gbk_path, const char* mode);
// open(2) with O_CLOEXEC added; -1 with errno on failure.
int open_descriptor(std::string_view gbk_path, int flags, mode_t mode = 0);

enum class EntryKind
{
    missing,
    file,
    folder,
    other,
};

// What the path names, following symbolic links.
EntryKind entry_kind(std::string_view gbk_path);
inline bool is_file(std::string_view gbk_path)
{
    return entry_kind(gbk_path) == EntryKind::file;
}
inline bool is_folder(std::string_view gbk_path)
{
    return entry_kind(gbk_path) == EntryKind::folder;
}
// Whether anything has that name, a dangling link included.
bool name_taken(std::string_view gbk_path);

struct EntryStatus
{
    EntryKind kind { EntryKind::missing };
    mode_t mode { 0 }; // permission bits
    uid_t owner { 0 };
    std::uint64_t size { 0 };
    bool is_link { false }; // when asked not to follow links
};
// The status of the entry, following links or not; nullopt when it does not exist.
std::optional<EntryStatus> entry_status(std::string_view gbk_path, bool follow_links = true);
// Whether this process may write to, or run, the entry (access(2)).
bool may_write(std::string_view gbk_path);
bool may_run(std::string_view gbk_path);

// A whole regular file.
struct FileBytes
{
    enum class Outcome
    {
        read,
        missing, // no such file (or folder on the way)
        failed,  // exists but cannot be read, is not a regular file, or is larger than the limit
    };
    Outcome outcome { Outcome::failed };
    std::string bytes;

    bool ok() const { return outcome == Outcome::read; }
};
FileBytes read_file(std::string_view gbk_path, std::uint64_t max_bytes);

// Writes `bytes` to a new temporary file in the same folder and renames it over `gbk_path`, so a
// reader sees the old file or the new one, never a part. An existing file's permission bits are
// kept; a new file gets 0644 under the umask, or `new_mode` when given.
bool replace_file(std::string_view gbk_path, std::string_view bytes,
                  std::optional<mode_t> new_mode = std::nullopt);

struct FolderEntry
{
    std::string name;                    // GBK
    EntryKind kind { EntryKind::other }; // following links
};
// The entries of a folder but "." and "..", in byte order of their GBK names; names that no GBK
// path can name are left out. Empty when the folder cannot be read.
std::vector<FolderEntry> list_folder(std::string_view gbk_folder);

// Creates the folder and the missing ones above it; true when it exists afterwards.
bool create_folders(std::string_view gbk_folder);
// Creates one folder with `mode`; true when it was made or already was a folder.
bool create_folder(std::string_view gbk_folder, mode_t mode);
// Removes a file (or an empty folder); true when it is gone afterwards.
bool remove_entry(std::string_view gbk_path);
bool rename_entry(std::string_view gbk_from, std::string_view gbk_to);

// `folder` and `name` with one '/' between them ("" + name is name).
std::string join_path(std::string_view gbk_folder, std::string_view name);
// The folder part of a path with its trailing '/', "" when there is none ("a/b" gives "a/").
std::string parent_folder(std::string_view gbk_path);
// A folder path ending in '/' (an empty one stays empty).
std::string with_trailing_slash(std::string gbk_folder);

} // namespace platform
