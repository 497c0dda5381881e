#pragma once
// The newcomer's table under a window manager (openbox): the player presses start itself (no
// auto-play setting), the scene's test hook writes to a file of the test's, and the server plays
// two hands with three bots, so that the table stays open after the hand a test plays.

#include "GameFixture.h"
#include "WindowManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>

namespace e2e {

class NewcomerTable : public GameFixture
{
protected:
    // Opens the table; `why` names what the test needs an X server for.
    void open_table(const std::string& why)
    {
        if (!have_display())
            GTEST_SKIP() << why << " needs an X server";
        ASSERT_TRUE(m_manager.start()) << "no window manager (scripts/install-deps installs openbox)";
        m_folders.write_settings("[AI]\r\nbn_Robot=0\r\n");
        m_dump_file = m_folders.root() / "scene.txt";
        ::setenv("QULI_TEST_HAND_DUMP", m_dump_file.c_str(), 1);
        start_server_with({ "--seed", "5", "--bots", "3", "--hands", "2", "--bot-delay", "100",
                            "--discard-seconds", "20", "--claim-seconds", "3" });
        start_client();
        ::unsetenv("QULI_TEST_HAND_DUMP");
    }

    // A screenshot of the screen for a person to look at, kept in build/<config>/e2e-screens.
    std::filesystem::path shot(const std::string& name)
    {
        const auto file = m_folders.screens() / (name + ".png");
        std::this_thread::sleep_for(std::chrono::milliseconds(300)); // a frame or two to show the change
        EXPECT_TRUE(TableWindow::screenshot(file)) << name;
        keep_screen(file, name);
        return file;
    }

    WindowManager m_manager;
    std::filesystem::path m_dump_file;
};

} // namespace e2e
