#pragma once
// The debug deal file: an ini file with the usual profile semantics (sections and keys matched
// without regard to case, a missing key reads as its default, integers read from their leading
// digits), used only to fix or record the order of the wall while testing.

#include <map>
#include <optional>
#include <string>
#include <vector>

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
    std::string ReadText(const std::string& section, const std::string& key, std::size_t maxLength) const;
    bool Write(const std::string& section, const std::string& key, const std::string& value) const;

private:
    using Lines = std::vector<std::string>;
    Lines Load() const;
    std::optional<std::string> Find(const std::string& section, const std::string& key) const;
    std::string m_path;
};

} // namespace rules
