#pragma once
// The debug deal file: an ini file with the usual profile semantics, used only to fix or record
// the order of the wall while testing.

#include <string>

namespace rules {

class DealFile
{
public:
    explicit DealFile(std::string path) : m_path(std::move(path)) {}

    // Whether the test setting QULI_TEST_DEAL=1 is in the environment.
    static bool Enabled();
    // "<folder of the running program>/test.ini".
    static std::string DefaultPath();

    int ReadInt(const std::string& section, const std::string& key, int fallback) const;
    // At most maxLength bytes, cut on a character boundary.
    std::string ReadText(const std::string& section, const std::string& key, std::size_t maxLength) const;
    bool Write(const std::string& section, const std::string& key, const std::string& value) const;

private:
    std::string m_path;
};

} // namespace rules
