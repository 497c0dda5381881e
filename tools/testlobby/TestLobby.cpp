/*
 * Plays the lobby for one table: it opens an endpoint, starts table clients with a hand-over line
 * that carries the endpoint's handle, answers the records they send and sends them encoded table
 * and player records. open() has to come before any client is spawned, since the handle is 0 until
 * then. Each client has a watcher thread that waits for its exit, and each late reply runs on an
 * answer thread; the destructor joins both. m_state_mutex guards the clients, frames, joined
 * onlookers, answers and the time of vanishing, and it is not held while sending or closing the
 * endpoint. Events are reported as lines of text through say().
 */
#include "tools/testlobby/TestLobby.h"

#include "client/core/HandOver.h"
#include "client/core/LobbyData.h"
#include "client/core/ProcessLauncher.h"
#include "client/core/TableSnapshot.h"
#include "platform/FileSystem.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <sys/wait.h>

namespace testlobby {

namespace {

using namespace std::chrono_literals;

// Writes the lowest byte first, so 600 (0x258) becomes 58 02 00 00. The shift is done unsigned to
// give negative values their two's complement bytes. The vector must already reach to at + 4.
void put32(std::vector<std::uint8_t>& bytes, std::size_t at, std::int32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + static_cast<std::size_t>(i)] =
            static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) >> (8 * i));
}

void put_text(std::vector<std::uint8_t>& bytes, std::size_t at, std::size_t room, const std::string& text)
{
    client::copy_record_text(bytes.data() + at, room, text);
}

// The inverse of put32; the caller has to make sure that four bytes are there.
std::int32_t get32(const std::vector<std::uint8_t>& bytes, std::size_t at)
{
    return static_cast<std::int32_t>(std::uint32_t(bytes[at]) | std::uint32_t(bytes[at + 1]) << 8 |
                                     std::uint32_t(bytes[at + 2]) << 16 | std::uint32_t(bytes[at + 3]) << 24);
}

} // namespace

// Gives the first problem found as text, or an empty string when the table can be played. The own
// user is checked first, then the guests in their order.
std::string TableProblem(const Table& table)
{
    struct Place
    {
        int user, chair, look_on;
    };
    std::vector<Place> places { { table.user_id, table.chair_no, table.look_on } };
    for (const Guest& guest : table.guests)
        places.push_back({ guest.user_id, guest.chair, guest.look_on });
    for (std::size_t i = 0; i < places.size(); ++i) {
        const Place& place = places[i];
        const std::string who = "user " + std::to_string(place.user);
        if (place.user <= 0)
            return "a user id must be above 0";
        // table_records() gives a bot's seat the id kServerBotUserBase + chair, so a user with
        // such an id could appear twice in one snapshot.
        if (table.bot_seats && place.user >= TestLobby::kServerBotUserBase &&
            place.user < TestLobby::kServerBotUserBase + 4)
            return who + " is one of the server's bots";
        // Holds for onlookers too: their chair is the one they watch.
        if (place.chair < 0 || place.chair >= table.seats)
            return who + ": no chair " + std::to_string(place.chair) + " at a table of " +
                   std::to_string(table.seats);
        // Comparing with the earlier places alone covers each pair once. Onlookers may share a
        // chair with its player and with each other; only two seated users clash.
        for (std::size_t j = 0; j < i; ++j) {
            if (places[j].user == place.user)
                return who + " is at the table twice";
            if (!place.look_on && !places[j].look_on && places[j].chair == place.chair)
                return who + ": chair " + std::to_string(place.chair) + " is taken";
        }
    }
    return {};
}

TestLobby::TestLobby(Table table, platform::CipherKey key, std::FILE* out)
    : m_table(std::move(table)), m_key(key), m_out(out)
{
    int lookers = 0;
    for (const Guest& guest : m_table.guests)
        lookers += guest.look_on ? 1 : 0;
    lookers += m_table.look_on ? 1 : 0;
    // The snapshot buffer is sized by this count while table_records() adds each of the lobby's
    // own onlookers, so it may not be smaller: with 0 configured and two guests looking on it
    // becomes 2. A larger count is kept and filled up with made-up onlookers.
    m_table.onlookers = std::max(m_table.onlookers, lookers);
}

