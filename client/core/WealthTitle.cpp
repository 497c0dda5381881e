#include "client/core/WealthTitle.h"

#include <array>

namespace client {

namespace {

// Index k holds the title from 100 × 2^k silver on.
constexpr std::array<const char*, 19> kTitles {
    "临时工",   "合同工", "正式工",   "副主管",     "主管",     "副经理",   "经理",
    "副总经理", "总经理", "副总裁",   "总裁",       "董事",     "副董事长", "董事长",
    "富豪",     "大富豪", "超级富豪", "超级大富豪", "世界首富",
};

} // namespace

std::string GetWealthTitle(std::int32_t silver)
{
    if (silver < 0)
        return "负债";
    if (silver < 100)
        return "待业";
    std::size_t k = 0;
    while (k + 1 < kTitles.size() && silver >= (100 << (k + 1)))
        ++k;
    return kTitles[k];
}

} // namespace client
