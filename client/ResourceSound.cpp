#include "client/ResourceSound.h"

#include "engine/audio/AudioBackend.h"
#include "engine/audio/ProgramSounds.h"
#include "platform/FileSystem.h"

#include <mutex>
#include <vector>

namespace client {

namespace {

// The device the sounds go to; the files themselves are the engine's program sounds.
struct SoundSettings
{
    std::mutex mutex;
    engine::AudioBackend* device { nullptr };
};

SoundSettings& settings()
{
    static SoundSettings instance;
    return instance;
}

} // namespace

void SetResourceSoundDevice(engine::AudioBackend* device)
{
    std::lock_guard lock(settings().mutex);
    settings().device = device;
}

void SetResourceSoundFolder(const std::string& folder)
{
    // The engine's folder setting ends in a separator; empty goes back to the program folder.
    engine::SetProgramSoundFolder(platform::with_trailing_slash(folder));
}

std::string ResourceSoundFile(int resource_id)
{
    return engine::ProgramSoundFile(resource_id);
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
    auto bytes = engine::ReadProgramSound(resource_id);
    if (bytes.empty())
        return; // a missing resource plays nothing
    device->play_system_sound_memory(bytes, (flags & snd::kNoStop) != 0);
}

} // namespace client
