#include "platform/DailyLog.h"

#include <cstdio>

namespace platform {

DailyLog& DailyLog::instance()
{
    static DailyLog log;
    return log;
}

void DailyLog::set_folder(const std::filesystem::path& folder)
{
    std::lock_guard guard(m_lock);
    m_folder = folder;
}

std::filesystem::path DailyLog::folder() const
{
    std::lock_guard guard(m_lock);
    return m_folder;
}

bool DailyLog::append(std::string_view file_name, std::string_view text)
{
    std::lock_guard guard(m_lock);
    if (m_capture) {
        m_capture(file_name, text);
        return true;
    }
    std::FILE* file = std::fopen((m_folder / std::string(file_name)).c_str(), "ab");
    if (!file)
        return false;
    bool ok = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    return std::fclose(file) == 0 && ok;
}

void DailyLog::set_capture(Capture capture)
{
    std::lock_guard guard(m_lock);
    m_capture = std::move(capture);
}

} // namespace platform
