#include "table/base/TimerSteps.h"

#include "table/base/SceneHost.h"

#include <utility>

namespace table {

void TimerSteps::Add(int delay_ms, std::function<void()> step)
{
    m_steps.push_back({ delay_ms < 0 ? 0 : delay_ms, std::move(step) });
}

void TimerSteps::Start(ISceneHost& host)
{
    if (!m_armed)
        arm_next(host);
}

void TimerSteps::run_step(Step& step)
{
    if (!step.run)
        return;
    // A step that adds the next ones (the deal after the dice) keeps the sequence running meanwhile.
    const bool outer = m_in_step;
    m_in_step = true;
    step.run();
    m_in_step = outer;
}

void TimerSteps::arm_next(ISceneHost& host)
{
    // Steps without a delay run at once, in order, until one has to wait.
    while (!m_steps.empty() && m_steps.front().delay_ms == 0) {
        Step step = std::move(m_steps.front());
        m_steps.pop_front();
        run_step(step);
    }
    if (m_steps.empty()) {
        m_armed = false;
        return;
    }
    m_armed = host.StartViewTimer(m_id, m_steps.front().delay_ms) != 0;
    if (!m_armed) {
        // No view to time the steps: they run now, in order, so that nothing is lost.
        while (!m_steps.empty()) {
            Step step = std::move(m_steps.front());
            m_steps.pop_front();
            run_step(step);
        }
    }
}

bool TimerSteps::OnTimer(ISceneHost& host, std::uintptr_t id)
{
    if (id != m_id)
        return false;
    host.KillViewTimer(m_id);
    m_armed = false;
    if (!m_steps.empty()) {
        Step step = std::move(m_steps.front());
        m_steps.pop_front();
        run_step(step);
    }
    arm_next(host);
    return true;
}

void TimerSteps::Cancel(ISceneHost& host)
{
    if (m_armed)
        host.KillViewTimer(m_id);
    m_armed = false;
    m_steps.clear();
}

} // namespace table
