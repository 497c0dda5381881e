#pragma once
// A sequence of steps that run one after another on one window timer of the table view, each a
// set delay after the one before: the dice roll, the deal and the clock hand of view kind 1
// animate this way instead of sleeping on the GUI thread. Adding steps while the sequence runs
// appends them; Cancel drops what has not run. GUI thread only.

#include <cstdint>
#include <deque>
#include <functional>

namespace table {

class ISceneHost;

class TimerSteps
{
public:
    explicit TimerSteps(std::uintptr_t timer_id) : m_id(timer_id) {}

    // `step` runs `delay_ms` after the previous step (or after Start for the first one).
    void Add(int delay_ms, std::function<void()> step);
    // Arms the timer for the first waiting step when none is armed; a delay of 0 runs it at once.
    void Start(ISceneHost& host);
    // A timer of the view: true when it was this sequence's (its next step has run).
    bool OnTimer(ISceneHost& host, std::uintptr_t id);
    void Cancel(ISceneHost& host);
    // Whether steps wait or one is running now.
    bool Running() const { return m_armed || m_in_step || !m_steps.empty(); }
    std::uintptr_t TimerId() const { return m_id; }

private:
    struct Step
    {
        int delay_ms { 0 };
        std::function<void()> run;
    };
    void arm_next(ISceneHost& host);
    void run_step(Step& step);

    std::uintptr_t m_id;
    std::deque<Step> m_steps;
    bool m_armed { false };
    bool m_in_step { false };
};

} // namespace table
