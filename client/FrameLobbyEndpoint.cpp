/*
 * Carries each lobby record from the link's thread to the GUI thread and brings the handler's
 * result back. The callback queues the call on the context object and blocks on a future, so it
 * must not run on the GUI thread itself. A failure to queue or a time-out answers 0.
 */
#include "client/FrameLobbyEndpoint.h"

#include <QMetaObject>
#include <future>

namespace client {

namespace {

constexpr auto kGuiTimeout = std::chrono::milliseconds(5000);

} // namespace

std::unique_ptr<FrameLobbyEndpoint> FrameLobbyEndpoint::open(QObject* context, Handler handler)
{
    auto shared_handler = std::make_shared<Handler>(std::move(handler));
    QPointer<QObject> guard(context);
    auto on_record = [guard, shared_handler](const platform::LobbyRecord& record) -> std::uint32_t {
        // Shared with the queued call, which may set the value after the waiting side has given
        // up.
        auto result = std::make_shared<std::promise<std::uint32_t>>();
        auto future = result->get_future();
        // The queued call may outlive the caller's reference, so it gets its own copy.
        auto copy = std::make_shared<platform::LobbyRecord>(record);
        QObject* target = guard.data();
        if (!target)
            return 0;
        bool queued = QMetaObject::invokeMethod(
            target, [result, copy, shared_handler] { result->set_value((*shared_handler)(*copy)); },
            Qt::QueuedConnection);
        if (!queued || future.wait_for(kGuiTimeout) != std::future_status::ready)
            return 0; // the GUI thread is busy: the record is still handled, later
        return future.get();
    };
    auto endpoint = std::unique_ptr<FrameLobbyEndpoint>(new FrameLobbyEndpoint);
    endpoint->m_endpoint = platform::LobbyEndpoint::open(0, on_record);
    if (!endpoint->m_endpoint)
        return nullptr;
    return endpoint;
}

FrameLobbyEndpoint::~FrameLobbyEndpoint()
{
    if (m_endpoint)
        m_endpoint->close();
}

} // namespace client
