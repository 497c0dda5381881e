/*
 * Formats table state as text lines and appends them to the file named by an environment variable.
 * Each dump function asks dump_path first and writes nothing when it gets null; otherwise it
 * passes finished lines to append_lines, which opens the file for that one call. No state is kept
 * between calls, so the lines stand in the order of the calls.
 */
#include "table/core/HandDump.h"

#include "platform/FileSystem.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace table {

namespace {

const char* dump_path()
{
    // The variable is read on each call, and an empty value counts as unset.
    const char* path = std::getenv("QULI_TEST_HAND_DUMP");
    return path && *path ? path : nullptr;
}

void append_lines(const char* path, const std::string& text)
{
    platform::FileHandle file = platform::open_file(platform::gbk_name(path).value_or(std::string()), "a");
    // When the file cannot be opened the text is dropped without a report.
    if (!file)
        return;
    std::fputs(text.c_str(), file.get());
}

bool is_face(TileId tile)
{
    // Rejects negative ids and the merge sentinel but lets kUnknownTile through, which the other
    // seats' lines need.
    return tile >= 0 && tile != kMergeSentinel;
}

std::string box_text(const ScreenBox& box)
{
    return std::to_string(box.left) + " " + std::to_string(box.top) + " " + std::to_string(box.right) + " " +
           std::to_string(box.bottom);
}

} // namespace

bool IsHandDumpOn()
{
    return dump_path() != nullptr;
}

void DumpResultStateForTest(int auto_play, bool banner_shown, std::string_view ended_line)
{
    const char* path = dump_path();
    if (!path)
        return;
    std::string line = std::string(ended_line.empty() ? "-" : ended_line);
    // Trailing line ends go so that the record stays on one line: "done\r\n" is written as "done".
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    append_lines(path, "result-state " + std::to_string(auto_play) + " " + (banner_shown ? "1" : "0") + " " +
                           line + "\n");
}

void DumpOwnHandForTest(int chair, const HandRow& hand)
{
    const char* path = dump_path();
    if (!path)
        return;
    std::string line = "own-hand " + std::to_string(chair);
    // A hand with no matching record still gives a line, with the chair alone.
    for (const MJTile& record : hand)
        if (record.bUsed && record.bInHand && is_face(record.nTile) && record.nTile != kUnknownTile)
            line += " " + std::to_string(record.nTile);
    append_lines(path, line + "\n");
}

void DumpOtherSeatForTest(int chair, const HandRow& hand, const RiverRow& river, const MJTile& pending)
{
    const char* path = dump_path();
    if (!path)
        return;
    const std::string tail = " " + std::to_string(chair);
    std::string concealed = "other-concealed" + tail, melds = "other-melds" + tail,
                discards = "other-river" + tail;
    // One pass fills both lines: bInHand sends a tile to the concealed line, otherwise it goes to
    // the melds.
    for (const MJTile& record : hand)
        if (record.bUsed && is_face(record.nTile))
            (record.bInHand ? concealed : melds) += " " + std::to_string(record.nTile);
    for (const MJTile& record : river)
        if (record.bUsed && is_face(record.nTile))
            discards += " " + std::to_string(record.nTile);
    if (pending.bUsed && is_face(pending.nTile))
        discards += " " + std::to_string(pending.nTile);
    append_lines(path, concealed + "\n" + melds + "\n" + discards + "\n");
}

void DumpPlaceForTest(std::string_view name, const ScreenBox& box)
{
    if (const char* path = dump_path())
        append_lines(path, "place " + std::string(name) + " " + box_text(box) + "\n");
}

void DumpOwnTilesForTest(bool playable, const std::vector<PlacedTile>& tiles)
{
    const char* path = dump_path();
    if (!path)
        return;
    std::string line = playable ? "own-tiles 1" : "own-tiles 0";
    for (const PlacedTile& placed : tiles)
        line += " " + std::to_string(placed.tile) + " " + box_text(placed.box);
    append_lines(path, line + "\n");
}

void DumpStateForTest(std::string_view what)
{
    if (const char* path = dump_path())
        append_lines(path, "state " + std::string(what) + "\n");
}

void DumpChatForTest(std::string_view text)
{
    const char* path = dump_path();
    if (!path)
        return;
    std::string line(text);
    // Each line end byte becomes one space, so "a\r\nb" gets two; GBK second bytes are never CR or
    // LF.
    for (char& c : line)
        if (c == '\r' || c == '\n')
            c = ' ';
    append_lines(path, "chat " + line + "\n");
}

} // namespace table