TestLobby::~TestLobby()
{
    // The endpoint closes first: its close waits for a record in hand, whose answer (a guest's
    // late 0x9105 or 0x9108) adds a thread, so the answers are joined only once none can come.
    if (m_endpoint)
        m_endpoint->close();
    std::vector<std::thread> answers;
    {
        std::lock_guard lock(m_state_mutex);
        answers.swap(m_answers);
    }
    for (std::thread& answer : answers)
        answer.join();
    // Clients that outstay their lobby are ended, so that the lobby itself can end.
    {
        std::lock_guard lock(m_state_mutex);
        // The pid must be positive, as kill() takes 0 and negative numbers for process groups.
        for (const Client& client : m_clients)
            if (client.running && client.pid > 0)
                ::kill(client.pid, SIGTERM);
    }
    // Joined with the lock released, since each watcher takes it to mark its client as ended. No
    // client may be spawned any more at this point.
    for (std::thread& watcher : m_watchers)
        watcher.join();
}

bool TestLobby::open()
{
    m_endpoint =
        platform::LobbyEndpoint::open(0, [this](const platform::LobbyRecord& r) { return on_record(r); });
    if (!m_endpoint)
        return false;
    say("lobby " + std::to_string(m_endpoint->handle()));
    return true;
}

std::uint32_t TestLobby::handle() const
{
    return m_endpoint ? m_endpoint->handle() : 0;
}

std::string TestLobby::hand_over_line() const
{
    return hand_over_line(m_table.user_id, m_table.chair_no, m_table.look_on);
}

std::string TestLobby::hand_over_line(const Guest& guest) const
{
    return hand_over_line(guest.user_id, guest.chair, guest.look_on);
}

// Twelve fields parted by '|' within one pair of quotes, in the order the client expects them, so
// host and title may hold no '|' themselves. The whole line has to stay within 511 bytes, or its
// end, where the port stands, is cut off.
std::string TestLobby::hand_over_line(int user_id, int chair, int look_on) const
{
    // Each client's window is titled with its user, so that the windows of one table tell apart.
    const std::string title = m_table.title + " 玩家" + std::to_string(user_id) + (look_on ? "(旁观)" : "");
    char line[512];
    std::snprintf(line, sizeof(line), "\"%d|%s|%d|%u|%d|%d|%d|%d|%d|%d|%s|%d\"", m_table.game_id,
                  m_table.server_host.c_str(), m_table.room_id, handle(), 424242, user_id, m_table.table_no,
                  chair, look_on, 0, title.c_str(), m_table.port);
    return line;
}

// True means that the own user's client has started; a guest that fails to start is only reported.
// With guests_later the caller starts them itself through spawn_guests().
bool TestLobby::spawn_client(const std::string& program, bool guests_later)
{
    if (!spawn(program, m_table.user_id, m_table.chair_no, m_table.look_on, false))
        return false;
    if (m_table.guests.empty() || guests_later)
        return true;
    // The others come once the own user's client has its window, as a table fills after its
    // first player: an onlooker of a chair nobody has taken yet would be turned away.
    {
        std::unique_lock lock(m_state_mutex);
        // Ends at the first registered frame, at the exit of the own client, or after kOwnFirst,
        // and the guests are started in each case. The front of m_clients is the own client, as it
        // was spawned just before.
        m_clients_changed.wait_for(lock, kOwnFirst,
                                   [this] { return !m_frames.empty() || !m_clients.front().running; });
    }
    spawn_guests(program);
    return true;
}

void TestLobby::spawn_guests(const std::string& program)
{
    for (const Guest& guest : m_table.guests)
        spawn(program, guest.user_id, guest.chair, guest.look_on, true);
}

