/*
 * Lets the program name files in GBK while the system calls receive UTF-8 names. A call that works
 * on a path converts it first, and a path that cannot be converted fails with errno EINVAL before
 * any file is touched. Names that come from the system, in folder listings and for the program
 * itself, go the other way and are kept only if they convert back to the same bytes. The functions
 * that only edit paths step over two-byte characters, because a trail byte can have the value of
 * '\'. Whole files are read up to a size limit, and replaced by way of a temporary file and a
 * rename.
 */
#include "platform/FileSystem.h"

#include "platform/Gbk.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

// Whether every byte sequence of `text` is a GBK character (ASCII or a lead and trail pair).
bool is_valid_gbk(std::string_view text)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // A zero byte would end the name early at c_str(), and 0x80 and 0xFF start no pair.
        if (c == 0 || c == 0x80 || c == 0xFF)
            return false;
        if (!gbk::is_lead_byte(c))
            continue;
        // A lead byte at the very end is half a character.
        if (i + 1 >= text.size())
            return false;
        // Moving i here uses up the trail byte, so the loop does not judge it as a character of
        // its own.
        const auto trail = static_cast<unsigned char>(text[++i]);
        if (trail < 0x40 || trail == 0x7F || trail == 0xFF)
            return false;
    }
    return true;
}

// The native name, or errno EINVAL and nullopt.
std::optional<std::string> native_or_einval(std::string_view gbk_path)
{
    std::optional<std::string> native = native_name(gbk_path);
    if (!native)
        errno = EINVAL;
    return native;
}

EntryKind kind_of(mode_t mode)
{
    if (S_ISREG(mode))
        return EntryKind::file;
    if (S_ISDIR(mode))
        return EntryKind::folder;
    // Devices, pipes and sockets, and also a link that was looked at without following it.
    return EntryKind::other;
}

std::string close_on_exec_mode(const char* mode)
{
    std::string with_e = mode ? mode : "r";
    // In glibc the letter e makes fopen set close-on-exec, so a program started later does not
    // inherit the file: "rb" becomes "rbe".
    if (with_e.find('e') == std::string::npos)
        with_e += 'e';
    return with_e;
}

bool write_all(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        // write may accept only part of the bytes; what it took is dropped from the front and the
        // rest is tried again.
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        // A result of 0 also counts as failure, since repeating it could loop for ever.
        if (n <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Position just after the last '/' or '\' that is not a trail byte; 0 when there is none.
std::size_t name_start(std::string_view path)
{
    // "a/b.txt" gives 2, and "a/" gives 2 as well, which is its full length. The callers below use
    // that equality as the test for a path ending in a separator.
    std::size_t start = 0;
    for (std::size_t i = 0; i < path.size(); ++i) {
        const auto c = static_cast<unsigned char>(path[i]);
        if (gbk::is_lead_byte(c))
            ++i;
        else if (c == '/' || c == '\\')
            start = i + 1;
    }
    return std::min(start, path.size());
}

} // namespace

std::string forward_slashes(std::string_view gbk_path)
{
    std::string slashed(gbk_path);
    for (std::size_t i = 0; i < slashed.size(); ++i) {
        // Skipping the trail byte matters: replacing one that equals '\' would turn the character
        // into another.
        if (gbk::is_lead_byte(static_cast<unsigned char>(slashed[i])))
            ++i;
        else if (slashed[i] == '\\')
            slashed[i] = '/';
    }
    return slashed;
}

std::optional<std::string> native_name(std::string_view gbk_path)
{
    if (!is_valid_gbk(gbk_path))
        return std::nullopt;
    std::string native = gbk::to_utf8(forward_slashes(gbk_path));
    // iconv knows a few pairs less than the scan above allows; those name nothing.
    if (native.find("\xEF\xBF\xBD") != std::string::npos)
        return std::nullopt;
    return native;
}

std::optional<std::string> gbk_name(std::string_view native)
{
    // '\' is an ordinary character in a Linux name, but native_name would turn it into '/', so
    // such a name cannot be expressed.
    if (native.find('\0') != std::string_view::npos || native.find('\\') != std::string_view::npos)
        return std::nullopt;
    std::string text = gbk::from_utf8(native);
    // A name that does not come back unchanged held bytes that are not UTF-8 or a character GBK
    // lacks: a path of ours cannot name it.
    std::optional<std::string> again = native_name(text);
    if (!again || *again != native)
        return std::nullopt;
    return text;
}

std::string own_executable()
{
    char buffer[4096];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer);
    // readlink adds no terminator and cuts a long path silently, so a completely filled buffer is
    // taken as cut and refused.
    if (n <= 0 || static_cast<std::size_t>(n) >= sizeof buffer)
        return {};
    return gbk_name(std::string_view(buffer, static_cast<std::size_t>(n))).value_or(std::string());
}

