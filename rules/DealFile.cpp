#include "rules/DealFile.h"

#include "platform/Gbk.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>

namespace rules {

namespace {

std::string Trim(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

bool SameName(const std::string& a, const std::string& b)
{
    return gbk::to_lower(a) == gbk::to_lower(b);
}

// "[name]" gives name; any other line nothing.
std::optional<std::string> SectionOf(const std::string& line)
{
    const std::string t = Trim(line);
    if (t.size() >= 2 && t.front() == '[' && t.back() == ']') {
        return Trim(t.substr(1, t.size() - 2));
    }
    return std::nullopt;
}

} // namespace

bool DealFile::Enabled()
{
    const char* value = std::getenv("QULI_TEST_DEAL");
    return value && std::string(value) == "1";
}

std::string DealFile::DefaultPath()
{
    char buffer[4096] = {};
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    std::string exe = n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string("./program");
    const auto slash = exe.rfind('/');
    return (slash == std::string::npos ? std::string("./") : exe.substr(0, slash + 1)) + "test.ini";
}

DealFile::Lines DealFile::Load() const
{
    Lines lines;
    std::ifstream in(m_path, std::ios::binary);
    std::string line;
    while (lines.size() < 100000 && std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(line);
    }
    return lines;
}

std::optional<std::string> DealFile::Find(const std::string& section, const std::string& key) const
{
    bool inSection = false;
    for (const std::string& line : Load()) {
        if (auto name = SectionOf(line)) {
            inSection = SameName(*name, section);
            continue;
        }
        const auto eq = line.find('=');
        if (inSection && eq != std::string::npos && SameName(Trim(line.substr(0, eq)), key)) {
            return Trim(line.substr(eq + 1));
        }
    }
    return std::nullopt;
}

int DealFile::ReadInt(const std::string& section, const std::string& key, int fallback) const
{
    const auto value = Find(section, key);
    if (!value) {
        return fallback;
    }
    return std::atoi(value->c_str());
}

std::string DealFile::ReadText(const std::string& section, const std::string& key,
                               std::size_t maxLength) const
{
    const auto value = Find(section, key);
    return value ? gbk::cut(*value, maxLength) : std::string();
}

bool DealFile::Write(const std::string& section, const std::string& key, const std::string& value) const
{
    Lines lines = Load();
    bool inSection = false;
    std::size_t sectionEnd = lines.size();
    bool sectionFound = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (auto name = SectionOf(lines[i])) {
            if (inSection) {
                sectionEnd = i;
                break;
            }
            inSection = SameName(*name, section);
            sectionFound = sectionFound || inSection;
            continue;
        }
        const auto eq = lines[i].find('=');
        if (inSection && eq != std::string::npos && SameName(Trim(lines[i].substr(0, eq)), key)) {
            lines[i] = key + "=" + value;
            sectionEnd = lines.size() + 1;
            break;
        }
    }
    if (!sectionFound) {
        lines.push_back("[" + section + "]");
        lines.push_back(key + "=" + value);
    } else if (sectionEnd <= lines.size()) {
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(sectionEnd), key + "=" + value);
    }
    std::ofstream out(m_path, std::ios::binary | std::ios::trunc);
    for (const std::string& line : lines) {
        out << line << "\r\n";
    }
    return static_cast<bool>(out);
}

} // namespace rules
