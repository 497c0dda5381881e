/*
 * Appends log entries to a file, or hands them to a capture callback, under one mutex that also
 * guards the folder and the callback.
 */
#include "platform/DailyLog.h"

#include "platform/FileSystem.h"

#include <cstdio>

namespace platform {

DailyLog& DailyLog::instance()
{
    static DailyLog log;
    return log;
}

void DailyLog::set_folder(const std::string& folder)
{
    std::lock_guard guard(m_lock);
    m_folder = with_trailing_slash(folder);
}

std::string DailyLog::folder() const
{
    std::lock_guard guard(m_lock);
    return m_folder;
}

bool DailyLog::append(std::string_view file_name, std::string_view text)
{
    std::lock_guard guard(m_lock);
    // The callback runs with the lock held, so it must not call this log again.
    if (m_capture) {
        m_capture(file_name, text);
        return true;
    }
    FileHandle file = open_file(m_folder + std::string(file_name), "ab");
    if (!file)
        return false;
    const bool ok = std::fwrite(text.data(), 1, text.size(), file.get()) == text.size();
    // Closing writes out the buffer and can fail by itself; it stands before ok so that it also
    // runs after a short write.
    return std::fclose(file.release()) == 0 && ok;
}

void DailyLog::set_capture(Capture capture)
{
    std::lock_guard guard(m_lock);
    m_capture = std::move(capture);
}

} // namespace platform
