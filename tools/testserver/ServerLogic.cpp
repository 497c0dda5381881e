/*
 * Feeds the test server's timing, an optional fixed deal and an optional banker list into the
 * rules engine by overriding its shuffle, dice and banker steps. LoadDealFile checks a deal in
 * full before returning it, and the overrides then use the stored deal without checking it again.
 * With neither a deal nor a list, each override falls back to the base class.
 */
#include "tools/testserver/ServerLogic.h"

#include "platform/Gbk.h"
#include "rules/DealFile.h"

#include <algorithm>
#include <charconv>
#include <filesystem>

namespace testserver {

namespace {

constexpr int kTiles = 136;
constexpr std::size_t kMaxWallText = 4095;

// The claim window goes into turn_seconds here, while the discard time goes into wait_seconds of
// the card parameters; mixing them up would swap the two clocks.
rules::MJParams GameMJParams(const LogicTiming& timing)
{
    rules::MJParams mj;
    mj.turn_seconds = timing.claim_seconds;
    mj.claim_param = 100;
    mj.hu_pattern_word = rules::CQuliGameLogic::kPatternWord;
    mj.bonus_option_word = 0;
    return mj;
}

rules::CardParams GameCardParams(const LogicTiming& timing)
{
    rules::CardParams cards;
    cards.wait_seconds = timing.discard_seconds;
    return cards;
}

// The number must take up the whole text, so "12x" and an empty piece both fail.
bool ParseInt(const std::string& text, int& out)
{
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end;
}

} // namespace

std::optional<FixedDeal> LoadDealFile(const std::string& path, std::string& error)
{
    if (!std::filesystem::is_regular_file(path)) {
        error = "deal file " + path + " not found";
        return std::nullopt;
    }
    const rules::DealFile file(path);
    FixedDeal deal;
    for (const std::string& piece : gbk::split(file.ReadText("Card", "Total", kMaxWallText), '|')) {
        int id = 0;
        if (piece.empty())
            continue;
        if (!ParseInt(piece, id)) {
            error = "deal file: \"" + piece + "\" is not a tile id";
            return std::nullopt;
        }
        deal.wall.push_back(id);
    }
    // A copy is sorted so that the deal keeps its wall order. When 136 sorted ids each equal their
    // index, there can be no duplicate, gap or id outside 0 to 135.
    std::vector<std::int32_t> sorted = deal.wall;
    std::sort(sorted.begin(), sorted.end());
    bool permutation = sorted.size() == kTiles;
    for (int i = 0; permutation && i < kTiles; ++i)
        permutation = sorted[static_cast<std::size_t>(i)] == i;
    if (!permutation) {
        error = "deal file: Total must list each of the 136 tile ids once";
        return std::nullopt;
    }
    for (int i = 0; i < 4; ++i) {
        deal.dice[static_cast<std::size_t>(i)] = file.ReadInt("Card", "Dice" + std::to_string(i + 1), 0);
        if (deal.dice[static_cast<std::size_t>(i)] < 1 || deal.dice[static_cast<std::size_t>(i)] > 6) {
            error = "deal file: Dice" + std::to_string(i + 1) + " must be 1 to 6";
            return std::nullopt;
        }
    }
    deal.banker = file.ReadInt("Card", "Banker", -1);
    if (deal.banker < 0 || deal.banker > 3) {
        error = "deal file: Banker must be a chair 0 to 3";
        return std::nullopt;
    }
    return deal;
}

ServerLogic::ServerLogic(const LogicTiming& timing, std::optional<FixedDeal> deal, std::vector<int> bankers)
    : CQuliGameLogic(-1, -1, 1, 4, kRuleWord, 0, 3, GameCardParams(timing), GameMJParams(timing),
                     GameCallbacks()),
      m_deal(std::move(deal)),
      m_bankers(std::move(bankers))
{
    // Removal closes the gap: {0, 7, 2} becomes {0, 2}, so hand 2 gets chair 2.
    std::erase_if(m_bankers, [](int chair) { return chair < 0 || chair > 3; });
}

void ServerLogic::SetSeveralWinners(bool on)
{
    m_option_word =
        on ? m_option_word | rules::kRuleSeveralWinners : m_option_word & ~rules::kRuleSeveralWinners;
}

int ServerLogic::ShuffleWall()
{
    return m_deal ? SetWall(m_deal->wall) : CQuliGameLogic::ShuffleWall();
}

int ServerLogic::RollDice()
{
    if (!m_deal)
        return CQuliGameLogic::RollDice();
    SetDice(m_deal->dice[0], m_deal->dice[1], m_deal->dice[2], m_deal->dice[3]);
    return 1;
}

int ServerLogic::PickFirstBanker()
{
    if (!m_bankers.empty()) {
        // With bankers {0, 1, 2, 3}, hand 6 reads entry (6 - 1) % 4 = 1. The max keeps a count of
        // 0 from becoming a huge unsigned index.
        const auto hand = static_cast<std::size_t>(std::max(GamesPlayed(), 1) - 1);
        return m_bankers[hand % m_bankers.size()];
    }
    // The banker list wins over the deal, whose own banker counts for the first hand alone.
    return m_deal && GamesPlayed() == 1 ? m_deal->banker : CQuliGameLogic::PickFirstBanker();
}

} // namespace testserver
