#include "client/ResourceSound.h"

#include "engine/audio/AudioBackend.h"
#include "engine/audio/ProgramSounds.h"
#include "platform/ByteReader.h"
#include "platform/FileSystem.h"
#include "platform/qt/BlockingWait.h"

#include <algorithm>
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

constexpr std::uint32_t four_cc(const char (&tag)[5])
{
    return std::uint32_t(std::uint8_t(tag[0])) | std::uint32_t(std::uint8_t(tag[1])) << 8 |
           std::uint32_t(std::uint8_t(tag[2])) << 16 | std::uint32_t(std::uint8_t(tag[3])) << 24;
}

// The byte rate field of a "fmt " chunk: after the format tag, the channels and the sample rate.
constexpr std::size_t kByteRateAt = 8;

} // namespace

std::optional<std::chrono::milliseconds> WaveSoundLength(std::span<const std::uint8_t> wave)
{
    platform::ByteReader reader(wave);
    const std::uint32_t riff = reader.u32();
    reader.u32(); // the file's length, which the chunks below are read against instead
    if (!reader.ok() || riff != four_cc("RIFF") || reader.u32() != four_cc("WAVE"))
        return std::nullopt;
    std::uint32_t byte_rate = 0;
    while (reader.ok() && reader.remaining() >= 8) {
        const std::uint32_t id = reader.u32();
        const std::uint32_t size = reader.u32();
        const std::size_t held = std::min<std::size_t>(size, reader.remaining());
        if (id == four_cc("data")) {
            if (byte_rate == 0)
                return std::nullopt;
            return std::chrono::milliseconds(static_cast<std::int64_t>(held) * 1000 / byte_rate);
        }
        const std::span<const std::uint8_t> body = reader.take(held);
        if (id == four_cc("fmt ") && body.size() >= kByteRateAt + 4)
            byte_rate = platform::LoadLe32(body.data() + kByteRateAt);
        if (size % 2 != 0 && !reader.skip(1)) // chunks are padded to an even length
            break;
    }
    return std::nullopt;
}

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

bool PlayResourceSoundFlags(int resource_id, std::uint32_t flags)
{
    flags |= snd::kMemory | snd::kNoDefault;
    engine::AudioBackend* device = nullptr;
    {
        std::lock_guard lock(settings().mutex);
        device = settings().device;
    }
    if (!device)
        return false;
    auto bytes = engine::ReadProgramSound(resource_id);
    if (bytes.empty())
        return false; // a missing resource plays nothing
    if (!device->play_system_sound_memory(bytes, (flags & snd::kNoStop) != 0))
        return false;
    if (flags & snd::kAsync)
        return true;
    if (const auto length = WaveSoundLength(bytes))
        platform::BlockingWait::sleep(std::min(*length + kSoundTail, kLongestSynchronousSound));
    return true;
}

} // namespace client
