#pragma once
// The engine's sound device on SDL2_mixer: one music stream (Mix_Music), the system channel
// (mixer channel 0, reserved: a new sound cuts off the current one unless no-stop is asked, and
// every call returns at once while the sound plays on) and a sample bank in which each sample has
// its own voices (mixer channels), the longest-running one taken over when all are busy.
//
// The mixer is opened on first need (44100 Hz, 16-bit stereo), or tried ahead of it on a thread
// of its own (OpenInBackground: the program asks once its window is up, so that loading SDL and
// starting its driver overlap the rest of its start); SDL2 and SDL2_mixer themselves are loaded
// at the first attempt (SdlMixerLibrary). SDL_AUDIODRIVER chooses the driver (tests use "dummy"
// and "disk"). When it
// cannot be opened, the failure is logged once and no new attempt is made before kRetryAfter has passed (on
// the options' clock); sounds asked for meanwhile are skipped. A later success, or a different error, is
// logged once more. While the device is unavailable SDL's audio is shut down, so no driver thread runs for
// nothing; the shut-down itself runs on a thread of its own, since SDL waits in it for its device watch to
// wake, and is joined before SDL's audio is tried again or the object ends. SDL's audio is
// process-wide, so only one device object may be alive at a time; a second one stays silent.
// User-interface thread only; files that cannot be opened or decoded are logged and give nothing.

#include "engine/audio/AudioBackend.h"
#include "host/media/VoicePool.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

struct Mix_Chunk;
struct _Mix_Music;

namespace media {

struct SdlMixerApi;

struct SdlAudioOptions
{
    // The time the open back-off is measured on; the steady clock when empty.
    std::function<std::chrono::steady_clock::time_point()> clock;
};

class SdlAudioBackend final : public engine::AudioBackend
{
public:
    static constexpr int kFrequency = 44100;
    static constexpr int kMaxSamples = 512;
    static constexpr int kMaxVoices = 8;
    static constexpr int kSystemChannel = 0;

    static constexpr std::chrono::seconds kRetryAfter { 30 };

    explicit SdlAudioBackend(SdlAudioOptions options = {});
    ~SdlAudioBackend() override;
    SdlAudioBackend(const SdlAudioBackend&) = delete;
    SdlAudioBackend& operator=(const SdlAudioBackend&) = delete;

    // Starts the first attempt now, on a thread of its own; the first need waits for it. Nothing
    // when an attempt was made already. The loading takes the dynamic loader's lock for a while:
    // call it once the program's own libraries and plugins are loaded.
    void OpenInBackground();

    std::int64_t open_music(const std::string& path) override;
    void play_music() override;
    void rewind_music() override;
    void close_music() override;
    engine::MusicMode music_mode() const override;

    bool play_system_sound_file(const std::string& path, bool no_stop) override;
    bool play_system_sound_memory(std::span<const std::uint8_t> bytes, bool no_stop) override;

    bool open_device() override;
    void close_device() override;
    engine::SampleHandle load_sample_file(const std::string& path, int voices) override;
    engine::SampleHandle load_sample_memory(std::span<const std::uint8_t> bytes, int voices) override;
    void play_sample(engine::SampleHandle sample) override;

    // The mixer channels of a sample's voices (first, count); {-1, 0} for an unknown handle.
    std::pair<int, int> VoiceChannels(engine::SampleHandle sample) const;
    bool SystemSoundPlaying() const;
    bool MixerOpen() const
    {
        FinishOpening();
        return m_mixer_open;
    }
    // How many times the device has been tried (each a driver start and a mixer open).
    int OpenAttempts() const
    {
        FinishOpening();
        return m_open_attempts;
    }

private:
    struct Sample
    {
        Mix_Chunk* chunk { nullptr };
        int first_channel { 0 };
        VoicePool voices { 1 };
    };

    bool EnsureMixer();
    // Waits for the first attempt while it runs in the background.
    void FinishOpening() const;
    bool TryOpenMixer();
    void ShutDownInBackground();
    void FinishShutDown();
    void NoteOpenFailure(const std::string& error);
    std::chrono::steady_clock::time_point Now() const;
    bool PlaySystemChunk(Mix_Chunk* chunk);
    engine::SampleHandle AddSample(Mix_Chunk* chunk, int voices);
    const Sample* Find(engine::SampleHandle sample) const;
    void FreeSamples();

    const SdlMixerApi* m_sdl { nullptr }; // loaded at the first attempt
    bool m_owner { false };               // this object holds SDL's audio
    bool m_sdl_started { false };
    bool m_mixer_open { false };
    bool m_bank_open { false };
    _Mix_Music* m_music { nullptr };
    std::string m_music_bytes; // the open music file: SDL_mixer streams from it while it plays
    Mix_Chunk* m_system_chunk { nullptr };
    std::vector<std::unique_ptr<Sample>> m_samples;
    int m_channels { 1 };
    SdlAudioOptions m_options;
    int m_open_attempts { 0 };
    bool m_open_failed { false };
    std::string m_open_error; // the failure last logged
    std::chrono::steady_clock::time_point m_retry_at {};
    std::thread m_shutting_down;   // SDL's audio shut down after a failed open
    mutable std::thread m_opening; // the first attempt, when it runs in the background
};

} // namespace media
