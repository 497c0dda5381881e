#include "host/media/SdlAudioBackend.h"

#include "engine/base/EngineLog.h"
#include "platform/FileSystem.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <utility>

namespace media {

namespace {

std::atomic<bool> g_taken { false };

constexpr int kChunkFrames = 1024;
// Largest sound and music files read.
constexpr std::uint64_t kMaxSoundBytes = 32ull * 1024 * 1024;
constexpr std::uint64_t kMaxMusicBytes = 128ull * 1024 * 1024;

// A wave file named by a GBK path, decoded whole; nullptr when it cannot be read or decoded
// (Mix_GetError says why for the latter).
Mix_Chunk* LoadChunkFile(const std::string& path)
{
    const platform::FileBytes file = platform::read_file(path, kMaxSoundBytes);
    if (!file.ok() || file.bytes.empty()) {
        Mix_SetError("cannot read the file");
        return nullptr;
    }
    return Mix_LoadWAV_RW(SDL_RWFromConstMem(file.bytes.data(), static_cast<int>(file.bytes.size())), 1);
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
    if (m_mixer_open) {
        Mix_HaltChannel(-1);
        close_music();
        FreeSamples();
        if (m_system_chunk)
            Mix_FreeChunk(m_system_chunk);
        Mix_CloseAudio();
        Mix_Quit();
    }
    if (m_sdl_started)
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    if (m_owner)
        g_taken = false;
}

std::chrono::steady_clock::time_point SdlAudioBackend::Now() const
{
    return m_options.clock ? m_options.clock() : std::chrono::steady_clock::now();
}

bool SdlAudioBackend::EnsureMixer()
{
    if (m_mixer_open)
        return true;
    if (!m_owner)
        return false;
    if (m_open_failed && Now() < m_retry_at)
        return false; // still backing off: the sound is skipped
    return TryOpenMixer();
}

bool SdlAudioBackend::TryOpenMixer()
{
    ++m_open_attempts;
    if (!m_sdl_started) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            NoteOpenFailure(std::string("音频初始化失败:") + SDL_GetError());
            return false;
        }
        m_sdl_started = true;
    }
    Mix_Init(MIX_INIT_MP3 | MIX_INIT_OGG);
    if (Mix_OpenAudio(kFrequency, AUDIO_S16SYS, 2, kChunkFrames) != 0) {
        NoteOpenFailure(std::string("音频设备打开失败:") + Mix_GetError());
        // Shut SDL's audio down until the next attempt: its driver may keep a thread busy.
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        m_sdl_started = false;
        return false;
    }
    m_mixer_open = true;
    m_channels = Mix_AllocateChannels(1);
    Mix_ReserveChannels(1); // channel 0 is the system channel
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
        m_music = Mix_LoadMUS_RW(
            SDL_RWFromConstMem(m_music_bytes.data(), static_cast<int>(m_music_bytes.size())), 1);
    }
    if (!m_music) {
        m_music_bytes.clear();
        engine::WriteDailyLog("音乐文件%s无法播放:%s", path.c_str(), Mix_GetError());
        return -1;
    }
    const double seconds = Mix_MusicDuration(m_music);
    return seconds > 0 ? static_cast<std::int64_t>(std::llround(seconds * 1000.0)) : 0;
}

void SdlAudioBackend::play_music()
{
    if (m_music && Mix_PlayMusic(m_music, 1) != 0)
        engine::WriteDailyLog("音乐播放失败:%s", Mix_GetError());
}

void SdlAudioBackend::rewind_music()
{
    if (m_music)
        Mix_RewindMusic();
}

void SdlAudioBackend::close_music()
{
    if (!m_music)
        return;
    Mix_HaltMusic();
    Mix_FreeMusic(m_music);
    m_music = nullptr;
    m_music_bytes.clear();
}

