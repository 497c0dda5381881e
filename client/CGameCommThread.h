#pragma once
// CGameCommThread: the status thread. It runs a message loop of its own and relays: every socket
// notification of the server connection (2025, a heap connection block and record) goes on to
// the frame's message target once the frame has registered (0x903D); before that, or once the
// frame is gone, the notification is freed. Status texts (0x9051) and skin paths (0x816C) go on
// to the status dialog, which lives on the GUI thread (Qt widgets cannot live elsewhere) and keeps
// animating while the GUI thread waits. 0x903C ends the loop.
//
// Threads: made and stopped on the GUI thread; stop() posts the quit message and joins the relay
// thread, then destroys the dialog. The relay thread only posts, never sends, so nothing waits
// on the GUI thread.

#include "client/FrameworkSeams.h"
#include "platform/Message.h"

#include <atomic>
#include <memory>
#include <thread>

namespace platform {
class MessageLoop;
class MessageTarget;
} // namespace platform

namespace client {

class CCommDlg;

class CGameCommThread final : public IStatusThread
{
public:
    // Creates the status dialog (hidden) and starts the relay thread; null when either fails (no
    // GUI queue, no thread), with the reason logged.
    static std::unique_ptr<CGameCommThread> Start();
    ~CGameCommThread() override;

    // The relay's target: the socket's notification thread.
    std::uint32_t thread_id() const override;
    bool post(std::uint32_t message, std::unique_ptr<std::string> text, std::int32_t lparam) override;
    void stop() override;

    CCommDlg* dialog() const { return m_dialog.get(); }
    // The frame's message target, 0 until it registered.
    platform::Handle frame() const { return m_frame.load(); }

private:
    CGameCommThread();
    bool start_thread();
    // The thread's message handlers: 0x903D, 0x903C, 2025 and 0x9051 (with 0x816C for the dialog).
    platform::LResult OnMessage(platform::Message& message);
    void OnSetFrame(platform::Message& message);
    void OnQuit();
    void OnSocketEvent(platform::Message& message);
    void OnStatusText(platform::Message& message);

    std::unique_ptr<platform::MessageLoop> m_loop;
    std::unique_ptr<platform::MessageTarget> m_target;
    std::unique_ptr<CCommDlg> m_dialog;
    std::atomic<platform::Handle> m_frame { 0 };
    std::thread m_thread;
};

} // namespace client
