// The transport logs refusals ("packet length error! ..."); in tests those entries go to a
// temporary folder instead of the current directory.

#include "platform/DailyLog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace {

class QuietLogEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        m_dir = std::filesystem::temp_directory_path() / ("quli-net-tests-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_dir);
        platform::DailyLog::instance().set_folder(m_dir);
    }
    void TearDown() override
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }

private:
    std::filesystem::path m_dir;
};

const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new QuietLogEnvironment);

} // namespace
