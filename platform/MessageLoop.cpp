#include "platform/MessageLoop.h"

#include "platform/TargetRegistry.h"

#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {
namespace {

LParam notification_lparam(std::uint32_t event, int error)
{
    auto code = static_cast<std::uint32_t>(error < 0 || error > 0xFFFF ? 0xFFFF : error);
    return static_cast<LParam>(event | (code << 16));
}

int pending_error(int fd, short revents)
{
    if (revents & POLLNVAL)
        return EBADF;
    if (!(revents & POLLERR))
        return 0;
    int error = 0;
    socklen_t size = sizeof error;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error == 0)
        return EIO;
    return error;
}

} // namespace

MessageLoop::MessageLoop() : m_wake_fd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
{
    if (m_wake_fd < 0)
        m_wake_error = errno;
}

MessageLoop::~MessageLoop()
{
    TargetRegistry::instance().detach_queue(*this);
    {
        std::lock_guard guard(m_lock);
        m_posted.clear();
    }
    if (m_wake_fd >= 0)
        ::close(m_wake_fd);
}

void MessageLoop::wake()
{
    if (m_wake_fd < 0)
        return;
    std::uint64_t one = 1;
    while (::write(m_wake_fd, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

bool MessageLoop::is_own_thread() const
{
    return m_owner.load() == std::this_thread::get_id();
}

void MessageLoop::enqueue(Handle target, Message message)
{
    bool was_empty = false;
    {
        std::lock_guard guard(m_lock);
        was_empty = m_posted.empty();
        m_posted.push_back(Posted { target, std::move(message) });
    }
    // A queue that already held messages has woken the loop, or the loop sees them before it
    // sleeps (it never sleeps while messages are queued).
    if (was_empty)
        wake();
}

void MessageLoop::quit()
{
    m_quit = true;
    wake();
}

void MessageLoop::set_timer(Handle target, TimerId id, std::chrono::milliseconds period,
                            std::chrono::milliseconds first)
{
    period = std::max(period, std::chrono::milliseconds(1));
    first = std::max(first, std::chrono::milliseconds(0));
    {
        std::lock_guard guard(m_lock);
        TimerKey key { target, id };
        Timer timer { period, Clock::now() + first, ++m_timer_generation };
        m_timers[key] = timer;
        m_due.push(TimerDue { timer.due, key, timer.generation });
    }
    wake();
}

void MessageLoop::kill_timer(Handle target, TimerId id)
{
    std::lock_guard guard(m_lock);
    m_timers.erase(TimerKey { target, id }); // its entry in m_due is skipped when it comes up
}

void MessageLoop::drop_target(Handle target)
{
    std::lock_guard guard(m_lock);
    std::erase_if(m_timers, [target](const auto& t) { return t.first.first == target; });
    std::erase_if(m_watches, [target](const auto& w) { return w.second.target == target; });
}

WatchId MessageLoop::watch(int fd, Handle target, MessageId message, std::uint32_t events)
{
    if (fd < 0)
        return 0;
    // Only a target of this loop: notifications are delivered on this loop's thread.
    if (!TargetRegistry::instance().is_on_queue(target, *this))
        return 0;
    WatchId id = 0;
    {
        std::lock_guard guard(m_lock);
        id = m_next_watch++;
        m_watches[id] = Watch { fd, target, message, events & (fd_event::read | fd_event::write), false };
    }
    wake();
    return id;
}

void MessageLoop::rearm(WatchId watch, std::uint32_t events)
{
    {
        std::lock_guard guard(m_lock);
        auto it = m_watches.find(watch);
        if (it == m_watches.end())
            return;
        it->second.armed |= events & (fd_event::read | fd_event::write);
    }
    // On the loop's own thread (a handler re-arming its watch) the next poll is built after the
    // handler returns, so there is nothing to wake.
    if (!is_own_thread())
        wake();
}

void MessageLoop::unwatch(WatchId watch)
{
    std::lock_guard guard(m_lock);
    m_watches.erase(watch);
}

void MessageLoop::run()
{
    if (!ready())
        return;
    m_owner = std::this_thread::get_id();
    while (!m_quit) {
        deliver_posted();
        if (m_quit)
            break;
        deliver_due_timers();
        if (m_quit)
            break;
        poll_once(poll_timeout_ms());
    }
    m_quit = false;
    m_owner = std::thread::id();
}

void MessageLoop::deliver_posted()
{
    // The messages queued now; those posted meanwhile wait for the next round, so timers and fds
    // are served between floods.
    std::deque<Posted> batch;
    {
        std::lock_guard guard(m_lock);
        batch.swap(m_posted);
    }
    while (!batch.empty() && !m_quit) {
        Posted posted = std::move(batch.front());
        batch.pop_front();
        // A target that is gone drops the message here, freeing its block and answering a send.
        TargetRegistry::instance().deliver(posted.target, posted.message);
    }
    if (batch.empty())
        return;
    // Quit came first: what is left stays queued, ahead of what was posted meanwhile.
    std::lock_guard guard(m_lock);
    while (!batch.empty()) {
        m_posted.push_front(std::move(batch.back()));
        batch.pop_back();
    }
}

void MessageLoop::deliver_due_timers()
{
    Clock::time_point now = Clock::now();
    std::vector<std::pair<TimerKey, std::uint64_t>> fired;
    {
        std::lock_guard guard(m_lock);
        while (!m_due.empty() && m_due.top().due <= now) {
            TimerDue due = m_due.top();
            m_due.pop();
            auto it = m_timers.find(due.key);
            if (it == m_timers.end() || it->second.generation != due.generation)
                continue; // killed or replaced
            // Missed ticks are not made up: the next one is a period from now.
            it->second.due = now + it->second.period;
            m_due.push(TimerDue { it->second.due, due.key, due.generation });
            fired.emplace_back(due.key, due.generation);
        }
    }
    for (const auto& [key, generation] : fired) {
        {
            // A handler before this one may have killed or replaced it.
            std::lock_guard guard(m_lock);
            auto it = m_timers.find(key);
            if (it == m_timers.end() || it->second.generation != generation)
                continue;
        }
        Message tick { timer_message, key.second, 0, nullptr, {} };
        TargetRegistry::instance().deliver(key.first, tick);
        if (m_quit)
            return;
    }
}

int MessageLoop::poll_timeout_ms()
{
    std::lock_guard guard(m_lock);
    if (!m_posted.empty())
        return 0;
    // Drop the stale heads so they do not cut the sleep short.
    while (!m_due.empty()) {
        auto it = m_timers.find(m_due.top().key);
        if (it != m_timers.end() && it->second.generation == m_due.top().generation)
            break;
        m_due.pop();
    }
    if (m_due.empty())
        return -1;
    auto wait = std::chrono::ceil<std::chrono::milliseconds>(m_due.top().due - Clock::now());
    return wait.count() < 0 ? 0 : static_cast<int>(std::min<std::int64_t>(wait.count(), 60000));
}

void MessageLoop::collect(WatchId id, Watch& watch, short revents, std::vector<Notification>& out)
{
    auto add = [&](std::uint32_t event, int error) {
        out.push_back(
            Notification { id, watch.target, watch.message, watch.fd, notification_lparam(event, error) });
    };
    if (revents & (POLLIN | POLLPRI) && watch.armed & fd_event::read) {
        watch.armed &= ~fd_event::read;
        add(fd_event::read, 0);
    }
    if (revents & POLLOUT && watch.armed & fd_event::write) {
        watch.armed &= ~fd_event::write;
        add(fd_event::write, 0);
    }
    if (revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) {
        watch.closed = true;
        watch.armed = 0;
        add(fd_event::close, pending_error(watch.fd, revents));
    }
}

void MessageLoop::poll_once(int timeout_ms)
{
    std::vector<pollfd> fds;
    std::vector<WatchId> ids;
    {
        std::lock_guard guard(m_lock);
        fds.push_back(pollfd { m_wake_fd, POLLIN, 0 });
        for (const auto& [id, w] : m_watches) {
            if (w.closed)
                continue;
            short events = POLLRDHUP;
            if (w.armed & fd_event::read)
                events |= POLLIN;
            if (w.armed & fd_event::write)
                events |= POLLOUT;
            fds.push_back(pollfd { w.fd, events, 0 });
            ids.push_back(id);
        }
    }
    int ready = ::poll(fds.data(), fds.size(), timeout_ms);
    if (ready <= 0)
        return;
    if (fds[0].revents & POLLIN) {
        std::uint64_t count = 0;
        while (::read(m_wake_fd, &count, sizeof count) < 0 && errno == EINTR) {
        }
    }
    std::vector<Notification> notifications;
    {
        std::lock_guard guard(m_lock);
        for (std::size_t i = 1; i < fds.size(); ++i) {
            if (fds[i].revents == 0)
                continue;
            auto it = m_watches.find(ids[i - 1]);
            if (it != m_watches.end() && !it->second.closed)
                collect(it->first, it->second, fds[i].revents, notifications);
        }
    }
    for (const Notification& n : notifications) {
        {
            // An earlier handler of this round may have removed the watch.
            std::lock_guard guard(m_lock);
            if (!m_watches.count(n.watch))
                continue;
        }
        Message message { n.message, static_cast<WParam>(n.fd), n.lparam, nullptr, {} };
        TargetRegistry::instance().deliver(n.target, message);
        if (m_quit)
            return;
    }
}

} // namespace platform