bool TestLobby::spawn(const std::string& program, int user_id, int chair, int look_on, bool guest)
{
    const std::string who = guest ? "guest " + std::to_string(user_id) + " " : std::string();
    // The program comes from the command line in the file system's bytes; the launcher takes the
    // GBK path a lobby holds.
    // A guest's client notes its test hook in a file of its own beside the own client's.
    std::vector<std::string> environment;
    if (const char* hook = std::getenv("QULI_TEST_HAND_DUMP"); guest && hook && *hook)
        environment.push_back("QULI_TEST_HAND_DUMP=" + std::string(hook) + "." + std::to_string(user_id));
    auto result = client::SpawnProgram(platform::gbk_name(program).value_or(std::string()),
                                       { hand_over_line(user_id, chair, look_on) }, environment);
    if (!result.started) {
        say(who + "spawn failed " + result.error);
        return false;
    }
    Client* client = nullptr;
    {
        std::lock_guard lock(m_state_mutex);
        // The watcher keeps this pointer while later spawns add clients, so m_clients has to be a
        // container that leaves its elements in place when it grows.
        client = &m_clients.emplace_back(Client { user_id, guest, result.pid, true });
    }
    // Set before the watcher starts: a client that ends at once would otherwise have its false
    // overwritten by this true. The "spawned" line comes before the thread for the same reason, so
    // it precedes "exited".
    if (!guest)
        m_client_running = true;
    say(who + "spawned " + std::to_string(result.pid));
    m_watchers.emplace_back([this, client] { watch_client(client); });
    return true;
}

void TestLobby::watch_client(Client* client)
{
    int status = 0;
    ::waitpid(client->pid, &status, 0);
    // A client ended by a signal is reported as a shell does it: SIGTERM, number 15, gives 143.
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::optional<long> since;
    {
        // The flag changes under the mutex that the waiters hold while they test it, so no wake-up
        // is lost between their test and their sleep.
        std::lock_guard lock(m_state_mutex);
        client->running = false;
        if (m_vanished_at)
            since = static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now() - *m_vanished_at)
                                          .count());
    }
    m_clients_changed.notify_all();
    if (client->guest) {
        say("guest " + std::to_string(client->user_id) + " exited " + std::to_string(code));
        return;
    }
    m_client_running = false;
    // The time since the endpoint vanished, when it did: how long the client took to see it.
    std::string line = "client exited " + std::to_string(code);
    if (since)
        line += " after " + std::to_string(*since) + " ms";
    say(line);
}

bool TestLobby::any_client_running() const
{
    std::lock_guard lock(m_state_mutex);
    return std::any_of(m_clients.begin(), m_clients.end(), [](const Client& c) { return c.running; });
}

void TestLobby::wait_for_clients() const
{
    std::unique_lock lock(m_state_mutex);
    // Returns at once when no client was ever spawned, as none_of is true for an empty list.
    m_clients_changed.wait(lock, [this] {
        return std::none_of(m_clients.begin(), m_clients.end(), [](const Client& c) { return c.running; });
    });
}

// The figures follow from the user id alone, so a user looks the same in each record sent. User
// 101 gets the nickname 小101, voice kind 1, portrait 1, silver 101000, experience 10 * 4 = 40, net
// speed 20 + 21 = 41 and the game counts 10, 3 and 2. Even ids have an empty nickname.
client::PlayerInfo TestLobby::player(int user_id, int chair, int look_on) const
{
    client::PlayerInfo record;
    record.set_user_id(user_id);
    record.set_user_name("玩家" + std::to_string(user_id));
    record.set_nick_name(user_id % 2 ? "小" + std::to_string(user_id) : "");
    record.set_voice_kind(user_id % 2);
    record.set_portrait(user_id % 10);
    const bool server_bot =
        m_table.bot_seats && user_id >= kServerBotUserBase && user_id < kServerBotUserBase + 4;
    record.set_silver(server_bot ? kServerBotSilver : 1000 * user_id);
    record.set_level(3, "新手");
    record.set_experience(10 * (user_id % 97));
    record.set_net_speed(20 + user_id % 80);
    record.set_games(user_id % 13, user_id % 7, user_id % 3);
    record.set_disconnections(user_id % 2);
    record.set_chair(chair);
    record.set_look_on(look_on);
    return record;
}

