#pragma once
// Which voice of a sample plays the next playback: a free one (the first), else the one whose
// playback started longest ago, which is taken over. Start order is counted, not timed, so two
// playbacks started within one millisecond are still told apart.

#include <cstdint>
#include <functional>
#include <vector>

namespace media {

class VoicePool
{
public:
    explicit VoicePool(int voices) : m_started(static_cast<std::size_t>(voices > 0 ? voices : 1), 0) {}

    int Size() const { return static_cast<int>(m_started.size()); }
    // The voice for a new playback, marked as started now; `busy` says whether a voice still plays.
    int Choose(const std::function<bool(int voice)>& busy);

private:
    std::vector<std::uint64_t> m_started; // start order of each voice's playback, 0 = never
    std::uint64_t m_count { 0 };
};

} // namespace media