void FileCloser::operator()(std::FILE* file) const
{
    if (file)
        std::fclose(file);
}

FileHandle open_file(std::string_view gbk_path, const char* mode)
{
    const std::optional<std::string> native = native_or_einval(gbk_path);
    if (!native)
        return nullptr;
    return FileHandle(std::fopen(native->c_str(), close_on_exec_mode(mode).c_str()));
}

int open_descriptor(std::string_view gbk_path, int flags, mode_t mode)
{
    const std::optional<std::string> native = native_or_einval(gbk_path);
    if (!native)
        return -1;
    return ::open(native->c_str(), flags | O_CLOEXEC, mode);
}

EntryKind entry_kind(std::string_view gbk_path)
{
    const std::optional<EntryStatus> status = entry_status(gbk_path, true);
    // Any failed status call reads as missing, not only an absent name.
    return status ? status->kind : EntryKind::missing;
}

bool name_taken(std::string_view gbk_path)
{
    // Links are not followed, so a link whose target is gone still takes its name.
    return entry_status(gbk_path, false).has_value();
}

std::optional<EntryStatus> entry_status(std::string_view gbk_path, bool follow_links)
{
    const std::optional<std::string> native = native_or_einval(gbk_path);
    if (!native)
        return std::nullopt;
    struct stat info
    {
    };
    if ((follow_links ? ::stat(native->c_str(), &info) : ::lstat(native->c_str(), &info)) != 0)
        return std::nullopt;
    EntryStatus status;
    status.kind = kind_of(info.st_mode);
    // Drops the file type bits and keeps the permissions with the set-id and sticky bits: 0100644
    // becomes 0644.
    status.mode = info.st_mode & 07777;
    status.owner = info.st_uid;
    status.size = static_cast<std::uint64_t>(info.st_size);
    // Can be true only when links are not followed, since stat describes the target.
    status.is_link = S_ISLNK(info.st_mode);
    return status;
}

bool may_write(std::string_view gbk_path)
{
    const std::optional<std::string> native = native_or_einval(gbk_path);
    // access() tests with the real user id, not the effective one.
    return native && ::access(native->c_str(), W_OK) == 0;
}

bool may_run(std::string_view gbk_path)
{
    const std::optional<std::string> native = native_or_einval(gbk_path);
    return native && ::access(native->c_str(), X_OK) == 0;
}

FileBytes read_file(std::string_view gbk_path, std::uint64_t max_bytes)
{
    FileBytes result;
    const int fd = open_descriptor(gbk_path, O_RDONLY | O_NOCTTY);
    if (fd < 0) {
        // Read straight after the failed open, before another call can change errno. A path that
        // could not be converted has EINVAL and so counts as failed, not missing.
        result.outcome =
            errno == ENOENT || errno == ENOTDIR ? FileBytes::Outcome::missing : FileBytes::Outcome::failed;
        return result;
    }
    struct stat info
    {
    };
    // Asks the open descriptor, not the name, so the file that is checked is the one that is read
    // even if the name is given to another meanwhile.
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
              static_cast<std::uint64_t>(info.st_size) <= max_bytes;
    if (ok)
        result.bytes.reserve(static_cast<std::size_t>(info.st_size));
    char chunk[16384];
    while (ok) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        // The size is tested again for each chunk, because the file may grow after fstat; the
        // result never exceeds max_bytes.
        if (n < 0 || result.bytes.size() + static_cast<std::size_t>(n) > max_bytes) {
            ok = false;
            break;
        }
        if (n == 0)
            break;
        result.bytes.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(fd);
    if (!ok) {
        // Content read before the failure is dropped, so a caller cannot take a part for the
        // whole.
        result.bytes.clear();
        return result;
    }
    result.outcome = FileBytes::Outcome::read;
    return result;
}

bool replace_file(std::string_view gbk_path, std::string_view bytes, std::optional<mode_t> new_mode)
{
    static std::atomic<unsigned> serial { 0 };
    const std::optional<std::string> native = native_or_einval(gbk_path);
    if (!native)
        return false;
    struct stat info
    {
    };
    const bool existed = ::stat(native->c_str(), &info) == 0;
    // An existing file keeps its permissions; new_mode counts only when the file is new.
    mode_t mode = existed ? (info.st_mode & 07777) : new_mode.value_or(0644);
    if (!existed && !new_mode) {
        // A new file gets the usual mode under the process's umask.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        // With a umask of 027, 0644 becomes 0640. The mask can only be read by setting it, hence
        // the two calls.
        mode &= ~mask;
    }
    // The process id keeps processes apart and the serial number keeps calls within one process
    // apart. The file lies in the target's folder because rename cannot cross file systems.
    const std::string temp =
        *native + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(serial.fetch_add(1));
    // O_EXCL refuses a name that already exists, and 0600 keeps the content private until fchmod
    // gives the final mode.
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    bool ok = write_all(fd, bytes) && ::fchmod(fd, mode) == 0;
    // close stands first so that it runs after a failed write too; it can itself report a write
    // error.
    ok = ::close(fd) == 0 && ok;
    // rename swaps the name in one step, so a reader opening it finds the old content or the
    // complete new one.
    if (ok)
        ok = ::rename(temp.c_str(), native->c_str()) == 0;
    if (!ok)
        ::unlink(temp.c_str());
    return ok;
}

