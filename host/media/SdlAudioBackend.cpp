#include "host/media/SdlAudioBackend.h"

#include "engine/base/EngineLog.h"
#include "host/media/SdlMixerLibrary.h"
#include "platform/FileSystem.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <system_error>
#include <utility>

namespace media {

namespace {

std::atomic<bool> g_taken { false };

constexpr int kChunkFrames = 1024;
// Largest sound and music files read.
constexpr std::uint64_t kMaxSoundBytes = 32ull * 1024 * 1024;
constexpr std::uint64_t kMaxMusicBytes = 128ull * 1024 * 1024;

// A wave file named by a GBK path, decoded whole; nullptr when it cannot be read (logged here) or
// decoded (SDL_GetError says why).
Mix_Chunk* LoadChunkFile(const SdlMixerApi& sdl, const std::string& path)
{
    const platform::FileBytes file = platform::read_file(path, kMaxSoundBytes);
    if (!file.ok() || file.bytes.empty()) {
        engine::WriteDailyLog("音效文件%s无法读取", path.c_str());
        return nullptr;
    }
    return sdl.Mix_LoadWAV_RW(sdl.SDL_RWFromConstMem(file.bytes.data(), static_cast<int>(file.bytes.size())), 1);
}

} // namespace

SdlAudioBackend::SdlAudioBackend(SdlAudioOptions options) : m_options(std::move(options))
{
    bool expected = false;
    m_owner = g_taken.compare_exchange_strong(expected, true);
    if (!m_owner)
        engine::WriteLogText("音频设备已被占用");
}

SdlAudioBackend::~SdlAudioBackend()
{
    FinishOpening();
    FinishShutDown();
    if (m_mixer_open) {
        m_sdl->Mix_HaltChannel(-1);
        close_music();
        FreeSamples();
        if (m_system_chunk)
            m_sdl->Mix_FreeChunk(m_system_chunk);
        m_sdl->Mix_CloseAudio();
        m_sdl->Mix_Quit();
    }
    if (m_sdl_started)
        m_sdl->SDL_QuitSubSystem(SDL_INIT_AUDIO);
    if (m_owner)
        g_taken = false;
}

std::chrono::steady_clock::time_point SdlAudioBackend::Now() const
{
    return m_options.clock ? m_options.clock() : std::chrono::steady_clock::now();
}

void SdlAudioBackend::OpenInBackground()
{
    // The first attempt: the library's loading and the driver's start (a sound server looked for,
    // the devices listed) take their time, which the program spends on other work meanwhile.
    if (!m_owner || m_open_attempts > 0 || m_opening.joinable())
        return;
    try {
        m_opening = std::thread([this] {
            TryOpenMixer();
            // SDL keeps an error text per thread, freed only for threads it made itself.
            if (m_sdl)
                m_sdl->SDL_TLSCleanup();
        });
    } catch (const std::system_error&) {
        TryOpenMixer();
    }
}

void SdlAudioBackend::FinishOpening() const
{
    if (m_opening.joinable())
        m_opening.join();
}

bool SdlAudioBackend::EnsureMixer()
{
    FinishOpening();
    if (m_mixer_open)
        return true;
    if (!m_owner)
        return false;
    if (m_open_failed && Now() < m_retry_at)
        return false; // still backing off: the sound is skipped
    return TryOpenMixer();
}

void SdlAudioBackend::FinishShutDown()
{
    if (m_shutting_down.joinable())
        m_shutting_down.join();
}

void SdlAudioBackend::ShutDownInBackground()
{
    // SDL's shut-down waits for its device-watch thread, which checks for new devices only every
    // tenth of a second: that wait goes to a thread of its own. Nothing touches SDL's audio before
    // it is joined (FinishShutDown), since nothing plays while the device is unavailable.
    const SdlMixerApi* sdl = m_sdl;
    const auto shut_down = [sdl] {
        sdl->Mix_Quit();
        sdl->SDL_QuitSubSystem(SDL_INIT_AUDIO);
        sdl->SDL_TLSCleanup();
    };
    try {
        m_shutting_down = std::thread(shut_down);
    } catch (const std::system_error&) {
        shut_down();
    }
}

bool SdlAudioBackend::TryOpenMixer()
{
    FinishShutDown();
    ++m_open_attempts;
    if (!m_sdl) {
        std::string why;
        m_sdl = LoadSdlMixer(why);
        if (!m_sdl) {
            NoteOpenFailure("音频库无法载入:" + why);
            return false;
        }
    }
    if (!m_sdl_started) {
        // SDL's own SIGINT and SIGTERM handlers would turn them into events that nobody reads, and
        // the program would no longer end when it is asked to.
        m_sdl->SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        if (m_sdl->SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            NoteOpenFailure(std::string("音频初始化失败:") + m_sdl->SDL_GetError());
            return false;
        }
        m_sdl_started = true;
    }
    m_sdl->Mix_Init(MIX_INIT_MP3 | MIX_INIT_OGG);
    if (m_sdl->Mix_OpenAudio(kFrequency, AUDIO_S16SYS, 2, kChunkFrames) != 0) {
        NoteOpenFailure(std::string("音频设备打开失败:") + m_sdl->SDL_GetError());
        // Shut SDL's audio down until the next attempt: its driver may keep a thread busy.
        ShutDownInBackground();
        m_sdl_started = false;
        return false;
    }
    m_mixer_open = true;
    m_channels = m_sdl->Mix_AllocateChannels(1);
    m_sdl->Mix_ReserveChannels(1); // channel 0 is the system channel
    if (m_open_failed)
        engine::WriteLogText("音频设备已打开");
    m_open_failed = false;
    m_open_error.clear();
    return true;
}

void SdlAudioBackend::NoteOpenFailure(const std::string& error)
{
    if (!m_open_failed || error != m_open_error)
        engine::WriteLogText(error);
    m_open_failed = true;
    m_open_error = error;
    m_retry_at = Now() + kRetryAfter;
}

// ---- music ----

std::int64_t SdlAudioBackend::open_music(const std::string& path)
{
    close_music();
    if (!EnsureMixer())
        return -1;
    platform::FileBytes file = platform::read_file(path, kMaxMusicBytes);
    if (file.ok() && !file.bytes.empty()) {
        m_music_bytes = std::move(file.bytes);
        m_music = m_sdl->Mix_LoadMUS_RW(
            m_sdl->SDL_RWFromConstMem(m_music_bytes.data(), static_cast<int>(m_music_bytes.size())), 1);
    }
    if (!m_music) {
        m_music_bytes.clear();
        engine::WriteDailyLog("音乐文件%s无法播放:%s", path.c_str(), m_sdl->SDL_GetError());
        return -1;
    }
    const double seconds = m_sdl->Mix_MusicDuration(m_music);
    return seconds > 0 ? static_cast<std::int64_t>(std::llround(seconds * 1000.0)) : 0;
}

void SdlAudioBackend::play_music()
{
    if (m_music && m_sdl->Mix_PlayMusic(m_music, 1) != 0)
        engine::WriteDailyLog("音乐播放失败:%s", m_sdl->SDL_GetError());
}

void SdlAudioBackend::rewind_music()
{
    if (m_music)
        m_sdl->Mix_RewindMusic();
}

void SdlAudioBackend::close_music()
{
    if (!m_music)
        return;
    m_sdl->Mix_HaltMusic();
    m_sdl->Mix_FreeMusic(m_music);
    m_music = nullptr;
    m_music_bytes.clear();
}

engine::MusicMode SdlAudioBackend::music_mode() const
{
    if (!m_music)
        return engine::MusicMode::NotOpen;
    if (m_sdl->Mix_PausedMusic())
        return engine::MusicMode::Paused;
    return m_sdl->Mix_PlayingMusic() ? engine::MusicMode::Playing : engine::MusicMode::Stopped;
}

// ---- system channel ----

bool SdlAudioBackend::SystemSoundPlaying() const
{
    FinishOpening();
    return m_mixer_open && m_sdl->Mix_Playing(kSystemChannel) != 0;
}

bool SdlAudioBackend::PlaySystemChunk(Mix_Chunk* chunk)
{
    // The current sound is cut off (its chunk freed only once the channel has let go of it).
    m_sdl->Mix_HaltChannel(kSystemChannel);
    if (m_system_chunk)
        m_sdl->Mix_FreeChunk(m_system_chunk);
    m_system_chunk = chunk;
    return m_sdl->Mix_PlayChannel(kSystemChannel, chunk, 0) == kSystemChannel;
}

bool SdlAudioBackend::play_system_sound_file(const std::string& path, bool no_stop)
{
    if (!EnsureMixer() || (no_stop && SystemSoundPlaying()))
        return false;
    Mix_Chunk* chunk = LoadChunkFile(*m_sdl, path);
    if (!chunk) {
        engine::WriteDailyLog("音效文件%s无法播放:%s", path.c_str(), m_sdl->SDL_GetError());
        return false;
    }
    return PlaySystemChunk(chunk);
}

bool SdlAudioBackend::play_system_sound_memory(std::span<const std::uint8_t> bytes, bool no_stop)
{
    if (!EnsureMixer() || (no_stop && SystemSoundPlaying()) || bytes.empty())
        return false;
    Mix_Chunk* chunk =
        m_sdl->Mix_LoadWAV_RW(m_sdl->SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())), 1);
    if (!chunk) {
        engine::WriteDailyLog("音效无法播放:%s", m_sdl->SDL_GetError());
        return false;
    }
    return PlaySystemChunk(chunk);
}

