// The card layer's use of the debug deal file.
#include "rules/CCardGameLogic.h"
#include "rules/DealFile.h"

#include "platform/Gbk.h"

#include <algorithm>
#include <cstdlib>

namespace rules {

namespace {

constexpr std::size_t kMaxTotalText = 4095;
constexpr std::size_t kMaxPieces = 514;

// A deal is used only when it is a full permutation of the wall it replaces.
bool IsPermutationOf(const std::vector<std::int32_t>& deal, const std::vector<std::int32_t>& wall)
{
    // Comparing sorted copies also catches a repeated or missing card: 3, 1, 1 does not match 1,
    // 2, 3.
    std::vector<std::int32_t> a = deal;
    std::vector<std::int32_t> b = wall;
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    return a == b;
}

} // namespace

std::string CCardGameLogic::DealFilePath() const
{
    if (m_deal_folder.empty()) {
        return DealFile::DefaultPath();
    }
    return m_deal_folder + (m_deal_folder.back() == '/' ? "" : "/") + "test.ini";
}

// A nonzero Made entry means the wall is read from the file; zero or no entry means the present
// wall is recorded there. Ids 5, 0 and 12 are written as 5|0|12|.
int CCardGameLogic::LoadOrSaveTestWall(std::vector<std::int32_t>& ids)
{
    if (!DealFile::Enabled()) {
        return 0;
    }
    const DealFile file(DealFilePath());
    const int total = std::min<int>(m_cards.total_cards, static_cast<int>(ids.size()));
    if (file.ReadInt("Card", "Made", 0) != 0) {
        const std::string text = file.ReadText("Card", "Total", kMaxTotalText);
        std::vector<std::string> pieces = gbk::split(text, '|');
        if (pieces.size() > kMaxPieces) {
            pieces.resize(kMaxPieces);
        }
        // Starts from the shuffled order, so places the text does not reach keep their card. The
        // mixture must still be a full permutation, or ids stays untouched.
        std::vector<std::int32_t> deal(ids.begin(), ids.end());
        for (int i = 0; i < total && i < static_cast<int>(pieces.size()); ++i) {
            // An empty piece, such as one after the closing bar, ends the list, as atoi would read
            // it as card 0.
            if (pieces[static_cast<std::size_t>(i)].empty()) {
                break;
            }
            deal[static_cast<std::size_t>(i)] = std::atoi(pieces[static_cast<std::size_t>(i)].c_str());
        }
        if (!IsPermutationOf(deal, ids)) {
            return 0;
        }
        ids = deal;
        return 1;
    }
    std::string text;
    for (int i = 0; i < total; ++i) {
        text += std::to_string(ids[static_cast<std::size_t>(i)]) + "|";
    }
    return file.Write("Card", "Total", text) ? 1 : 0;
}

// Follows the same Made switch for a single number; when reading, a key absent from the file sets
// the value to 0. The value pointer is read on every path and must not be null, while a null key
// just returns the value.
int CCardGameLogic::LoadOrSaveTestValue(const char* key, int* value)
{
    if (!DealFile::Enabled() || !key) {
        return *value;
    }
    const DealFile file(DealFilePath());
    if (file.ReadInt("Card", "Made", 0) != 0) {
        *value = file.ReadInt("Card", key, 0);
        return *value;
    }
    file.Write("Card", key, std::to_string(*value));
    return *value;
}

} // namespace rules
