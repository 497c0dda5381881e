/*
 * Runs a card round on one array of records, where each card carries its state and owner, next to
 * a table of counts per chair and kind. InitGame fixes the order of the setup, because later steps
 * read what earlier ones stored: the deal needs the wall, its start and the first chair. During
 * play, discards and passes check the records first and then change records and counts together,
 * while the turn search reads the counts alone. Bidding logs each entry and settles the banker,
 * from whom EndBidding starts the play.
 */
#include "rules/CCardGameLogic.h"

#include "platform/Clock.h"

#include <algorithm>
#include <cstring>

namespace rules {

CCardGameLogic::CCardGameLogic(int logicId, int roomValue, int levelFactor, int chairCount,
                               std::uint32_t optionWord, int reserved, int counterCap,
                               const CardParams& cards)
    : CGameLogic(logicId, roomValue, levelFactor, chairCount, optionWord, reserved, counterCap),
      m_cards(cards)
{
    // These clamps bound later indexing: the kind ranges stay within the 64 count slots and the
    // leftover count within the 32 places of m_leftover.
    m_cards.total_cards = std::clamp(m_cards.total_cards, 0, 4096);
    m_cards.kind_range = std::clamp(m_cards.kind_range, 0, kChairKinds);
    m_cards.kind_range2 = std::clamp(m_cards.kind_range2, 0, kChairKinds);
    m_cards.leftover_count = std::clamp(m_cards.leftover_count, 0, 32);
    // A kind is suit * stride + value, so a stride of zero would merge the suits and a negative
    // one could give negative kinds.
    if (m_cards.kind_stride <= 0) {
        m_cards.kind_stride = 10;
    }
    // The 16 values are copied and the pointer is dropped below, so the caller's table only has to
    // live as long as this constructor. A null table leaves zeros.
    if (cards.param_table) {
        std::copy(cards.param_table, cards.param_table + 16, m_param_table.begin());
    }
    m_cards.param_table = nullptr;
    // An override of Reset in a derived class is not reached from here; such a class has to set up
    // its own state in its own constructor.
    CCardGameLogic::Reset(1);
}

CCardGameLogic::~CCardGameLogic() = default;

// Clears the round. The two first-chair fields go only when full is nonzero; a partial reset keeps
// what EndGame chose, so an override of the picking hooks can still read it.
int CCardGameLogic::Reset(int full)
{
    CGameLogic::Reset(full);
    if (full) {
        m_first_deal_chair = -1;
        m_first_play_chair = -1;
    }
    // Swapping with an empty vector gives back the storage too, where clear would keep it. SetWall
    // appends, so the array has to be empty before the next wall is set.
    std::vector<CardRecord>().swap(m_card_array);
    for (auto& counts : m_chair_counts) {
        counts.fill(0);
    }
    m_leftover.fill(-1);
    m_bid_count = 0;
    for (auto& bid : m_bids) {
        bid.fill(0);
    }
    m_current_bid = m_cards.default_bid;
    m_wall_start = 0;
    m_indicator_pos = -1;
    m_wild_card = -1;
    m_points_total = 0;
    m_reserved_area.fill(0);
    m_reserved_area2.fill(0);
    m_discard_stamp = 0;
    m_reserved_int = 0;
    return 1;
}

int CCardGameLogic::InitGame()
{
    ShuffleWall();
    m_banker = PickFirstBanker();
    m_wall_start = GetWallStartPos();
    m_first_deal_chair = PickFirstDealChair();
    Deal();
    m_indicator_pos = GetIndicatorPos();
    m_wild_card = GetWildCard();
    m_first_play_chair = PickFirstPlayChair();
    return m_first_play_chair;
}

// The chairs for the next round are picked before the base class ends this one, so the hooks see
// the table as the round left it.
int CCardGameLogic::EndGame(std::uint8_t* result, int x)
{
    m_first_deal_chair = PickNextFirstDealChair(result, x);
    m_first_play_chair = PickNextFirstPlayChair(result, x);
    return CGameLogic::EndGame(result, x);
}

// Writes the base part first and then lays a CardInfoRecord over the same buffer. If the buffer is
// too small for that record, the base call has still been made and the result is 0.
int CCardGameLogic::FillTableInfo(std::uint8_t* out, int size, int chair, int flag)
{
    CGameLogic::FillTableInfo(out, size, chair, flag);
    if (size < static_cast<int>(sizeof(CardInfoRecord))) {
        return 0;
    }
    auto& r = *reinterpret_cast<CardInfoRecord*>(out);
    r.total_cards = m_cards.total_cards;
    r.copies_per_kind = m_cards.copies_per_kind;
    r.card_param3 = m_cards.card_param3;
    r.leftover_count = m_cards.leftover_count;
    r.kind_range = m_cards.kind_range;
    r.kind_stride = m_cards.kind_stride;
    r.kind_range2 = m_cards.kind_range2;
    std::copy(m_param_table.begin(), m_param_table.end(), r.param_table);
    r.wait_seconds = m_cards.wait_seconds;
    r.card_param9 = m_cards.card_param9;
    r.card_param10 = m_cards.card_param10;
    r.max_bid = m_cards.max_bid;
    r.min_bid = m_cards.min_bid;
    r.default_bid = m_cards.default_bid;
    r.first_deal_chair = m_first_deal_chair;
    r.first_play_chair = m_first_play_chair;
    for (int i = 0; i < 32; ++i) {
        // Only the banker's view shows the leftover cards; other chairs receive -1 in their place.
        r.leftover[i] = chair == m_banker ? m_leftover[i] : -1;
    }
    // Every hand is blanked before one is filled, so a viewer gets its own cards and no one
    // else's. A nonzero flag leaves even that hand blank.
    for (int c = 0; c < kMaxChairs; ++c) {
        UT_FillInvalid(r.hands[c], 64);
    }
    if (flag == 0 && ValidChair(chair)) {
        ListHandCards(chair, r.hands[chair], 64);
    }
    r.bid_count = m_bid_count;
    for (int b = 0; b < kMaxBids; ++b) {
        std::copy(m_bids[b].begin(), m_bids[b].end(), r.bids[b]);
    }
    r.current_bid = m_current_bid;
    r.wall_start = m_wall_start;
    r.indicator_pos = m_indicator_pos;
    r.wild_card = m_wild_card;
    r.points_total = m_points_total;
    std::copy(m_reserved_area.begin(), m_reserved_area.end(), r.reserved);
    std::copy(m_reserved_area2.begin(), m_reserved_area2.end(), r.reserved2);
    r.reserved_int = m_reserved_int;
    return 1;
}

// Adds the round value of the result to the running counter and returns the new total. The buffer
// has to hold a whole CardResultRecord.
int CCardGameLogic::AccumulateRounds(const std::uint8_t* result, int)
{
    const auto& r = *reinterpret_cast<const CardResultRecord*>(result);
    if (r.round_value != 0) {
        m_round_counter += r.round_value;
    }
    return m_round_counter;
}

// The banker plays alone against the rest: with four chairs and banker 2 the teams become 1, 1, 0,
// 1.
int CCardGameLogic::AssignBankerTeams()
{
    for (int c = 0; c < m_chair_count; ++c) {
        m_teams[c] = c == m_banker ? 0 : 1;
    }
    return 2;
}

// Starts at the seat after the given one and stops on returning to it, so that chair itself is
// never the answer and -1 means nobody else holds cards. The loop ends only because GetNextChair
// cycles through the seats.
int CCardGameLogic::FindNextChairWithCards(int chair) const
{
    if (!ValidChair(chair)) {
        return -1;
    }
    for (int c = GetNextChair(chair); c != chair; c = GetNextChair(c)) {
        if (CountChairCards(c) > 0) {
            return c;
        }
    }
    return -1;
}

int CCardGameLogic::WallSeedOffset() const
{
    const LogicPlayer* first = ChairPlayer(0);
    return first ? first->seed_a + 10 * first->seed_b : 0;
}

// The deal file comes after the shuffle so that it can replace the random order or record it. Its
// result can be ignored, as ids keeps the shuffled order when no deal is taken over.
int CCardGameLogic::ShuffleWall()
{
    std::vector<std::int32_t> ids;
    UT_RandomPermutation(ids, m_cards.total_cards, WallSeedOffset());
    LoadOrSaveTestWall(ids);
    return SetWall(ids);
}

// Appends one record per id, in state 0 and without an owner. Suit and value are asked of the
// virtual hooks once and stored, and KindIndex works from these stored copies.
int CCardGameLogic::SetWall(const std::vector<std::int32_t>& ids)
{
    for (std::int32_t id : ids) {
        CardRecord card;
        card.id = id;
        card.suit = GetCardSuit(id);
        card.value = GetCardValue(id);
        m_card_array.push_back(card);
    }
    return static_cast<int>(m_card_array.size());
}

// Integer division: 54 cards with 3 leftovers and 3 chairs give 17 each. Any remainder stays
// undealt in the wall.
int CCardGameLogic::GetHandSize() const
{
    return (m_cards.total_cards - m_cards.leftover_count) / m_chair_count;
}

// Deals one card per chair in each round, beginning with m_first_deal_chair, or chair 0 if that is
// not valid. Counts are added to, not set, so they must be zero beforehand, as Reset leaves them.
// Without a wall nothing is dealt and the result is 0.
int CCardGameLogic::Deal()
{
    const int total = static_cast<int>(m_card_array.size());
    if (total == 0) {
        return 0;
    }
    int p = m_wall_start;
    const int rounds = GetHandSize();
    for (int round = 0; round < rounds; ++round) {
        int chair = ValidChair(m_first_deal_chair) ? m_first_deal_chair : 0;
        for (int i = 0; i < m_chair_count; ++i, chair = GetNextChair(chair)) {
            // The double modulo wraps the position into the wall even below zero: with 136 cards,
            // position 140 becomes 4 and -1 becomes 135.
            CardRecord& card = m_card_array[static_cast<std::size_t>(((p % total) + total) % total)];
            card.state = 1;
            card.owner = chair;
            const int kind = KindIndex(card);
            if (ValidCountKind(kind)) {
                ++m_chair_counts[chair][kind];
            }
            ++p;
        }
    }
    // The leftovers follow directly after the dealt cards. Only their ids are noted; the records
    // stay in state 0 without an owner, so they belong to no hand and no count.
    for (int i = 0; i < m_cards.leftover_count; ++i, ++p) {
        m_leftover[i] = m_card_array[static_cast<std::size_t>(((p % total) + total) % total)].id;
    }
    return 1;
}

int CCardGameLogic::IsWallComplete() const
{
    return HasEveryKindBelow(m_cards.kind_range, m_cards.kind_stride);
}

// Counts the whole wall, whatever the state of its cards, and fails at once on a kind without a
// count slot. With stride 10 and kindEnd 49 it checks kinds 1 to 9, 11 to 19 and so on up to 48,
// skipping 0, 10, 20, 30 and 40. A stride of zero or less checks no kind.
int CCardGameLogic::HasEveryKindBelow(int kindEnd, int stride) const
{
    std::array<int, kChairKinds> counts {};
    for (const CardRecord& card : m_card_array) {
        const int kind = KindIndex(card);
        if (!ValidCountKind(kind)) {
            return 0;
        }
        ++counts[kind];
    }
    for (int kind = 0; kind < kindEnd && kind < kChairKinds; ++kind) {
        if (stride > 0 && kind % stride != 0 && counts[kind] != m_cards.copies_per_kind) {
            return 0;
        }
    }
    return 1;
}

int CCardGameLogic::FindCardIndex(int id) const
{
    for (std::size_t i = 0; i < m_card_array.size(); ++i) {
        if (m_card_array[i].id == id) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// The pointer leads into m_card_array, so it must not be kept across SetWall or Reset. An unknown
// id gives null.
CardRecord* CCardGameLogic::RecordOf(int id)
{
    const int index = FindCardIndex(id);
    return index < 0 ? nullptr : &m_card_array[static_cast<std::size_t>(index)];
}

const CardRecord* CCardGameLogic::RecordOf(int id) const
{
    const int index = FindCardIndex(id);
    return index < 0 ? nullptr : &m_card_array[static_cast<std::size_t>(index)];
}

int CCardGameLogic::GetCardIdAt(int index) const
{
    if (index < 0 || index >= static_cast<int>(m_card_array.size())) {
        return -1;
    }
    return m_card_array[static_cast<std::size_t>(index)].id;
}

// Sums the count table instead of scanning the records, so the answer follows a change of state or
// owner only if the counts were adjusted with it.
int CCardGameLogic::CountChairCards(int chair) const
{
    if (!ValidChair(chair)) {
        return 0;
    }
    int total = 0;
    for (std::int32_t c : m_chair_counts[chair]) {
        total += c;
    }
    return total;
}

int CCardGameLogic::IsCardInHand(int chair, int id) const
{
    if (id == -1) {
        return 0;
    }
    const CardRecord* card = RecordOf(id);
    return (card && card->state == 1 && card->owner == chair) ? 1 : 0;
}

// Entries of -1 are empty slots and are skipped, but a list with no valid id or with a repeated
// one is refused. Without the uniqueness test one card could be played twice in a single move and
// be taken off the counts twice.
int CCardGameLogic::AreCardsInHand(int chair, const std::int32_t* ids, int count) const
{
    if (count <= 0 || count > 64 || UT_CountValid(ids, count) == 0 || !UT_IsUnique(ids, count)) {
        return 0;
    }
    for (int i = 0; i < count; ++i) {
        if (ids[i] != -1 && !IsCardInHand(chair, ids[i])) {
            return 0;
        }
    }
    return 1;
}

// Lists the hand in wall order. Cards past length are neither written nor counted in the result.
int CCardGameLogic::ListHandCards(int chair, std::int32_t* out, int length) const
{
    UT_FillInvalid(out, length);
    int n = 0;
    for (const CardRecord& card : m_card_array) {
        if (card.state == 1 && card.owner == chair && n < length) {
            out[n++] = card.id;
        }
    }
    return n;
}

int CCardGameLogic::GetFirstHandCard(int chair) const
{
    for (const CardRecord& card : m_card_array) {
        if (card.state == 1 && card.owner == chair) {
            return card.id;
        }
    }
    return -1;
}

int CCardGameLogic::GetCardOwner(int id) const
{
    const CardRecord* card = RecordOf(id);
    return card ? card->owner : -1;
}

int CCardGameLogic::GetCardState(int id) const
{
    const CardRecord* card = RecordOf(id);
    // Since -1 already means played, an unknown id needs a value no state uses.
    return card ? card->state : -999999;
}

// Changes the record alone. A caller that moves a card out of or into a hand has to adjust the
// counts as well, as RemoveHandTiles does with UncountCard. An unknown id yields 0, the same
// number as the wall state.
int CCardGameLogic::SetCardState(int id, int state)
{
    int old = 0;
    for (CardRecord& card : m_card_array) {
        if (card.id == id) {
            old = card.state;
            card.state = state;
        }
    }
    return old;
}

// Leaves the counts alone too; PassCard is the call that moves a held card together with its
// count.
int CCardGameLogic::SetCardOwner(int id, int owner)
{
    int old = 0;
    for (CardRecord& card : m_card_array) {
        if (card.id == id) {
            old = card.owner;
            card.owner = owner;
        }
    }
    return old;
}

int CCardGameLogic::PassCard(int id, int chair)
{
    CardRecord* card = RecordOf(id);
    if (!card || card->state != 1 || card->owner == chair || !ValidChair(chair) || !ValidChair(card->owner)) {
        return 0;
    }
    // The counts move first, because the decrement needs the old owner that the assignment below
    // overwrites.
    const int kind = KindIndex(*card);
    if (ValidCountKind(kind)) {
        --m_chair_counts[card->owner][kind];
        ++m_chair_counts[chair][kind];
    }
    card->owner = chair;
    return 1;
}

// Expects 64 entries, with -1 in the unused ones. The whole list is checked before the first card
// changes, so a refusal leaves no half-done discard. The 64-bit result keeps the -1 of a refusal
// apart from every 32-bit stamp.
std::int64_t CCardGameLogic::RemoveHandTiles(int chairWord, const std::int32_t* ids)
{
    const int chair = chairWord & kChairOfWord;
    // A discard must name cards the chair holds; anything else changes nothing.
    if (!ValidChair(chair) || !AreCardsInHand(chair, ids, 64)) {
        return -1;
    }
    for (int i = 0; i < 64; ++i) {
        if (ids[i] == -1) {
            continue;
        }
        SetCardState(ids[i], -1);
        UncountCard(chair, ids[i]);
    }
    m_discard_stamp = Now();
    return m_discard_stamp;
}

// Refuses when the count is already zero, so it cannot push a slot negative; 0 means nothing was
// taken off.
int CCardGameLogic::UncountCardAt(int chair, int index)
{
    if (!ValidChair(chair) || index < 0 || index >= static_cast<int>(m_card_array.size())) {
        return 0;
    }
    const int kind = KindIndex(m_card_array[static_cast<std::size_t>(index)]);
    if (!ValidCountKind(kind) || m_chair_counts[chair][kind] <= 0) {
        return 0;
    }
    --m_chair_counts[chair][kind];
    return 1;
}

int CCardGameLogic::CountCardAt(int chair, int index)
{
    if (!ValidChair(chair) || index < 0 || index >= static_cast<int>(m_card_array.size())) {
        return 0;
    }
    const int kind = KindIndex(m_card_array[static_cast<std::size_t>(index)]);
    if (ValidCountKind(kind)) {
        ++m_chair_counts[chair][kind];
    }
    return 1;
}

// Compares suit and value and not the id, so every copy of the wild card's kind qualifies. While
// m_wild_card is -1 no card does.
int CCardGameLogic::IsWildCard(int id) const
{
    return (m_wild_card >= 0 && GetCardSuit(id) == GetCardSuit(m_wild_card) &&
            GetCardValue(id) == GetCardValue(m_wild_card))
               ? 1
               : 0;
}

// Adds to counts without clearing it, so several lists can be summed into one table of 64 slots.
// Negative ids are skipped, and the result is the number of cards counted.
int CCardGameLogic::AddKindCounts(const std::int32_t* ids, int count, std::int32_t* counts) const
{
    int n = 0;
    for (int i = 0; i < count; ++i) {
        const int kind = ids[i] >= 0 ? GetCardKind(ids[i]) : -1;
        if (ValidCountKind(kind)) {
            ++counts[kind];
            ++n;
        }
    }
    return n;
}

// A nonzero kind count is only a switch here: with kindCounts[3] = 1 and two cards of kind 3 in
// ids, both are picked. The output is grouped by rising kind and keeps the input order within
// each.
int CCardGameLogic::SelectCardsByKinds(const std::int32_t* kindCounts, const std::int32_t* ids, int count,
                                       std::int32_t* out) const
{
    UT_FillInvalid(out, count);
    int n = 0;
    for (int kind = 0; kind < m_cards.kind_range; ++kind) {
        if (!kindCounts[kind]) {
            continue;
        }
        for (int i = 0; i < count && n < count; ++i) {
            if (ids[i] >= 0 && GetCardKind(ids[i]) == kind) {
                out[n++] = ids[i];
            }
        }
    }
    return n;
}

// Here the count is a quantity: kindCounts[5] = 2 takes at most two cards of kind 5 from the
// chair's hand, and fewer if it holds fewer. The search marks what it takes, so it runs on a copy
// and the real records stay as they are.
int CCardGameLogic::TakeCardsOfKinds(const std::int32_t* kindCounts, std::int32_t* out, int chair) const
{
    std::vector<CardRecord> copy;
    UT_CopyMeldRecords(copy, m_card_array);
    UT_FillInvalid(out, 64);
    int n = 0;
    for (int kind = 0; kind < m_cards.kind_range; ++kind) {
        for (int i = 0; i < kindCounts[kind] && n < 64; ++i) {
            const int id = FindCardOfKind(copy, chair, kind);
            if (id < 0) {
                break;
            }
            out[n++] = id;
        }
    }
    return n;
}

int CCardGameLogic::FindCardOfKind(std::vector<CardRecord>& cards, int chair, int kind) const
{
    for (CardRecord& card : cards) {
        if (card.id >= 0 && card.owner == chair && KindIndex(card) == kind && card.state == 1) {
            // The mark makes the next search for the same kind find another copy. It is written
            // into the caller's vector, which should therefore be a scratch copy.
            card.state = -2;
            return card.id;
        }
    }
    return -1;
}

int CCardGameLogic::FirstCardOfKind(int kind) const
{
    for (const CardRecord& card : m_card_array) {
        if (KindIndex(card) == kind) {
            return card.id;
        }
    }
    return -1;
}

// Counts the different kinds present, while SumKinds adds up the cards: counts of 2, 0 and 3 give
// 2 here and 5 there. The B variants stop at kind_range2 instead of kind_range.
int CCardGameLogic::CountKinds(const std::int32_t* counts) const
{
    return static_cast<int>(
        std::count_if(counts, counts + m_cards.kind_range, [](std::int32_t c) { return c != 0; }));
}

int CCardGameLogic::CountKindsB(const std::int32_t* counts) const
{
    return static_cast<int>(
        std::count_if(counts, counts + m_cards.kind_range2, [](std::int32_t c) { return c != 0; }));
}

int CCardGameLogic::SumKinds(const std::int32_t* counts) const
{
    return UT_Sum(counts, m_cards.kind_range);
}
int CCardGameLogic::SumKindsB(const std::int32_t* counts) const
{
    return UT_Sum(counts, m_cards.kind_range2);
}

int CCardGameLogic::FirstKind(const std::int32_t* counts) const
{
    for (int k = 0; k < m_cards.kind_range; ++k) {
        if (counts[k]) {
            return k;
        }
    }
    return -1;
}

int CCardGameLogic::FirstKindB(const std::int32_t* counts) const
{
    for (int k = 0; k < m_cards.kind_range2; ++k) {
        if (counts[k]) {
            return k;
        }
    }
    return -1;
}

int CCardGameLogic::OnCardsPlayed()
{
    return static_cast<int>(SetStatus(kStatusCardsPlayed));
}

int CCardGameLogic::PassTurn()
{
    // One round at most: with nobody holding cards the turn stays where it was.
    int chair = m_current_chair;
    // The last step comes back to the current chair, so a player who alone still holds cards keeps
    // the turn.
    for (int i = 0; i < m_chair_count; ++i) {
        chair = GetNextChair(chair);
        if (CountChairCards(chair) > 0) {
            m_current_chair = chair;
            return chair;
        }
    }
    return m_current_chair;
}

// Reads 64 entries whatever count is passed, so the list must be that long, with negative ids in
// its unused places.
int CCardGameLogic::SumCardPoints(int, const std::int32_t* ids, int) const
{
    int total = 0;
    for (int i = 0; i < 64; ++i) {
        if (ids[i] >= 0) {
            total += GetCardPoints(ids[i]);
        }
    }
    return total;
}

int CCardGameLogic::AddCardPoints(int a, const std::int32_t* ids, int c)
{
    m_points_total += SumCardPoints(a, ids, c);
    return 0;
}

// Points depend on the value alone. With the default value of id + 1, id 3 brings 5 points and ids
// 8 and 11 bring 10 each.
int CCardGameLogic::GetCardPoints(int id) const
{
    switch (GetCardValue(id)) {
    case 4:
        return 5;
    case 9:
    case 12:
        return 10;
    default:
        return 0;
    }
}

int CCardGameLogic::ClearResultKind(int, int, int)
{
    m_result_kind = 0;
    return 0;
}

// Reads the chair from request[3], the pass flag from request[4] and the value from request[5].
// Sets *done when the bidding is over and otherwise leaves it alone, so the caller has to clear it
// first.
int CCardGameLogic::Bid(const std::int32_t* request, int* done)
{
    const int chair = request[3];
    if (!ValidChair(chair) || m_bid_count >= kMaxBids) {
        return 0; // a bid from outside the table or past the record space is refused
    }
    const int pass = request[4];
    const int value = request[5];
    m_bids[static_cast<std::size_t>(m_bid_count)] = { chair, pass, value, 0, 0, 0, 0 };
    ++m_bid_count;
    const bool lowestWins = m_option_word & kOptionLowestBidWins;
    // A bid at the limit ends the bidding on the spot and makes its bidder banker without a look
    // at earlier bids. With the default limits that is 400 or more, or 0 or less when the lowest
    // bid wins.
    const bool ends = lowestWins ? (!pass && value <= m_cards.min_bid) : (!pass && value >= m_cards.max_bid);
    if (ends) {
        m_current_bid = value;
        m_banker = chair;
        *done = 1;
    } else if ((m_option_word & kOptionBidsEndAfterRound) && m_bid_count >= m_chair_count) {
        *done = 1;
        bool anyBid = false;
        // Goes through the round in bidding order, and a later equal bid beats an earlier one.
        // Starting from 100 with the highest winning, bids of 80, 150 and 150 skip the first and
        // make the third bidder banker.
        for (int i = 0; i < m_chair_count; ++i) {
            const auto& bid = m_bids[static_cast<std::size_t>(i)];
            if (bid[1]) {
                continue;
            }
            const bool better = lowestWins ? bid[2] <= m_current_bid : bid[2] >= m_current_bid;
            if (better) {
                m_current_bid = bid[2];
                m_banker = bid[0];
            }
            anyBid = true;
        }
        // If everybody passed, the default bid stands and the banker stays who it was.
        if (!anyBid) {
            m_current_bid = m_cards.default_bid;
        }
    }
    if (!*done) {
        m_current_chair = GetNextChair(m_current_chair);
    }
    return 1;
}

// Has to run after the banker is settled, since both the turn and the teams are taken from
// m_banker.
int CCardGameLogic::EndBidding()
{
    ClearStatus(kStatusBidding);
    m_current_chair = m_banker;
    AssignBankerTeams();
    return 1;
}

// Allows two seconds beyond wait_seconds: the default of 20 gives a limit of 22000, and only a
// longer wait counts as a timeout.
int CCardGameLogic::IsBidTimeOut(int) const
{
    return (Now() - m_turn_stamp) > static_cast<std::uint32_t>(m_cards.wait_seconds + 2) * 1000u ? 1 : 0;
}

// Copies 64 entries, so both arrays need at least that many.
int CCardGameLogic::CopyCounts(int, const std::int32_t* src, int, int, std::int32_t* dst)
{
    std::copy(src, src + 64, dst);
    return 1;
}

} // namespace rules
