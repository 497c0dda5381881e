#pragma once
// The frame window's endpoint on the lobby link: records arrive on the link's thread and are
// handled on the GUI thread; the link's thread waits for the result up to the lobby's time-out.

#include "platform/LobbyLink.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

namespace client {

class FrameLobbyEndpoint
{
public:
    using Handler = std::function<std::uint32_t(const platform::LobbyRecord&)>;

    // `context` is a GUI-thread object whose life bounds the handler's calls.
    static std::unique_ptr<FrameLobbyEndpoint> open(QObject* context, Handler handler);
    ~FrameLobbyEndpoint();

    std::int32_t handle() const { return static_cast<std::int32_t>(m_endpoint->handle()); }
    void close() { m_endpoint->close(); }

private:
    FrameLobbyEndpoint() = default;
    std::unique_ptr<platform::LobbyEndpoint> m_endpoint;
};

} // namespace client
