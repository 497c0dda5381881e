/*
 * Turns a plain description of a table into the two inputs a client under test starts from: a
 * bar-separated text line and a block of little-endian bytes. The byte builder sizes a zeroed
 * buffer from the seats and onlookers, writes the head fields at fixed offsets and then adds one
 * record per chair and onlooker. The line builder reads the same description, so one object can
 * drive both. Apart from that, an object on the test's stack creates folders and sets the
 * environment, and must outlive whatever reads them.
 */
#pragma once
// A table as the lobby hands it over, for tests of the framework's members: the hand-over line
// and the table snapshot bytes of a few seated players and onlookers, and a temporary folder
// with the key file and the folders the application writes to.

#include "client/core/PlayerInfo.h"
#include "client/core/TableSnapshot.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace client_test {

struct TablePlayer
{
    int user_id { 0 };
    // Used as given for an onlooker; for a seat the snapshot writes the index in seats instead.
    int chair { 0 };
    int look_on { 0 };
    std::string name;
    int score { 0 };
    int silver { 0 };
    int level { 0 };
    std::uint32_t flags { 0 };
};

struct TableDescription
{
    int game_id { 7 };
    int room_id { 3 };
    int table_no { 12 };
    int own_user { 101 };
    int own_chair { 1 };
    int own_look_on { 0 };
    std::uint32_t options { 0 };
    int table_values[6] { 0, 0, 0, 0, 0, 0 }; // at 292, 296, 304, 308, 312, 316
    std::string location1 { "东区" };
    std::string location2 { "三号房" };
    std::string notify_host;
    int notify_file { 0 };
    int notify_period { 0 };
    std::vector<TablePlayer> seats; // index = chair; user 0 is an empty chair
    std::vector<TablePlayer> lookers;
};

