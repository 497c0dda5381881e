#pragma once
// A log sink for tests: installs itself as the engine's log for its lifetime and keeps each line.

#include "engine/base/LogSink.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace enginetest {

class RecordingLog final : public engine::LogSink
{
public:
    RecordingLog() { engine::SetLogSink(this); }
    ~RecordingLog() override { engine::SetLogSink(nullptr); }
    void write(std::string_view text) override { lines.emplace_back(text); }
    bool Has(const std::string& text) const
    {
        return std::find(lines.begin(), lines.end(), text) != lines.end();
    }
    bool Contains(std::string_view part) const
    {
        return std::any_of(lines.begin(), lines.end(),
                           [part](const std::string& line) { return line.find(part) != std::string::npos; });
    }
    std::vector<std::string> lines;
};

} // namespace enginetest