client::PlayerInfo TestLobby::settled_player(int user_id, int chair, int look_on) const
{
    client::PlayerInfo record = player(user_id, chair, look_on);
    // An onlooker's record carries the chair it watches; settling it would give it the points and
    // silver of the player seated there.
    if (!look_on)
        m_ledger.settle(record, chair);
    return record;
}

// Lays out the table information, the count block and then the player records, seats before
// onlookers. Fields not set here stay zero.
std::vector<std::uint8_t> TestLobby::snapshot_payload() const
{
    const int seats = m_table.seats, lookers = m_table.onlookers;
    std::vector<std::uint8_t> bytes(client::TableSnapshot::payload_size(seats, lookers));
    using At = client::TableInfo::At;
    put32(bytes, At::notify_file, 1);
    put32(bytes, At::options, static_cast<std::int32_t>(m_table.options));
    put_text(bytes, At::location1, At::location_room, "测试区");
    put_text(bytes, At::advert_host, At::host_room, m_table.web_host);
    put_text(bytes, At::notify_host, At::host_room, m_table.web_host);
    put_text(bytes, At::location2, At::location_room, "一号房");
    put32(bytes, At::notify_period, 600);
    put32(bytes, client::TableInfo::size + client::PlayerCountBlock::At::seat_count, seats);
    put32(bytes, client::TableInfo::size + client::PlayerCountBlock::At::looker_count, lookers);
    const std::vector<client::PlayerInfo> records = table_records();
    // The payload size for i seats and no onlookers is also the offset of record i. This holds for
    // the onlookers as well, because their records have the same size and follow the seats
    // directly.
    for (std::size_t i = 0; i < records.size(); ++i)
        std::copy(records[i].data(), records[i].data() + records[i].size,
                  bytes.begin() + static_cast<std::ptrdiff_t>(
                                      client::TableSnapshot::payload_size(static_cast<int>(i), 0)));
    return bytes;
}

// 0 means that none of the lobby's own users sits there. Onlookers are skipped, since they do not
// occupy the chair they name.
int TestLobby::seated_user(int chair) const
{
    if (!m_table.look_on && chair == m_table.chair_no)
        return m_table.user_id;
    for (const Guest& guest : m_table.guests)
        if (!guest.look_on && guest.chair == chair)
            return guest.user_id;
    return 0;
}

// Built anew at each call with the same ids in the same order, so a later details request finds
// the users the snapshot named, now with the ledger's present figures.
std::vector<client::PlayerInfo> TestLobby::table_records() const
{
    const int seats = m_table.seats, lookers = m_table.onlookers;
    std::vector<client::PlayerInfo> records;
    records.reserve(static_cast<std::size_t>(seats + lookers));
    // The other seats and the onlookers beyond the lobby's own users take ids from 100 on, past
    // the ids of the lobby's users.
    std::vector<int> own_users { m_table.user_id };
    for (const Guest& guest : m_table.guests)
        own_users.push_back(guest.user_id);
    int next_user = 100;
    // With own user 101 on chair 0 of four, and neither bots nor an empty chair, the other chairs
    // get 100, 102 and 103.
    auto filler = [&] {
        while (std::find(own_users.begin(), own_users.end(), next_user) != own_users.end())
            ++next_user;
        return next_user++;
    };
    for (int chair = 0; chair < seats; ++chair) {
        int user = seated_user(chair);
        // One of the lobby's own users seated on the chair marked empty takes precedence over the
        // mark.
        if (!user && chair == m_table.empty_chair) {
            client::PlayerInfo empty;
            empty.set_chair(chair);
            records.push_back(empty);
            continue;
        }
        if (!user)
            user = m_table.bot_seats ? kServerBotUserBase + chair : filler();
        records.push_back(settled_player(user, chair, 0));
    }
    // The onlookers: the own user's place first when it looks on, then the guests', then others
    // watching chair 0.
    if (m_table.look_on)
        records.push_back(player(m_table.user_id, m_table.chair_no, 1));
    for (const Guest& guest : m_table.guests)
        if (guest.look_on)
            records.push_back(player(guest.user_id, guest.chair, 1));
    // The constructor has raised the onlooker count to at least the own ones, so the records end
    // up exactly as many as the snapshot has room for.
    while (static_cast<int>(records.size()) < seats + lookers)
        records.push_back(player(filler(), 0, 1));
    return records;
}

