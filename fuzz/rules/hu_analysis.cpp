// Any counts, tile, wildcards and rule word into the claim, win and wait analyses.
#include "rules/MJClaim.h"
#include "rules/MJWait.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

using namespace rules;

// The first twelve bytes are a header: flags from 0, three tiles from 4, the pattern from 7 and
// the mode at 11; what follows fills the counts.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 12) {
        return 0;
    }
    std::uint32_t flags = 0;
    std::memcpy(&flags, data, 4);
    // Doubling the signed byte gives even ids from -256 to 254, so 0xff becomes -2 and negative
    // tiles are tried too.
    const MJTileId tile = static_cast<std::int8_t>(data[4]) * 2;
    const MJTileId wild1 = static_cast<std::int8_t>(data[5]) * 2;
    const MJTileId wild2 = static_cast<std::int8_t>(data[6]) * 2;
    std::uint32_t pattern = 0;
    std::memcpy(&pattern, data + 7, 4);
    const MJHuMode mode = data[11];
    MJTileCounts counts {};
    // At most 18 tiles, at most 5 of a kind: deeper hands are not hands.
    for (std::size_t i = 12; i < size && i < 30; ++i) {
        const int kind = data[i] % 64;
        // A sixth tile of a kind is dropped, so the hand may end up with fewer tiles than the
        // input has bytes for.
        if (counts[kind] < 5) {
            ++counts[kind];
        }
    }
    MJHuResult result;
    // One result object serves the four calls in turn, without a reset between them.
    MJ_CheckHu(counts, tile, wild1, wild2, flags, pattern, &result, mode);
    MJ_CheckHuAnyPattern(counts, tile, wild1, wild2, flags, pattern, &result, mode, data[11] & 3);
    MJ_WaitPairAnyKind(counts, tile, wild1, wild2, flags, pattern, &result, mode);
    MJ_WaitTripletAnyKind(counts, tile, wild1, wild2, flags, pattern, &result, mode);
    MJTileKind kind = 0;
    MJ_TestPeng(counts, tile, wild1, wild2, flags);
    MJ_TestChi(counts, tile, wild1, wild2, flags);
    MJ_TestAnGang(counts, tile, wild1, wild2, flags, &kind);
    MJ_TestFlower(counts, tile, wild1, wild2, flags);
    return 0;
}
