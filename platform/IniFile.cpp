/*
 * Reads and edits ini text as a list of raw lines, so lines an edit does not touch are written
 * back byte for byte. IniFile::parse only cuts the bytes into lines and their endings; lookups and
 * edits interpret the lines afresh through parse_line, and text() joins them again. The profile
 * functions load the file on every call and keep nothing between calls. write_profile_string holds
 * one lock over its load, change and save.
 */
#include "platform/IniFile.h"

#include "platform/FileSystem.h"
#include "platform/Gbk.h"

#include <cstdint>
#include <mutex>

namespace platform {
namespace {

// '\n' is not in the list: parse has already taken it off the lines, and in a name given to set it
// survives trim and is refused.
bool is_blank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f' || c == '\x1A';
}

std::string_view trim(std::string_view s)
{
    while (!s.empty() && is_blank(s.front()))
        s.remove_prefix(1);
    // A trailing blank can never be a trail byte (those start at 0x40), so trimming from the end
    // never cuts a character in two.
    while (!s.empty() && is_blank(s.back()))
        s.remove_suffix(1);
    return s;
}

bool same_name(std::string_view a, std::string_view b)
{
    // Lower-casing never changes the length, so names of different sizes are told apart without
    // building two strings.
    return a.size() == b.size() && gbk::to_lower(a) == gbk::to_lower(b);
}

enum class LineKind
{
    // Blank lines, comments, a '[' without ']', and lines with no '=' or no name. Lookups pass
    // over them, but they stay in the text.
    Other,
    Section,
    Key
};

// The views point into the text given to parse_line, so they hold only while that line's content
// is unchanged.
struct ParsedLine
{
    LineKind kind { LineKind::Other };
    std::string_view name;
    std::string_view value;
};

ParsedLine parse_line(std::string_view content)
{
    std::string_view s = trim(content);
    if (s.empty() || s.front() == ';')
        return {};
    if (s.front() == '[') {
        std::string_view inner = s.substr(1);
        std::size_t close = gbk::find_byte(inner, ']');
        if (close == std::string_view::npos)
            return {};
        // Whatever follows the ']' is ignored when reading.
        return { LineKind::Section, trim(inner.substr(0, close)), {} };
    }
    std::size_t eq = gbk::find_byte(s, '=');
    if (eq == std::string_view::npos)
        return {};
    std::string_view name = trim(s.substr(0, eq));
    if (name.empty())
        return {};
    // Only the first '=' divides the line: "a = b=c" gives the name "a" and the value "b=c". A ';'
    // after the value does not start a comment but belongs to it.
    return { LineKind::Key, name, trim(s.substr(eq + 1)) };
}

std::string_view strip_quotes(std::string_view value)
{
    // One matching pair is removed. As trim ran before, blanks inside the quotes survive, which is
    // how a value keeps blanks at its ends. The size test stops a single quote mark from matching
    // itself.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

bool has_line_break_or_nul(std::string_view s)
{
    // The explicit length 3 keeps the NUL in the set; taken as a C string, the literal would end
    // before it.
    return s.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

// A name whose last lead byte has no trail would take the next byte of the line (']' or '=').
bool ends_inside_a_character(std::string_view s)
{
    std::size_t i = 0;
    while (i < s.size())
        i += gbk::is_lead_byte(static_cast<unsigned char>(s[i])) ? 2 : 1;
    // Each lead byte counts for two, so the sum passes the size only when the last one lacks its
    // trail: a lone 0x81 gives 2 against a size of 1.
    return i > s.size();
}

std::mutex& profile_write_lock()
{
    static std::mutex lock;
    return lock;
}

} // namespace

IniFile IniFile::parse(std::string_view bytes)
{
    IniFile ini;
    bool saw_crlf = false;
    bool saw_lf = false;
    while (!bytes.empty()) {
        std::size_t nl = bytes.find('\n');
        Line line;
        if (nl == std::string_view::npos) {
            // A last line without '\n' keeps an empty ending, so text() does not add one.
            line.content = std::string(bytes);
            bytes = {};
        } else {
            std::string_view raw = bytes.substr(0, nl);
            bytes.remove_prefix(nl + 1);
            if (!raw.empty() && raw.back() == '\r') {
                raw.remove_suffix(1);
                line.ending = "\r\n";
                saw_crlf = true;
            } else {
                line.ending = "\n";
                saw_lf = true;
            }
            line.content = std::string(raw);
        }
        ini.m_lines.push_back(std::move(line));
    }
    // `m_newline` is the ending for inserted lines. It becomes "\n" only when every ending found
    // was a bare one; files with mixed endings or none keep the initial value.
    if (saw_lf && !saw_crlf)
        ini.m_newline.assign(1, '\n'); // assign(1, c): GCC 12 at -O3 misreports the literal form
    return ini;
}

std::optional<IniFile> IniFile::load(const std::string& file)
{
    FileBytes read = read_file(file, max_file_bytes);
    if (read.ok())
        return parse(read.bytes);
    // A missing file counts as an empty one, so a first write can create it. A file that exists
    // but cannot be read gives nullopt, which stops write_profile_string from replacing it with a
    // nearly empty one.
    if (read.outcome == FileBytes::Outcome::missing)
        return IniFile {};
    return std::nullopt;
}

std::optional<std::size_t> IniFile::find_section(std::string_view section) const
{
    section = trim(section);
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        ParsedLine p = parse_line(m_lines[i].content);
        // The first match wins, so keys under a later section of the same name are not found.
        if (p.kind == LineKind::Section && same_name(p.name, section))
            return i;
    }
    return std::nullopt;
}

std::size_t IniFile::section_end(std::size_t section_line) const
{
    // Gives the index of the next section header, or the number of lines for the last section.
    std::size_t i = section_line + 1;
    while (i < m_lines.size() && parse_line(m_lines[i].content).kind != LineKind::Section)
        ++i;
    return i;
}

std::optional<std::size_t> IniFile::find_key(std::size_t section_line, std::string_view key) const
{
    key = trim(key);
    std::size_t end = section_end(section_line);
    for (std::size_t i = section_line + 1; i < end; ++i) {
        ParsedLine p = parse_line(m_lines[i].content);
        if (p.kind == LineKind::Key && same_name(p.name, key))
            return i;
    }
    return std::nullopt;
}

std::optional<std::string> IniFile::find(std::string_view section, std::string_view key) const
{
    std::optional<std::size_t> s = find_section(section);
    if (!s)
        return std::nullopt;
    std::optional<std::size_t> k = find_key(*s, key);
    if (!k)
        return std::nullopt;
    // Quotes come off only on reading; set writes the value as given, so a value set as "x" with
    // its quotes is found as x.
    return std::string(strip_quotes(parse_line(m_lines[*k].content).value));
}

std::string IniFile::get_string(std::string_view section, std::string_view key,
                                std::string_view fallback) const
{
    std::optional<std::string> value = find(section, key);
    return value ? *value : std::string(fallback);
}

int IniFile::get_int(std::string_view section, std::string_view key, int fallback) const
{
    std::optional<std::string> value = find(section, key);
    return value ? profile_value_to_int(*value, fallback) : fallback;
}

void IniFile::insert_line(std::size_t index, std::string content)
{
    // The line before the new one must end, or the two would run together.
    if (index > 0 && m_lines[index - 1].ending.empty())
        m_lines[index - 1].ending = m_newline;
    m_lines.insert(m_lines.begin() + static_cast<std::ptrdiff_t>(index),
                   Line { std::move(content), m_newline });
}

bool IniFile::set(std::string_view section, std::string_view key, std::string_view value)
{
    section = trim(section);
    key = trim(key);
    if (section.empty() || key.empty() || has_line_break_or_nul(section) || has_line_break_or_nul(key) ||
        has_line_break_or_nul(value))
        return false;
    // parse_line must read the written line back as the same name. A ']' or '=' would end the name
    // early, and a key starting with '[' or ';' would become a header or a comment.
    if (gbk::find_byte(section, ']') != std::string_view::npos ||
        gbk::find_byte(key, '=') != std::string_view::npos || key.front() == '[' || key.front() == ';' ||
        ends_inside_a_character(section) || ends_inside_a_character(key))
        return false;

    std::optional<std::size_t> s = find_section(section);
    if (!s) {
        insert_line(m_lines.size(), "[" + std::string(section) + "]");
        insert_line(m_lines.size(), std::string(key) + "=" + std::string(value));
        return true;
    }
    if (std::optional<std::size_t> k = find_key(*s, key)) {
        // Keep the key as the file spells it.
        std::string name(parse_line(m_lines[*k].content).name);
        // The whole content is rebuilt, so blanks around '=' and old quotes go, while the line's
        // ending stays.
        m_lines[*k].content = name + "=" + std::string(value);
        return true;
    }
    // After the section's last non-blank line, so blank lines before the next section stay there.
    std::size_t at = section_end(*s);
    // With the header at 0, a key at 1, blanks at 2 and 3 and the next header at 4, `at` goes from
    // 4 to 2. It never passes above the line after the header.
    while (at > *s + 1 && trim(m_lines[at - 1].content).empty())
        --at;
    insert_line(at, std::string(key) + "=" + std::string(value));
    return true;
}

std::string IniFile::text() const
{
    std::string out;
    for (const Line& line : m_lines) {
        out += line.content;
        out += line.ending;
    }
    return out;
}

bool IniFile::save(const std::string& file) const
{
    return replace_file(file, text());
}

int profile_value_to_int(std::string_view value, int fallback)
{
    // Only an empty value gives the fallback; text without leading digits gives 0, and "12abc"
    // gives 12.
    if (value.empty())
        return fallback;
    std::size_t i = 0;
    while (i < value.size() && static_cast<unsigned char>(value[i]) <= ' ')
        ++i;
    bool negative = false;
    if (i < value.size() && (value[i] == '-' || value[i] == '+')) {
        negative = value[i] == '-';
        ++i;
    }
    // Unsigned arithmetic makes overflow wrap instead of being undefined: "4294967297" gives 1.
    std::uint32_t result = 0;
    for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i)
        result = result * 10u + static_cast<std::uint32_t>(value[i] - '0');
    if (negative)
        result = 0u - result;
    return static_cast<int>(result);
}

