#include "table/core/HandDump.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace table {

void DumpOwnHandForTest(int chair, const HandRow& hand)
{
    const char* path = std::getenv("QULI_TEST_HAND_DUMP");
    if (!path || !*path)
        return;
    std::string line = "own-hand " + std::to_string(chair);
    for (const MJTile& record : hand)
        if (record.bUsed && record.bInHand && record.nTile >= 0 && record.nTile != kUnknownTile &&
            record.nTile != kMergeSentinel)
            line += " " + std::to_string(record.nTile);
    std::FILE* file = std::fopen(path, "a");
    if (!file)
        return;
    std::fprintf(file, "%s\n", line.c_str());
    std::fclose(file);
}

} // namespace table