// The buffer must already reach at + 4, as nothing is appended. The lowest byte goes first
// whatever the host's order: 0x12345678 is stored as 78 56 34 12.
inline void put_le32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value)
{
    for (std::size_t i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Copies no terminator and no length; what follows the text stays as the zeros the buffer was
// created with. The caller keeps the text within its field, as longer text would run into the
// bytes after it.
inline void put_text(std::vector<std::uint8_t>& bytes, std::size_t at, const std::string& text)
{
    std::copy(text.begin(), text.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
}

inline client::PlayerInfo player_record(const TablePlayer& p)
{
    client::PlayerInfo record;
    record.set_user_id(p.user_id);
    record.set_flags(p.flags);
    record.set_user_name(p.name.empty() ? "玩家" + std::to_string(p.user_id) : p.name);
    record.set_chair(p.chair);
    record.set_look_on(p.look_on);
    record.set_score(p.score);
    record.set_silver(p.silver);
    record.set_level(p.level, "新手");
    return record;
}

inline std::vector<std::uint8_t> snapshot_bytes(const TableDescription& table)
{
    using client::TableInfo;
    std::vector<std::uint8_t> bytes(client::TableSnapshot::payload_size(
        static_cast<int>(table.seats.size()), static_cast<int>(table.lookers.size())));
    put_le32(bytes, TableInfo::At::notify_file, static_cast<std::uint32_t>(table.notify_file));
    put_le32(bytes, TableInfo::At::options, table.options);
    put_text(bytes, TableInfo::At::location1, table.location1);
    put_text(bytes, TableInfo::At::notify_host, table.notify_host);
    put_text(bytes, TableInfo::At::location2, table.location2);
    put_le32(bytes, TableInfo::At::notify_period, static_cast<std::uint32_t>(table.notify_period));
    for (std::size_t i = 0; i < 6; ++i)
        put_le32(bytes, TableInfo::At::table_values[i], static_cast<std::uint32_t>(table.table_values[i]));
    put_le32(bytes, TableInfo::size + client::PlayerCountBlock::At::seat_count,
             static_cast<std::uint32_t>(table.seats.size()));
    put_le32(bytes, TableInfo::size + client::PlayerCountBlock::At::looker_count,
             static_cast<std::uint32_t>(table.lookers.size()));
    std::size_t at = client::TableSnapshot::kHeadBytes;
    // Takes the player by value, so setting chair and look_on leaves the caller's description
    // untouched. One call fills one record and moves the offset on, so call order is record order.
    auto place = [&](TablePlayer p, int chair, int look_on) {
        p.chair = chair;
        p.look_on = look_on;
        // User 0 yields a default record carrying just the chair number; through player_record the
        // empty chair would get a made-up name, 玩家0.
        client::PlayerInfo record = p.user_id ? player_record(p) : client::PlayerInfo();
        if (!p.user_id)
            record.set_chair(chair);
        std::copy(record.bytes().begin(), record.bytes().end(),
                  bytes.begin() + static_cast<std::ptrdiff_t>(at));
        at += client::PlayerInfo::size;
    };
    for (std::size_t chair = 0; chair < table.seats.size(); ++chair)
        place(table.seats[chair], static_cast<int>(chair), 0);
    for (const TablePlayer& looker : table.lookers)
        place(looker, looker.chair, 1);
    return bytes;
}

// The hand-over line the lobby would start the client with.
inline std::string hand_over_line(const TableDescription& table, int hall_wnd = 0,
                                  const std::string& host = "127.0.0.1", int port = 0)
{
    // Twelve fields joined by bars; the fifth, tenth and eleventh are fixed text. With the default
    // description user 101 is the sixth field, table 12 the seventh and chair 1 the eighth.
    return std::to_string(table.game_id) + "|" + host + "|" + std::to_string(table.room_id) + "|" +
           std::to_string(hall_wnd) + "|0|" + std::to_string(table.own_user) + "|" +
           std::to_string(table.table_no) + "|" + std::to_string(table.own_chair) + "|" +
           std::to_string(table.own_look_on) + "|0|测试|" + std::to_string(port);
}

// A temporary folder with a key file, the system folder and the runtime folder, named in the
// environment for the life of the object.
class TestFolders
{
public:
    TestFolders()
    {
        // Short: the lobby link's socket paths below it must fit a socket address.
        static int serial = 0;
        m_root = std::filesystem::temp_directory_path() /
                 ("quli-c" + std::to_string(::getpid()) + "-" + std::to_string(++serial));
        // Process ids are reused, so leftovers of an earlier run under the same name are removed
        // first.
        std::filesystem::remove_all(m_root);
        std::filesystem::create_directories(m_root / "run");
        std::filesystem::permissions(m_root / "run", std::filesystem::perms::owner_all);
        std::filesystem::create_directories(m_root / "program");
        std::filesystem::create_directories(m_root / "data");
        // The unnamed stream is destroyed at the end of this statement, which writes the file out
        // and closes it before its mode is changed.
        std::ofstream(keys()) << "[KEYS]\r\nGame=" << kGameKeyHex << "\r\nLobby=" << kLobbyKeyHex << "\r\n";
        ::chmod(keys().c_str(), 0600);
        ::setenv("QULI_KEYS", keys().c_str(), 1);
        ::setenv("QULI_SYSTEM_DIR", (m_root / "system").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", (m_root / "run").c_str(), 1);
    }
    // The variables are removed, not set back to earlier values, so the lives of two objects
    // should not overlap.
    ~TestFolders()
    {
        ::unsetenv("QULI_KEYS");
        ::unsetenv("QULI_SYSTEM_DIR");
        ::unsetenv("XDG_RUNTIME_DIR");
        std::error_code ignored;
        std::filesystem::remove_all(m_root, ignored);
    }
    // A copy would remove the same folder and unset the same variables on its end, while the other
    // object is still in use.
    TestFolders(const TestFolders&) = delete;
    TestFolders& operator=(const TestFolders&) = delete;

    static constexpr const char* kGameKeyHex = "00112233445566778899aabbccddeeff";
    static constexpr const char* kLobbyKeyHex = "0f1e2d3c4b5a69788796a5b4c3d2e1f0";

    const std::filesystem::path& root() const { return m_root; }
    std::filesystem::path keys() const { return m_root / "keys.ini"; }
    std::filesystem::path program() const { return m_root / "program"; }
    std::filesystem::path data() const { return m_root / "data"; }

private:
    std::filesystem::path m_root;
};

} // namespace client_test
