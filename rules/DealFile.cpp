#include "rules/DealFile.h"

#include "platform/IniFile.h"

#include <unistd.h>

#include <cstdlib>

namespace rules {

bool DealFile::Enabled()
{
    const char* value = std::getenv("QULI_TEST_DEAL");
    return value && std::string(value) == "1";
}

std::string DealFile::DefaultPath()
{
    char buffer[4096] = {};
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    const std::string exe =
        n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string("./program");
    const auto slash = exe.rfind('/');
    return (slash == std::string::npos ? std::string("./") : exe.substr(0, slash + 1)) + "test.ini";
}

int DealFile::ReadInt(const std::string& section, const std::string& key, int fallback) const
{
    return platform::profile_int(m_path, section, key, fallback);
}

std::string DealFile::ReadText(const std::string& section, const std::string& key,
                               std::size_t maxLength) const
{
    return platform::profile_string(m_path, section, key, "", maxLength + 1);
}

bool DealFile::Write(const std::string& section, const std::string& key, const std::string& value) const
{
    return platform::write_profile_string(m_path, section, key, value);
}

} // namespace rules
