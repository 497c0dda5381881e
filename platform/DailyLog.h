#pragma once
// The program's one log sink. The transport's writer and the engine's writer each format their
// own line and hand it here; both go to the same daily file in the log folder, and entries of
// several threads never interleave within a line. The file is opened and closed per entry, so a
// new day starts a new file at its first entry.

#include <functional>
#include <mutex>
#include <string>
#include <string_view>

namespace platform {

class DailyLog
{
public:
    // The process-wide instance.
    static DailyLog& instance();

    // Folder the files go to (a GBK path); until set, the current directory.
    void set_folder(const std::string& folder);
    std::string folder() const;

    // Appends `text` as it stands (bytes, no formatting) to `file_name` in the folder. A file that
    // cannot be opened loses the entry; returns whether it was written.
    bool append(std::string_view file_name, std::string_view text);

    // Test hook: when set, entries go to the callback instead of a file.
    using Capture = std::function<void(std::string_view file_name, std::string_view text)>;
    void set_capture(Capture capture);

private:
    DailyLog() = default;
    mutable std::mutex m_lock;
    std::string m_folder { "./" };
    Capture m_capture;
};

} // namespace platform
