#pragma once
// Small transport helpers that the rest of the program also uses: socket addresses and
// connection keys, connection ids, paths, hexadecimal text, random bytes and ids, and the fixed
// description of the operating system.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <netinet/in.h>

namespace net {

// Hidden-window class of the socket object. Linux sockets report readiness through poll, so no
// class is needed; these keep the start-up and exit sequence of the framework unchanged.
int Nkb_RegisterSocketWindowClass();
void Nkb_UnregisterSocketWindowClass();

// AF_INET address of host and port (port in network order). An empty host gives the any-address;
// otherwise the dotted form, else a look-up taking its first IPv4 address. 0 (errno EINVAL) when
// the host cannot be found.
int Nkb_ResolveAddress(std::string_view host, int port, sockaddr_in& out);

// -1 for the handles -1 and 0 and for a socket with no peer. Linux keeps no connect time for a
// socket, so a connected socket reports 0 seconds.
int Nkb_GetConnectTime(int socket);
// 1 when Nkb_GetConnectTime is not -1.
int Nkb_IsSocketConnected(int socket);
// The next value of a process-wide counter; the first id is 1. Safe from any thread.
std::int32_t Nkb_NextConnectionId();
// "host:port" ("%s:%d"); the host is cut to its first 31 characters.
std::string Nkb_MakeHostPortKey(std::string_view host, int port);

enum NkbPathPart : int
{
    kPathDrive = 1,
    kPathDir = 2,
    kPathName = 4,
    kPathExt = 8
};
// Writes the parts of `path` selected by `flags` in the order drive, directory (with its trailing
// separator), file name, extension (with its dot). '/' and '\' both separate; a drive is a letter
// and a colon at the start.
std::string Nkb_SplitPath(std::string_view path, int flags);
// Folder of the running program with a trailing '/'; 1, or 0 when it cannot be read.
int Nkb_GetExeDir(std::string& out);
// With want_directory 0: 1 when the path names something that is not a directory; otherwise 1 when
// it names a directory.
int Nkb_PathExists(const std::string& path, int want_directory);
// Copies into a destination of n bytes: the source, zeros up to n, and always a terminator (at most
// n - 1 characters). n = -1 copies the whole string with its terminator. Null pointers: nothing.
void Nkb_CopyString(char* destination, const char* source, int n);

// Appends two lowercase hexadecimal digits per byte.
void Nkb_BytesToHex(const void* bytes, std::size_t count, std::string& text);
// Fills n bytes from the system's random source; 1, or 0 when it fails.
int Nkb_RandomBytes(void* out, std::size_t n);
// Empty text: fills it with 30 random hexadecimal digits (15 random bytes) and returns 1.
// A non-empty text is left unchanged: 0.
int Nkb_MakeRandomId(std::string& text);

// Windows version flags have no meaning on Linux: the word is always 0 and the call succeeds.
int Nkb_GetOSVersion(std::uint32_t& flags);

// Sets n 32-bit words to 0; returns 0.
int Nkb_ZeroDwords(std::uint32_t* words, std::size_t n);
// 2 to the power n; 1 for n <= 0 (and 0 for n >= 32, which leaves the 32-bit range).
std::uint32_t Nkb_PowerOfTwo(int n);

} // namespace net
