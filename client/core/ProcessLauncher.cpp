/*
 * Launches a program directly through posix_spawn and reports either its process id or an error
 * text. The path is checked first, then the argument and environment pointer arrays are built over
 * strings that stay alive until the spawn call has returned. The child is not waited for here; the
 * caller receives its pid.
 */
#include "client/core/ProcessLauncher.h"

#include "platform/FileSystem.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <signal.h>
#include <spawn.h>
#include <string_view>
#include <unistd.h>

extern char** environ;

namespace client {

namespace {

std::string_view name_of(std::string_view entry)
{
    // An entry without '=' counts as a name in full, since substr accepts npos as a length.
    return entry.substr(0, entry.find('='));
}

// Our environment with `overrides` in place of the entries of the same names.
std::vector<std::string> environment_with(const std::vector<std::string>& overrides)
{
    std::vector<std::string> entries;
    for (char** entry = environ; entry && *entry; ++entry) {
        const std::string_view name = name_of(*entry);
        const bool replaced = std::any_of(overrides.begin(), overrides.end(),
                                          [&](const std::string& o) { return name_of(o) == name; });
        // Dropping the inherited entry leaves no second one of the same name, which the child
        // might otherwise find first.
        if (!replaced)
            entries.emplace_back(*entry);
    }
    entries.insert(entries.end(), overrides.begin(), overrides.end());
    return entries;
}

} // namespace

SpawnResult SpawnProgram(const std::string& program, const std::vector<std::string>& arguments,
                         const std::vector<std::string>& overrides)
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
    // posix_spawn takes non-const pointers for historical reasons but does not modify the strings,
    // hence the casts.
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
    // An ignored signal stays ignored across exec, so SIGPIPE has to be reset explicitly.
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setpgroup(&attributes, 0);
    // The signal set and process group stored above take effect only when their flags are set.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
    const std::vector<std::string> environment = environment_with(overrides);
    std::vector<char*> envp;
    for (const std::string& entry : environment)
        envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);
    pid_t pid = 0;
    int error = ::posix_spawn(&pid, native->c_str(), nullptr, &attributes, argv.data(),
                              overrides.empty() ? environ : envp.data());
    posix_spawnattr_destroy(&attributes);
    // posix_spawn returns the error number itself, so errno is not consulted.
    if (error != 0) {
        result.error = std::strerror(error);
        return result;
    }
    result.started = true;
    result.pid = pid;
    return result;
}

} // namespace client