std::string profile_string(const std::string& file, std::string_view section, std::string_view key,
                           std::string_view fallback, std::size_t buffer_size)
{
    if (buffer_size == 0)
        return {};
    std::optional<IniFile> ini = IniFile::load(file);
    std::optional<std::string> value = ini ? ini->find(section, key) : std::nullopt;
    // An unreadable file and a missing key both end here. The fallback loses its trailing spaces,
    // but not tabs or leading spaces.
    if (!value) {
        while (!fallback.empty() && fallback.back() == ' ')
            fallback.remove_suffix(1);
        value = std::string(fallback);
    }
    // One byte is set aside for the terminating zero, as a caller's buffer would need: size 4
    // turns "abcd" into "abc".
    return gbk::cut(*value, buffer_size - 1);
}

std::size_t profile_string(const std::string& file, std::string_view section, std::string_view key,
                           std::string_view fallback, char* buffer, std::size_t buffer_size)
{
    std::string value = profile_string(file, section, key, fallback, buffer_size);
    return gbk::copy_to(buffer, buffer_size, value);
}

int profile_int(const std::string& file, std::string_view section, std::string_view key, int fallback)
{
    std::optional<IniFile> ini = IniFile::load(file);
    return ini ? ini->get_int(section, key, fallback) : fallback;
}

bool write_profile_string(const std::string& file, std::string_view section, std::string_view key,
                          std::string_view value)
{
    // Taken before the load: two threads that loaded the same text would each save only their own
    // change, and the later save would drop the other.
    std::lock_guard guard(profile_write_lock());
    std::optional<IniFile> ini = IniFile::load(file);
    if (!ini || !ini->set(section, key, value))
        return false;
    return ini->save(file);
}

} // namespace platform
