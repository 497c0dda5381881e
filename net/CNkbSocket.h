#pragma once
// The message socket: one TCP connection to one server, served by a thread of its own. The thread
// runs a platform MessageLoop whose fd watch reports the socket's read, write and close events as
// message 11025 to the socket's own target (where a hidden window stood); it cuts and joins
// frames, decodes complete messages and posts each to the owner (a window or a thread target,
// never both) as message 2025 with a heap connection block and record. Any thread may send
// through it; a request can wait for the server's reply, up to its time-out, woken only by a reply
// that concerns it. A sender that finds the socket full asks for a write notification and waits
// for the write-ready event.
//
// Ownership: the socket handle belongs to this object from Start to Stop (also one handed over
// by a proxy tunnel). Connection records are shared: Stop empties the map, and a record lives on
// until the last request that still holds it returns. Stop wakes and joins the socket thread;
// Stop twice and Start after Stop are fine.

#include "net/NkbCallCount.h"
#include "net/NkbConnection.h"
#include "net/NkbFilterParams.h"
#include "net/NkbFrame.h"
#include "net/NkbMsgRecord.h"
#include "platform/Event.h"
#include "platform/Message.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace platform {
class MessageLoop;
class MessageTarget;
} // namespace platform

namespace net {

class CNkbBuffer;

// Messages of the socket's own target.
constexpr platform::MessageId kSocketEventMessage = 11025;
constexpr platform::MessageId kThreadStartMessage = 11026;

class CNkbSocket
{
public:
    using ConnectionRef = std::shared_ptr<NkbConnection>;
    using ConnectionMap = std::map<std::string, ConnectionRef>;

    CNkbSocket(const std::uint8_t* key, int key_bits, std::uint32_t cipher_flags,
               std::uint32_t compression_flags, int always_crc, int max_fragment_payload);
    CNkbSocket(const CNkbSocket&) = delete;
    CNkbSocket& operator=(const CNkbSocket&) = delete;
    // Stops the socket if the owner has not.
    virtual ~CNkbSocket();

    virtual int Create(const char* host, int port, int connect_timeout_s, platform::Handle owner_window,
                       platform::Handle owner_thread, int synchronous, const void* greeting,
                       int greeting_length, int synchronous_wait_ms, int create_argument);
    virtual void Stop();
    virtual int StartConnected(int socket, platform::Handle owner_window, platform::Handle owner_thread,
                               int synchronous, const void* greeting, int greeting_length,
                               int synchronous_wait_ms, const char* host, int port, int connect_timeout_s);
    // Sends `message`; with the options' reply-wanted field set, waits up to timeout_ms for the
    // reply and copies it into `reply`. timed_out is 1 when the wait ended without the reply.
    virtual int Request(const NkbConnBlock& options, const NkbMsgRecord& message, NkbMsgRecord* reply,
                        int* timed_out, int timeout_ms, std::uint32_t cipher_flags,
                        std::uint32_t compression_flags, int crc_wanted, const char* host, int port);
    virtual int GetSocket() const;
    virtual std::int32_t GetConnId() const;
    virtual void SetConnId(std::int32_t id);
    virtual int IsConnected() const;
    virtual int SetFilterParams(const std::uint8_t* key, int key_bits, std::uint32_t cipher_flags,
                                std::uint32_t compression_flags);
    virtual int Start(int socket, platform::Handle owner_window, platform::Handle owner_thread,
                      int synchronous, const void* greeting, int greeting_length, int synchronous_wait_ms,
                      const char* host, int port, int connect_timeout_s, int connected);
    virtual void MarkConnectionsBusy();
    virtual void FreeConnections();
    virtual int AddConnection(const char* host, int port);
    virtual ConnectionRef FindConnection(const char* host, int port, std::string* key);
    virtual ConnectionRef FirstConnection(std::string* key);
    virtual void SetConnection(const char* host, int port, ConnectionRef record);
    virtual int CreateSocket(int unused);
    virtual int ConnectWithTimeout(const char* host, int port, int timeout_s, int connected);
    virtual int Bind(const char* host, int port);
    virtual platform::Handle CreateHiddenWindow();
    virtual int WaitThreadStarted();
    // Entry of the socket thread: ThreadMain on the socket object it is given.
    static unsigned ThreadProc(void* socket);
    virtual int ThreadMain();
    virtual int VerifyFrame(std::uint8_t* frame, std::int32_t L, NkbConnection& connection);
    virtual int ReassembleFrame(std::uint8_t* frame, std::int32_t L, NkbConnection& connection);
    virtual int OnMessage(const std::uint8_t* bytes, std::size_t length, NkbConnection& connection);
    virtual int OnReply(const std::uint8_t* bytes, std::size_t length, NkbConnection& connection);
    virtual int OnError();
    virtual int OnClose();
    virtual int OnReadable();
    virtual int OnWritable();
    virtual int SendMsg(const CNkbBuffer& chunked, int reply_wanted, int crc_wanted, const char* host,
                        int port, std::int32_t* serial_out = nullptr);
    virtual int SendFragment(const std::uint8_t* chunk, std::uint32_t n, const NkbFrameHeader& header,
                             int crc_wanted, const char* host, int port);
    virtual int SendRaw(const void* bytes, int length, const char* host, int port);
    virtual int Recv(int socket, void* buffer, std::size_t size, const char* host, int port);
    virtual int Send(int socket, const void* bytes, std::size_t length, const char* host, int port);
    virtual std::size_t ReadAvailable(ConnectionMap& touched);
    virtual std::size_t SendAll(CNkbBuffer& buffer, const char* host, int port);
    virtual int GetReadChunkSize();
    virtual int FilterRawData(NkbConnection& connection, const std::uint8_t* bytes, std::size_t count);
    virtual void ArmReply(std::int32_t serial, NkbConnection& connection);
    virtual void GetArmedReply(std::int32_t& serial, std::int32_t& fragments, NkbConnection& connection);
    virtual void AppendFragment(CNkbBuffer& buffer, const std::uint8_t* frame, const NkbFrameHeader& header);
    virtual int WaitConnectionEvent(int milliseconds, const char* host, int port);
    virtual int SignalFirstData(NkbConnection& connection);
    virtual int Chunk(CNkbBuffer& src, CNkbBuffer& dst, std::int32_t max);
    virtual int Dechunk(CNkbBuffer& src, CNkbBuffer& dst, std::int32_t max);

