#include "client/CGameCommThread.h"

#include "client/CCommDlg.h"
#include "client/panes/PaneMessages.h"
#include "net/NkbLog.h"
#include "net/NkbMsgRecord.h"
#include "platform/MessageLoop.h"
#include "platform/MessageTarget.h"
#include "platform/Messages.h"
#include "platform/qt/GuiQueue.h"

#include <system_error>

namespace client {

CGameCommThread::CGameCommThread() = default;

std::unique_ptr<CGameCommThread> CGameCommThread::Start()
{
    if (!platform::GuiQueue::current()) {
        net::Nkb_Log("status thread: no GUI queue for the status dialog");
        return nullptr;
    }
    std::unique_ptr<CGameCommThread> thread(new CGameCommThread);
    thread->m_dialog = std::make_unique<CCommDlg>();
    thread->m_dialog->OnInitDialog();
    if (!thread->start_thread())
        return nullptr;
    return thread;
}

bool CGameCommThread::start_thread()
{
    m_loop = std::make_unique<platform::MessageLoop>();
    m_target = std::make_unique<platform::CallbackTarget>(
        *m_loop, [this](platform::Message& message) { return OnMessage(message); });
    try {
        m_thread = std::thread([this] { m_loop->run(); });
    } catch (const std::system_error& error) {
        net::Nkb_Log("status thread not started: %s", error.what());
        return false;
    }
    return true;
}

CGameCommThread::~CGameCommThread()
{
    stop();
}

std::uint32_t CGameCommThread::thread_id() const
{
    return m_target ? m_target->handle() : 0;
}

bool CGameCommThread::post(std::uint32_t message, std::unique_ptr<std::string> text, std::int32_t lparam)
{
    if (!m_target)
        return false;
    std::unique_ptr<platform::MessageData> block;
    if (text)
        block = std::make_unique<PaneText>(std::move(*text));
    return platform::post(m_target->handle(), message, 0, lparam, std::move(block));
}

void CGameCommThread::stop()
{
    if (m_thread.joinable()) {
        post(kStatusQuit, nullptr, 0);
        m_thread.join();
    }
    // The loop has ended: its target can go, then the dialog on the GUI thread.
    m_target.reset();
    m_loop.reset();
    m_dialog.reset();
}

platform::LResult CGameCommThread::OnMessage(platform::Message& message)
{
    switch (message.id) {
    case kStatusMainWindow:
        OnSetFrame(message);
        return 0;
    case kStatusQuit:
        OnQuit();
        return 0;
    case net::kNkbSocketMessage:
        OnSocketEvent(message);
        return 0;
    case kStatusShowText:
    case kPaneSkinPath:
        OnStatusText(message);
        return 0;
    default:
        return 0;
    }
}

void CGameCommThread::OnSetFrame(platform::Message& message)
{
    m_frame = static_cast<platform::Handle>(message.lparam);
}

void CGameCommThread::OnQuit()
{
    // The dialog goes with the thread object on the GUI thread, once stop() has joined this one.
    m_loop->quit();
}

void CGameCommThread::OnStatusText(platform::Message& message)
{
    // The dialog lives on the GUI thread: the text (or skin path) goes on to it with its block.
    if (m_dialog)
        platform::post(m_dialog->handle(), message.id, message.wparam, message.lparam,
                       std::move(message.data));
}

void CGameCommThread::OnSocketEvent(platform::Message& message)
{
    // The block and record pass to the frame; without one (or when it is gone) the post frees them.
    const platform::Handle frame = m_frame.load();
    if (!frame || !platform::post(frame, message.id, message.wparam, message.lparam, std::move(message.data)))
        net::Nkb_Log("socket notification dropped: no frame window");
}

} // namespace client
