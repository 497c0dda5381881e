// Deal files: what the loader takes and refuses, the same dealt hands under any seed, and the
// server process dealing the file's hand.
#include "tests/net/NetTestSupport.h"
#include "tests/net/TestServerProcess.h"
#include "tests/tools/InProcessTable.h"
#include "tools/testserver/ServerLogic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>

using namespace servertest;

namespace {

// A wall of every id once, reversed, so that it is no shuffle's accident.
std::string reversed_wall()
{
    // Joined without a trailing separator: the loop runs down to 0, and id 0 adds an empty string,
    // so the text reads "135|134|...|1|0".
    std::string text;
    for (int id = 135; id >= 0; --id)
        text += std::to_string(id) + (id ? "|" : "");
    return text;
}

// Gives each test a scratch directory named after the process id, so test processes running at the
// same time don't overwrite each other's deal file. The directory goes away with the fixture.
class DealFile : public ::testing::Test
{
protected:
    DealFile()
    {
        m_dir = std::filesystem::temp_directory_path() / ("quli-deal-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_dir);
    }
    ~DealFile() override
    {
        // The overload taking an error code reports a failed removal there instead of throwing,
        // which in a destructor would end the test program.
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }
    std::string write(const std::string& total, const std::string& dice, const std::string& banker)
    {
        const std::string path = (m_dir / "deal.ini").string();
        // The stream is a temporary, so the file is flushed and closed before the path is
        // returned. Each call replaces the same deal.ini, so a file must have been read before the
        // next call. The dice text brings its own line ends, which lets a case leave dice out.
        std::ofstream(path) << "[Card]\r\nTotal=" << total << "\r\n" << dice << "Banker=" << banker << "\r\n";
        return path;
    }
    static std::string dice(int a, int b, int c, int d)
    {
        return "Dice1=" + std::to_string(a) + "\r\nDice2=" + std::to_string(b) +
               "\r\nDice3=" + std::to_string(c) + "\r\nDice4=" + std::to_string(d) + "\r\n";
    }

    std::filesystem::path m_dir;
};

// The hand chair 0's client is dealt by a table of this deal under this seed (the record also
// carries values of the seed's own, so only the hand is compared).
std::vector<std::int32_t> dealt_hand(const testserver::FixedDeal& deal, std::uint64_t seed)
{
    testserver::TableOptions options;
    options.seed = seed;
    options.bot_delay_ms = 0;
    options.deal = deal;
    InProcessTable t(options);
    ScriptedPlayer::Identity id;
    id.user = 501;
    ScriptedPlayer& player = t.add_player(id);
    EXPECT_EQ(player.Enter(), client::reply_code::kEnteredGame);
    player.Ready();
    for (const auto& [session, notice] : t.port.sent)
        if (notice.id == table::game_notice::kNewRound) {
            rules::BriefInfoRecord brief {};
            // Copies no more than the payload holds; a short one leaves the rest of the zeroed
            // record at 0. The clamp below keeps a negative count from turning the range around.
            std::memcpy(&brief, notice.payload.data(), std::min(notice.payload.size(), sizeof brief));
            return std::vector<std::int32_t>(brief.hand_ids,
                                             brief.hand_ids + std::clamp(brief.hand_counts[0], 0, 32));
        }
    // This records the failure but does not leave the function, so an empty hand still has to be
    // returned.
    ADD_FAILURE() << "no hand was dealt";
    return {};
}

} // namespace

TEST_F(DealFile, TheLoaderTakesAWholeWallAndRefusesEveryBadValue)
{
    std::string error;
    std::optional<testserver::FixedDeal> deal =
        testserver::LoadDealFile(write(reversed_wall(), dice(1, 2, 3, 4), "2"), error);
    ASSERT_TRUE(deal) << error;
    EXPECT_EQ(deal->wall.size(), 136u);
    EXPECT_EQ(deal->wall.front(), 135);
    EXPECT_EQ(deal->dice, (std::array<int, 4> { 1, 2, 3, 4 }));
    EXPECT_EQ(deal->banker, 2);

    // The remaining text has 135 ids, 134 to 0. Putting one entry in front restores the count to
    // 136, so the later wall cases fail on the entry itself: "0|" repeats 0 while 135 stays
    // absent, and "136|" is one past the highest id.
    const std::string missing_one = reversed_wall().substr(4); // "135|" cut off
    struct Case
    {
        const char* what;
        // The last string is a fragment looked for in the loader's message, not the whole message.
        std::string total, dice, banker, error;
    } cases[] = {
        { "a tile missing", missing_one, dice(1, 2, 3, 4), "0", "each of the 136" },
        { "a tile twice", "0|" + missing_one, dice(1, 2, 3, 4), "0", "each of the 136" },
        { "an id past the tiles", "136|" + missing_one, dice(1, 2, 3, 4), "0", "each of the 136" },
        { "no number", "x|" + missing_one, dice(1, 2, 3, 4), "0", "is not a tile id" },
        { "a die of 7", reversed_wall(), dice(1, 2, 7, 4), "0", "Dice3" },
        { "a die missing", reversed_wall(), "Dice1=1\r\n", "0", "Dice2" },
        { "a banker past the chairs", reversed_wall(), dice(1, 2, 3, 4), "4", "Banker" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared so that the previous case's message cannot satisfy the search below.
        error.clear();
        EXPECT_FALSE(testserver::LoadDealFile(write(c.total, c.dice, c.banker), error));
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
    error.clear();
    EXPECT_FALSE(testserver::LoadDealFile((m_dir / "none.ini").string(), error));
    EXPECT_NE(error.find("not found"), std::string::npos) << error;
}

TEST_F(DealFile, OneDealGivesTheSameHandsUnderAnySeed)
{
    std::string error;
    // Banker 0 makes the observed chair the banker, hence 14 tiles below instead of 13.
    const auto deal = testserver::LoadDealFile(write(reversed_wall(), dice(3, 4, 1, 2), "0"), error);
    ASSERT_TRUE(deal) << error;
    const std::vector<std::int32_t> first = dealt_hand(*deal, 1);
    ASSERT_EQ(first.size(), 14u); // the banker's
    EXPECT_EQ(dealt_hand(*deal, 99), first);
    // Another wall deals another hand.
    testserver::FixedDeal other = *deal;
    // Turns the wall into 0 to 135 ascending. Dice and banker stay as they were, so only the wall
    // can account for a different hand.
    std::reverse(other.wall.begin(), other.wall.end());
    EXPECT_NE(dealt_hand(other, 1), first);
}

TEST_F(DealFile, TheServerDealsTheFilesHandOrRefusesToStart)
{
    nettest::KeyFileFixture keys;
    {
        // Four bots need no client, and one hand is the limit, so the process ends by itself and
        // its exit code can be checked.
        nettest::TestServerProcess server(keys.path(),
                                          { "--deal", write(reversed_wall(), dice(1, 2, 3, 4), "2"), "--bots",
                                            "4", "--hands", "1", "--bot-delay", "0" });
        ASSERT_GT(server.port(), 0);
        // The banker and dice in this line are the file's values, which shows that the server used
        // it.
        EXPECT_FALSE(server.wait_for("hand 1 banker 2 dice 1 2 3 4", nettest::kSettleMs).empty());
        EXPECT_FALSE(server.wait_for("result 1 ", 10000).empty());
        EXPECT_EQ(server.wait_exit(10000), 0);
    }
    // A deal file it cannot use: the server says so and does not start.
    const int quiet = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    harness::ChildProcess server;
    // Three ids are not a whole wall. The expected complaint goes to /dev/null to keep it out of
    // the test output.
    ASSERT_TRUE(server.start({ nettest::server_binary(), "--deal", write("1|2|3", dice(1, 2, 3, 4), "0") },
                             { .err = quiet }));
    ::close(quiet);
    const std::optional<int> ended = server.wait(std::chrono::milliseconds(nettest::kSettleMs));
    ASSERT_TRUE(ended) << "the server started with a deal file it cannot use";
    const int status = *ended;
    // The value is a raw wait status: the exit code means something only after a normal exit, so a
    // server killed by a signal fails here.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
}
