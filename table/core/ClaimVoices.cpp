/*
 * Maps a claim kind or tile number to a sound file name by plain joining. An empty string means
 * there is nothing to name, either because the kind is out of range or because the folder is
 * empty.
 */
#include "table/core/ClaimVoices.h"

#include <array>

namespace table {

std::string claim_voice_name(int kind)
{
    // One name per index from 0 to kLast; several kinds share a recording, so a name does not lead
    // back to one kind.
    static constexpr std::array<const char*, claim_voice::kLast + 1> kNames {
        "peng0", "peng1", "gang0", "gang1", "gang0", "gang2", "gang0",
        "gang2", "chi0",  "chi1",  "hu0",   "hu1",   "hua0",  "hua1",
    };
    if (kind < 0 || kind > claim_voice::kLast) {
        return {};
    }
    return kNames[static_cast<std::size_t>(kind)];
}

std::string voice_file(const std::string& folder, const std::string& name)
{
    if (folder.empty()) {
        return {};
    }
    return folder + name + ".wav";
}

std::string tile_voice_file(const std::string& folder, int number)
{
    if (folder.empty()) {
        return {};
    }
    return folder + std::to_string(number) + ".wav";
}

} // namespace table
