// A client installed in a program folder that cannot be written, under a window manager, by real
// input: the folder is a read-only bind mount in a mount namespace of the client's own (the tests
// run as root, whom file modes do not stop). 截图 saves its picture in the data folder's temp/
// ($XDG_DATA_HOME/quli/temp), the daily log is written there and names the folder in its first
// entry, the settings are read from there and written there when the client ends, and nothing
// is written into the program folder.
#include "GameFixture.h"
#include "MaximisedLayout.h"
#include "WindowManager.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

using namespace std::chrono_literals;
using e2e::SceneDump;

namespace read_only_program {

std::string read_text(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Every path below a folder, following no links.
std::set<std::string> listing(const std::filesystem::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        names.insert(entry.path().lexically_relative(folder).string());
    return names;
}

class ReadOnlyProgram : public e2e::GameFixture
{
protected:
    void SetUp() override
    {
        if (!e2e::have_display())
            GTEST_SKIP() << "the screenshot needs an X server";
        // The client runs in a mount namespace of its own where its program folder is a read-only
        // bind mount of itself: unshare execs, so the lobby's child stays the client's process.
        m_wrapper = m_folders.root() / "read-only-client";
        std::ofstream(m_wrapper) << "#!/bin/sh\n"
                                    "exec unshare -m --propagation private sh -c '"
                                    "mount --bind \"$1\" \"$1\" && mount -o remount,bind,ro \"$1\" \"$1\" && "
                                    "exec \"$1/quli\" \"$2\"' sh '"
                                 << m_folders.program_dir().string() << "' \"$@\"\n";
        std::filesystem::permissions(m_wrapper, std::filesystem::perms::owner_all);
        if (!mount_allowed())
            GTEST_SKIP() << "a read-only bind mount in a mount namespace of its own is not permitted here "
                            "(unshare -m and mount --bind need CAP_SYS_ADMIN)";
        ASSERT_TRUE(m_manager.start()) << "no window manager (scripts/install-deps installs openbox)";
    }

    // Whether this machine lets a process bind-mount a folder read-only in a namespace of its own,
    // and whether that folder then refuses a write even to root.
    bool mount_allowed() const
    {
        const auto probe = m_folders.root() / "probe";
        std::filesystem::create_directories(probe);
        return e2e::run_program({ "unshare", "-m", "--propagation", "private", "sh", "-c",
                                  "mount --bind \"$1\" \"$1\" && mount -o remount,bind,ro \"$1\" \"$1\" && "
                                  "! touch \"$1/written\" 2>/dev/null",
                                  "sh", probe.string() })
                   .has_value() &&
               !std::filesystem::exists(probe / "written");
    }

    e2e::WindowManager m_manager;
    std::filesystem::path m_wrapper;
};

TEST_F(ReadOnlyProgram, ScreenshotsSettingsAndLogsGoToTheDataFolder)
{
    const auto data = m_folders.root() / "data" / "quli";
    std::filesystem::create_directories(data);
    // The player presses start: the data folder's settings are the ones read.
    std::ofstream(data / "Quli.ini") << "[AI]\r\nbn_Robot=0\r\n";
    const std::set<std::string> program_before = listing(m_folders.program_dir());
    const auto dump_file = m_folders.root() / "scene.txt";
    SceneDump dump(dump_file);
    ::setenv("QULI_TEST_HAND_DUMP", dump_file.c_str(), 1);
    start_server_with({ "--seed", "5", "--bots", "3", "--hands", "2", "--bot-delay", "100", "--deal-wait", "6000",
                        "--discard-seconds", "20", "--claim-seconds", "3" });
    start_client("entered ", { "--client", m_wrapper.string() });
    ::unsetenv("QULI_TEST_HAND_DUMP");
    const std::string layout = e2e::wait_for_maximised_layout(m_window, dump);
    ASSERT_TRUE(layout.empty()) << layout;

    // Start, then 截图 on the tool row once the hand shows it.
    ASSERT_NO_FATAL_FAILURE(press(dump, "start", "start"));
    ASSERT_FALSE(m_server->wait_for("hand 1 ", 30000).empty()) << server_log();
    ASSERT_TRUE(dump.wait_for("place screenshot ", {}, 40s)) << "no tool row";
    ASSERT_NO_FATAL_FAILURE(press(dump, "screenshot", "截图"));
    const auto line = dump.wait_for("chat ", [](const std::string& l) {
        return l.find("游戏截图") != std::string::npos;
    });
    ASSERT_TRUE(line) << "no screenshot chat line";
    const std::string saved = "游戏截图已保存到";
    ASSERT_NE(line->find(saved), std::string::npos) << "the screenshot failed: " << *line;
    std::string path = line->substr(line->find(saved) + saved.size());
    while (!path.empty() && path.back() == ' ')
        path.pop_back();
    EXPECT_EQ(std::filesystem::path(path).parent_path(), data / "temp") << path;
    const std::string picture = read_text(path);
    ASSERT_GE(picture.size(), 2u) << path;
    EXPECT_EQ(picture.substr(0, 2), "\xFF\xD8") << "not a JPEG: " << path;
    const auto shot = m_folders.screens() / "screenshot-saved.png";
    EXPECT_TRUE(e2e::TableWindow::screenshot(shot));
    keep_screen(shot, "screenshot-saved");

    // The client ends (its lobby vanishes) and writes its settings.
    ASSERT_TRUE(m_lobby->command("vanish"));
    ASSERT_FALSE(m_lobby->wait_for_anywhere("client exited", 30s).empty()) << m_lobby->log();
    const std::string settings = read_text(data / "Quli.ini");
    EXPECT_NE(settings.find("bn_Robot=0"), std::string::npos) << settings;
    EXPECT_NE(settings.find("QuickCatch="), std::string::npos) << "the settings were not written:\n" << settings;
    bool named = false;
    for (const auto& entry : std::filesystem::directory_iterator(data))
        if (entry.path().extension() == ".log") {
            const std::string log = read_text(entry.path());
            named = named || log.find("不能写入，日志写在 " + data.string() + "/") != std::string::npos;
            EXPECT_EQ(log.find("settings not written"), std::string::npos) << log;
        }
    EXPECT_TRUE(named) << "no daily log in " << data << " that names the folder";
    EXPECT_EQ(listing(m_folders.program_dir()), program_before) << "something was written into the program folder";
}

} // namespace read_only_program
