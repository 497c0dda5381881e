#pragma once
// The cipher keys of the game connection and of the lobby hand-over are settings, never source.
// They live in a key file: `keys.ini` in the program folder, or the file named by $QULI_KEYS,
// with section KEYS and keys Game and Lobby, each 32 hexadecimal digits (16 bytes). The file must
// be a regular file that only its owner may read or write (mode 0600 or stricter).
//
// A missing, unsafe or malformed file is a failure value whose message names the file and the
// fault, never a key's digits. Nothing here logs; callers must not log key bytes either.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace platform {

using CipherKey = std::array<std::uint8_t, 16>;

struct CipherKeys
{
    CipherKey game {};
    CipherKey lobby {};
};

struct KeyFileResult
{
    std::optional<CipherKeys> keys; // set on success
    std::string error;              // a message for the user on failure

    bool ok() const { return keys.has_value(); }
};

class KeyFile
{
public:
    static constexpr std::size_t max_file_bytes = 64 * 1024;

    // $QULI_KEYS when set, else keys.ini in `program_folder`; GBK paths.
    static std::string location(const std::string& program_folder);
    static KeyFileResult load(const std::string& file);
    // load(location(program_folder())).
    static KeyFileResult load_default();
    // 32 hexadecimal digits (either case) to 16 bytes; nullopt for anything else.
    static std::optional<CipherKey> parse_hex_key(std::string_view digits);
};

} // namespace platform
