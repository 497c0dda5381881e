/*
 * Reads and writes one settings file through the platform's profile calls; the object keeps only
 * the path, and absent keys take a default. Values used as an index, a folder name or a weight are
 * checked on the way in, and a bad one is logged and replaced, so the readers report no failure.
 * The writers return false when any of their keys could not be written.
 */
#include "table/core/GameSettings.h"

#include "engine/base/EngineLog.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "table/core/TextFormat.h"

#include <algorithm>

namespace table {

namespace {

constexpr const char* kGameSet = "GAMESET";
constexpr const char* kSkin = "SKIN";
constexpr const char* kAI = "AI";
constexpr std::size_t kStyleBuffer = 256;

// One folder name: no separator, no "..", nothing absolute.
bool is_folder_name(const std::string& name)
{
    if (name.empty()) {
        return true; // an empty style is skipped by the style cycle, never opened
    }
    const auto checked = platform::RelativeName::from_outside(name);
    // The name must come through from_outside unchanged, so one it would rewrite is refused too.
    // Byte searches for '/' and ".." are sound in GBK, whose second bytes start at 0x40.
    return checked && checked->text() == name && name.find('/') == std::string::npos &&
           name.find("..") == std::string::npos;
}

// An auto-play weight, bounded so that no sum of the hand evaluation can overflow.
int read_weight(const std::string& file, const char* key, int fallback)
{
    const int value = platform::profile_int(file, kAI, key, fallback);
    // With the limit at 100000, a stored 250000 becomes 100000 and -250000 becomes -100000; a sum
    // of 21000 such weights still fits a 32-bit int.
    const int bounded = std::clamp(value, -AIWeights::kLimit, AIWeights::kLimit);
    if (bounded != value)
        engine::WriteDailyLog("自动出牌权重%s=%d超出范围,取%d", key, value, bounded);
    return bounded;
}

bool write_int(const std::string& file, const char* section, const char* key, int value)
{
    return platform::write_profile_string(file, section, key, FormatText("%d", value));
}

} // namespace

AppSettings GameSettings::ReadSettings() const
{
    const AppSettings defaults;
    AppSettings s;
    s.quick_catch = platform::profile_int(m_file, kGameSet, "QuickCatch", defaults.quick_catch);
    s.silence = platform::profile_int(m_file, kGameSet, "Silence", defaults.silence);
    s.reject_kan_pai_ask =
        platform::profile_int(m_file, kGameSet, "RejectKanPaiAsk", defaults.reject_kan_pai_ask);
    return s;
}

bool GameSettings::WriteSettings(const AppSettings& s) const
{
    bool ok = write_int(m_file, kGameSet, "QuickCatch", s.quick_catch);
    // The write stands left of && so that it runs even when an earlier one failed; the other order
    // would skip the remaining keys.
    ok = write_int(m_file, kGameSet, "Silence", s.silence) && ok;
    ok = write_int(m_file, kGameSet, "RejectKanPaiAsk", s.reject_kan_pai_ask) && ok;
    return ok;
}

SceneSettings GameSettings::ReadSceneSettings() const
{
    SceneSettings s;
    for (int i = 0; i < SceneSettings::kStyles; ++i) {
        const std::string key = FormatText("Style%d", i);
        const char* fallback = SceneSettings::kDefaultStyles[static_cast<std::size_t>(i)];
        std::string name = platform::profile_string(m_file, kSkin, key, fallback, kStyleBuffer);
        // Only the bad key falls back: a Style1 of "a/b" becomes "Ocean" while Style0 and Style2
        // are judged on their own.
        if (!is_folder_name(name)) {
            engine::WriteDailyLog("风格名称错误:%s", name.c_str());
            name = fallback;
        }
        s.styles[i] = std::move(name);
    }
    s.style_index = platform::profile_int(m_file, kSkin, "Default", 0);
    // The index must fit the three entries of styles, so 3 or -1 becomes 0.
    if (s.style_index < 0 || s.style_index >= SceneSettings::kStyles) {
        engine::WriteDailyLog("风格序号错误:%d", s.style_index);
        s.style_index = 0;
    }
    s.music = platform::profile_int(m_file, kGameSet, "Music", 0);
    s.robot = platform::profile_int(m_file, kAI, "bn_Robot", 0);
    return s;
}

bool GameSettings::WriteSceneSettings(int style_index, int music) const
{
    bool ok = write_int(m_file, kSkin, "Default", style_index);
    ok = write_int(m_file, kGameSet, "Music", music) && ok;
    return ok;
}

AIWeights GameSettings::ReadAIWeights() const
{
    // d stays unchanged and supplies the fallback for each key, so the default weights are written
    // only in AIWeights.
    const AIWeights d;
    AIWeights w;
    w.shape = read_weight(m_file, "weight_shape", d.shape);
    w.shun = read_weight(m_file, "weight_Shun", d.shun);
    w.jiang = read_weight(m_file, "weight_Jiang", d.jiang);
    w.pnpn = read_weight(m_file, "weight_PnPn", d.pnpn);
    w.gang = read_weight(m_file, "weight_Gang", d.gang);
    w.jiang258 = read_weight(m_file, "weight_258Jiang", d.jiang258);
    w.w258 = read_weight(m_file, "weight_258", d.w258);
    w.feng = read_weight(m_file, "weight_Feng", d.feng);
    w.qidui = read_weight(m_file, "weight_7dui", d.qidui);
    w.use = read_weight(m_file, "weight_use", d.use);
    return w;
}

} // namespace table
