/*
 * Small helpers around sockets, paths and bytes, where the one thing kept between calls is the
 * connection id counter. Some build on others: the connected test reads the connect-time result,
 * the executable folder is a split of the program's own path, and a random id is random bytes
 * passed through the hexadecimal writer. The int results mean 1 for success or yes and 0 for
 * failure or no, except that the connect time fails with -1 and Nkb_ZeroDwords answers 0 whatever
 * it did.
 */
#include "net/NkbUtil.h"

#include "platform/FileSystem.h"

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <netdb.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <unistd.h>

namespace net {

namespace {

constexpr std::size_t kMaxKeyHost = 31;
constexpr std::size_t kMaxResolveHost = 255;
constexpr std::size_t kRandomIdDigits = 30;

bool is_separator(char c)
{
    return c == '/' || c == '\\';
}

} // namespace

int Nkb_RegisterSocketWindowClass()
{
    return 1;
}

void Nkb_UnregisterSocketWindowClass() {}

int Nkb_ResolveAddress(std::string_view host, int port, sockaddr_in& out)
{
    // Cleared ahead of the early returns, so no field keeps the caller's old bytes whichever way
    // the call ends.
    std::memset(&out, 0, sizeof out);
    out.sin_family = AF_INET;
    out.sin_port = htons(static_cast<std::uint16_t>(port));
    if (host.empty()) {
        out.sin_addr.s_addr = htonl(INADDR_ANY);
        return 1;
    }
    // c_str() ends at the first NUL, so a host with one inside would be looked up under a shorter
    // name; it is refused instead.
    if (host.size() > kMaxResolveHost || host.find('\0') != std::string_view::npos) {
        errno = EINVAL;
        return 0;
    }
    std::string name(host);
    // A dotted address is done here, without a resolver call that may block on the network.
    if (inet_pton(AF_INET, name.c_str(), &out.sin_addr) == 1)
        return 1;
    addrinfo hints {};
    // Asking for AF_INET alone is what makes the sockaddr_in cast below valid.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(name.c_str(), nullptr, &hints, &found) != 0 || !found) {
        errno = EINVAL;
        return 0;
    }
    out.sin_addr = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
    freeaddrinfo(found);
    return 1;
}

int Nkb_GetConnectTime(int socket)
{
    if (socket == -1 || socket == 0)
        return -1;
    sockaddr_storage peer {};
    socklen_t length = sizeof peer;
    // getpeername fails on a socket that has no peer, which makes it the connection test; the
    // address itself is not used.
    if (getpeername(socket, reinterpret_cast<sockaddr*>(&peer), &length) != 0)
        return -1;
    return 0;
}

int Nkb_IsSocketConnected(int socket)
{
    return Nkb_GetConnectTime(socket) != -1 ? 1 : 0;
}

std::int32_t Nkb_NextConnectionId()
{
    static std::atomic<std::int32_t> counter { 0 };
    // fetch_add returns the old value, hence the + 1; being one atomic step, it cannot give two
    // threads the same count.
    return counter.fetch_add(1) + 1;
}

std::string Nkb_MakeHostPortKey(std::string_view host, int port)
{
    std::string key(host.substr(0, kMaxKeyHost));
    key += ':';
    key += std::to_string(port);
    return key;
}

