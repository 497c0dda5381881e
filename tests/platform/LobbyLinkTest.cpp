/*
 * Exercises a link between processes that stands in for window messages: an endpoint listens on a
 * Unix socket named after its handle, and senders connect to that path, write one record and, for
 * a send, wait for a 32-bit result. The tests open an endpoint with a handler, drive it through
 * lobby_send, lobby_post and lobby_window_exists, and then look at what the handler collected.
 * Where a peer must misbehave, they use plain sockets on the same path. The handler runs on
 * another thread than the test, so shared records go through the Inbox lock, and whatever a
 * handler refers to has to outlive the endpoint.
 */
#include "platform/LobbyLink.h"
#include "tests/platform/RuntimeFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <linux/securebits.h>

using namespace std::chrono_literals;
using platform::LobbyEndpoint;
using platform::LobbyRecord;

namespace {

class LobbyLink : public ::testing::Test
{
protected:
    platformtest::RuntimeFolder m_folder { "quli-link-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name() };
    // Bound to the folder declared above it, so the two members must stay in this order.
    const std::filesystem::path& m_runtime = m_folder.path();
};

// Collects what an endpoint receives.
struct Inbox
{
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<LobbyRecord> records;

    // The handler keeps a pointer to this inbox, so an inbox is declared before its endpoint and
    // destroyed after it. The fixed result lets a test tell which endpoint answered.
    LobbyEndpoint::Handler handler(std::uint32_t result)
    {
        return [this, result](const LobbyRecord& record) {
            std::lock_guard lock(mutex);
            records.push_back(record);
            changed.notify_all();
            return result;
        };
    }
    bool wait_for_count(std::size_t count)
    {
        std::unique_lock lock(mutex);
        // The predicate is checked before the first wait, so records that came in earlier count
        // too, and a spurious wake-up does not end the wait. False means that the count was not
        // reached in five seconds.
        return changed.wait_for(lock, 5s, [&] { return records.size() >= count; });
    }
};

// A raw connection to an endpoint, for peers that do not keep to the protocol.
int connect_raw(std::uint32_t handle)
{
    const auto path = platform::lobby_endpoint_path(handle);
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    // The address was zeroed and one byte is held back, so the path stays terminated even if it
    // has to be cut.
    std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// True once the endpoint has closed the connection (end of stream) within `timeout`.
bool closed_by_endpoint(int fd, std::chrono::milliseconds timeout)
{
    pollfd entry { fd, POLLIN, 0 };
    // A timeout and a poll error both count as not closed. A hang-up wakes the poll without being
    // asked for.
    if (::poll(&entry, 1, static_cast<int>(timeout.count())) <= 0)
        return false;
    std::uint8_t byte = 0;
    // Zero bytes means end of stream. An answer byte gives 1 and a reset gives -1, so an endpoint
    // that replied first, or cut the connection with an error, does not pass.
    return ::recv(fd, &byte, 1, MSG_DONTWAIT) == 0;
}

} // namespace

TEST(LobbyWire, RecordsAreLittleEndianHeadThenBytes)
{
    LobbyRecord record { platform::kWmCopyData, 2, 0x01020304, { 0xAA, 0xBB } };
    // Four 32-bit fields, lowest byte first: message 0x4A, wparam 2, lparam 0x01020304 stored as
    // 04 03 02 01, and the length 2. That is a head of 16 bytes, with the two data bytes after it.
    std::vector<std::uint8_t> expected { 0x4A, 0, 0, 0, 2, 0, 0, 0, 4, 3, 2, 1, 2, 0, 0, 0, 0xAA, 0xBB };
    EXPECT_EQ(platform::lobby_wire::encode(record), expected);
    auto head = platform::lobby_wire::decode_head(expected);
    ASSERT_TRUE(head);
    EXPECT_EQ(head->message, 0x4Au);
    EXPECT_EQ(head->lparam, 0x01020304u);
    EXPECT_EQ(head->length, 2u);
}

TEST(LobbyWire, ShortHeadsAndOversizedLengthsAreRefused)
{
    // One byte short of the 16-byte head.
    std::vector<std::uint8_t> head(15, 0);
    EXPECT_FALSE(platform::lobby_wire::decode_head(head));
    // The last four bytes read as 0x7FFFFFFF, over two billion. The length has to be refused from
    // the head alone, before a reader tries to make room for it.
    head = { 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F };
    EXPECT_FALSE(platform::lobby_wire::decode_head(head));
}

TEST_F(LobbyLink, FolderIsPrivate)
{
    auto folder = platform::lobby_link_folder();
    ASSERT_EQ(folder, m_runtime / "quli");
    ::chmod(folder.c_str(), 0755);
    // The mode was just loosened to 0755. Asking for the folder again must tighten it, not merely
    // accept that it exists.
    folder = platform::lobby_link_folder();
    struct stat info
    {
    };
    ASSERT_EQ(::stat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(platform::lobby_endpoint_path(42), folder / "hwnd-42.sock");
}

TEST_F(LobbyLink, SendWaitsForTheResultAndPostDelivers)
{
    Inbox inbox;
    // Handle 0 asks the endpoint to choose its own; the choice is read back through handle() and
    // is not 0.
    auto endpoint = LobbyEndpoint::open(0, inbox.handler(77));
    ASSERT_TRUE(endpoint);
    EXPECT_NE(endpoint->handle(), 0u);
    EXPECT_TRUE(platform::lobby_window_exists(endpoint->handle()));

    LobbyRecord copy { platform::kWmCopyData, 5, 9, std::vector<std::uint8_t>(188, 0x11) };
    // The send returns once the handler has answered, so this record is in the inbox before the
    // posts start. That makes the indices used below dependable.
    EXPECT_EQ(platform::lobby_send(endpoint->handle(), copy, 5000ms), 77u);
    EXPECT_TRUE(platform::lobby_post(endpoint->handle(), { 0x9107, 1, 2, {} }));
    EXPECT_TRUE(platform::lobby_post(endpoint->handle(), { 0x9108, 3, 4, {} }));
    // A post can return before its handler has run, so the test waits for the sum of one send and
    // two posts.
    ASSERT_TRUE(inbox.wait_for_count(3));

    std::lock_guard lock(inbox.mutex);
    EXPECT_EQ(inbox.records[0].message, platform::kWmCopyData);
    EXPECT_EQ(inbox.records[0].wparam, 5u);
    EXPECT_EQ(inbox.records[0].bytes, copy.bytes);
    EXPECT_EQ(inbox.records[1].message, 0x9107u); // posts arrive in order
    EXPECT_EQ(inbox.records[2].lparam, 4u);
}

TEST_F(LobbyLink, AClosedEndpointNoLongerExists)
{
    Inbox inbox;
    auto endpoint = LobbyEndpoint::open(0, inbox.handler(1));
    ASSERT_TRUE(endpoint);
    // Read before close(), so the checks below do not depend on what a closed endpoint reports as
    // its handle.
    auto handle = endpoint->handle();
    endpoint->close();
    EXPECT_FALSE(platform::lobby_window_exists(handle));
    EXPECT_FALSE(platform::lobby_send(handle, { 0x9105, 1, 2, {} }, 500ms));
    EXPECT_FALSE(platform::lobby_post(handle, { 0x9107, 1, 2, {} }));
    EXPECT_FALSE(platform::lobby_window_exists(0));
}

TEST_F(LobbyLink, SendTimesOutOnAHungReceiver)
{
    std::mutex gate;
    // The test holds the gate from the start, so the handler blocks on its first record and no
    // result can come back in time.
    std::unique_lock hold(gate);
    auto endpoint = LobbyEndpoint::open(0, [&](const LobbyRecord&) {
        std::lock_guard wait(gate);
        return 1u;
    });
    ASSERT_TRUE(endpoint);
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(platform::lobby_send(endpoint->handle(), { 0x9105, 1, 2, {} }, 300ms));
    auto took = std::chrono::steady_clock::now() - start;
    // The lower bound shows that the send really waited for a result, with 50 ms of slack for
    // timer rounding. The upper one is wide enough for a slow machine.
    EXPECT_GE(took, 250ms);
    EXPECT_LT(took, 3s);
    // Lets the handler finish before the endpoint is destroyed; closing could otherwise wait on a
    // handler that waits on this thread.
    hold.unlock();
}

TEST_F(LobbyLink, AStaleSocketFileIsReplacedButALiveEndpointIsNot)
{
    Inbox inbox;
    auto live = LobbyEndpoint::open(0, inbox.handler(1));
    ASSERT_TRUE(live);
    // Opening a handle that is being served must fail and leave the first endpoint in place.
    EXPECT_FALSE(LobbyEndpoint::open(live->handle(), inbox.handler(2)));

    auto stale_path = platform::lobby_endpoint_path(4242);
    {
        int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        ::strcpy(address.sun_path, stale_path.c_str());
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
        ::close(fd); // bound, never listened: the file stays and accepts nothing
    }
    auto replaced = LobbyEndpoint::open(4242, inbox.handler(3));
    ASSERT_TRUE(replaced);
    // The three handlers differ in their result, so 3 proves that the new endpoint took over the
    // path.
    EXPECT_EQ(platform::lobby_send(4242, { 1, 0, 0, {} }, 2000ms), 3u);
}

TEST_F(LobbyLink, MalformedRecordsAreDroppedAndTheEndpointKeepsServing)
{
    Inbox inbox;
    auto endpoint = LobbyEndpoint::open(0, inbox.handler(9));
    ASSERT_TRUE(endpoint);
    auto path = platform::lobby_endpoint_path(endpoint->handle());
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    ::strcpy(address.sun_path, path.c_str());
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    // A complete head whose length field is 0x10000000, or 268435456 bytes. No data follows, so
    // the endpoint has to decide on the head.
    std::uint8_t oversized[16] { 0x4A, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x10 };
    ASSERT_EQ(::write(fd, oversized, sizeof(oversized)), 16);
    std::uint8_t byte = 0;
    EXPECT_EQ(::read(fd, &byte, 1), 0); // dropped without an answer
    ::close(fd);
    EXPECT_EQ(platform::lobby_send(endpoint->handle(), { 2, 0, 0, {} }, 2000ms), 9u);
    std::lock_guard lock(inbox.mutex);
    // Just the valid record sent afterwards reached the handler.
    EXPECT_EQ(inbox.records.size(), 1u);
}

TEST_F(LobbyLink, PeersOfAnotherUserAreRefused)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    Inbox inbox;
    auto endpoint = LobbyEndpoint::open(0, inbox.handler(1));
    ASSERT_TRUE(endpoint);
    auto path = platform::lobby_endpoint_path(endpoint->handle());
    // The child leaves through _exit on each path, so it runs neither the endpoint's destructor
    // nor the rest of the test program. Its exit code is the outcome: 2 for no change of user, 3
    // for a failed connect, 5 for an answer received, 0 for a refusal.
    pid_t child = ::fork();
    if (child == 0) {
        // Keep the right to reach the private folder while the effective user id changes, so the
        // refusal comes from the peer check and not from the folder's mode.
        if (::prctl(PR_SET_SECUREBITS, SECBIT_NO_SETUID_FIXUP) != 0 || ::seteuid(65534) != 0)
            ::_exit(2);
        int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        ::strcpy(address.sun_path, path.c_str());
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
            ::_exit(3);
        auto wire = platform::lobby_wire::encode({ 0x9105, 1, 2, {} });
        ::send(fd, wire.data(), wire.size(), MSG_NOSIGNAL); // may fail: the peer already hung up
        std::uint8_t result[4];
        ::_exit(::read(fd, result, 4) == 4 ? 5 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 2)
        GTEST_SKIP() << "cannot change the effective user here";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::lock_guard lock(inbox.mutex);
    EXPECT_TRUE(inbox.records.empty());
}

TEST_F(LobbyLink, ABusyReceiverWithAFullBacklogStillExists)
{
    std::atomic<bool> release { false };
    auto endpoint = LobbyEndpoint::open(0, [&](const LobbyRecord&) {
        // Holds the handler, and the send that waits for it, until the test lets go.
        while (!release)
            std::this_thread::sleep_for(1ms);
        return 1u;
    });
    ASSERT_TRUE(endpoint);
    const auto handle = endpoint->handle();
    std::thread busy([&] { platform::lobby_send(handle, { 0x9105, 0, 0, {} }, 3000ms); });
    // Gives the send time to reach the handler, so that the probes meet an endpoint that is
    // already busy.
    std::this_thread::sleep_for(50ms);
    std::vector<std::thread> probes;
    std::atomic<int> seen { 0 };
    // Forty checks at once press on the backlog. A check that took a full backlog for a missing
    // endpoint would bring the sum below 40.
    for (int i = 0; i < 40; ++i)
        probes.emplace_back([&] { seen += platform::lobby_window_exists(handle) ? 1 : 0; });
    std::this_thread::sleep_for(300ms);
    // Must come before the joins: a probe may be waiting for room that opens up when the handler
    // returns.
    release = true;
    for (auto& probe : probes)
        probe.join();
    busy.join();
    EXPECT_EQ(seen, 40);
}

// Peers that send nothing, or a head that promises bytes that never come, are read beside the
// others: a valid record and an existence check get through at once, and each stuck peer is
// dropped, unanswered, once its own deadline has passed.
TEST_F(LobbyLink, StuckPeersDelayNoOtherAndAreDroppedAtTheirDeadline)
{
    Inbox inbox;
    auto endpoint = LobbyEndpoint::open(0, inbox.handler(5));
    ASSERT_TRUE(endpoint);
    const auto handle = endpoint->handle();
    std::vector<int> stuck;
    // Even peers send nothing and odd ones stop inside their data, so both the wait for a head and
    // the wait for data are covered.
    for (int i = 0; i < 4; ++i) {
        int fd = connect_raw(handle);
        ASSERT_GE(fd, 0);
        if (i % 2) {
            auto lying = platform::lobby_wire::encode({ 0x9107, 1, 2, std::vector<std::uint8_t>(1000) });
            ASSERT_EQ(::send(fd, lying.data(), 30, MSG_NOSIGNAL), 30); // the head and 14 of its 1000 bytes
        }
        stuck.push_back(fd);
    }
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(platform::lobby_send(handle, { 0x9108, 3, 4, {} }, 1000ms), 5u);
    EXPECT_TRUE(platform::lobby_window_exists(handle));
    // Half of one read timeout is less than a single stuck peer would cost if peers were read one
    // after another.
    EXPECT_LT(std::chrono::steady_clock::now() - start, LobbyEndpoint::kReadTimeout / 2);
    for (int fd : stuck) {
        // The peers connected at nearly the same time, so their deadlines pass together and the
        // later ones are usually closed already when their turn comes. The two extra seconds are
        // slack.
        EXPECT_TRUE(closed_by_endpoint(fd, LobbyEndpoint::kReadTimeout + 2s));
        ::close(fd);
    }
    std::lock_guard lock(inbox.mutex);
    // The half-sent records must not reach the handler, not even with the bytes that did arrive.
    ASSERT_EQ(inbox.records.size(), 1u);
    EXPECT_EQ(inbox.records[0].message, 0x9108u);
}

// More connections than the endpoint reads at once: the oldest gives way, the newest is served.
TEST_F(LobbyLink, BeyondTheConnectionCapTheOldestGivesWay)
{
    Inbox inbox;
    auto endpoint = LobbyEndpoint::open(0, inbox.handler(6));
    ASSERT_TRUE(endpoint);
    std::vector<int> idle;
    // Fills the cap exactly, so the send below is the one connection too many.
    for (std::size_t i = 0; i < LobbyEndpoint::kMaxPeers; ++i) {
        idle.push_back(connect_raw(endpoint->handle()));
        ASSERT_GE(idle.back(), 0);
    }
    EXPECT_EQ(platform::lobby_send(endpoint->handle(), { 0x9107, 1, 1, {} }, 1000ms), 6u);
    EXPECT_TRUE(closed_by_endpoint(idle.front(), 1000ms));
    for (int fd : idle)
        ::close(fd);
}

// An endpoint whose backlog stays full: a connect waits for room no longer than its deadline.
TEST_F(LobbyLink, AConnectToAFullBacklogEndsAtItsDeadline)
{
    const auto path = platform::lobby_endpoint_path(4243);
    int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    // A backlog of 0 can still take in a connection, so the loop below fills it by trying rather
    // than by counting.
    ASSERT_EQ(::listen(listener, 0), 0); // never accepts
    std::vector<int> fillers;
    for (int i = 0; i < 4; ++i) {
        // Non-blocking, so a connect to a full backlog fails at once instead of hanging the test.
        int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        ASSERT_GE(fd, 0);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
            ::close(fd);
            break; // the backlog is full
        }
        fillers.push_back(fd);
    }
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(platform::lobby_send(4243, { 0x9105, 1, 2, {} }, 300ms));
    const auto took = std::chrono::steady_clock::now() - start;
    // An early failure would mean that the connect gave up without waiting for room. The upper
    // bound catches one that waits past its deadline.
    EXPECT_GE(took, 250ms);
    EXPECT_LT(took, 2s);
    for (int fd : fillers)
        ::close(fd);
    ::close(listener);
}
