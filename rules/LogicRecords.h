/*
 * Lays out table, state and result data as nested structs that are sent as raw memory. Table
 * records grow by containment: the mahjong record starts with the card record, which starts with
 * the game record, so each shorter layout sits at offset 0 of the longer one. Result records nest
 * the same way up to the variant's record. Seat information combines a state summary, a meld block
 * and a kept result. The fields are 32-bit integers or char arrays with lengths divisible by four,
 * so no padding arises, and a change that shifts an asserted offset or size stops the build.
 */
#pragma once
// The fixed-layout records of the table logic, byte for byte what the client parses: little-endian
// 32-bit integers and fixed-size GBK texts at the offsets checked below. The logic fills these
// structures and hands out their bytes.

#include <bit>
#include <cstddef>
#include <cstdint>

namespace rules {

// The integers leave in host byte order without any swapping, so the build refuses a host where
// that order would differ.
static_assert(std::endian::native == std::endian::little, "records are little-endian");

using i32 = std::int32_t;

// Table information of the base layer (444 bytes).
struct GameInfoRecord
{
    i32 room_value, level_factor, chair_count, option_word, counter_cap;
    // These arrays have eight slots whatever chair_count says, which keeps later offsets constant:
    // 5 * 4 + 16 * 4 = 84 for all_flag2.
    i32 chair_marks[8], player_flags[8];
    i32 all_flag2, deposit_game, all_flag4000;
    i32 start_value, min_deposit, fee_rate, loss_cap, penalty_percent;
    // The number in the name is the byte offset: 84 + 3 * 4 + 5 * 4 = 116. The same holds for
    // zero436 below.
    i32 zero116;
    i32 round_counter, games_played, banker;
    i32 teams[8], dice[4];
    i32 status, current_chair;
    i32 turn_time[8], array_b[8], array_c[8], array_d[8];
    i32 base_score, silver_base, result_kind;
    i32 array_e[8], array_f[8], chair_counters[8];
    i32 ms_since_chair_set, previous_result_flags, any_player_mark1;
    i32 zero436[2];
};
static_assert(sizeof(GameInfoRecord) == 444);
static_assert(offsetof(GameInfoRecord, all_flag2) == 84 && offsetof(GameInfoRecord, round_counter) == 120);
static_assert(offsetof(GameInfoRecord, dice) == 164 && offsetof(GameInfoRecord, turn_time) == 188);
static_assert(offsetof(GameInfoRecord, base_score) == 316 &&
              offsetof(GameInfoRecord, ms_since_chair_set) == 424);

// Table information of the card layer (5764 bytes).
struct CardInfoRecord
{
    // Must stay the first member, so that the game layout keeps its offsets inside this record;
    // the card fields begin at 444.
    GameInfoRecord base;
    i32 total_cards, copies_per_kind, card_param3, leftover_count, kind_range, kind_stride, kind_range2;
    i32 param_table[16];
    i32 wait_seconds, card_param9, card_param10, max_bid, min_bid, default_bid;
    i32 first_deal_chair, first_play_chair;
    i32 leftover[32];
    // Each row takes 256 bytes, so row r starts at 696 + 256 * r; row 3 is at 1464.
    i32 hands[8][64];
    i32 bid_count;
    i32 bids[32][7];
    i32 current_bid, wall_start, indicator_pos, wild_card, points_total;
    // The three reserved fields span 521 ints, or 2084 bytes, and carry the layout from 3664 to
    // 5748. Dropping one would move the tail.
    i32 reserved[512];
    i32 reserved2[8];
    i32 reserved_int;
    i32 zero5748[4];
};
static_assert(sizeof(CardInfoRecord) == 5764);
static_assert(offsetof(CardInfoRecord, param_table) == 472 && offsetof(CardInfoRecord, wait_seconds) == 536);
static_assert(offsetof(CardInfoRecord, leftover) == 568 && offsetof(CardInfoRecord, hands) == 696);
static_assert(offsetof(CardInfoRecord, bid_count) == 2744 && offsetof(CardInfoRecord, current_bid) == 3644);
static_assert(offsetof(CardInfoRecord, reserved) == 3664 && offsetof(CardInfoRecord, reserved_int) == 5744);

// One meld of up to four tile ids. The -1 defaults matter because 0 counts as a valid id in the
// helpers for id arrays. Initialising an enclosing block with empty braces gives these defaults
// and zero counts, whereas clearing its memory to zero bytes would turn the empty slots into id 0.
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
    // One kind takes 4 * 6 * 28 + 4 * 4 = 688 bytes. Kinds are indexed in the order named above,
    // so exposed kongs, index 2, start at 1376, and the five together end at 3440, where the
    // discards begin.
    struct Kind
    {
        MeldRecord melds[4][6];
        i32 counts[4];
    } kinds[5];
    // Rows have a fixed width of 36 ids, or 144 bytes, and the used lengths are kept apart in the
    // array that follows.
    i32 discards[4][36];
    i32 discard_counts[4];
    i32 flowers[4][36];
    i32 flower_counts[4];
};
static_assert(sizeof(MeldBlock::Kind) == 688 && sizeof(MeldBlock) == 4624);
static_assert(offsetof(MeldBlock, discards) == 3440 && offsetof(MeldBlock, discard_counts) == 4016);
static_assert(offsetof(MeldBlock, flowers) == 4032 && offsetof(MeldBlock, flower_counts) == 4608);

