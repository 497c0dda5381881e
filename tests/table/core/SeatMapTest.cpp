/*
 * Checks how chairs map to the seats one player sees, and how echoed game messages are logged. The
 * map tests give a FakeHost the own chair, build a CMJSeatMap on it and set the chair count; the
 * map asks the host again for each answer, so a later change of host.chair changes the mapping.
 * The own chair is at seat 3, and with three chairs seat 1 stays empty. The log tests feed
 * GameMessageLog bodies of known bytes and look at what the records kept.
 */
#include "TableFixtures.h"
#include "table/core/CMJSeatMap.h"
#include "table/core/GameMessageLog.h"

#include <gtest/gtest.h>

using namespace table;
using tabletest::FakeHost;

namespace {

struct SeatMapCase
{
    int chairs;
    int own;
    std::array<int, 4> chair_of_seat; // SeatToChair(0..3)
};

} // namespace

TEST(SeatMap, ChairsAndSeatsInvertEachOther)
{
    // With four chairs the chair at a seat is (own + seat + 1) mod 4: own 2 puts chair 3 at seat 0
    // and chair 0 at seat 1. With three, seats 0, 2 and 3 hold own + 1, own + 2 and own, mod 3.
    const SeatMapCase cases[] = {
        { 4, 0, { 1, 2, 3, 0 } },  { 4, 1, { 2, 3, 0, 1 } },  { 4, 2, { 3, 0, 1, 2 } },
        { 4, 3, { 0, 1, 2, 3 } },  { 3, 0, { 1, -1, 2, 0 } }, { 3, 1, { 2, -1, 0, 1 } },
        { 3, 2, { 0, -1, 1, 2 } },
    };
    for (const SeatMapCase& c : cases) {
        FakeHost host;
        host.chair = c.own;
        CMJSeatMap map(host);
        map.SetChairCount(c.chairs);
        for (int seat = 0; seat < 4; ++seat) {
            EXPECT_EQ(map.SeatToChair(seat), c.chair_of_seat[seat]) << c.chairs << " chairs, own " << c.own;
            if (c.chair_of_seat[seat] >= 0) {
                EXPECT_EQ(map.ChairToSeat(c.chair_of_seat[seat]), seat);
            }
        }
        for (int chair = 0; chair < 4; ++chair) {
            const int seat = map.ChairToSeat(chair);
            if (c.chairs == 3) {
                EXPECT_NE(seat, 1) << "with 3 chairs nobody sits at seat 1";
            }
            if (chair >= c.chairs) {
                EXPECT_EQ(seat, -1) << "chair " << chair << " does not exist";
            }
        }
    }
}

TEST(SeatMap, OutOfRangeAnswersMinusOne)
{
    FakeHost host;
    host.chair = 2;
    CMJSeatMap map(host);
    EXPECT_EQ(map.SeatToChair(4), -1);
    EXPECT_EQ(map.SeatToChair(-1), -1);
    EXPECT_EQ(map.ChairToSeat(7), -1);
    EXPECT_EQ(map.ChairToSeat(-1), -1);
    EXPECT_EQ(map.NextChair(4), -1);
    EXPECT_EQ(map.PrevChair(-1), -1);
    EXPECT_EQ(map.OppositeSeat(5), -1);
    host.chair = 9; // a bad own chair from the command line maps nothing
    EXPECT_EQ(map.SeatToChair(3), -1);
    EXPECT_EQ(map.ChairToSeat(0), -1);
    map.SetChairCount(0); // refused
    EXPECT_EQ(map.GetChairCount(), 4);
}

TEST(SeatMap, PlayWalksRoundTheTable)
{
    FakeHost host;
    CMJSeatMap map(host);
    // Starts at the own seat and takes four steps, so four chairs close the circle and three run
    // one step past it.
    auto walk = [&](int (CMJSeatMap::*step)(int) const) {
        std::vector<int> seats { 3 };
        for (int i = 0; i < 4; ++i) {
            seats.push_back((map.*step)(seats.back()));
        }
        return seats;
    };
    EXPECT_EQ(walk(&CMJSeatMap::NextSeat), (std::vector<int> { 3, 2, 1, 0, 3 }));
    EXPECT_EQ(walk(&CMJSeatMap::PrevSeat), (std::vector<int> { 3, 0, 1, 2, 3 }));
    map.SetChairCount(3);
    EXPECT_EQ(walk(&CMJSeatMap::NextSeat), (std::vector<int> { 3, 2, 0, 3, 2 }));
    EXPECT_EQ(walk(&CMJSeatMap::PrevSeat), (std::vector<int> { 3, 0, 2, 3, 0 }));
    // Chair numbers rise in the direction PrevSeat walks. The step wraps at the chair count, so
    // with three chairs 2 is followed by 0.
    EXPECT_EQ(map.PrevChair(0), 2);
    EXPECT_EQ(map.NextChair(2), 0);
    EXPECT_EQ(map.OppositeChair(1), 3) << "names chair 3, which is nobody at three chairs";
}

