/*
 * Reads a settlement line word by word and adds what it says to the running totals, which settle()
 * later lays over a player's record. Both learners parse the whole line into locals and take the
 * mutex only once nothing in it was wrong, so a malformed line leaves the totals untouched and its
 * hand number free. Result and silver lines keep separate sets of hand numbers, so the two lines
 * of one hand may come in either order.
 */
#include "tools/testlobby/TableLedger.h"

#include <algorithm>
#include <limits>
#include <sstream>

namespace testlobby {

namespace {

// Figures beyond this are no settlement of a table.
constexpr long long kMaxFigure = 1'000'000'000;

bool read_figure(std::istringstream& words, int& value)
{
    long long figure = 0;
    // Read wide and checked before narrowing: the limit of a billion fits an int, so the cast
    // below loses nothing.
    if (!(words >> figure) || figure < -kMaxFigure || figure > kMaxFigure)
        return false;
    value = static_cast<int>(figure);
    return true;
}

// "TAG N" at the start of a line: the hand number N.
std::optional<int> hand_of(std::istringstream& words, const char* tag)
{
    std::string word;
    int hand = 0;
    if (!(words >> word) || word != tag || !read_figure(words, hand) || hand < 1)
        return std::nullopt;
    return hand;
}

bool expect_word(std::istringstream& words, const char* expected)
{
    std::string word;
    return (words >> word) && word == expected;
}

// Nothing but blanks is left.
bool at_end(std::istringstream& words)
{
    std::string rest;
    return !(words >> rest);
}

} // namespace

bool TableLedger::learn(const std::string& line)
{
    return line.rfind("result ", 0) == 0 ? learn_result(line)
                                         : line.rfind("silver ", 0) == 0 && learn_silver(line);
}

bool TableLedger::learn_result(const std::string& line)
{
    std::istringstream words(line);
    const std::optional<int> hand = hand_of(words, "result");
    if (!hand)
        return false;
    std::string kind;
    words >> kind;
    int winner = 0;
    if (kind == "won" && (!read_figure(words, winner) || winner < 0 || winner >= kChairs))
        return false;
    if ((kind != "won" && kind != "drawn") || !expect_word(words, "scores"))
        return false;
    std::array<int, kChairs> points {};
    for (int& p : points)
        if (!read_figure(words, p))
            return false;
    if (!at_end(words))
        return false;
    std::lock_guard lock(m_mutex);
    // The insert tests and marks in one step under the lock: a repeated hand fails here, before
    // its points could be added twice.
    if (!m_result_hands.insert(*hand).second)
        return false;
    for (int c = 0; c < kChairs; ++c)
        m_points[static_cast<std::size_t>(c)] += points[static_cast<std::size_t>(c)];
    return true;
}

bool TableLedger::learn_silver(const std::string& line)
{
    std::istringstream words(line);
    const std::optional<int> hand = hand_of(words, "silver");
    int base = 0;
    if (!hand || !expect_word(words, "base") || !read_figure(words, base) || !expect_word(words, "changes"))
        return false;
    std::array<int, kChairs> changes {}, held {};
    for (int& c : changes)
        if (!read_figure(words, c))
            return false;
    if (!expect_word(words, "held"))
        return false;
    for (int& h : held)
        if (!read_figure(words, h) || h < 0)
            return false;
    if (!at_end(words))
        return false;
    std::lock_guard lock(m_mutex);
    if (!m_silver_hands.insert(*hand).second)
        return false;
    // Silver is replaced, not summed, so the line learnt last decides; base and changes are read
    // only to check the line's form.
    for (int c = 0; c < kChairs; ++c)
        m_held[static_cast<std::size_t>(c)] = held[static_cast<std::size_t>(c)];
    return true;
}

void TableLedger::settle(client::PlayerInfo& record, int chair) const
{
    if (chair < 0 || chair >= kChairs)
        return;
    std::lock_guard lock(m_mutex);
    const auto c = static_cast<std::size_t>(chair);
    // Added in 64 bits, then clamped: a score of 2000000000 with 500000000 points won becomes
    // 2147483647 instead of wrapping.
    const long long score = static_cast<long long>(record.score()) + m_points[c];
    record.set_score(static_cast<std::int32_t>(std::clamp<long long>(
        score, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max())));
    // Unset until a first silver line has come; a chair known to hold 0 is still written.
    if (m_held[c])
        record.set_silver(*m_held[c]);
}

int TableLedger::hands() const
{
    std::lock_guard lock(m_mutex);
    return static_cast<int>(m_result_hands.size());
}

} // namespace testlobby
