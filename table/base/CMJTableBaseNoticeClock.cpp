// The turn clock that the server's messages set, counted from when each came off the connection:
// the dispatcher tells the table how old the message it hands on is (BeginNotice), the handlers
// set their seconds through SetNoticeSeconds, and a clock whose whole time passed while its
// message waited times out once the handler is done (EndNotice), as a counted last second would.

#include "table/base/CMJTableBase.h"

#include "table/base/SceneHost.h"
#include "table/core/NoticeSeconds.h"

#include <utility>

namespace table {

void CMJTableBase::BeginNotice(std::uint32_t age_ms)
{
    m_notice_age_ms = age_ms;
    m_notice_run_out = false;
}

void CMJTableBase::EndNotice()
{
    m_notice_age_ms = 0;
    // A later step of the handler that set a clock of its own keeps it.
    if (std::exchange(m_notice_run_out, false) && GetSeconds() == 0) {
        DrawClock();
        OnTimeOut();
    }
}

void CMJTableBase::SetNoticeSeconds(int seconds)
{
    const NoticeSeconds clock = CountFromArrival(seconds, m_notice_age_ms);
    SetSeconds(clock.seconds);
    m_notice_run_out = clock.run_out;
    if (!clock.run_out)
        m_services.PhaseClockTimer(clock.first_tick_ms);
}

} // namespace table