std::vector<FolderEntry> list_folder(std::string_view gbk_folder)
{
    std::vector<FolderEntry> entries;
    const std::optional<std::string> native = native_or_einval(gbk_folder);
    if (!native)
        return entries;
    // opendir fails on an empty name, so an empty folder stands for the current one.
    DIR* folder = ::opendir(native->empty() ? "." : native->c_str());
    if (!folder)
        return entries;
    // This descriptor belongs to the DIR, and closedir closes it.
    const int folder_fd = ::dirfd(folder);
    while (const dirent* entry = ::readdir(folder)) {
        const std::string_view raw = entry->d_name;
        if (raw == "." || raw == "..")
            continue;
        std::optional<std::string> name = gbk_name(raw);
        // Left out because no GBK path could open it afterwards.
        if (!name)
            continue;
        struct stat info
        {
        };
        // Links are followed, so a link to a folder is listed as a folder; one without a target is
        // listed as other.
        const EntryKind kind =
            ::fstatat(folder_fd, entry->d_name, &info, 0) == 0 ? kind_of(info.st_mode) : EntryKind::other;
        entries.push_back({ std::move(*name), kind });
    }
    ::closedir(folder);
    // readdir promises no order; sorting by the bytes of the GBK name makes the result repeatable.
    std::sort(entries.begin(), entries.end(),
              [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
    return entries;
}

bool create_folders(std::string_view gbk_folder)
{
    const std::optional<std::string> native = native_or_einval(gbk_folder);
    if (!native || native->empty())
        return false;
    // Each prefix that ends before a '/' (in UTF-8 no '/' byte lies inside a character).
    for (std::size_t slash = native->find('/', 1); slash != std::string::npos;
         slash = native->find('/', slash + 1)) {
        // For "/a/b/c" the loop makes "/a" and "/a/b", and the call after it makes the whole path.
        // The search starts at 1, so the root is never asked for.
        const std::string prefix = native->substr(0, slash);
        if (::mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST)
            return false;
    }
    if (::mkdir(native->c_str(), 0777) != 0 && errno != EEXIST)
        return false;
    struct stat info
    {
    };
    // EEXIST was accepted above even if a plain file has the name, so the end result is checked
    // here.
    return ::stat(native->c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool create_folder(std::string_view gbk_folder, mode_t mode)
{
    const std::optional<std::string> native = native_or_einval(gbk_folder);
    if (!native || native->empty())
        return false;
    // Makes one level only, and the umask still cuts the mode.
    if (::mkdir(native->c_str(), mode) == 0)
        return true;
    struct stat info
    {
    };
    // errno is tested first, before stat can overwrite it. A folder that was already there counts
    // as success and keeps its own mode.
    return errno == EEXIST && ::stat(native->c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool remove_entry(std::string_view gbk_path)
{
    const std::optional<std::string> native = native_or_einval(gbk_path);
    if (!native)
        return false;
    // remove deletes a file or an empty folder; a folder with entries makes it fail.
    if (::remove(native->c_str()) == 0)
        return true;
    // An entry that is already gone counts as removed.
    return errno == ENOENT;
}

bool rename_entry(std::string_view gbk_from, std::string_view gbk_to)
{
    const std::optional<std::string> from = native_or_einval(gbk_from);
    const std::optional<std::string> to = native_or_einval(gbk_to);
    // An existing file with the new name is replaced.
    return from && to && ::rename(from->c_str(), to->c_str()) == 0;
}

std::string join_path(std::string_view gbk_folder, std::string_view name)
{
    std::string path(gbk_folder);
    // "a" and "a/" joined with "b" both give "a/b"; an empty folder gives the name alone, not a
    // path from the root.
    if (!path.empty() && name_start(path) != path.size())
        path += '/';
    path += name;
    return path;
}

std::string parent_folder(std::string_view gbk_path)
{
    // The separator stays: "a/b.txt" gives "a/", and "b.txt" gives an empty string.
    return std::string(gbk_path.substr(0, name_start(gbk_path)));
}

std::string with_trailing_slash(std::string gbk_folder)
{
    // An empty folder stays empty, because adding a slash would turn the current folder into the
    // root.
    if (!gbk_folder.empty() && name_start(gbk_folder) != gbk_folder.size())
        gbk_folder += '/';
    return gbk_folder;
}

} // namespace platform