std::optional<client::PlayerInfo> TestLobby::record_of(int user_id) const
{
    if (user_id == 0)
        return std::nullopt;
    // The table is searched before the users who joined through send_onlooker(), which
    // table_records() does not contain.
    for (const client::PlayerInfo& record : table_records())
        if (record.user_id() == user_id)
            return record;
    std::lock_guard lock(m_state_mutex);
    if (std::find(m_joined_onlookers.begin(), m_joined_onlookers.end(), user_id) != m_joined_onlookers.end())
        return player(user_id, m_table.chair_no, 1);
    return std::nullopt;
}

// The return value is the answer the sending client gets: 1 for a record that was understood, 0
// for a refused or unknown one.
std::uint32_t TestLobby::on_record(const platform::LobbyRecord& record)
{
    if (record.message == 0x9105) {
        // A frame's handle is (pid << 8) + serial: it names the client that registers.
        const int pid = static_cast<int>(record.wparam >> 8);
        int user = 0;
        bool first = false;
        {
            std::lock_guard lock(m_state_mutex);
            // Process 1234 with serial 1 has the frame 315905, and shifting that by 8 gives 1234
            // again. Only the low 23 bits of the pid are compared; without a match the user is
            // reported as 0.
            for (const Client& client : m_clients)
                if ((client.pid & 0x7FFFFF) == pid)
                    user = client.user_id;
            // A frame that registers again is answered and reported, but gets no second snapshot.
            if (std::find(m_frames.begin(), m_frames.end(), record.wparam) == m_frames.end()) {
                m_frames.push_back(record.wparam);
                first = true;
            }
        }
        m_clients_changed.notify_all();
        say("register frame=" + std::to_string(record.wparam) + " table=" + std::to_string(record.lparam) +
            " user=" + std::to_string(user));
        // The snapshot follows the answer, from another thread, as the lobby would post it.
        if (first)
            send_later(record.wparam, 1, snapshot_payload());
        return 1;
    }
    if (record.message == platform::kWmCopyData && (record.wparam == 2 || record.wparam == 5)) {
        // The exact size is checked first, so the nine figures read below, bytes 0 to 35, lie
        // within the record.
        if (record.bytes.size() != 188) {
            say("report refused: " + std::to_string(record.bytes.size()) + " bytes");
            return 0;
        }
        std::string line = "report kind=" + std::to_string(record.wparam) + " v=";
        for (std::size_t i = 0; i < 9; ++i) {
            if (i)
                line += ',';
            line += std::to_string(get32(record.bytes, 4 * i));
        }
        say(line);
        return 1;
    }
    if (record.message == 0x9107 || record.message == 0x9108) {
        char text[96];
        std::snprintf(text, sizeof(text), "post 0x%X frame=%u value=%d", record.message, record.wparam,
                      static_cast<std::int32_t>(record.lparam));
        say(text);
        // Here the value is the id of the user whose details are wanted; 0x9107 is only reported.
        if (record.message == 0x9108)
            send_details_to(record.wparam,
                            static_cast<std::int32_t>(record.lparam)); // the details popup's data
        return 1;
    }
    say("unknown message " + std::to_string(record.message));
    return 0;
}

// Returns a copy, so that callers can go through the frames and send without holding the lock.
std::vector<std::uint32_t> TestLobby::frames() const
{
    std::lock_guard lock(m_state_mutex);
    return m_frames;
}

// Encodes the record and waits for the frame's answer, with 5000 ms as the limit handed on. Kind
// 1, the snapshot, is reported with its label and its size after encoding; the other kinds with
// the frame's result, or "none" when no result came back.
void TestLobby::send_copy_data(std::uint32_t frame, std::uint32_t kind,
                               const std::vector<std::uint8_t>& record, const char* label)
{
    auto payload = client::EncodeLobbyData(m_key, record);
    platform::LobbyRecord message { platform::kWmCopyData, kind, 0, payload };
    auto result = platform::lobby_send(frame, message, 5000ms);
    if (kind == 1)
        say(std::string(label) + " " + std::to_string(payload.size()));
    else
        say("sent " + std::to_string(kind) +
            " result=" + (result ? std::to_string(*result) : std::string("none")));
}

