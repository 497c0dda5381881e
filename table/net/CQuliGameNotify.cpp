/*
 * Takes the hand's result through TakeResult alone, without calling the inherited handler.
 */
#include "table/net/CQuliGameNotify.h"

namespace table {

int CQuliGameNotify::OnGameResult(const ResultNotice& notice)
{
    TakeResult(notice);
    return 0;
}

} // namespace table
