// Requests with any chair, source, tiles and mode against a running table: nothing may crash,
// and the counts of every chair must stay within the wall.
#include "rules/CQuliGameLogic.h"
#include "rules/RandomSource.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

using namespace rules;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Seeding from the input length makes a run repeatable: the same bytes meet the same seed
    // again.
    UT_SetRandomSource(std::make_unique<SeededRandom>(size));
    CQuliGameLogic logic;
    for (int c = 0; c < 4; ++c) {
        auto p = std::make_unique<LogicPlayer>();
        p->user_id = c + 1;
        logic.SeatPlayer(c, std::move(p));
    }
    StartValues values;
    values.max_score = 1;
    int out = 0;
    if (logic.StartGame(&out, values, 1) != 1) {
        std::abort();
    }
    // Each request takes 8 bytes; a shorter tail is ignored and at most 200 requests run, which
    // bounds the work of a long input.
    for (std::size_t at = 0; at + 8 <= size && at < 8 * 200; at += 8) {
        const std::uint8_t* d = data + at;
        MJRequest r;
        // The remainder keeps the sign, so chairs run from -5 to 5: byte 0xff gives -1 and byte 9
        // gives 3.
        r.v[3] = static_cast<std::int8_t>(d[1]) % 6;
        r.v[4] = static_cast<std::int8_t>(d[2]);
        r.v[5] = static_cast<std::int8_t>(d[3]) * 2;
        for (int i = 0; i < 4; ++i) {
            // Byte 0xff becomes -1 and the others fold into 0 to 149, so 140 stays 140 and lies
            // past the 136 tiles counted below.
            r.v[6 + i] = d[4 + i] == 0xff ? -1 : d[4 + i] % 150;
        }
        switch (d[0] % 9) {
        case 0: {
            std::int32_t ids[64];
            for (int i = 0; i < 64; ++i) {
                ids[i] = -1;
            }
            // Offers a single tile, the other places stay -1; the play is completed only when the
            // removal does not return a negative value.
            ids[0] = r.v[6];
            if (logic.RemoveHandTiles(r.v[3], ids) >= 0) {
                logic.OnCardsPlayed();
            }
            break;
        }
        case 1:
            if (logic.CheckPengRequest(r)) {
                logic.ExecPeng(r);
            }
            break;
        case 2:
            if (logic.CheckMingGangRequest(r)) {
                logic.ExecMingGang(r);
                logic.DrawFromTail(r.v[3]);
            }
            break;
        case 3:
            if (logic.CheckAnGangRequest(r)) {
                logic.ExecAnGang(r);
                logic.DrawFromTail(r.v[3]);
            }
            break;
        case 4:
            if (logic.CheckBuGangRequest(r)) {
                logic.ExecBuGang(r);
            }
            break;
        case 5:
            // Replaces two of the tile values set above, with ranges of 0 to 7 and 0 to 3 for this
            // request.
            r.v[6] = d[4] & 7;
            r.v[7] = d[5] & 3;
            if (logic.CheckHuRequest(r)) {
                logic.ExecHu(r);
            }
            break;
        case 6:
            // The new chair has to be set first, because the draw below reads it back.
            logic.SetCurrentChair(logic.PassTurn());
            logic.DrawTile(logic.GetCurrentChair());
            logic.SetAwaitDiscard();
            break;
        case 7:
            logic.DrawFromTail(r.v[3]);
            break;
        default:
            logic.OnChairPass(r.v[3], 0);
            break;
        }
        int held = 0;
        for (int c = 0; c < 4; ++c) {
            held += logic.CountChairCards(c);
        }
        // Checked after each request, so an abort points at the request that broke the total.
        if (held > 136) {
            std::abort();
        }
    }
    std::vector<std::uint8_t> result(static_cast<std::size_t>(logic.GetResultSize()), 0);
    TitleMap titles;
    logic.FinishGame(result.data(), 0, 0, 0, titles);
    return 0;
}