// The frames are served one after another, so one that answers slowly delays those behind it.
void TestLobby::send_to_all(std::uint32_t kind, const std::vector<std::uint8_t>& record)
{
    for (std::uint32_t frame : frames())
        send_copy_data(frame, kind, record, "");
}

void TestLobby::send_onlooker(int user_id)
{
    {
        // Noted before the record goes out, so that a client asking for the newcomer's details
        // right away gets them. The lock has to be released before send_to_all(), because frames()
        // takes it again.
        std::lock_guard lock(m_state_mutex);
        m_joined_onlookers.push_back(user_id);
    }
    auto record = player(user_id, m_table.chair_no, 1);
    send_to_all(4, std::vector<std::uint8_t>(record.data(), record.data() + record.size));
}

void TestLobby::send_player_left(int user_id, int chair)
{
    // Four 32-bit values: the lobby's handle, the user, the table number and the chair. Only the
    // notice goes out; the table this lobby describes stays as it was.
    std::vector<std::uint8_t> notice(16);
    put32(notice, 0, static_cast<std::int32_t>(handle()));
    put32(notice, 4, user_id);
    put32(notice, 8, m_table.table_no);
    put32(notice, 12, chair);
    send_to_all(6, notice);
}

void TestLobby::send_details(int user_id)
{
    // To the own user's frame: the one registered by the first client.
    std::uint32_t frame = 0;
    {
        std::lock_guard lock(m_state_mutex);
        // Cut to 23 bits like the pids in on_record(). If the own client has registered several
        // frames the latest one is taken, and if it has none, the first frame of any client.
        const int own_pid = m_clients.empty() ? 0 : m_clients.front().pid & 0x7FFFFF;
        for (std::uint32_t f : m_frames)
            if (static_cast<int>(f >> 8) == own_pid)
                frame = f;
        if (!frame && !m_frames.empty())
            frame = m_frames.front();
    }
    send_details_to(frame, user_id);
}

void TestLobby::send_details_to(std::uint32_t frame, int user_id)
{
    // The record is looked up now and sent later, so it shows the standing at the time of asking.
    // An id of 0 or of nobody at the table is only reported.
    const std::optional<client::PlayerInfo> record = record_of(user_id);
    if (!record) {
        say("details unknown " + std::to_string(user_id));
        return;
    }
    send_later(frame, 7, std::vector<std::uint8_t>(record->data(), record->data() + record->size));
}

bool TestLobby::learn(const std::string& server_line)
{
    // A line that teaches nothing new, such as a repeated one, leaves no "settled" line. Nothing
    // is sent to the clients here; the new figures show in the next snapshot or details record.
    if (!m_ledger.learn(server_line))
        return false;
    say("settled " + server_line);
    return true;
}

void TestLobby::send_later(std::uint32_t frame, std::uint32_t kind, std::vector<std::uint8_t> record)
{
    std::lock_guard lock(m_state_mutex);
    // The thread owns its copy of the record, as the caller returns before it is sent. Finished
    // threads stay in m_answers until the destructor joins them.
    m_answers.emplace_back([this, frame, kind, record = std::move(record)] {
        send_copy_data(frame, kind, record, kind == 1 ? "snapshot sent" : "");
    });
}

void TestLobby::vanish()
{
    {
        // The time is taken before closing, so that a client which ends during the close is
        // already measured. The lock is released first, because close() waits for a record in hand
        // and on_record() may need this lock.
        std::lock_guard lock(m_state_mutex);
        m_vanished_at = std::chrono::steady_clock::now();
    }
    if (m_endpoint)
        m_endpoint->close();
    say("vanished");
}

void TestLobby::say(const std::string& line)
{
    // A mutex of its own keeps the lines of the many threads whole. The flush lets whoever reads
    // the output through a pipe see each line at once.
    std::lock_guard lock(m_out_mutex);
    std::fprintf(m_out, "%s\n", line.c_str());
    std::fflush(m_out);
}

} // namespace testlobby
