#pragma once
// Ini files with the semantics of the Windows profile calls, on GBK bytes: section and key names
// compare without ASCII case (double-byte characters compare as they stand), names and values are
// trimmed of blanks, a value in matching quotes loses them, a missing file or key gives the
// caller's default, and integers are read from the leading digits. Writing a key rewrites only
// that key's line (or adds one line, and the section when missing) and keeps every other line,
// comment and line ending as they were.
//
// Two ways in: the profile_* functions read or write one value of a file in one call, like the
// profile calls; IniFile loads a file once, answers many reads and writes it back. An IniFile is a
// plain value: one thread at a time. The profile_* writes are serialised within the process.
// Files are named by GBK paths (FileSystem.h).

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class IniFile
{
public:
    // Largest file that is read; a bigger one counts as unreadable.
    static constexpr std::size_t max_file_bytes = 4 * 1024 * 1024;

    IniFile() = default;
    static IniFile parse(std::string_view bytes);
    // A missing file gives an empty IniFile; an unreadable or oversized one gives nullopt.
    static std::optional<IniFile> load(const std::string& file);

    // The value as the profile call returns it (trimmed, outer quotes removed), or nullopt when
    // the section or key does not exist. The first matching section and key win.
    std::optional<std::string> find(std::string_view section, std::string_view key) const;
    std::string get_string(std::string_view section, std::string_view key, std::string_view fallback) const;
    // Leading blanks, an optional sign and the leading decimal digits (wrapping like a 32-bit
    // value); 0 when there are no digits; `fallback` when the key is missing or its value empty.
    int get_int(std::string_view section, std::string_view key, int fallback) const;

    // Sets the key's value. Refused (false) when a name is empty or a name or the value holds a
    // line break or NUL, a key holds '=' or a section ']', since they would change the file's lines.
    bool set(std::string_view section, std::string_view key, std::string_view value);

    // The file's bytes.
    std::string text() const;
    // Writes the bytes to `file` through a temporary file in the same folder, keeping the mode
    // of an existing file.
    bool save(const std::string& file) const;

private:
    struct Line
    {
        std::string content; // without its line ending
        std::string ending;  // "\r\n", "\n", or empty on a last line without one
    };

    std::optional<std::size_t> find_section(std::string_view section) const;
    std::optional<std::size_t> find_key(std::size_t section_line, std::string_view key) const;
    std::size_t section_end(std::size_t section_line) const;
    void insert_line(std::size_t index, std::string content);

    std::vector<Line> m_lines;
    std::string m_newline { "\r\n" };
};

// Reads the integer of a profile value as the profile call does (see IniFile::get_int).
int profile_value_to_int(std::string_view value, int fallback);

// One-shot reads and writes, each on the file as it is on disk now.
// The value (or `fallback`, trailing blanks removed) cut to buffer_size - 1 bytes on a character
// boundary, as a caller's buffer of buffer_size bytes would hold it.
std::string profile_string(const std::string& file, std::string_view section, std::string_view key,
                           std::string_view fallback, std::size_t buffer_size);
// The same into `buffer`, zero-terminated; returns the number of bytes before the zero.
std::size_t profile_string(const std::string& file, std::string_view section, std::string_view key,
                           std::string_view fallback, char* buffer, std::size_t buffer_size);
int profile_int(const std::string& file, std::string_view section, std::string_view key, int fallback);
// Creates the file and the section when missing. False when the file cannot be read or written or
// the names or value are refused (IniFile::set).
bool write_profile_string(const std::string& file, std::string_view section, std::string_view key,
                          std::string_view value);

} // namespace platform
