#pragma once
// The fixed-layout records of the table logic, byte for byte what the client parses: little-endian
// 32-bit integers and fixed-size GBK texts at the offsets checked below. The logic fills these
// structures and hands out their bytes.

#include <bit>
#include <cstddef>
#include <cstdint>

namespace rules {

static_assert(std::endian::native == std::endian::little, "records are little-endian");

using i32 = std::int32_t;

// Table information of the base layer (444 bytes).
struct GameInfoRecord
{
    i32 roomValue, levelFactor, chairCount, optionWord, counterCap;
    i32 chairMarks[8], playerFlags[8];
    i32 allFlag2, depositGame, allFlag4000;
    i32 startValue, minDeposit, feeRate, lossCap, penaltyPercent;
    i32 zero116;
    i32 roundCounter, gamesPlayed, banker;
    i32 teams[8], dice[4];
    i32 status, currentChair;
    i32 turnTime[8], arrayB[8], arrayC[8], arrayD[8];
    i32 baseScore, silverBase, resultKind;
    i32 arrayE[8], arrayF[8], chairCounters[8];
    i32 msSinceChairSet, previousResultFlags, anyPlayerMark1;
    i32 zero436[2];
};
static_assert(sizeof(GameInfoRecord) == 444);
static_assert(offsetof(GameInfoRecord, allFlag2) == 84 && offsetof(GameInfoRecord, roundCounter) == 120);
static_assert(offsetof(GameInfoRecord, dice) == 164 && offsetof(GameInfoRecord, turnTime) == 188);
static_assert(offsetof(GameInfoRecord, baseScore) == 316 && offsetof(GameInfoRecord, msSinceChairSet) == 424);

// Table information of the card layer (5764 bytes).
struct CardInfoRecord
{
    GameInfoRecord base;
    i32 totalCards, copiesPerKind, cardParam3, leftoverCount, kindRange, kindStride, kindRange2;
    i32 paramTable[16];
    i32 waitSeconds, cardParam9, cardParam10, maxBid, minBid, defaultBid;
    i32 firstDealChair, firstPlayChair;
    i32 leftover[32];
    i32 hands[8][64];
    i32 bidCount;
    i32 bids[32][7];
    i32 currentBid, wallStart, indicatorPos, wildCard, pointsTotal;
    i32 reserved[512];
    i32 reserved2[8];
    i32 reservedInt;
    i32 zero5748[4];
};
static_assert(sizeof(CardInfoRecord) == 5764);
static_assert(offsetof(CardInfoRecord, paramTable) == 472 && offsetof(CardInfoRecord, waitSeconds) == 536);
static_assert(offsetof(CardInfoRecord, leftover) == 568 && offsetof(CardInfoRecord, hands) == 696);
static_assert(offsetof(CardInfoRecord, bidCount) == 2744 && offsetof(CardInfoRecord, currentBid) == 3644);
static_assert(offsetof(CardInfoRecord, reserved) == 3664 && offsetof(CardInfoRecord, reservedInt) == 5744);

struct MeldRecord
{
    i32 tiles[4] { -1, -1, -1, -1 };
    i32 source { -1 };
    i32 unused[2] { 0, 0 };
};
static_assert(sizeof(MeldRecord) == 28);

// Meld block (4624 bytes): pengs, chis, exposed, concealed and added kongs, discards, flowers.
struct MeldBlock
{
    struct Kind
    {
        MeldRecord melds[4][6];
        i32 counts[4];
    } kinds[5];
    i32 discards[4][36];
    i32 discardCounts[4];
    i32 flowers[4][36];
    i32 flowerCounts[4];
};
static_assert(sizeof(MeldBlock::Kind) == 688 && sizeof(MeldBlock) == 4624);
static_assert(offsetof(MeldBlock, discards) == 3440 && offsetof(MeldBlock, discardCounts) == 4016);
static_assert(offsetof(MeldBlock, flowers) == 4032 && offsetof(MeldBlock, flowerCounts) == 4608);

// Table information of the mahjong layer (10716 bytes).
struct MJInfoRecord
{
    CardInfoRecord card;
    i32 turnSeconds, claimParam, huPatternWord, bonusOptionWord, two[2];
    i32 anyChairMark1, bankerStreak, secondWildCard, headCount, tailCounter, nextDrawPos;
    i32 claimOptions[4], onlyClaimantMarks[4];
    i32 pendingKongTile, pendingKongOwner, pendingKongSource;
    i32 wildDiscards[4];
    i32 wildDiscarder, wildDiscardRun, kongMarker;
    i32 pengMatrix[16], chiMatrix[16], kongMatrix[16];
    MeldBlock melds;
    i32 zero10700[4];
};
static_assert(sizeof(MJInfoRecord) == 10716);
static_assert(offsetof(MJInfoRecord, anyChairMark1) == 5788 && offsetof(MJInfoRecord, claimOptions) == 5812);
static_assert(offsetof(MJInfoRecord, pendingKongTile) == 5844 && offsetof(MJInfoRecord, pengMatrix) == 5884);
static_assert(offsetof(MJInfoRecord, melds) == 6076);

// State summary (49 ints, 196 bytes).
struct StateSummary
{
    char gameKey[32];
    i32 gamesPlayed, silverBase, baseScore, banker, bankerStreak, currentChair, status, bankerCanWin;
    i32 firstDealChair, firstPlayChair, waitSeconds, cardParam9, cardParam10, depositGame, allFlag4000;
    i32 dice[4];
    i32 anyChairMark1, chiAllowed, rule20000000, rule40000000, rule80000000;
    i32 wallStart, indicatorPos, wildCard, secondWildCard, indicatorTile, tailCounter, nextDrawPos;
    i32 turnSeconds, constantTwo;
    i32 untouched[8];
};
static_assert(sizeof(StateSummary) == 196);
static_assert(offsetof(StateSummary, gamesPlayed) == 32 && offsetof(StateSummary, status) == 56);
static_assert(offsetof(StateSummary, waitSeconds) == 72 && offsetof(StateSummary, dice) == 92);
static_assert(offsetof(StateSummary, anyChairMark1) == 108 && offsetof(StateSummary, wallStart) == 128);
static_assert(offsetof(StateSummary, indicatorTile) == 144 && offsetof(StateSummary, constantTwo) == 160);

// Game result of the base layer (560 bytes).
struct GameResultRecord
{
    i32 kind, flags, chairCount, gamesPlayed, banker;
    i32 teams[8];
    i32 winningSide;
    i32 deltas[8], arrayE[8], arrayF[8];
    i32 baseScore, silverBase;
    i32 scoresBefore[8], depositsBefore[8], baseTimesF[8], silverTimesF[8];
    i32 scoreChanges[8], silverChanges[8], fees[8], levelsAfter[8];
    char titles[8][16];
    i32 nextSilverBase;
    i32 unused[3];
};
static_assert(sizeof(GameResultRecord) == 560);
static_assert(offsetof(GameResultRecord, deltas) == 56 && offsetof(GameResultRecord, baseScore) == 152);
static_assert(offsetof(GameResultRecord, scoreChanges) == 288 && offsetof(GameResultRecord, titles) == 416);
static_assert(offsetof(GameResultRecord, nextSilverBase) == 544);

struct CardResultRecord
{
    GameResultRecord base;
    i32 roundValue;
    i32 unused[4];
};
static_assert(sizeof(CardResultRecord) == 580);

struct MJResultRecord
{
    CardResultRecord card;
    i32 exposedKongs[4], concealedKongs[4], addedKongs[4], flowerCounts[4];
    i32 huMarkers[4], winnerFlags[4];
    i32 source, firstWinner, tile, bankerStreak, nextBanker, payerUserId, winners;
    i32 variantZeros[4]; // 704: written 0 by the variant
    i32 unused720;
    i32 variantChairCount; // 724
    i32 unused728[26];
};
static_assert(sizeof(MJResultRecord) == 832);
static_assert(offsetof(MJResultRecord, huMarkers) == 644 && offsetof(MJResultRecord, source) == 676);
static_assert(offsetof(MJResultRecord, nextBanker) == 692 && offsetof(MJResultRecord, winners) == 700);
static_assert(offsetof(MJResultRecord, variantChairCount) == 724);

// The variant's result record (2164 bytes), followed by one SeatResultBlock per chair.
struct QuliResultRecord
{
    MJResultRecord mj;
    i32 handCounts[4];
    i32 handIds[4][32];
    char fanNames[256];
    i32 streakFactor;
    i32 unused1620[8];
    MeldRecord melds[4][4];
    i32 concealedKongTiles[4][4];
};
static_assert(sizeof(QuliResultRecord) == 2164);
static_assert(offsetof(QuliResultRecord, handIds) == 848 && offsetof(QuliResultRecord, fanNames) == 1360);
static_assert(offsetof(QuliResultRecord, streakFactor) == 1616 && offsetof(QuliResultRecord, melds) == 1652);
static_assert(offsetof(QuliResultRecord, concealedKongTiles) == 2100);

struct SeatResultBlock
{
    i32 chair;
    i32 huWords[2];
    i32 counters[32];
    i32 fanTotal, exposedKongScore, addedKongScore, concealedKongScore;
    i32 zero[4];
};
static_assert(sizeof(SeatResultBlock) == 172 && offsetof(SeatResultBlock, fanTotal) == 140);

// Seat information (7932 bytes): the client's game-data block.
struct SeatInfoRecord
{
    StateSummary summary;
    MeldBlock melds;
    i32 unused4820[8];
    i32 handCounts[4];
    i32 handIds[32];
    i32 unused4996[4];
    i32 lastScoreChanges[4], scoreTotals[4], lastSilverChanges[4], silverTotals[4];
    i32 firstResultFlag;
    QuliResultRecord keptResult;
    SeatResultBlock keptSeats[4];
};
static_assert(sizeof(SeatInfoRecord) == 7932);
static_assert(offsetof(SeatInfoRecord, melds) == 196 && offsetof(SeatInfoRecord, handCounts) == 4852);
static_assert(offsetof(SeatInfoRecord, handIds) == 4868 &&
              offsetof(SeatInfoRecord, lastScoreChanges) == 5012);
static_assert(offsetof(SeatInfoRecord, firstResultFlag) == 5076 &&
              offsetof(SeatInfoRecord, keptResult) == 5080);
static_assert(offsetof(SeatInfoRecord, keptSeats) == 7244);

// Brief information (948 bytes): the 932-byte new-round record and 16 zero bytes.
struct BriefInfoRecord
{
    StateSummary summary;
    i32 handCounts[4];
    i32 handIds[32];
    i32 flowers[4][36];
    i32 flowerCounts[4];
    i32 zero[4];
};
static_assert(sizeof(BriefInfoRecord) == 948);
static_assert(offsetof(BriefInfoRecord, handIds) == 212 && offsetof(BriefInfoRecord, flowers) == 340);
static_assert(offsetof(BriefInfoRecord, flowerCounts) == 916);

} // namespace rules
