#include "tools/testlobby/TestLobby.h"

#include "client/core/HandOver.h"
#include "client/core/LobbyData.h"
#include "client/core/ProcessLauncher.h"
#include "client/core/TableSnapshot.h"

#include <algorithm>
#include <csignal>
#include <sys/wait.h>

namespace testlobby {

namespace {

using namespace std::chrono_literals;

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

std::int32_t get32(const std::vector<std::uint8_t>& bytes, std::size_t at)
{
    return static_cast<std::int32_t>(std::uint32_t(bytes[at]) | std::uint32_t(bytes[at + 1]) << 8 |
                                     std::uint32_t(bytes[at + 2]) << 16 | std::uint32_t(bytes[at + 3]) << 24);
}

} // namespace

TestLobby::TestLobby(Table table, platform::CipherKey key, std::FILE* out)
    : m_table(std::move(table)), m_key(key), m_out(out)
{
}

TestLobby::~TestLobby()
{
    if (m_sender.joinable())
        m_sender.join();
    std::vector<std::thread> answers;
    {
        std::lock_guard lock(m_state_mutex);
        answers.swap(m_answers);
    }
    for (std::thread& answer : answers)
        answer.join();
    if (m_endpoint)
        m_endpoint->close();
    // A client that outstays its lobby is ended, so that the lobby itself can end.
    if (m_client_running && m_client_pid > 0)
        ::kill(m_client_pid, SIGTERM);
    if (m_watcher.joinable())
        m_watcher.join();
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
    char line[512];
    std::snprintf(line, sizeof(line), "\"%d|%s|%d|%u|%d|%d|%d|%d|%d|%d|%s|%d\"", m_table.game_id,
                  m_table.server_host.c_str(), m_table.room_id, handle(), 424242, m_table.user_id,
                  m_table.table_no, m_table.chair_no, m_table.look_on, 0, m_table.title.c_str(),
                  m_table.port);
    return line;
}

bool TestLobby::spawn_client(const std::string& program)
{
    auto result = client::SpawnProgram(program, { hand_over_line() });
    if (!result.started) {
        say("spawn failed " + result.error);
        return false;
    }
    m_client_running = true;
    m_client_pid = result.pid;
    say("spawned " + std::to_string(result.pid));
    m_watcher = std::thread([this, pid = result.pid] { watch_client(pid); });
    return true;
}

void TestLobby::watch_client(int pid)
{
    int status = 0;
    ::waitpid(pid, &status, 0);
    m_client_running = false;
    long since = -1;
    {
        std::lock_guard lock(m_state_mutex);
        if (m_vanished_at)
            since = static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now() - *m_vanished_at)
                                          .count());
    }
    say("client exited " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status)) +
        " after " + std::to_string(since) + " ms");
}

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
    for (std::size_t i = 0; i < records.size(); ++i)
        std::copy(records[i].data(), records[i].data() + records[i].size,
                  bytes.begin() + static_cast<std::ptrdiff_t>(
                                      client::TableSnapshot::payload_size(static_cast<int>(i), 0)));
    return bytes;
}

std::vector<client::PlayerInfo> TestLobby::table_records() const
{
    const int seats = m_table.seats, lookers = m_table.onlookers;
    std::vector<client::PlayerInfo> records(static_cast<std::size_t>(seats + lookers));
    // The own user sits at (or looks on at) the own chair; the others fill the seats in order.
    int next_user = 100;
    for (int i = 0; i < seats + lookers; ++i) {
        const bool is_looker = i >= seats;
        const int chair = is_looker ? 0 : i;
        if (!is_looker && chair == m_table.empty_chair && chair != m_table.chair_no) {
            records[static_cast<std::size_t>(i)].set_chair(chair); // an empty chair
            continue;
        }
        int user = 0;
        if (!m_table.look_on && !is_looker && chair == m_table.chair_no)
            user = m_table.user_id;
        else if (m_table.look_on && is_looker && i == seats)
            user = m_table.user_id;
        else if (m_table.bot_seats && !is_looker)
            user = kServerBotUserBase + chair;
        else
            user = next_user == m_table.user_id ? ++next_user : next_user;
        ++next_user;
        records[static_cast<std::size_t>(i)] =
            player(user, is_looker && user == m_table.user_id ? m_table.chair_no : chair, is_looker ? 1 : 0);
    }
    return records;
}

