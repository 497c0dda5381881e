#pragma once
// The engine's sound device on SDL2_mixer: one music stream (Mix_Music), the system channel
// (mixer channel 0, reserved: a new sound cuts off the current one unless no-stop is asked, and
// every call returns at once while the sound plays on) and a sample bank in which each sample has
// its own voices (mixer channels), the longest-running one taken over when all are busy.
//
// The mixer is opened on a thread of its own, started ahead of the first need (OpenInBackground: the
// program asks once its window is up, so that loading SDL and starting its driver overlap the rest
// of its start) or by the first need itself; SDL2 and SDL2_mixer are loaded at the first attempt
// (SdlMixerLibrary). SDL_AUDIODRIVER chooses the driver (tests use "dummy" and "disk"). A driver's
// start may never return (a sound server or a message bus that accepts and never answers), so the
// user-interface thread never waits on it without a bound: a need waits at most kOpenWait for the
// attempt, then goes on without sound (logged once), and once that has happened no need waits for
// an attempt again; when the attempt ends later, sound comes from then on. Samples loaded while the attempt
// runs are kept and made ready once the mixer opens. When the device cannot be opened, the failure is logged
// once and no new attempt is made before kRetryAfter has passed (on the options' clock); sounds asked for
// meanwhile are skipped, and the first one after that tries again: any sound that needs the device, a
// sample that still waits for the mixer too (so a bank whose attempt failed gets its sound once a later one
// opens). A later success, or a different error, is logged once more. While the device is unavailable
// SDL's audio is shut down (on the attempt's thread, which ends only then), so no driver thread runs for
// nothing; a new attempt waits for that shut-down as for an attempt: kOpenWait once, logged, and then not
// again, the sounds skipped until it has ended. SDL's audio is process-wide, so only one device object may
// hold it at a time; a second one stays silent.
//
// Every thread is joined but one: an attempt still inside the driver's start, or inside the
// shut-down after a failed open, when the object ends is waited for kOpenWait at most (the log says
// which it was) and then left to itself (detached, with the state it shares), so that a program
// whose sound system does not answer can still end. Should it ever return, the thread shuts SDL's
// audio down itself and hands the device back; until then no other device object can hold it.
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
    std::function<std::chrono::steady_clock::time_point()> clock {};
    // Runs on the attempt's thread just before SDL's audio starts: tests hold it there to stand for
    // a driver whose start does not return.
    std::function<void()> before_driver_start {};
    // Runs on the attempt's thread just before SDL's audio is shut down after a failed open: tests
    // hold it there to stand for a driver whose shut-down does not return.
    std::function<void()> before_driver_shutdown {};
};

struct DeviceOpening;

class SdlAudioBackend final : public engine::AudioBackend
{
public:
    static constexpr int kFrequency = 44100;
    static constexpr int kMaxSamples = 512;
    static constexpr int kMaxVoices = 8;
    static constexpr int kSystemChannel = 0;

    static constexpr std::chrono::seconds kRetryAfter { 30 };
    // The longest the user-interface thread waits for an attempt to open the device.
    static constexpr std::chrono::seconds kOpenWait { 2 };

    explicit SdlAudioBackend(SdlAudioOptions options = {});
    ~SdlAudioBackend() override;
    SdlAudioBackend(const SdlAudioBackend&) = delete;
    SdlAudioBackend& operator=(const SdlAudioBackend&) = delete;

    // Starts the first attempt now, on a thread of its own; the first need waits for it (kOpenWait
    // at most). Nothing when an attempt was made already. The loading takes the dynamic loader's lock for a
    // while: call it once the program's own libraries and plugins are loaded.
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
    bool SystemSoundPlaying();
    // Whether the mixer is open (an attempt that has ended meanwhile counts; none is waited for).
    bool MixerOpen();
    // How many times the device has been tried (each a driver start and a mixer open).
    int OpenAttempts() const { return m_open_attempts; }
    // Whether this object holds the process's sound device (else it stays silent).
    bool OwnsDevice() const { return m_owner; }

private:
    struct Sample
    {
        Mix_Chunk* chunk { nullptr }; // nullptr while the mixer is not open yet
        std::string bytes;            // the sound's file until then
        int first_channel { 0 };
        VoicePool voices { 1 };
    };

    bool EnsureMixer();
    // Starts an attempt on a thread of its own.
    void StartAttempt();
    // Takes the running attempt's outcome once it has one; with `wait`, waits for it kOpenWait at
    // most, unless an attempt has outrun that wait before. False while the attempt still runs.
    bool Collect(bool wait);
    // The outcome of an attempt that has answered, taken over on this thread.
    void TakeOutcome(const DeviceOpening& opening);
    // Joins the attempt's thread once it has ended (with `wait`, waiting for that as Collect does:
    // kOpenWait at most, logged, and only until one wait has been outrun); true when none runs any
    // more.
    bool JoinEnded(bool wait);
    // Ends with the object: the attempt waited for kOpenWait at most, then left to itself.
    bool EndAttempt();
    void NoteOpenFailure(const std::string& error);
    void ReadyPendingSamples();
    bool ReadySample(Sample& sample, engine::SampleHandle handle);
    std::chrono::steady_clock::time_point Now() const;
    bool PlaySystemChunk(Mix_Chunk* chunk);
    engine::SampleHandle AddSample(std::string bytes, int voices);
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
    bool m_waited_out { false }; // an attempt or its shut-down outran kOpenWait: none is waited for again
    std::shared_ptr<DeviceOpening> m_opening; // the attempt that runs or last ran
    bool m_outcome_taken { true };
    std::thread m_opening_thread;
};

} // namespace media
