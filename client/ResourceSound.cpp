#include "client/ResourceSound.h"

#include "engine/AudioBackend.h"
#include "platform/Paths.h"

#include <atomic>
#include <fstream>
#include <iterator>
#include <mutex>
#include <vector>

namespace client {

namespace {

// Wave resources are small; a larger file is not one of ours.
constexpr std::uintmax_t kMaxSoundBytes = 16 * 1024 * 1024;

struct SoundSettings
{
    std::mutex mutex;
    engine::AudioBackend* device { nullptr };
    std::filesystem::path folder;
};

SoundSettings& settings()
{
    static SoundSettings instance;
    return instance;
}

std::vector<std::uint8_t> read_sound(const std::filesystem::path& file)
{
    std::error_code error;
    auto size = std::filesystem::file_size(file, error);
    if (error || size == 0 || size > kMaxSoundBytes)
        return {};
    std::ifstream in(file, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

} // namespace

void SetResourceSoundDevice(engine::AudioBackend* device)
{
    std::lock_guard lock(settings().mutex);
    settings().device = device;
}

void SetResourceSoundFolder(const std::filesystem::path& folder)
{
    std::lock_guard lock(settings().mutex);
    settings().folder = folder;
}

std::filesystem::path ResourceSoundFile(int resource_id)
{
    std::filesystem::path folder;
    {
        std::lock_guard lock(settings().mutex);
        folder = settings().folder;
    }
    if (folder.empty())
        folder = platform::program_folder() / "res" / "sound";
    return folder / (std::to_string(resource_id) + ".wav");
}

void PlayResourceSound(int resource_id)
{
    PlayResourceSoundFlags(resource_id, snd::kAsync | snd::kNoStop);
}

void PlayResourceSoundFlags(int resource_id, std::uint32_t flags)
{
    flags |= snd::kMemory | snd::kNoDefault;
    engine::AudioBackend* device = nullptr;
    {
        std::lock_guard lock(settings().mutex);
        device = settings().device;
    }
    if (!device)
        return;
    auto bytes = read_sound(ResourceSoundFile(resource_id));
    if (bytes.empty())
        return; // a missing resource plays nothing
    device->play_system_sound_memory(bytes, (flags & snd::kNoStop) != 0);
}

} // namespace client
