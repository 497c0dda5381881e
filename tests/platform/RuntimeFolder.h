#pragma once
// A run folder of the test's own for the lobby link's sockets: made empty, named by
// XDG_RUNTIME_DIR while the object lives, and removed with it.

#include <cstdlib>
#include <filesystem>
#include <string>

namespace platformtest {

class RuntimeFolder
{
public:
    explicit RuntimeFolder(const std::string& name) : m_path(std::filesystem::temp_directory_path() / name)
    {
        std::filesystem::remove_all(m_path);
        std::filesystem::create_directories(m_path);
        ::setenv("XDG_RUNTIME_DIR", m_path.c_str(), 1);
    }
    ~RuntimeFolder()
    {
        ::unsetenv("XDG_RUNTIME_DIR");
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    RuntimeFolder(const RuntimeFolder&) = delete;
    RuntimeFolder& operator=(const RuntimeFolder&) = delete;

    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

} // namespace platformtest
