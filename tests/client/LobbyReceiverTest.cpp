#include "TestApp.h"
#include "client/CGameApp.h"
#include "client/CGameConnect.h"
#include "client/LobbyDataReceiver.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace client;

namespace {

const platform::CipherKey kKey { 9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 1, 2, 3, 4, 5, 6 };

struct Connection : CGameConnect
{
    Connection() : CGameConnect(nullptr, 0, 0, 0) {}
    std::vector<std::pair<int, int>> leaves;
    int SendLeaveGame(int user, int chair) override
    {
        leaves.emplace_back(user, chair);
        return 1;
    }
};

struct App : CGameApp
{
    App() : CGameApp("Quli", 21296, 2, 0) {}
    Connection connection;
    CGameConnect* GetConnect() override { return &connection; }
};

// Hook calls are counted or kept as ids and sizes, so a refused record shows up as an unchanged
// counter. `open` is the answer the receiver gets when it asks whether the table still exists.
struct Frame : LobbyFrameHooks
{
    int stored { 0 };
    std::vector<int> joined;
    bool open { true };
    int ended { 0 };
    std::vector<int> left;
    std::vector<std::size_t> details;
    void snapshot_stored() override { ++stored; }
    void looker_joined(const PlayerInfo& r) override { joined.push_back(r.user_id()); }
    bool table_open() const override { return open; }
    void end_game() override { ++ended; }
    void player_left(const PlayerLeftNotice& n) override { left.push_back(n.user_id); }
    void lobby_data(std::span<const std::uint8_t> b) override { details.push_back(b.size()); }
};

// Shifting the unsigned value keeps negative input well defined: -1 becomes four 0xFF bytes, and 6
// becomes 06 00 00 00.
std::vector<std::uint8_t> le(std::initializer_list<std::int32_t> values)
{
    std::vector<std::uint8_t> out;
    for (auto v : values)
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i)));
    return out;
}

// The two counts go to offset 452 and the player records of 320 bytes start at 620, with the user
// id first and the chair at offset 144. For snapshot(11, 1), chair 0 gets user 50 and chair 1 gets
// user 11, whose record starts at 620 + 320 = 940.
std::vector<std::uint8_t> snapshot(int own_user, int own_chair)
{
    std::vector<std::uint8_t> b(TableSnapshot::payload_size(2, 0));
    auto counts = le({ 2, 0 });
    std::copy(counts.begin(), counts.end(), b.begin() + 452);
    for (int chair = 0; chair < 2; ++chair) {
        auto head = le({ chair == own_chair ? own_user : 50 + chair });
        std::copy(head.begin(), head.end(), b.begin() + 620 + 320 * chair);
        auto field = le({ chair });
        std::copy(field.begin(), field.end(), b.begin() + 620 + 320 * chair + 144);
    }
    return b;
}

class Receiver : public ::testing::Test
{
protected:
    void SetUp() override
    {
        client_test::app();
        // User 11 plays at table 6, chair 1; the final 0 means playing rather than looking on. The
        // records in the tests are built to match or miss these values.
        m_app.SetCommandLine("1|h|2|3|4|11|6|1|0");
        ASSERT_TRUE(m_app.ParseCommandLine());
        m_app.SetLobbyKey(kKey);
    }
    std::uint32_t deliver(std::uint32_t kind, const std::vector<std::uint8_t>& record)
    {
        return m_receiver.OnCopyData(kind, EncodeLobbyData(kKey, record));
    }
    App m_app;
    Frame m_frame;
    // Declared after the app and the frame because it is constructed from both and must be
    // destroyed before them.
    LobbyDataReceiver m_receiver { m_app, m_frame };
};

} // namespace

TEST_F(Receiver, SnapshotIsDecipheredStoredAndAnnounced)
{
    deliver(1, snapshot(11, 1));
    EXPECT_EQ(m_frame.stored, 1);
    EXPECT_EQ(m_app.GetSeatUserID(1), 11);
    deliver(1, snapshot(11, 0)); // the own record sits at another chair
    EXPECT_EQ(m_frame.stored, 1);
    m_receiver.OnCopyData(1, std::vector<std::uint8_t>(37, 1)); // garbage of an odd length
    EXPECT_EQ(m_frame.stored, 1);
    m_receiver.OnCopyData(2, {}); // not a lobby data kind
}

TEST_F(Receiver, OnlookersJoinAndShortRecordsAreRefused)
{
    deliver(1, snapshot(11, 1));
    std::vector<std::uint8_t> looker(320);
    auto id = le({ 88 });
    std::copy(id.begin(), id.end(), looker.begin());
    // The looker's record has the size of one player record, 320 bytes; cut to 300 further down,
    // the same record adds no second join.
    deliver(4, looker);
    EXPECT_EQ(m_frame.joined, std::vector<int> { 88 });
    EXPECT_EQ(m_app.IsLookOnUser(88), 1);
    looker.resize(300);
    deliver(4, looker);
    EXPECT_EQ(m_frame.joined.size(), 1u);
    // Kind 7 hands its deciphered bytes on to the frame, so the recorded size is that of the plain
    // record; the 100-byte one leaves no entry.
    deliver(7, std::vector<std::uint8_t>(320, 3));
    deliver(7, std::vector<std::uint8_t>(100, 3));
    EXPECT_EQ(m_frame.details, std::vector<std::size_t> { 320 });
}

TEST_F(Receiver, PlayerLeftNoticesAreCheckedBeforeUse)
{
    // Four values make up a notice: 3 and 6 match the command line, 50 is the user who left and 0
    // is that user's chair.
    deliver(6, le({ 3, 50, 6, 0 }));
    EXPECT_EQ(m_app.connection.leaves, (std::vector<std::pair<int, int>> { { 50, 0 } }));
    EXPECT_EQ(m_frame.ended, 1);
    EXPECT_EQ(m_frame.left, std::vector<int> { 50 });

    deliver(6, le({ 3, 50, 7, 0 }));                            // another table
    deliver(6, le({ 4, 50, 6, 0 }));                            // another lobby window
    deliver(6, le({ 3, 50, 6, 8 }));                            // not a seat
    deliver(6, le({ 3, 50, 6, -1 }));                           // not a seat
    m_receiver.OnCopyData(6, std::vector<std::uint8_t>(12, 0)); // shorter than a notice
    m_frame.open = false;
    deliver(6, le({ 3, 50, 6, 0 })); // the server closed the table
    EXPECT_EQ(m_frame.left.size(), 1u);

    m_frame.open = true;
    m_app.SetCommandLine("1|h|2|3|4|11|6|1|1");
    ASSERT_TRUE(m_app.ParseCommandLine());
    deliver(6, le({ 3, 51, 6, 1 })); // looking on: no leave request, the rest runs
    EXPECT_EQ(m_app.connection.leaves.size(), 1u);
    EXPECT_EQ(m_frame.ended, 2);
    EXPECT_EQ(m_frame.left.size(), 2u);
}
