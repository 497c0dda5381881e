/*
 * Maps a sound resource id to a wave file path and reads that file whole. One process-wide folder
 * setting is consulted each time a path is built, so a change applies from the next call.
 */
#include "engine/audio/ProgramSounds.h"

#include "engine/base/FilePaths.h"
#include "platform/FileSystem.h"
#include "platform/Gbk.h"

namespace engine {

namespace {

constexpr std::uint64_t kMaxSoundBytes = 16u * 1024u * 1024u;

std::string& Folder()
{
    static std::string folder;
    return folder;
}

} // namespace

void SetProgramSoundFolder(std::string folder)
{
    Folder() = std::move(folder);
}

std::string ProgramSoundFile(std::int32_t resource_id)
{
    const std::string folder = Folder().empty() ? MakeExePath("res/sound/") : Folder();
    // The mask keeps the low 16 bits, so 29000 gives "29000.wav" and -1 gives "65535.wav".
    return folder + std::to_string(static_cast<std::uint32_t>(resource_id) & 0xFFFFu) + ".wav";
}

std::vector<std::uint8_t> ReadProgramSound(std::int32_t resource_id)
{
    const platform::FileBytes file = platform::read_file(ProgramSoundFile(resource_id), kMaxSoundBytes);
    if (!file.ok() || file.bytes.empty())
        return {};
    return std::vector<std::uint8_t>(file.bytes.begin(), file.bytes.end());
}

bool IsSoundResourceType(std::string_view type)
{
    return gbk::to_lower(type) == "sound";
}

} // namespace engine