// Table information of the mahjong layer (10716 bytes).
struct MJInfoRecord
{
    // The card layer fills the first 5764 bytes, so the mahjong fields start there.
    CardInfoRecord card;
    i32 turn_seconds, claim_param, hu_pattern_word, bonus_option_word, two[2];
    i32 any_chair_mark1, banker_streak, second_wild_card, head_count, tail_counter, next_draw_pos;
    i32 claim_options[4], only_claimant_marks[4];
    i32 pending_kong_tile, pending_kong_owner, pending_kong_source;
    i32 wild_discards[4];
    i32 wild_discarder, wild_discard_run, kong_marker;
    // Each matrix is stored flat in 64 bytes: peng at 5884, chi at 5948 and kong at 6012, which
    // puts the meld block at 6076.
    i32 peng_matrix[16], chi_matrix[16], kong_matrix[16];
    MeldBlock melds;
    i32 zero10700[4];
};
static_assert(sizeof(MJInfoRecord) == 10716);
static_assert(offsetof(MJInfoRecord, any_chair_mark1) == 5788 &&
              offsetof(MJInfoRecord, claim_options) == 5812);
static_assert(offsetof(MJInfoRecord, pending_kong_tile) == 5844 &&
              offsetof(MJInfoRecord, peng_matrix) == 5884);
static_assert(offsetof(MJInfoRecord, melds) == 6076);

// State summary (49 ints, 196 bytes).
struct StateSummary
{
    // The key takes the place of eight ints, and 41 real ints follow. Their order differs from
    // that in GameInfoRecord, so the summary has to be filled field by field rather than by a
    // block copy.
    char game_key[32];
    i32 games_played, silver_base, base_score, banker, banker_streak, current_chair, status, banker_can_win;
    i32 first_deal_chair, first_play_chair, wait_seconds, card_param9, card_param10, deposit_game,
        all_flag4000;
    i32 dice[4];
    i32 any_chair_mark1, chi_allowed, rule20000000, rule40000000, rule80000000;
    i32 wall_start, indicator_pos, wild_card, second_wild_card, indicator_tile, tail_counter, next_draw_pos;
    i32 turn_seconds, constant_two;
    i32 untouched[8];
};
static_assert(sizeof(StateSummary) == 196);
static_assert(offsetof(StateSummary, games_played) == 32 && offsetof(StateSummary, status) == 56);
static_assert(offsetof(StateSummary, wait_seconds) == 72 && offsetof(StateSummary, dice) == 92);
static_assert(offsetof(StateSummary, any_chair_mark1) == 108 && offsetof(StateSummary, wall_start) == 128);
static_assert(offsetof(StateSummary, indicator_tile) == 144 && offsetof(StateSummary, constant_two) == 160);

// Game result of the base layer (560 bytes).
struct GameResultRecord
{
    i32 kind, flags, chair_count, games_played, banker;
    i32 teams[8];
    i32 winning_side;
    i32 deltas[8], array_e[8], array_f[8];
    i32 base_score, silver_base;
    i32 scores_before[8], deposits_before[8], base_times_f[8], silver_times_f[8];
    i32 score_changes[8], silver_changes[8], fees[8], levels_after[8];
    // A row holds 16 bytes, while UT_LookupText writes 32, so a title cannot be looked up straight
    // into a row without overrunning the next one.
    char titles[8][16];
    i32 next_silver_base;
    i32 unused[3];
};
static_assert(sizeof(GameResultRecord) == 560);
static_assert(offsetof(GameResultRecord, deltas) == 56 && offsetof(GameResultRecord, base_score) == 152);
static_assert(offsetof(GameResultRecord, score_changes) == 288 && offsetof(GameResultRecord, titles) == 416);
static_assert(offsetof(GameResultRecord, next_silver_base) == 544);

