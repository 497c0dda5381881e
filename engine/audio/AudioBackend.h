#pragma once
// The sound device of the engine's audio player, in three parts: one piece of music (open, play,
// rewind, close, its mode), one system channel for short effects (a new sound cuts off the
// current one unless the no-stop rule is asked for), and a bank of samples with a few voices
// each. The platform implements it with SDL2_mixer; tests use a fake.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace engine {

enum class MusicMode
{
    Stopped,
    Playing,
    Paused,
    NotOpen
};

using SampleHandle = std::uint32_t; // 0 = none

class AudioBackend
{
public:
    virtual ~AudioBackend() = default;

    // Music. Paths are GBK paths of ours; the device reads the files through the file-system layer
    // (platform/FileSystem.h).
    // What open_music answers when no sound device is open, so that the file is not blamed.
    static constexpr std::int64_t kNoDevice = -2;

    // Opens the music file; its length in ms, -1 when the file cannot be played, kNoDevice when
    // there is no sound device to play it on.
    virtual std::int64_t open_music(const std::string& path) = 0;
    virtual void play_music() = 0;
    virtual void rewind_music() = 0;
    virtual void close_music() = 0;
    virtual MusicMode music_mode() const = 0;

    // System channel. With no_stop a sound is refused while another one is playing; otherwise the
    // current sound is cut off. Returns whether the sound started.
    virtual bool play_system_sound_file(const std::string& path, bool no_stop) = 0;
    virtual bool play_system_sound_memory(std::span<const std::uint8_t> bytes, bool no_stop) = 0;

    // Sample bank. A sample plays on at most `voices` voices at once; when all are busy the one
    // that has run longest is taken over.
    virtual bool open_device() = 0;  // false when no audio device can be opened
    virtual void close_device() = 0; // frees every sample
    virtual SampleHandle load_sample_file(const std::string& path, int voices) = 0;
    virtual SampleHandle load_sample_memory(std::span<const std::uint8_t> bytes, int voices) = 0;
    virtual void play_sample(SampleHandle sample) = 0; // from the start
};

// The process-wide sound device (borrowed); without one nothing plays. The program installs the
// platform's device at start-up, tests a fake.
void SetAudioBackend(AudioBackend* backend);
AudioBackend* GetAudioBackend();

} // namespace engine
