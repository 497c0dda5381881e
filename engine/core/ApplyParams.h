#pragma once
// The 22-word parameter block of a timed effect. Words are signed 32-bit; time stamps are stored
// as their unsigned bit patterns. The two data pointers of the block (word 17 with its owned flag
// in word 18, and the completion event data of word 20) travel beside the words as EventData,
// since a pointer does not fit a 32-bit word: `data` is the Apply's own block (freed when the
// Apply ends if owned), `event_data` goes with the completion event.

#include "engine/core/EventData.h"

#include <array>
#include <cstdint>

namespace engine {

inline constexpr int kApplyParamWords = 22;

namespace apply_word {
inline constexpr int kStepBase = 0;   // the next step is due at word 0 + word 3
inline constexpr int kFree1 = 1;      // a wait's duration, a time budget
inline constexpr int kStartStamp = 2; // equal to word 0 until the first step
inline constexpr int kInterval = 3;
inline constexpr int kTargetX = 4;
inline constexpr int kTargetY = 5;
inline constexpr int kOwnedFlag = 18;
inline constexpr int kEventCode = 19;
inline constexpr int kEventTarget = 21;
} // namespace apply_word

struct ApplyParams
{
    std::array<std::int32_t, kApplyParamWords> w {};
    EventData data;       // words 17 and 18
    EventData event_data; // word 20

    std::int32_t& operator[](int i) { return w[static_cast<std::size_t>(i)]; }
    std::int32_t operator[](int i) const { return w[static_cast<std::size_t>(i)]; }
    std::uint32_t stamp(int i) const { return static_cast<std::uint32_t>((*this)[i]); }
    void set_stamp(int i, std::uint32_t ms) { (*this)[i] = static_cast<std::int32_t>(ms); }
};

// Fills the block: words 0 and 2 = now, 3 = interval, 4 and 5 = -100, 19 to 21 = the completion
// event; everything else 0 and no own data.
ApplyParams* InitApplyParams(ApplyParams* block, std::uint32_t now, int interval, int event_code,
                             EventData event_data, int event_target);

// The fixed-interval test of a step: due when now - word 0 >= word 3 (unsigned, so it holds
// across the tick wrap). In clock mode 1 word 0 becomes now (a late step is not made up); in any
// other mode word 0 advances by one interval (missed steps are caught up one per frame).
int StepTimer(ApplyParams& timer, std::uint32_t now, int clock_mode);

} // namespace engine
