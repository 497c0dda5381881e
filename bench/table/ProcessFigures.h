#pragma once
// Figures of a running process read from /proc, for the benchmarks of the running program.

#include <fstream>
#include <sstream>
#include <string>
#include <sys/types.h>
#include <unistd.h>

namespace benchproc {

// User plus system CPU time of a process in seconds, from /proc; negative when it cannot be read.
inline double cpu_seconds(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(stat, text))
        return -1;
    // The fields after the command name, which is in parentheses and may hold spaces.
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos)
        return -1;
    std::istringstream rest(text.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int index = 3; rest >> field; ++index) {
        if (index == 14)
            utime = std::stoull(field);
        if (index == 15) {
            stime = std::stoull(field);
            break;
        }
    }
    const long ticks = ::sysconf(_SC_CLK_TCK);
    return ticks > 0 ? static_cast<double>(utime + stime) / static_cast<double>(ticks) : -1;
}

// A memory figure of /proc/PID/status in MB ("VmRSS:", "RssAnon:", "RssFile:", "RssShmem:"),
// negative when it cannot be read.
inline double status_mb(pid_t pid, const std::string& key)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0)
            return std::stod(line.substr(key.size())) / 1024.0;
    return -1;
}

// The process's resident memory in MB (VmRSS), negative when it cannot be read.
inline double resident_mb(pid_t pid)
{
    return status_mb(pid, "VmRSS:");
}

} // namespace benchproc