std::string Nkb_SplitPath(std::string_view path, int flags)
{
    std::string_view drive;
    // The length is tested before the two characters are read. The drive is cut off here, so the
    // directory part starts after the colon: "C:\games\run.tar.gz" splits into "C:", "\games\",
    // "run.tar" and ".gz".
    if (path.size() >= 2 && path[1] == ':' &&
        ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'))) {
        drive = path.substr(0, 2);
        path.remove_prefix(2);
    }
    std::size_t last_separator = std::string_view::npos;
    for (std::size_t i = 0; i < path.size(); ++i)
        if (is_separator(path[i]))
            last_separator = i;
    std::string_view dir =
        last_separator == std::string_view::npos ? std::string_view() : path.substr(0, last_separator + 1);
    std::string_view file = path.substr(dir.size());
    // Only the part after the last separator is searched, so a dot in a folder name starts no
    // extension. A file called ".profile" has an empty name and the extension ".profile".
    std::size_t dot = file.rfind('.');
    std::string_view name = dot == std::string_view::npos ? file : file.substr(0, dot);
    std::string_view ext = dot == std::string_view::npos ? std::string_view() : file.substr(dot);

    std::string out;
    if (flags & kPathDrive)
        out += drive;
    if (flags & kPathDir)
        out += dir;
    if (flags & kPathName)
        out += name;
    if (flags & kPathExt)
        out += ext;
    return out;
}

int Nkb_GetExeDir(std::string& out)
{
    const std::string program = platform::own_executable();
    if (program.empty())
        return 0;
    out = Nkb_SplitPath(program, kPathDrive | kPathDir);
    return 1;
}

int Nkb_PathExists(const std::string& path, int want_directory)
{
    const std::optional<platform::EntryStatus> status =
        path.empty() ? std::nullopt : platform::entry_status(path);
    if (!status)
        return 0;
    const bool is_dir = status->kind == platform::EntryKind::folder;
    // A missing entry has already answered 0 to both questions, so a 0 here does not prove the
    // opposite kind.
    return (want_directory ? is_dir : !is_dir) ? 1 : 0;
}

void Nkb_CopyString(char* destination, const char* source, int n)
{
    if (!destination || !source)
        return;
    if (n == -1) {
        std::strcpy(destination, source);
        return;
    }
    if (n <= 0)
        return;
    std::size_t limit = static_cast<std::size_t>(n);
    // Stopping at limit - 1 leaves room for at least one zero. With n = 8 and "abc", 3 characters
    // are copied and 5 zeros follow; with n = 1 only the terminator is written.
    std::size_t length = strnlen(source, limit - 1);
    std::memcpy(destination, source, length);
    std::memset(destination + length, 0, limit - length);
}

void Nkb_BytesToHex(const void* bytes, std::size_t count, std::string& text)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    const auto* p = static_cast<const std::uint8_t*>(bytes);
    text.reserve(text.size() + count * 2);
    for (std::size_t i = 0; i < count; ++i) {
        text += kDigits[p[i] >> 4];
        text += kDigits[p[i] & 0xf];
    }
}

int Nkb_RandomBytes(void* out, std::size_t n)
{
    auto* p = static_cast<std::uint8_t*>(out);
    while (n > 0) {
        // One call may deliver fewer bytes than asked, so the loop moves on by what came; an
        // interrupted call is repeated from the same place.
        ssize_t got = getrandom(p, n, 0);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return 0;
        }
        p += got;
        n -= static_cast<std::size_t>(got);
    }
    return 1;
}

int Nkb_MakeRandomId(std::string& text)
{
    if (!text.empty())
        return 0;
    std::uint8_t bytes[kRandomIdDigits / 2];
    // The text is touched only once the bytes are there, so a failure leaves it empty and a later
    // call can try again.
    if (!Nkb_RandomBytes(bytes, sizeof bytes))
        return 0;
    Nkb_BytesToHex(bytes, sizeof bytes, text);
    return 1;
}

int Nkb_GetOSVersion(std::uint32_t& flags)
{
    flags = 0;
    return 1;
}

int Nkb_ZeroDwords(std::uint32_t* words, std::size_t n)
{
    if (words && n)
        std::memset(words, 0, n * sizeof *words);
    return 0;
}

std::uint32_t Nkb_PowerOfTwo(int n)
{
    if (n <= 0)
        return 1;
    // Shifting a 32-bit value by 32 or more is undefined, so it never reaches the shift; n = 31
    // still gives 2147483648.
    if (n >= 32)
        return 0;
    return std::uint32_t(1) << n;
}

} // namespace net
