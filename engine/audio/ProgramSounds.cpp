#include "engine/audio/ProgramSounds.h"

#include "engine/base/FilePaths.h"
#include "platform/Gbk.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace engine {

namespace {

constexpr std::uintmax_t kMaxSoundBytes = 16u * 1024u * 1024u;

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
    return folder + std::to_string(static_cast<std::uint32_t>(resource_id) & 0xFFFFu) + ".wav";
}

std::vector<std::uint8_t> ReadProgramSound(std::int32_t resource_id)
{
    const std::filesystem::path file(ProgramSoundFile(resource_id));
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    if (error || size == 0 || size > kMaxSoundBytes)
        return {};
    std::ifstream in(file, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return bytes.size() == size ? bytes : std::vector<std::uint8_t> {};
}

bool IsSoundResourceType(std::string_view type)
{
    return gbk::to_lower(type) == "sound";
}

} // namespace engine
