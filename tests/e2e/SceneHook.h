#pragma once
// The scene's test hook as an end-to-end test reads it (QULI_TEST_HAND_DUMP, table/core/HandDump.h):
// the file the client appends to, read as it grows, and its "place" and "own-tiles" lines, which
// say where on the table view the player would click. Waits see only the lines written after the
// last mark, so that a place from an earlier hand or an earlier layout is never taken for a new one.

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace e2e {

constexpr std::chrono::milliseconds kScenePlaceTimeout { 30000 };

// A box of the table view: left and top inside, right and bottom outside.
struct Box
{
    int left { 0 }, top { 0 }, right { 0 }, bottom { 0 };
    int centre_x() const { return left + (right - left) / 2; }
    int centre_y() const { return top + (bottom - top) / 2; }
    bool usable() const { return right > left && bottom > top && left >= 0 && top >= 0; }
};

class SceneDump
{
public:
    explicit SceneDump(std::filesystem::path file) : m_file(std::move(file)) {}

    const std::filesystem::path& file() const { return m_file; }
    void mark() { m_mark = read().size(); }

    // The latest line since the mark that starts with `prefix` and passes `accept`; nullopt when
    // none came within the time-out.
    std::optional<std::string> wait_for(const std::string& prefix,
                                        const std::function<bool(const std::string&)>& accept = {},
                                        std::chrono::milliseconds timeout = kScenePlaceTimeout)
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        do {
            const std::vector<std::string> lines = read();
            for (std::size_t i = lines.size(); i > m_mark; --i) {
                const std::string& line = lines[i - 1];
                if (line.rfind(prefix, 0) == 0 && (!accept || accept(line)))
                    return line;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        } while (std::chrono::steady_clock::now() < deadline);
        return std::nullopt;
    }

    // The whole lines: a last line without its end is still being written, and is left for a
    // later read.
    std::vector<std::string> read() const
    {
        std::ifstream in(m_file, std::ios::binary);
        const std::string text { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
        std::vector<std::string> lines;
        for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
            lines.push_back(text.substr(start, end - start));
        return lines;
    }

private:
    std::filesystem::path m_file;
    std::size_t m_mark { 0 };
};

// "place NAME L T R B".
inline Box place_box(const std::string& line)
{
    std::istringstream words(line);
    std::string tag, name;
    Box box;
    words >> tag >> name >> box.left >> box.top >> box.right >> box.bottom;
    return box;
}

// "own-tiles PLAYABLE TILE L T R B ...": the tiles' boxes.
inline std::map<int, Box> own_tiles(const std::string& line)
{
    std::istringstream words(line);
    std::string tag;
    int playable = 0;
    words >> tag >> playable;
    std::map<int, Box> tiles;
    int tile = 0;
    Box box;
    while (words >> tile >> box.left >> box.top >> box.right >> box.bottom)
        tiles[tile] = box;
    return tiles;
}

// "a|b|c" split at the bars; a trailing bar ends an empty last field.
inline std::vector<std::string> split_bars(const std::string& text)
{
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, '|'))
        parts.push_back(part);
    if (!text.empty() && text.back() == '|')
        parts.emplace_back();
    return parts;
}

// "state row LIST USER L T R B CELL|CELL|...": a list row's box and cells.
struct ListRow
{
    Box box;
    std::vector<std::string> cells;
};

inline ListRow parse_row(const std::string& line)
{
    std::istringstream words(line);
    std::string state, row, list, user;
    ListRow parsed;
    words >> state >> row >> list >> user >> parsed.box.left >> parsed.box.top >> parsed.box.right >>
        parsed.box.bottom;
    std::string cells;
    std::getline(words, cells);
    if (!cells.empty() && cells.front() == ' ')
        cells.erase(0, 1);
    parsed.cells = split_bars(cells);
    return parsed;
}

} // namespace e2e