std::optional<client::PlayerInfo> TestLobby::record_of(int user_id) const
{
    if (user_id == 0)
        return std::nullopt;
    for (const client::PlayerInfo& record : table_records())
        if (record.user_id() == user_id)
            return record;
    std::lock_guard lock(m_state_mutex);
    if (std::find(m_joined_onlookers.begin(), m_joined_onlookers.end(), user_id) != m_joined_onlookers.end())
        return player(user_id, m_table.chair_no, 1);
    return std::nullopt;
}

std::uint32_t TestLobby::on_record(const platform::LobbyRecord& record)
{
    if (record.message == 0x9105) {
        m_frame = record.wparam;
        say("register frame=" + std::to_string(record.wparam) + " table=" + std::to_string(record.lparam));
        // The snapshot follows the answer, from another thread, as the lobby would post it.
        std::lock_guard lock(m_state_mutex);
        if (!m_sender.joinable())
            m_sender = std::thread([this] { send_copy_data(1, snapshot_payload(), "snapshot sent"); });
        return 1;
    }
    if (record.message == platform::kWmCopyData && (record.wparam == 2 || record.wparam == 5)) {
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
        if (record.message == 0x9108)
            send_details(static_cast<std::int32_t>(record.lparam)); // the player-details popup's data
        return 1;
    }
    say("unknown message " + std::to_string(record.message));
    return 0;
}

void TestLobby::send_copy_data(std::uint32_t kind, const std::vector<std::uint8_t>& record, const char* label)
{
    auto payload = client::EncodeLobbyData(m_key, record);
    platform::LobbyRecord message { platform::kWmCopyData, kind, 0, payload };
    auto result = platform::lobby_send(m_frame, message, 5000ms);
    if (kind == 1)
        say(std::string(label) + " " + std::to_string(payload.size()));
    else
        say("sent " + std::to_string(kind) +
            " result=" + (result ? std::to_string(*result) : std::string("none")));
}

void TestLobby::send_onlooker(int user_id)
{
    {
        std::lock_guard lock(m_state_mutex);
        m_joined_onlookers.push_back(user_id);
    }
    auto record = player(user_id, m_table.chair_no, 1);
    send_copy_data(4, std::vector<std::uint8_t>(record.data(), record.data() + record.size), "");
}

void TestLobby::send_player_left(int user_id, int chair)
{
    std::vector<std::uint8_t> notice(16);
    put32(notice, 0, static_cast<std::int32_t>(handle()));
    put32(notice, 4, user_id);
    put32(notice, 8, m_table.table_no);
    put32(notice, 12, chair);
    send_copy_data(6, notice, "");
}

void TestLobby::send_details(int user_id)
{
    const std::optional<client::PlayerInfo> record = record_of(user_id);
    if (!record) {
        say("details unknown " + std::to_string(user_id));
        return;
    }
    send_later(7, std::vector<std::uint8_t>(record->data(), record->data() + record->size));
}

void TestLobby::send_later(std::uint32_t kind, std::vector<std::uint8_t> record)
{
    std::lock_guard lock(m_state_mutex);
    m_answers.emplace_back([this, kind, record = std::move(record)] { send_copy_data(kind, record, ""); });
}

void TestLobby::vanish()
{
    {
        std::lock_guard lock(m_state_mutex);
        m_vanished_at = std::chrono::steady_clock::now();
    }
    if (m_endpoint)
        m_endpoint->close();
    say("vanished");
}

void TestLobby::say(const std::string& line)
{
    std::lock_guard lock(m_out_mutex);
    std::fprintf(m_out, "%s\n", line.c_str());
    std::fflush(m_out);
}

} // namespace testlobby
