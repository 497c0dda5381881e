#pragma once
// The link between our frame window and the lobby, which is another process. A window handle of
// either side is an endpoint number: a Unix-domain stream socket hwnd-<number>.sock in the link
// folder ($XDG_RUNTIME_DIR/quli, else /tmp/quli-<uid>; mode 0700, owned by us). Each message is
// one connection carrying one record {uint32 message, wparam, lparam, length; length bytes}, all
// little-endian; WM_COPYDATA is message 0x004A with dwData as wparam and the data as bytes. The
// receiver answers every record with a 4-byte result, which `send` waits for and `post` ignores.
// A window "exists" while its endpoint accepts connections. Both ends refuse a peer of another
// user id (SO_PEERCRED).
//
// LobbyEndpoint owns one listening endpoint. Its reader thread accepts every connection at once
// and reads the connections side by side, each within its own deadline, so that a peer that
// sends nothing, or a head that promises more than it sends, delays no other peer and never
// keeps an existence check waiting. Whole records go, in the order they were complete, to the
// handler thread, which calls the handler one record at a time; the handler's return value is
// the record's result.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace platform {

constexpr std::uint32_t kWmCopyData = 0x004A;

struct LobbyRecord
{
    std::uint32_t message { 0 };
    std::uint32_t wparam { 0 };
    std::uint32_t lparam { 0 };
    std::vector<std::uint8_t> bytes;
};

namespace lobby_wire {

constexpr std::size_t kHeadBytes = 16;
// Largest data part of a record; a longer one is refused and its connection dropped.
constexpr std::size_t kMaxRecordBytes = 256 * 1024;

std::vector<std::uint8_t> encode(const LobbyRecord& record);
// The head's fields; nullopt when fewer than 16 bytes or the length exceeds kMaxRecordBytes.
struct Head
{
    std::uint32_t message, wparam, lparam, length;
};
std::optional<Head> decode_head(std::span<const std::uint8_t> bytes);

} // namespace lobby_wire

// The folder of the endpoints, created with mode 0700 when missing; empty when it cannot be
// made or is not a folder of ours with that mode.
std::filesystem::path lobby_link_folder();
std::filesystem::path lobby_endpoint_path(std::uint32_t handle);

// True while the endpoint of `handle` accepts connections from us (and is ours).
bool lobby_window_exists(std::uint32_t handle);
// Delivers the record and waits for its result until `timeout`; nullopt when the endpoint does
// not exist, refuses us or does not answer in time.
std::optional<std::uint32_t> lobby_send(std::uint32_t handle, const LobbyRecord& record,
                                        std::chrono::milliseconds timeout);
// Delivers the record without waiting for its result; false when it could not be delivered.
bool lobby_post(std::uint32_t handle, const LobbyRecord& record);

class LobbyEndpoint
{
public:
    using Handler = std::function<std::uint32_t(const LobbyRecord&)>;

    // Opens the endpoint of `handle`, or of a fresh number when `handle` is 0. A stale socket
    // file that no longer accepts connections is replaced; a live one is not (nullptr).
    static std::unique_ptr<LobbyEndpoint> open(std::uint32_t handle, Handler handler);
    ~LobbyEndpoint();
    LobbyEndpoint(const LobbyEndpoint&) = delete;
    LobbyEndpoint& operator=(const LobbyEndpoint&) = delete;

    std::uint32_t handle() const { return m_handle; }
    // Stops accepting: the window no longer exists for others. Waits for a handler call in
    // progress and joins both threads; records not yet handled are dropped unanswered.
    void close();

    // Time a peer may take to deliver one record once connected.
    static constexpr std::chrono::milliseconds kReadTimeout { 5000 };
    // Connections read at once; one more takes the place of the oldest.
    static constexpr std::size_t kMaxPeers = 32;
    // Whole records waiting for the handler; one more is dropped unanswered.
    static constexpr std::size_t kMaxWaiting = 32;

private:
    struct Peer;
    struct Waiting;

    LobbyEndpoint(int listen_fd, int wake_fd, std::uint32_t handle, std::filesystem::path path,
                  Handler handler);
    void read_peers();
    void accept_peers(std::vector<Peer>& peers);
    void hand_over(Peer& peer);
    void handle_records();

    int m_listen_fd { -1 };
    int m_wake_fd { -1 };
    std::uint32_t m_handle { 0 };
    std::filesystem::path m_path;
    Handler m_handler;
    std::atomic<bool> m_closed { false };
    std::mutex m_lock;
    std::condition_variable m_waiting_changed;
    std::deque<std::unique_ptr<Waiting>> m_waiting; // guarded by m_lock
    std::thread m_reader;
    std::thread m_worker;
};

} // namespace platform
