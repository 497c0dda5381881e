#pragma once
// The game's own settings file (Quli.ini): the application's three GAMESET values, the table
// scene's styles, music and robot flag, and the auto-play weights, each key with its default.
// Read and written through the platform's profile calls on GBK values; numbers are written as
// decimal text. A missing file or key gives the default; nothing is created before the first
// write; a failed write is reported to the caller, never to the user. The AI section is only read.
// The numbers that take part in arithmetic are bounded where they are read: the style index to
// 0-2, the weights to ±AIWeights::kLimit (an out-of-range value is logged). The flags are kept as
// read: they are only tested for zero and written back unchanged.

#include <array>
#include <string>

namespace table {

struct AppSettings
{
    int quick_catch { 1 };
    int silence { 0 };
    int reject_kan_pai_ask { 0 };
};

struct SceneSettings
{
    static constexpr int kStyles = 3;
    // The styles a new install has: the skin button turns between the two that are installed.
    static constexpr std::array<const char*, kStyles> kDefaultStyles { "Classic", "Ocean", "Classic" };
    // Each the name of a style's picture and sound folder (one folder name, at most 255 bytes).
    std::array<std::string, kStyles> styles { kDefaultStyles[0], kDefaultStyles[1], kDefaultStyles[2] };
    int style_index { 0 }; // 0..2
    int music { 0 };
    int robot { 0 }; // AI bn_Robot
};

struct AIWeights
{
    // Every weight read lies within ±kLimit (500 times the largest default): the evaluation of a
    // hand adds at most a few hundred weights, so its int sums stay far from overflow.
    static constexpr int kLimit = 100000;
    int shape { 1 };
    int shun { 50 };
    int jiang { 100 };
    int pnpn { 200 };
    int gang { 205 };
    int jiang258 { 20 };
    int w258 { 100 };
    int feng { 100 };
    int qidui { 200 };
    int use { 5 };
};

class GameSettings
{
public:
    // `file` is a GBK path.
    explicit GameSettings(std::string file) : m_file(std::move(file)) {}
    const std::string& file() const { return m_file; }

    // GAMESET QuickCatch, Silence, RejectKanPaiAsk.
    AppSettings ReadSettings() const;
    bool WriteSettings(const AppSettings& settings) const;
    // SKIN Style0-2 (defaults SceneSettings::kDefaultStyles) and Default, GAMESET Music, AI
    // bn_Robot. A style name that is not one plain folder name becomes that key's default; a
    // Default outside 0-2 becomes 0 (both logged).
    SceneSettings ReadSceneSettings() const;
    // SKIN Default, then GAMESET Music.
    bool WriteSceneSettings(int style_index, int music) const;
    AIWeights ReadAIWeights() const;

private:
    std::string m_file;
};

} // namespace table