engine::MusicMode SdlAudioBackend::music_mode() const
{
    if (!m_music)
        return engine::MusicMode::NotOpen;
    if (Mix_PausedMusic())
        return engine::MusicMode::Paused;
    return Mix_PlayingMusic() ? engine::MusicMode::Playing : engine::MusicMode::Stopped;
}

// ---- system channel ----

bool SdlAudioBackend::SystemSoundPlaying() const
{
    return m_mixer_open && Mix_Playing(kSystemChannel) != 0;
}

bool SdlAudioBackend::PlaySystemChunk(Mix_Chunk* chunk)
{
    // The current sound is cut off (its chunk freed only once the channel has let go of it).
    Mix_HaltChannel(kSystemChannel);
    if (m_system_chunk)
        Mix_FreeChunk(m_system_chunk);
    m_system_chunk = chunk;
    return Mix_PlayChannel(kSystemChannel, chunk, 0) == kSystemChannel;
}

bool SdlAudioBackend::play_system_sound_file(const std::string& path, bool no_stop)
{
    if (!EnsureMixer() || (no_stop && SystemSoundPlaying()))
        return false;
    Mix_Chunk* chunk = LoadChunkFile(path);
    if (!chunk) {
        engine::WriteDailyLog("音效文件%s无法播放:%s", path.c_str(), Mix_GetError());
        return false;
    }
    return PlaySystemChunk(chunk);
}

bool SdlAudioBackend::play_system_sound_memory(std::span<const std::uint8_t> bytes, bool no_stop)
{
    if (!EnsureMixer() || (no_stop && SystemSoundPlaying()) || bytes.empty())
        return false;
    Mix_Chunk* chunk = Mix_LoadWAV_RW(SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())), 1);
    if (!chunk) {
        engine::WriteDailyLog("音效无法播放:%s", Mix_GetError());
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
            Mix_HaltChannel(sample->first_channel + v);
        Mix_FreeChunk(sample->chunk);
    }
    m_samples.clear();
}

void SdlAudioBackend::close_device()
{
    if (!m_mixer_open)
        return;
    FreeSamples();
    m_channels = Mix_AllocateChannels(1);
    m_bank_open = false;
}

engine::SampleHandle SdlAudioBackend::AddSample(Mix_Chunk* chunk, int voices)
{
    if (!chunk)
        return 0;
    voices = std::clamp(voices, 1, kMaxVoices);
    if (static_cast<int>(m_samples.size()) >= kMaxSamples) {
        engine::WriteLogText("音效样本过多,已拒绝");
        Mix_FreeChunk(chunk);
        return 0;
    }
    auto sample = std::make_unique<Sample>();
    sample->chunk = chunk;
    sample->first_channel = m_channels;
    sample->voices = VoicePool(voices);
    m_channels = Mix_AllocateChannels(m_channels + voices);
    const auto handle = static_cast<engine::SampleHandle>(m_samples.size() + 1);
    Mix_GroupChannels(sample->first_channel, sample->first_channel + voices - 1, static_cast<int>(handle));
    m_samples.push_back(std::move(sample));
    return handle;
}

engine::SampleHandle SdlAudioBackend::load_sample_file(const std::string& path, int voices)
{
    if (!m_bank_open)
        return 0;
    return AddSample(LoadChunkFile(path), voices);
}

engine::SampleHandle SdlAudioBackend::load_sample_memory(std::span<const std::uint8_t> bytes, int voices)
{
    if (!m_bank_open || bytes.empty())
        return 0;
    return AddSample(Mix_LoadWAV_RW(SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())), 1),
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
    const int voice = sample.voices.Choose([first](int v) { return Mix_Playing(first + v) != 0; });
    Mix_HaltChannel(first + voice);
    Mix_PlayChannel(first + voice, sample.chunk, 0);
}

std::pair<int, int> SdlAudioBackend::VoiceChannels(engine::SampleHandle handle) const
{
    const Sample* sample = Find(handle);
    return sample ? std::make_pair(sample->first_channel, sample->voices.Size()) : std::make_pair(-1, 0);
}

} // namespace media