// ---- sample bank ----

bool SdlAudioBackend::open_device()
{
    m_bank_open = EnsureMixer();
    return m_bank_open;
}

void SdlAudioBackend::FreeSamples()
{
    for (const auto& sample : m_samples) {
        for (int v = 0; v < sample->voices.Size(); ++v)
            m_sdl->Mix_HaltChannel(sample->first_channel + v);
        m_sdl->Mix_FreeChunk(sample->chunk);
    }
    m_samples.clear();
}

void SdlAudioBackend::close_device()
{
    if (!m_mixer_open)
        return;
    FreeSamples();
    m_channels = m_sdl->Mix_AllocateChannels(1);
    m_bank_open = false;
}

engine::SampleHandle SdlAudioBackend::AddSample(Mix_Chunk* chunk, int voices)
{
    if (!chunk)
        return 0;
    voices = std::clamp(voices, 1, kMaxVoices);
    if (static_cast<int>(m_samples.size()) >= kMaxSamples) {
        engine::WriteLogText("音效样本过多,已拒绝");
        m_sdl->Mix_FreeChunk(chunk);
        return 0;
    }
    auto sample = std::make_unique<Sample>();
    sample->chunk = chunk;
    sample->first_channel = m_channels;
    sample->voices = VoicePool(voices);
    m_channels = m_sdl->Mix_AllocateChannels(m_channels + voices);
    const auto handle = static_cast<engine::SampleHandle>(m_samples.size() + 1);
    m_sdl->Mix_GroupChannels(sample->first_channel, sample->first_channel + voices - 1,
                             static_cast<int>(handle));
    m_samples.push_back(std::move(sample));
    return handle;
}

