/*
 * Binds the platform's ini profile calls to one stored path, and supplies the test switch and the
 * default path for that file.
 */
#include "rules/DealFile.h"

#include "platform/IniFile.h"
#include "platform/Paths.h"

#include <cstdlib>

namespace rules {

bool DealFile::Enabled()
{
    // getenv returns null for an unset variable, so the pointer is tested before a std::string is
    // built from it.
    const char* value = std::getenv("QULI_TEST_DEAL");
    return value && std::string(value) == "1";
}

std::string DealFile::DefaultPath()
{
    return platform::program_folder() + "test.ini";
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
