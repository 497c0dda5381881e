#pragma once
// Starts another program without a shell: posix_spawn with an argument vector. The program must
// be named by an absolute GBK path to a regular, executable file; the arguments are passed as
// their bytes and nothing in them is interpreted.

#include <string>
#include <vector>

namespace client {

struct SpawnResult
{
    bool started { false };
    int pid { 0 };
    std::string error; // why it was refused or failed
};

// argv[0] is the program path; `arguments` follow it. The program gets our environment, with the
// "NAME=VALUE" entries of `overrides` in place of (or beside) ours of the same names.
SpawnResult SpawnProgram(const std::string& program, const std::vector<std::string>& arguments,
                         const std::vector<std::string>& overrides = {});

} // namespace client
