/*
 * Finds the key file, reads it through an opened descriptor after checking its type, mode and
 * size, parses the bytes as ini text and decodes two values into 16-byte keys. load runs these
 * steps in order and stops at the first that fails, so a result holds both keys or a message and
 * no keys. The helpers report a reason through an error string or an empty optional, and load adds
 * the file's name to it.
 */
#include "platform/KeyFile.h"

#include "platform/FileSystem.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

KeyFileResult failure(const std::string& file, const std::string& what)
{
    return { std::nullopt, "key file " + file + ": " + what };
}

int hex_digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Opens first and checks the open file, so the file checked is the file read.
std::optional<std::string> read_private_file(const std::string& file, std::string& error)
{
    // O_NOCTTY keeps a path that names a terminal from becoming the process's controlling
    // terminal.
    int fd = open_descriptor(file, O_RDONLY | O_NOCTTY);
    if (fd < 0) {
        error = errno == ENOENT ? "missing" : std::string("cannot be read (") + std::strerror(errno) + ")";
        return std::nullopt;
    }
    struct stat st
    {
    };
    std::optional<std::string> bytes;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = "is not a regular file";
    } else if ((st.st_mode & 077) != 0) {
        // Three octal digits, owner first: mode 0644 is reported as 644.
        error = "is open to group or others (mode " + std::to_string((st.st_mode >> 6) & 7) +
                std::to_string((st.st_mode >> 3) & 7) + std::to_string(st.st_mode & 7) +
                "); allow only its owner, e.g. chmod 600";
    } else if (static_cast<std::size_t>(st.st_size) > KeyFile::max_file_bytes) {
        error = "is too large";
    } else {
        std::string data(static_cast<std::size_t>(st.st_size), '\0');
        std::size_t got = 0;
        while (got < data.size()) {
            ssize_t n = ::read(fd, data.data() + got, data.size() - got);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            got += static_cast<std::size_t>(n);
        }
        // A file that shrank after fstat ends the loop early; the cut keeps the unfilled zero
        // bytes away from the parser.
        data.resize(got);
        bytes = std::move(data);
    }
    ::close(fd);
    return bytes;
}

} // namespace

std::string KeyFile::location(const std::string& program_folder)
{
    const char* named = std::getenv("QULI_KEYS");
    // An empty variable counts as unset. A name that gbk_name cannot convert gives an empty path,
    // not the program folder's file.
    if (named && *named)
        return gbk_name(named).value_or(std::string());
    return join_path(program_folder, "keys.ini");
}

std::optional<CipherKey> KeyFile::parse_hex_key(std::string_view digits)
{
    CipherKey key {};
    // Checked first, so that the digit pairs below stay in range.
    if (digits.size() != key.size() * 2)
        return std::nullopt;
    for (std::size_t i = 0; i < key.size(); ++i) {
        int hi = hex_digit(digits[2 * i]);
        int lo = hex_digit(digits[2 * i + 1]);
        if (hi < 0 || lo < 0)
            return std::nullopt;
        // The first digit of a pair is the high half: "a3" gives 10 * 16 + 3 = 163.
        key[i] = static_cast<std::uint8_t>(hi * 16 + lo);
    }
    return key;
}

KeyFileResult KeyFile::load(const std::string& file)
{
    std::string error;
    std::optional<std::string> bytes = read_private_file(file, error);
    if (!bytes)
        return failure(file, error);
    IniFile ini = IniFile::parse(*bytes);
    CipherKeys keys;
    struct Entry
    {
        const char* name;
        // A reference into `keys`: the loop copies each Entry, yet assigning entry.key still fills
        // the caller's result.
        CipherKey& key;
    };
    for (Entry entry : { Entry { "Game", keys.game }, Entry { "Lobby", keys.lobby } }) {
        std::optional<std::string> digits = ini.find("KEYS", entry.name);
        if (!digits)
            return failure(file, std::string("has no key ") + entry.name + " in section [KEYS]");
        std::optional<CipherKey> key = parse_hex_key(*digits);
        if (!key)
            return failure(file, std::string("key ") + entry.name + " is not 32 hexadecimal digits");
        entry.key = *key;
    }
    return { keys, {} };
}

KeyFileResult KeyFile::load_default()
{
    return load(location(program_folder()));
}

} // namespace platform
