#include "client/core/ProcessLauncher.h"

#include "platform/FileSystem.h"

#include <cerrno>
#include <cstring>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

extern char** environ;

namespace client {

SpawnResult SpawnProgram(const std::string& program, const std::vector<std::string>& arguments)
{
    SpawnResult result;
    const std::optional<std::string> native = platform::native_name(program);
    if (program.empty() || program.front() != '/' || !native) {
        result.error = "not an absolute path";
        return result;
    }
    if (!platform::is_file(program) || !platform::may_run(program)) {
        result.error = "not an executable file";
        return result;
    }
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(native->c_str()));
    for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // The child starts with default signal handling and its own process group, so that it
    // outlives us and does not inherit our ignored SIGPIPE.
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
    pid_t pid = 0;
    int error = ::posix_spawn(&pid, native->c_str(), nullptr, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    if (error != 0) {
        result.error = std::strerror(error);
        return result;
    }
    result.started = true;
    result.pid = pid;
    return result;
}

} // namespace client