struct CardResultRecord
{
    // Adds 20 bytes behind the base result: 560 + 4 + 16 = 580.
    GameResultRecord base;
    i32 round_value;
    i32 unused[4];
};
static_assert(sizeof(CardResultRecord) == 580);

struct MJResultRecord
{
    CardResultRecord card;
    // Arrays of this layer have four slots, unlike the eight of the base result, so a loop over
    // chairs needs the bound of the layer it writes.
    i32 exposed_kongs[4], concealed_kongs[4], added_kongs[4], flower_counts[4];
    i32 hu_markers[4], winner_flags[4];
    i32 source, first_winner, tile, banker_streak, next_banker, payer_user_id, winners;
    i32 variant_zeros[4]; // 704: written 0 by the variant
    i32 unused720;
    i32 variant_chair_count; // 724
    i32 unused728[26];
};
static_assert(sizeof(MJResultRecord) == 832);
static_assert(offsetof(MJResultRecord, hu_markers) == 644 && offsetof(MJResultRecord, source) == 676);
static_assert(offsetof(MJResultRecord, next_banker) == 692 && offsetof(MJResultRecord, winners) == 700);
static_assert(offsetof(MJResultRecord, variant_chair_count) == 724);

// The variant's result record (2164 bytes), followed by one SeatResultBlock per chair.
struct QuliResultRecord
{
    // The variant's own fields start at 832, directly after the mahjong result.
    MJResultRecord mj;
    i32 hand_counts[4];
    i32 hand_ids[4][32];
    char fan_names[256];
    i32 streak_factor;
    i32 unused1620[8];
    // Only four melds fit in a row here, against six in MeldBlock, so rows of the two cannot be
    // copied whole.
    MeldRecord melds[4][4];
    i32 concealed_kong_tiles[4][4];
};
static_assert(sizeof(QuliResultRecord) == 2164);
static_assert(offsetof(QuliResultRecord, hand_ids) == 848 && offsetof(QuliResultRecord, fan_names) == 1360);
static_assert(offsetof(QuliResultRecord, streak_factor) == 1616 && offsetof(QuliResultRecord, melds) == 1652);
static_assert(offsetof(QuliResultRecord, concealed_kong_tiles) == 2100);

struct SeatResultBlock
{
    // Counters start at 12 and take 128 bytes, which puts fan_total at 140. Four of these blocks
    // add 688 bytes to the variant's result, 2852 in all.
    i32 chair;
    i32 hu_words[2];
    i32 counters[32];
    i32 fan_total, exposed_kong_score, added_kong_score, concealed_kong_score;
    i32 zero[4];
};
static_assert(sizeof(SeatResultBlock) == 172 && offsetof(SeatResultBlock, fan_total) == 140);

// Seat information (7932 bytes): the client's game-data block.
struct SeatInfoRecord
{
    StateSummary summary;
    MeldBlock melds;
    i32 unused4820[8];
    i32 hand_counts[4];
    // There is room for one hand's ids only, although hand_counts has four entries.
    i32 hand_ids[32];
    i32 unused4996[4];
    i32 last_score_changes[4], score_totals[4], last_silver_changes[4], silver_totals[4];
    i32 first_result_flag;
    // The kept result and its seat blocks lie back to back, in the same arrangement as a result
    // followed by four seat blocks: 5080 + 2164 = 7244.
    QuliResultRecord kept_result;
    SeatResultBlock kept_seats[4];
};
static_assert(sizeof(SeatInfoRecord) == 7932);
static_assert(offsetof(SeatInfoRecord, melds) == 196 && offsetof(SeatInfoRecord, hand_counts) == 4852);
static_assert(offsetof(SeatInfoRecord, hand_ids) == 4868 &&
              offsetof(SeatInfoRecord, last_score_changes) == 5012);
static_assert(offsetof(SeatInfoRecord, first_result_flag) == 5076 &&
              offsetof(SeatInfoRecord, kept_result) == 5080);
static_assert(offsetof(SeatInfoRecord, kept_seats) == 7244);

// Brief information (948 bytes): the 932-byte new-round record and 16 zero bytes.
struct BriefInfoRecord
{
    StateSummary summary;
    i32 hand_counts[4];
    i32 hand_ids[32];
    // Same shape as the flowers in MeldBlock, 576 bytes, so the counts follow at 340 + 576 = 916.
    i32 flowers[4][36];
    i32 flower_counts[4];
    i32 zero[4];
};
static_assert(sizeof(BriefInfoRecord) == 948);
static_assert(offsetof(BriefInfoRecord, hand_ids) == 212 && offsetof(BriefInfoRecord, flowers) == 340);
static_assert(offsetof(BriefInfoRecord, flower_counts) == 916);

} // namespace rules