engine::SampleHandle SdlAudioBackend::load_sample_file(const std::string& path, int voices)
{
    if (!m_bank_open)
        return 0;
    return AddSample(LoadChunkFile(*m_sdl, path), voices);
}

engine::SampleHandle SdlAudioBackend::load_sample_memory(std::span<const std::uint8_t> bytes, int voices)
{
    if (!m_bank_open || bytes.empty())
        return 0;
    return AddSample(
        m_sdl->Mix_LoadWAV_RW(m_sdl->SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())), 1),
        voices);
}

const SdlAudioBackend::Sample* SdlAudioBackend::Find(engine::SampleHandle sample) const
{
    if (sample == 0 || sample > m_samples.size())
        return nullptr;
    return m_samples[sample - 1].get();
}

void SdlAudioBackend::play_sample(engine::SampleHandle handle)
{
    const Sample* found = Find(handle);
    if (!found || !m_bank_open)
        return;
    Sample& sample = *m_samples[handle - 1];
    const int first = sample.first_channel;
    const SdlMixerApi* sdl = m_sdl;
    const int voice = sample.voices.Choose([sdl, first](int v) { return sdl->Mix_Playing(first + v) != 0; });
    m_sdl->Mix_HaltChannel(first + voice);
    m_sdl->Mix_PlayChannel(first + voice, sample.chunk, 0);
}

std::pair<int, int> SdlAudioBackend::VoiceChannels(engine::SampleHandle handle) const
{
    const Sample* sample = Find(handle);
    return sample ? std::make_pair(sample->first_channel, sample->voices.Size()) : std::make_pair(-1, 0);
}

} // namespace media
