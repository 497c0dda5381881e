#pragma once
// A fresh folder for a client process started by an end-to-end test: its runtime folder (mode
// 0700), system and data folders below it, and the environment that points the client (and the
// lobby that starts it) there and at the test's key file, its sound at SDL's silent driver.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace e2e {

// Points the client's session bus at a socket in its runtime folder that no bus listens on. With
// none named, the bus library forks to start one for every client (from a thread of Qt's), and a
// sanitized client's fork could hang for good in the child before its exec, a stray that spun on
// a core after its test had passed.
inline void keep_off_session_bus(const std::filesystem::path& run_dir)
{
    ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (run_dir / "no-bus").string()).c_str(), 1);
}

// Makes <tmp>/<prefix><pid>-<serial> afresh and sets the environment; returns the folder.
inline std::filesystem::path prepare_client_folders(const std::string& prefix, const std::string& keys_file)
{
    static int serial = 0;
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      (prefix + std::to_string(::getpid()) + "-" + std::to_string(++serial));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "run");
    std::filesystem::permissions(dir / "run", std::filesystem::perms::owner_all);
    ::setenv("QULI_KEYS", keys_file.c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (dir / "run").c_str(), 1);
    ::setenv("QULI_SYSTEM_DIR", (dir / "system").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
    keep_off_session_bus(dir / "run");
    // The client's sound on SDL's silent driver: what the machine's sound system does is no part
    // of a test.
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    return dir;
}

} // namespace e2e