    // Totals since Start.
    std::int32_t BytesReceived() const { return m_bytes_received.load(); }
    std::int32_t ReadNotifications() const { return m_read_notifications.load(); }

    // Handles the socket target's messages on the socket thread.
    platform::LResult OnSocketTargetMessage(platform::Message& message);

protected:
    // Starts the socket thread at ThreadProc; throws std::system_error when the system has none
    // to give (Start then fails as a connection that could not be made).
    virtual std::thread make_socket_thread();

private:
    ConnectionRef find_or_first(const char* host, int port);
    // Nkb_DecodeMessage with this socket's filter, maximum and Dechunk.
    bool decode(const std::uint8_t* bytes, std::size_t length, std::unique_ptr<NkbConnBlock>& block,
                std::unique_ptr<NkbMsgRecord>& record);
    int wait_for_reply(NkbConnection& connection, std::int32_t serial, NkbMsgRecord* reply, int timeout_ms);
    void post_to_owner(std::unique_ptr<NkbConnBlock> block, std::unique_ptr<NkbMsgRecord> record);
    int post_event(std::int32_t kind);
    bool wait_writable();
    bool on_socket_thread() const;

    std::atomic<int> m_socket { -1 };
    std::atomic<std::int32_t> m_connection_id { 0 };
    NkbFilterParams m_filter; // the key is borrowed from the owner
    int m_always_crc { 0 };
    std::int32_t m_max_fragment { 4000 };
    int m_synchronous { 0 };
    platform::Handle m_owner_window { 0 };
    platform::Handle m_owner_thread { 0 };
    std::thread m_thread;
    platform::Event m_stop_event { platform::Event::Reset::Manual };
    platform::Event m_write_ready { platform::Event::Reset::Auto };
    std::atomic<platform::Handle> m_hidden_window { 0 };
    platform::Event m_thread_started { platform::Event::Reset::Manual };
    std::atomic<std::int32_t> m_bytes_received { 0 };
    std::atomic<std::int32_t> m_read_notifications { 0 };
    std::mutex m_map_lock;
    ConnectionMap m_connections;
    NkbCallCount m_calls_in_progress;

    // The socket thread's loop and target, and the fd watch; the stop lock serialises Stop.
    std::unique_ptr<platform::MessageLoop> m_loop;
    std::unique_ptr<platform::MessageTarget> m_target;
    std::atomic<std::uint64_t> m_watch { 0 };
    std::mutex m_stop_lock;
    // Frames of one message go out together: requests from several threads never interleave.
    std::mutex m_send_lock;
    // Set (under the send lock) while a fragment that is not the last is written.
    bool m_more_follows { false };
    // The thread in SendMsg, which has checked the connection for all its fragments.
    std::atomic<std::thread::id> m_sending_thread {};
};

} // namespace net
