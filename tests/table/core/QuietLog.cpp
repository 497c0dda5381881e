// The table tests write no daily log file: every line goes to a sink that keeps nothing, unless a
// test records them itself.

#include "engine/base/LogSink.h"

#include <gtest/gtest.h>

namespace {

class QuietSink final : public engine::LogSink
{
public:
    void write(std::string_view) override {}
};

class QuietLog final : public ::testing::Environment
{
public:
    void SetUp() override { engine::SetLogSink(&m_sink); }
    void TearDown() override { engine::SetLogSink(nullptr); }

private:
    QuietSink m_sink;
};

[[maybe_unused]] ::testing::Environment* const g_quiet_log =
    ::testing::AddGlobalTestEnvironment(new QuietLog);

} // namespace