TEST(SeatMap, NeighboursAndOpponents)
{
    FakeHost host;
    CMJSeatMap map(host);
    struct Case
    {
        int chairs, seat, first, second;
    };
    // The lower seat comes first, and with three chairs the empty seat 1 is passed over: seat 0
    // has 2 and 3. With two chairs both outputs become -1.
    const Case cases[] = { { 4, 0, 1, 3 }, { 4, 2, 1, 3 }, { 4, 1, 0, 2 }, { 4, 3, 0, 2 },  { 3, 0, 2, 3 },
                           { 3, 1, 0, 2 }, { 3, 3, 0, 2 }, { 3, 2, 0, 3 }, { 2, 0, -1, -1 } };
    for (const Case& c : cases) {
        map.SetChairCount(c.chairs);
        int first = 99, second = 99;
        map.GetNeighbourSeats(c.seat, first, second);
        EXPECT_EQ(first, c.first) << c.chairs << "/" << c.seat;
        EXPECT_EQ(second, c.second) << c.chairs << "/" << c.seat;
    }
    int first = 99, second = 99;
    // A bad seat writes nothing, so a caller must set its variables beforehand; the 99 is still
    // there.
    map.GetNeighbourSeats(4, first, second);
    EXPECT_EQ(first, 99);
    // Only seats 0 to 2 are paired here; for the own seat 3 the output stays as it was.
    const std::array<std::pair<int, int>, 3> others { { { 2, 1 }, { 0, 2 }, { 0, 1 } } };
    for (int seat = 0; seat < 3; ++seat) {
        map.GetOtherSeats(seat, first, second);
        EXPECT_EQ(std::make_pair(first, second), others[seat]);
    }
    first = 99;
    map.GetOtherSeats(3, first, second);
    EXPECT_EQ(first, 99);
}

TEST(SeatMap, SoundsAndSizesGoToTheHost)
{
    FakeHost host;
    CMJSeatMap map(host);
    map.PlaySound(29103, 1);
    EXPECT_EQ(host.sounds, (std::vector<std::pair<int, std::uint32_t>> { { 29103, 1 } }));
    EXPECT_EQ(map.GetMainViewWidth(), host.view_width);
    EXPECT_EQ(map.GetMainViewHeight(), host.view_height);
}

namespace {

// Each byte holds its position plus one, which shows later which bytes were copied. The chair then
// overwrites bytes 12 to 15, low byte first, so the size must be at least 16.
std::vector<std::uint8_t> body_with_chair(std::size_t size, std::int32_t chair)
{
    std::vector<std::uint8_t> body(size);
    for (std::size_t i = 0; i < size; ++i) {
        body[i] = static_cast<std::uint8_t>(i + 1);
    }
    for (int i = 0; i < 4; ++i) {
        body[12 + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(chair) >> (8 * i));
    }
    return body;
}

} // namespace

TEST(GameMessageLog, KeepsTheSevenEchoesInOrder)
{
    GameMessageLog log;
    log.Log(221170, body_with_chair(108, 2), 2);
    log.Log(229080, body_with_chair(48, 1), 2);
    log.Log(229160, body_with_chair(96, 2), 2); // a draw is not logged
    log.Log(229197, body_with_chair(64, 2), 2);
    ASSERT_EQ(log.records().size(), 3u);
    // Chairs 2, 1 and 2 against own chair 2 give an own count of 2. Sequence numbers start at 1.
    EXPECT_EQ(log.count(), 3);
    EXPECT_EQ(log.own_count(), 2);
    EXPECT_EQ(log.records()[1].chair, 1);
    EXPECT_EQ(log.records()[1].sequence, 2);
    EXPECT_EQ(log.records()[2].message_id, 229197);
    // A 48-byte body fills 48 bytes and leaves the rest zero; a longer one gives its first 64.
    EXPECT_EQ(log.records()[1].body[47], 48);
    EXPECT_EQ(log.records()[1].body[48], 0);
    EXPECT_EQ(log.records()[0].body[63], 64);
    log.Clear();
    EXPECT_EQ(log.count(), 0);
    EXPECT_EQ(log.own_count(), 0);
    EXPECT_TRUE(log.records().empty());
}

TEST(GameMessageLog, ShortBodyHasNoChair)
{
    GameMessageLog log;
    // Ten bytes end before the chair field at 12, so the message is logged with chair -1. The own
    // chair is -1 too, yet the two do not count as a match.
    log.Log(229185, std::vector<std::uint8_t>(10, 0xff), -1);
    ASSERT_EQ(log.records().size(), 1u);
    EXPECT_EQ(log.records()[0].chair, -1);
    EXPECT_EQ(log.own_count(), 0) << "an unknown own chair counts nothing";
    for (const std::int32_t id : { 229185, 229190, 229195, 229199 }) {
        EXPECT_TRUE(GameMessageLog::IsLogged(id));
    }
    EXPECT_FALSE(GameMessageLog::IsLogged(229210));
}
