/*
 * One poll loop on one thread accepts clients, reads their requests and answers each from the
 * table or from the reply script. A request travels from ServeSession through HandleRequest to
 * Reply, which passes the answer to Queue at once or parks it in m_pending or m_held; Queue puts
 * it in the session's outbox, and a flush writes it. A failure noticed deep in a call only enters
 * the id in m_doomed, and CloseDoomed removes the session between steps, so references to it stay
 * valid meanwhile. Start must succeed before Run, since it creates both the listening socket and
 * the table.
 */
#include "tools/testserver/GameServer.h"

#include "net/NkbUtil.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "platform/KeyFile.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace testserver {

namespace {

// How long the loop sleeps at most; how long a finished table goes on answering late requests
// (until the clients have been quiet and got everything, or at most the drain time).
constexpr int kIdlePollMs = 1000;
// Used twice: as the silence that ends a finished run, and divided by 5 as the longest sleep (100
// ms) while finishing, so that the end is noticed soon after it is reached.
constexpr std::uint32_t kFinishQuietMs = 500;
constexpr std::uint32_t kFinishDrainMs = 3000;

const platform::Clock& ServerClock()
{
    return platform::SystemClock::instance();
}

std::uint32_t NowMs()
{
    return ServerClock().now_ms();
}

// Two lowercase digits per byte, high half first: 5A 0F gives "5a0f". An empty payload gives "-",
// so that the field is still present in a line split at spaces.
std::string HexText(const std::vector<std::uint8_t>& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (std::uint8_t b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return bytes.empty() ? "-" : out;
}

} // namespace

GameServer::GameServer(ServerOptions options) : m_options(std::move(options)) {}

// The table holds this object as its port and names sessions by id, so it is destroyed before the
// sessions are.
GameServer::~GameServer()
{
    m_table.reset();
    m_sessions.clear();
    if (m_listen_fd >= 0)
        ::close(m_listen_fd);
}

// On failure the error text is set and Run must not be called. A socket opened before the failing
// step stays in m_listen_fd and is closed by the destructor.
bool GameServer::Start(std::string& error)
{
    if (!m_options.keys_file.empty()) {
        // The option holds the file system's bytes; the key file is read by its GBK path.
        platform::KeyFileResult keys =
            platform::KeyFile::load(platform::gbk_name(m_options.keys_file).value_or(std::string()));
        if (!keys.ok()) {
            error = keys.error;
            return false;
        }
        // The key is copied into the member first because the filter is built from the address of
        // those bytes; the local result is gone when this block ends. Without a key file the
        // filter stays zeroed.
        m_game_key = keys.keys->game;
        m_filter = { m_game_key.data(), 128, 0x100, 0 };
    }
    if (!m_options.deal_file.empty()) {
        // The deal goes into m_options.table, so it has to be loaded before the table is built
        // from those options below.
        m_options.table.deal = LoadDealFile(m_options.deal_file, error);
        if (!m_options.table.deal)
            return false;
    }
    sockaddr_in address {};
    if (!net::Nkb_ResolveAddress(m_options.host, m_options.port, address)) {
        error = "cannot resolve " + m_options.host;
        return false;
    }
    const std::string where = m_options.host + ":" + std::to_string(m_options.port);
    // Must be called straight after the failing system call, because it reads errno.
    auto failed = [&](const char* step) {
        error = "cannot listen on " + where + ": " + step + ": " + std::strerror(errno);
        return false;
    };
    m_listen_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (m_listen_fd < 0)
        return failed("socket");
    // Lets a restarted server bind its port again while connections of the previous run are still
    // in TIME_WAIT.
    int one = 1;
    if (::setsockopt(m_listen_fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0)
        return failed("SO_REUSEADDR");
    if (::bind(m_listen_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        return failed("bind");
    if (::listen(m_listen_fd, 64) != 0)
        return failed("listen");
    // With a requested port of 0 the kernel picks a free one. Reading the bound address back gives
    // the real number, which ListenAddress then reports.
    socklen_t length = sizeof address;
    if (::getsockname(m_listen_fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return failed("getsockname");
    m_port = ntohs(address.sin_port);
    // TablePort is a private base, so the conversion has to be made here, inside a member;
    // make_unique could not make it. The table's constructor may already call this port while
    // m_table is still null.
    TablePort& port = *this;
    m_table = std::make_unique<GameTable>(port, m_options.table, ServerClock());
    return true;
}

std::string GameServer::ListenAddress() const
{
    return m_options.host + ":" + std::to_string(m_port);
}

void GameServer::Say(const std::string& line) const
{
    std::printf("%s\n", line.c_str());
}

// The sleep is the shortest of the idle limit, the first pending reply, each session's deadline
// and the table's next due work. A doomed session makes it 0, so its closing does not wait for
// traffic.
int GameServer::PollTimeoutMs() const
{
    std::uint32_t next = kIdlePollMs;
    if (!m_pending.empty()) {
        // The difference is taken as signed, so an overdue reply comes out negative and becomes a
        // timeout of 0 instead of a huge one.
        auto left = static_cast<std::int32_t>(m_pending.begin()->first - NowMs());
        next = std::min<std::uint32_t>(next, left < 0 ? 0 : static_cast<std::uint32_t>(left));
    }
    for (const auto& [id, session] : m_sessions)
        next = std::min(next, session->MsToNextDeadline());
    if (m_table)
        next = std::min(next, m_table->MsToNextDue());
    if (!m_doomed.empty())
        next = 0;
    if (m_finishing)
        next = std::min<std::uint32_t>(next, kFinishQuietMs / 5);
    return static_cast<int>(next);
}

// Returns when a finished table has gone quiet or when poll fails for good. The order inside one
// turn matters: due replies, input, table work, expiry, flushing, and closing last.
void GameServer::Run()
{
    for (;;) {
        if (m_finishing) {
            bool drained = true;
            for (const auto& [id, session] : m_sessions)
                drained = drained && session->Drained();
            const std::uint32_t now = NowMs();
            // The quiet time is measured from the last request and also from the finish, because
            // the last request may be long past when the table ends. Finished at 10000 with a last
            // request at 10200, a drained server stops from 10700 on; with undrained clients it
            // stops from 13000 on.
            if ((drained && now - m_last_request_ms >= kFinishQuietMs &&
                 now - m_finishing_since >= kFinishQuietMs) ||
                now - m_finishing_since >= kFinishDrainMs)
                return;
        }
        std::vector<pollfd> fds;
        // poll ignores entries with a negative descriptor. Keeping the listener and standard input
        // in the array even when unused fixes them at places 0 and 1, so session i of ids is
        // always at i + 2.
        fds.push_back({ m_finishing ? -1 : m_listen_fd, POLLIN, 0 });
        fds.push_back({ m_commands_open ? 0 : -1, POLLIN, 0 });
        std::vector<int> ids;
        for (auto& [id, session] : m_sessions) {
            // A session that wants neither direction is still listed, since poll reports errors
            // and hang-ups even with no events asked for.
            short events = static_cast<short>((session->WantsRead() ? POLLIN : 0) |
                                              (session->WantsWrite() ? POLLOUT : 0));
            fds.push_back({ session->Fd(), events, 0 });
            ids.push_back(id);
        }
        // What this turn printed goes out before the loop sleeps.
        std::fflush(stdout);
        int ready = ::poll(fds.data(), fds.size(), PollTimeoutMs());
        // An interrupted poll is not an error: the turn goes on with the timed work and looks at
        // no descriptor.
        if (ready < 0 && errno != EINTR) {
            std::fprintf(stderr, "quli-testserver: poll: %s\n", std::strerror(errno));
            return;
        }
        // Done before any input is read, so a delayed reply that has come due is queued ahead of
        // answers to requests read in this turn.
        SendDueReplies();
        if (ready > 0) {
            if (fds[0].revents & POLLIN)
                AcceptClients();
            if (fds[1].revents & (POLLIN | POLLHUP))
                ReadCommands();
            // Walks the ids that were polled, not the map, which changes meanwhile. Clients
            // accepted in this turn have no poll result yet and wait for the next one; a session
            // closed by a command or by an earlier peer's turn is no longer found and is skipped.
            for (std::size_t i = 0; i < ids.size(); ++i) {
                auto it = m_sessions.find(ids[i]);
                if (it != m_sessions.end() && fds[i + 2].revents && !m_doomed.count(ids[i]))
                    ServeSession(*it->second, fds[i + 2].revents);
                CloseDoomed();
            }
        }
        if (m_table)
            m_table->RunDue();
        // Closed before the expiry check so that sessions doomed by the table's work are gone. The
        // last call below does the same for expired and broken ones, so the next poll list holds
        // no doomed session.
        CloseDoomed();
        ExpireSessions();
        FlushSessions();
        CloseDoomed();
    }
}

// Takes every waiting connection. The listener does not block, so accept4 fails once the queue is
// empty and that ends the loop; other errors end this pass too.
void GameServer::AcceptClients()
{
    for (;;) {
        int fd = ::accept4(m_listen_fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0)
            return;
        int one = 1;
        // Without this option small frames could be held back until earlier data is acknowledged,
        // which would blur the script's timing. A failure is only reported and the client is kept.
        if (::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one) != 0)
            std::fprintf(stderr, "TCP_NODELAY not set: %s\n", std::strerror(errno));
        // Ids count up and are not reused, so a delayed or held reply to a client that has left
        // finds no session instead of reaching a newer client.
        int id = m_next_session++;
        m_sessions[id] = std::make_unique<ClientSession>(fd, id, m_filter, m_options.limits, ServerClock());
        Say("connected " + std::to_string(id));
    }
}

// The id is copied first because CloseSession destroys the session; after such a call the
// reference is dead and the method returns at once.
void GameServer::ServeSession(ClientSession& session, short revents)
{
    int id = session.Id();
    if (revents & POLLOUT && !session.Flush()) {
        CloseSession(id, "closed");
        return;
    }
    // A closing session is only written to, and goes as soon as its outbox is empty.
    if (session.Closing()) {
        if (session.Drained())
            CloseSession(id, "closed");
        return;
    }
    if (!(revents & (POLLIN | POLLHUP | POLLERR)))
        return;
    // Remembered before the read so that the greeting line is printed once, in the turn that
    // completes it.
    bool was_greeted = session.Greeted();
    std::vector<ClientRequest> requests;
    ClientSession::ReadResult result = session.Read(requests);
    if (!was_greeted && session.Greeted())
        Say("greeting " + std::to_string(id) + " " + session.Greeting());
    // Requests that came before a bad frame are answered all the same.
    for (const auto& request : requests) {
        // An answer can push the outbox past its cap and doom the session; its remaining requests
        // are then dropped.
        if (m_doomed.count(id))
            break;
        HandleRequest(session, request);
    }
    // After a bad frame the session is only marked as closing, so the answers queued above can
    // still leave. A connection the peer has closed is doomed directly.
    if (result == ClientSession::ReadResult::ProtocolError) {
        Say("protocol-error " + std::to_string(id));
        session.BeginClose();
    } else if (result == ClientSession::ReadResult::Closed) {
        m_doomed.emplace(id, "closed");
        return;
    }
    if (!session.Flush())
        m_doomed.emplace(id, "closed");
    else if (session.Closing() && session.Drained())
        m_doomed.emplace(id, "closed");
}

void GameServer::HandleRequest(ClientSession& session, const ClientRequest& request)
{
    m_last_request_ms = NowMs();
    // Noted before anything answers, because Reply looks the request up by session and serial.
    // Holding is thus decided on arrival: a later hold command does not catch a request that is
    // already in.
    if (request.reply_wanted && m_held_ids.count(request.id))
        m_holding[{ session.Id(), request.serial }] = request.id;
    Say("request " + std::to_string(session.Id()) + " " + std::to_string(request.id) + " " +
        std::to_string(request.serial) + " " + std::to_string(request.payload.size()));
    if (m_script.Recorded(request.id))
        Say("body " + std::to_string(session.Id()) + " " + std::to_string(request.id) + " " +
            HexText(request.payload));
    // A script rule takes precedence over the table. Ids that the table does not handle fall
    // through to the script's rule or its default.
    if (m_table && !m_script.HasRule(request.id) && GameTable::Handles(request.id)) {
        m_table->OnRequest(session.Id(), request);
        return;
    }
    if (!request.reply_wanted)
        return;
    ReplyRule rule = m_script.RuleFor(request.id);
    if (rule.answer)
        Reply(session, request.serial, rule.code, rule.payload, rule.delay_ms);
}

// Every reply goes out here, with the script's one-shot faults.
void GameServer::Reply(ClientSession& session, std::int32_t serial, std::int32_t code,
                       const std::vector<std::uint8_t>& payload, int delay_ms)
{
    // The one-shot settings are taken and cleared before any branch, so they are spent on this
    // reply even if it is then held or delayed.
    bool corrupt = m_script.bad_crc_next;
    serial += m_script.wrong_serial_next ? 1 : 0;
    int delay = delay_ms + m_script.late_next_ms;
    m_script.bad_crc_next = false;
    m_script.wrong_serial_next = false;
    m_script.late_next_ms = 0;
    net::NkbMsgRecord record;
    record.SetMessageId(code);
    record.SetPayload(payload.data(), payload.size());
    auto holding = m_holding.find({ session.Id(), serial });
    if (holding != m_holding.end()) {
        // Held until the test releases it; a test waits for this line to know it is.
        const std::int32_t id = holding->second;
        m_holding.erase(holding);
        m_held.push_back({ id, PendingReply { session.Id(), serial, std::move(record), corrupt } });
        Say("reply-held " + std::to_string(session.Id()) + " " + std::to_string(id));
        return;
    }
    if (delay <= 0) {
        Queue(session, record, net::FrameType::Reply, serial, corrupt);
        return;
    }
    PendingReply pending;
    pending.session = session.Id();
    pending.serial = serial;
    pending.record = std::move(record);
    pending.corrupt_crc = corrupt;
    // The key is the due time: a delay of 300 at 5000 is stored under 5300. Replies with equal
    // times keep the order in which they were added.
    m_pending.emplace(NowMs() + static_cast<std::uint32_t>(delay), std::move(pending));
}

void GameServer::Queue(ClientSession& session, const net::NkbMsgRecord& record, net::FrameType type,
                       std::int32_t serial, bool corrupt_crc)
{
    // Nothing more is queued for a doomed session. Passing the cap dooms it here instead of
    // closing it, since callers may be walking m_sessions or holding a reference to the session.
    if (m_doomed.count(session.Id()))
        return;
    if (!session.QueueMessage(record, type, serial, corrupt_crc)) {
        Say("limit " + std::to_string(session.Id()) + " unsent " + std::to_string(session.Unsent()));
        m_doomed.emplace(session.Id(), "closed");
    }
}

void GameServer::SendDueReplies()
{
    while (!m_pending.empty() && static_cast<std::int32_t>(m_pending.begin()->first - NowMs()) <= 0) {
        // Moved out and erased before the lookup, so a reply whose session has gone is dropped and
        // the loop still advances.
        PendingReply pending = std::move(m_pending.begin()->second);
        m_pending.erase(m_pending.begin());
        auto it = m_sessions.find(pending.session);
        if (it == m_sessions.end())
            continue;
        Queue(*it->second, pending.record, net::FrameType::Reply, pending.serial, pending.corrupt_crc);
    }
}

void GameServer::ExpireSessions()
{
    // Only marks the sessions, as erasing one here would invalidate the loop's iterator.
    for (auto& [id, session] : m_sessions) {
        if (m_doomed.count(id))
            continue;
        if (const char* why = session->Expired()) {
            Say("limit " + std::to_string(id) + " " + why);
            m_doomed.emplace(id, "closed");
        }
    }
}

void GameServer::FlushSessions()
{
    for (auto& [id, session] : m_sessions) {
        if (m_doomed.count(id) || !session->WantsWrite())
            continue;
        if (!session->Flush())
            m_doomed.emplace(id, "closed");
        else if (session->Closing() && session->Drained())
            m_doomed.emplace(id, "closed");
    }
}

// The entry is copied and erased before the session is closed, because the table reacts to the
// closing with notices that can doom further sessions. The loop starts from the front again until
// none is left.
void GameServer::CloseDoomed()
{
    while (!m_doomed.empty()) {
        auto [id, why] = *m_doomed.begin();
        m_doomed.erase(m_doomed.begin());
        CloseSession(id, why);
    }
}

void GameServer::ReadCommands()
{
    char buffer[4096];
    // One read per wake-up, since standard input may block on a second one. Its end or an error
    // only stops the commands; the server runs on.
    ssize_t n = ::read(0, buffer, sizeof buffer);
    if (n <= 0) {
        m_commands_open = false;
        return;
    }
    m_command_text.append(buffer, static_cast<std::size_t>(n));
    std::size_t end;
    // A read may end in the middle of a line, and the rest stays in m_command_text: "hold 5\nrel"
    // carries out the first command and keeps "rel" for the next read.
    while ((end = m_command_text.find('\n')) != std::string::npos) {
        std::string line = m_command_text.substr(0, end);
        m_command_text.erase(0, end + 1);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty())
            Execute(line);
    }
}

// Ends a hold for requests in both states: those not yet answered lose their mark and will be
// answered normally, and those already answered are queued now in their original order. Replies
// held for other ids are kept, also in order.
void GameServer::Release(std::int32_t id)
{
    m_held_ids.erase(id);
    std::erase_if(m_holding, [id](const auto& entry) { return entry.second == id; });
    std::vector<std::pair<std::int32_t, PendingReply>> still;
    for (auto& [held_id, reply] : m_held) {
        if (held_id != id) {
            still.push_back({ held_id, std::move(reply) });
            continue;
        }
        auto it = m_sessions.find(reply.session);
        if (it == m_sessions.end())
            continue;
        Say("released " + std::to_string(reply.session) + " " + std::to_string(id));
        Queue(*it->second, reply.record, net::FrameType::Reply, reply.serial, reply.corrupt_crc);
    }
    m_held = std::move(still);
    FlushSessions();
}

void GameServer::PushToAll(std::int32_t id, const std::vector<std::uint8_t>& payload, int count)
{
    net::NkbMsgRecord record;
    record.SetMessageId(id);
    record.SetPayload(payload.data(), payload.size());
    for (auto& [sid, session] : m_sessions) {
        for (int i = 0; i < count; ++i)
            Queue(*session, record, net::FrameType::Message, 0, false);
    }
    FlushSessions();
}

// A line that parses is confirmed by "ok" after its effects, so the event lines it caused,
// closings included, come before the confirmation.
void GameServer::Execute(const std::string& line)
{
    std::string error;
    std::optional<Command> command = ParseCommand(line, error);
    if (!command) {
        Say("error " + error);
        return;
    }
    switch (command->kind) {
    case CommandKind::Reply:
        m_script.SetRule(command->id, command->rule);
        break;
    case CommandKind::NoReply: {
        ReplyRule none;
        // The rule exists but does not answer, so HandleRequest stays silent where the default
        // would have replied.
        none.answer = false;
        m_script.SetRule(command->id, none);
        break;
    }
    case CommandKind::Default:
        m_script.ResetRule(command->id);
        break;
    case CommandKind::Push:
        PushToAll(command->id, command->payload, 1);
        break;
    case CommandKind::Flood:
        PushToAll(command->id, std::vector<std::uint8_t>(static_cast<std::size_t>(command->size), 0x5A),
                  command->count);
        break;
    case CommandKind::BadCrc:
        m_script.bad_crc_next = true;
        break;
    case CommandKind::WrongSerial:
        m_script.wrong_serial_next = true;
        break;
    case CommandKind::Late:
        m_script.late_next_ms = command->ms;
        break;
    case CommandKind::ZeroLength:
    case CommandKind::HugeLength: {
        // These bytes go to the outbox as they are, without framing. Read as a little-endian
        // number, the first four of the second form are 0x7fffffff, the largest signed 32-bit
        // value.
        std::vector<std::uint8_t> bytes(8, 0);
        if (command->kind == CommandKind::HugeLength)
            bytes = { 0xff, 0xff, 0xff, 0x7f, 0, 0, 0, 0 };
        for (auto& [sid, session] : m_sessions) {
            if (!session->QueueRaw(bytes))
                m_doomed.emplace(sid, "closed");
        }
        FlushSessions();
        break;
    }
    case CommandKind::Record:
        m_script.Record(command->id);
        break;
    case CommandKind::Hold:
        m_held_ids.insert(command->id);
        break;
    case CommandKind::Release:
        Release(command->id);
        break;
    case CommandKind::PauseAway:
        if (m_table)
            m_table->PauseWhileAway();
        break;
    case CommandKind::Resume:
        if (m_table)
            m_table->Resume();
        break;
    case CommandKind::HoldDeal:
        if (m_table)
            m_table->HoldDeal();
        break;
    case CommandKind::ReleaseDeal:
        if (m_table)
            m_table->ReleaseDeal();
        break;
    case CommandKind::Close: {
        for (auto& entry : m_sessions)
            m_doomed.emplace(entry.first, "closed");
        break;
    }
    }
    CloseDoomed();
    Say("ok " + line);
}

// The session leaves the map before the table is told, so whatever the table sends in response
// cannot reach it. An unknown id prints nothing and does not notify the table twice. Its pending
// and held replies stay in their lists and are dropped when their lookup fails.
void GameServer::CloseSession(int id, const char* why)
{
    std::erase_if(m_holding, [id](const auto& entry) { return entry.first.first == id; });
    if (m_sessions.erase(id)) {
        Say(std::string(why) + " " + std::to_string(id));
        if (m_table)
            m_table->OnSessionClosed(id);
    }
}

// ---- the table's port ----

void GameServer::Send(int session, std::int32_t id, const std::vector<std::uint8_t>& payload)
{
    auto it = m_sessions.find(session);
    if (it == m_sessions.end())
        return;
    net::NkbMsgRecord record;
    record.SetMessageId(id);
    record.SetPayload(payload.data(), payload.size());
    Queue(*it->second, record, net::FrameType::Message, 0, false);
}

void GameServer::Answer(int session, std::int32_t serial, std::int32_t code,
                        const std::vector<std::uint8_t>& payload)
{
    // Goes through Reply, so holds and one-shot faults apply to the table's answers as well.
    auto it = m_sessions.find(session);
    if (it != m_sessions.end())
        Reply(*it->second, serial, code, payload, 0);
}

void GameServer::Event(const std::string& line)
{
    Say(line);
}

void GameServer::Entered(int session)
{
    auto it = m_sessions.find(session);
    if (it != m_sessions.end())
        it->second->MarkEntered();
}

void GameServer::Finished()
{
    // Only sets the state, because the table calls this from inside its own work; Run checks it at
    // the start of the next turn.
    m_finishing = true;
    m_finishing_since = NowMs();
}

} // namespace testserver
