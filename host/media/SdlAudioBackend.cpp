#include "host/media/SdlAudioBackend.h"

#include "engine/base/EngineLog.h"
#include "host/media/SdlMixerLibrary.h"
#include "platform/FileSystem.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <utility>

namespace media {

// One attempt to open the device, shared by the object that asked and the thread that makes it:
// the thread writes the outcome and then sets `answered`; the object reads it only after that.
struct DeviceOpening
{
    std::mutex lock;
    std::condition_variable changed;
    bool answered { false };  // the outcome below is set
    bool ended { false };     // the thread touches SDL no more
    bool abandoned { false }; // the object has gone: the thread hands SDL's audio back itself
    std::function<void()> before_driver_start;
    std::function<void()> before_driver_shutdown;
    const SdlMixerApi* sdl { nullptr };
    bool sdl_started { false };
    bool opened { false };
    int channels { 1 };
    std::string error; // empty when the mixer opened
};

namespace {

// Whether a device object holds SDL's audio (or an abandoned attempt still does).
std::atomic<bool> g_taken { false };

constexpr int kChunkFrames = 1024;
// Largest sound and music files read.
constexpr std::uint64_t kMaxSoundBytes = 32ull * 1024 * 1024;
constexpr std::uint64_t kMaxMusicBytes = 128ull * 1024 * 1024;

// A wave file named by a GBK path, read whole; empty when it cannot be read (logged here).
std::string ReadSoundFile(const std::string& path)
{
    platform::FileBytes file = platform::read_file(path, kMaxSoundBytes);
    if (!file.ok() || file.bytes.empty()) {
        engine::WriteDailyLog("音效文件%s无法读取", path.c_str());
        return {};
    }
    return std::move(file.bytes);
}

Mix_Chunk* DecodeChunk(const SdlMixerApi& sdl, const void* bytes, std::size_t size)
{
    return sdl.Mix_LoadWAV_RW(sdl.SDL_RWFromConstMem(bytes, static_cast<int>(size)), 1);
}

// The attempt's work: SDL loaded and its audio started when they are not yet, the mixer opened.
// A failure shuts SDL's audio down again before the thread ends, once the outcome is answered.
void OpenDevice(DeviceOpening& opening)
{
    std::string error;
    const SdlMixerApi* sdl = opening.sdl;
    bool started = opening.sdl_started;
    bool opened = false;
    bool shut_down = false;
    int channels = 1;
    if (!sdl) {
        std::string why;
        sdl = LoadSdlMixer(why);
        if (!sdl)
            error = "音频库无法载入:" + why;
    }
    if (sdl && !started) {
        // SDL's own SIGINT and SIGTERM handlers would turn them into events that nobody reads, and
        // the program would no longer end when it is asked to.
        sdl->SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        if (opening.before_driver_start)
            opening.before_driver_start();
        if (sdl->SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
            error = std::string("音频初始化失败:") + sdl->SDL_GetError();
        else
            started = true;
    }
    if (started) {
        sdl->Mix_Init(MIX_INIT_MP3 | MIX_INIT_OGG);
        if (sdl->Mix_OpenAudio(SdlAudioBackend::kFrequency, AUDIO_S16SYS, 2, kChunkFrames) != 0) {
            error = std::string("音频设备打开失败:") + sdl->SDL_GetError();
            // SDL's audio is shut down until the next attempt: its driver may keep a thread busy.
            started = false;
            shut_down = true;
        } else {
            opened = true;
            channels = sdl->Mix_AllocateChannels(1);
            sdl->Mix_ReserveChannels(1); // channel 0 is the system channel
        }
    }
    {
        std::lock_guard hold(opening.lock);
        opening.sdl = sdl;
        opening.sdl_started = started;
        opening.opened = opened;
        opening.channels = channels;
        opening.error = error;
        opening.answered = true;
    }
    opening.changed.notify_all();
    if (shut_down) {
        // SDL waits here for its device watch, which looks for new devices only every tenth of a
        // second: the object goes on meanwhile, and joins this thread before SDL is tried again.
        if (opening.before_driver_shutdown)
            opening.before_driver_shutdown();
        sdl->Mix_Quit();
        sdl->SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

// The thread of one attempt. An attempt that the object left to itself hands SDL's audio back when
// it ends at last; no log is written then, since the program may be past its log's end.
void RunOpening(const std::shared_ptr<DeviceOpening>& opening)
{
    OpenDevice(*opening);
    const SdlMixerApi* sdl = opening->sdl;
    bool abandoned = false;
    {
        std::lock_guard hold(opening->lock);
        abandoned = opening->abandoned;
        opening->ended = !abandoned;
    }
    opening->changed.notify_all();
    if (abandoned) {
        if (opening->opened) {
            sdl->Mix_CloseAudio();
            sdl->Mix_Quit();
        }
        if (opening->sdl_started)
            sdl->SDL_QuitSubSystem(SDL_INIT_AUDIO);
        g_taken = false;
    }
    // SDL keeps an error text per thread, freed only for threads it made itself.
    if (sdl)
        sdl->SDL_TLSCleanup();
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
    if (!EndAttempt())
        return; // the attempt that still runs holds SDL's audio now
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

bool SdlAudioBackend::EndAttempt()
{
    if (!m_opening_thread.joinable())
        return true;
    bool ended = false;
    bool answered = false;
    {
        std::unique_lock hold(m_opening->lock);
        ended = m_opening->changed.wait_for(hold, kOpenWait, [this] { return m_opening->ended; });
        m_opening->abandoned = !ended;
        answered = m_opening->answered;
    }
    if (!ended) {
        // An attempt that has answered still runs only for the shut-down of a failed open.
        engine::WriteLogText(answered ? "音频设备仍在关闭,程序不再等待" : "音频设备仍未打开,程序不再等待");
        m_opening_thread.detach();
        return false;
    }
    m_opening_thread.join();
    if (!m_outcome_taken)
        TakeOutcome(*m_opening);
    return true;
}

std::chrono::steady_clock::time_point SdlAudioBackend::Now() const
{
    return m_options.clock ? m_options.clock() : std::chrono::steady_clock::now();
}

void SdlAudioBackend::OpenInBackground()
{
    // The first attempt: the library's loading and the driver's start (a sound server looked for,
    // the devices listed) take their time, which the program spends on other work meanwhile.
    if (!m_owner || m_open_attempts > 0)
        return;
    StartAttempt();
}

void SdlAudioBackend::StartAttempt()
{
    ++m_open_attempts;
    auto opening = std::make_shared<DeviceOpening>();
    opening->before_driver_start = m_options.before_driver_start;
    opening->before_driver_shutdown = m_options.before_driver_shutdown;
    opening->sdl = m_sdl;
    opening->sdl_started = m_sdl_started;
    try {
        m_opening_thread = std::thread([opening] { RunOpening(opening); });
    } catch (const std::system_error& e) {
        NoteOpenFailure(std::string("音频线程无法启动:") + e.what());
        return;
    }
    m_opening = std::move(opening);
    m_outcome_taken = false;
}

bool SdlAudioBackend::JoinEnded(bool wait)
{
    if (!m_opening_thread.joinable())
        return true;
    {
        std::unique_lock hold(m_opening->lock);
        const auto ended = [this] { return m_opening->ended; };
        if (!wait || m_waited_out) {
            if (!ended())
                return false;
        } else if (!m_opening->changed.wait_for(hold, kOpenWait, ended)) {
            // A shut-down that has kept the program waiting once is not waited for again.
            engine::WriteLogText("音频设备" + std::to_string(kOpenWait.count()) + "秒内未能关闭,暂无声音");
            m_waited_out = true;
            return false;
        }
    }
    m_opening_thread.join();
    return true;
}

bool SdlAudioBackend::Collect(bool wait)
{
    if (m_outcome_taken)
        return true;
    {
        std::unique_lock hold(m_opening->lock);
        const auto answered = [this] { return m_opening->answered; };
        if (wait && !m_waited_out && !m_opening->changed.wait_for(hold, kOpenWait, answered)) {
            // A device that has kept the program waiting once is not waited for again.
            engine::WriteLogText("音频设备" + std::to_string(kOpenWait.count()) + "秒内未能打开,暂无声音");
            m_waited_out = true;
        }
        if (!answered())
            return false;
    }
    TakeOutcome(*m_opening);
    return true;
}

void SdlAudioBackend::TakeOutcome(const DeviceOpening& opening)
{
    // The thread has answered and writes the outcome no more.
    m_outcome_taken = true;
    m_sdl = opening.sdl;
    m_sdl_started = opening.sdl_started;
    if (!opening.error.empty()) {
        NoteOpenFailure(opening.error);
        return;
    }
    m_mixer_open = true;
    m_channels = opening.channels;
    if (m_open_failed || m_waited_out)
        engine::WriteLogText("音频设备已打开");
    m_open_failed = false;
    m_open_error.clear();
    ReadyPendingSamples();
}

bool SdlAudioBackend::EnsureMixer()
{
    if (!m_owner || !Collect(true))
        return false;
    if (m_mixer_open)
        return true;
    if (m_open_failed && Now() < m_retry_at)
        return false; // still backing off: the sound is skipped
    if (!JoinEnded(true))
        return false; // the last failure's shut-down still runs
    StartAttempt();
    return Collect(true) && m_mixer_open;
}

bool SdlAudioBackend::MixerOpen()
{
    Collect(false);
    return m_mixer_open;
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
        return kNoDevice;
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

bool SdlAudioBackend::SystemSoundPlaying()
{
    return MixerOpen() && m_sdl->Mix_Playing(kSystemChannel) != 0;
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
    const std::string bytes = ReadSoundFile(path);
    Mix_Chunk* chunk = bytes.empty() ? nullptr : DecodeChunk(*m_sdl, bytes.data(), bytes.size());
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
    Mix_Chunk* chunk = DecodeChunk(*m_sdl, bytes.data(), bytes.size());
    if (!chunk) {
        engine::WriteDailyLog("音效无法播放:%s", m_sdl->SDL_GetError());
        return false;
    }
    return PlaySystemChunk(chunk);
}

// ---- sample bank ----

bool SdlAudioBackend::open_device()
{
    // While an attempt still runs the bank is open all the same: its samples wait for the mixer.
    m_bank_open = EnsureMixer() || !m_outcome_taken;
    return m_bank_open;
}

void SdlAudioBackend::FreeSamples()
{
    for (const auto& sample : m_samples) {
        if (!sample->chunk)
            continue;
        for (int v = 0; v < sample->voices.Size(); ++v)
            m_sdl->Mix_HaltChannel(sample->first_channel + v);
        m_sdl->Mix_FreeChunk(sample->chunk);
    }
    m_samples.clear();
}

void SdlAudioBackend::close_device()
{
    FreeSamples();
    m_bank_open = false;
    if (m_mixer_open)
        m_channels = m_sdl->Mix_AllocateChannels(1);
}

engine::SampleHandle SdlAudioBackend::AddSample(std::string bytes, int voices)
{
    if (bytes.empty())
        return 0;
    if (static_cast<int>(m_samples.size()) >= kMaxSamples) {
        engine::WriteLogText("音效样本过多,已拒绝");
        return 0;
    }
    auto sample = std::make_unique<Sample>();
    sample->bytes = std::move(bytes);
    sample->voices = VoicePool(std::clamp(voices, 1, kMaxVoices));
    m_samples.push_back(std::move(sample));
    const auto handle = static_cast<engine::SampleHandle>(m_samples.size());
    if (m_mixer_open && !ReadySample(*m_samples.back(), handle)) {
        m_samples.pop_back();
        return 0;
    }
    return handle;
}

// The sample decoded and given its voices (mixer channels, grouped by its handle).
bool SdlAudioBackend::ReadySample(Sample& sample, engine::SampleHandle handle)
{
    sample.chunk = DecodeChunk(*m_sdl, sample.bytes.data(), sample.bytes.size());
    sample.bytes.clear();
    if (!sample.chunk)
        return false;
    const int voices = sample.voices.Size();
    sample.first_channel = m_channels;
    m_channels = m_sdl->Mix_AllocateChannels(m_channels + voices);
    m_sdl->Mix_GroupChannels(sample.first_channel, sample.first_channel + voices - 1,
                             static_cast<int>(handle));
    return true;
}

void SdlAudioBackend::ReadyPendingSamples()
{
    for (std::size_t i = 0; i < m_samples.size(); ++i) {
        Sample& sample = *m_samples[i];
        if (!sample.chunk && !sample.bytes.empty() &&
            !ReadySample(sample, static_cast<engine::SampleHandle>(i + 1)))
            engine::WriteDailyLog("音效样本无法解码:%s", m_sdl->SDL_GetError());
    }
}

engine::SampleHandle SdlAudioBackend::load_sample_file(const std::string& path, int voices)
{
    if (!m_bank_open)
        return 0;
    return AddSample(ReadSoundFile(path), voices);
}

engine::SampleHandle SdlAudioBackend::load_sample_memory(std::span<const std::uint8_t> bytes, int voices)
{
    if (!m_bank_open || bytes.empty())
        return 0;
    return AddSample(std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()), voices);
}

const SdlAudioBackend::Sample* SdlAudioBackend::Find(engine::SampleHandle sample) const
{
    if (sample == 0 || sample > m_samples.size())
        return nullptr;
    return m_samples[sample - 1].get();
}

void SdlAudioBackend::play_sample(engine::SampleHandle handle)
{
    if (!Find(handle) || !m_bank_open)
        return;
    Sample& sample = *m_samples[handle - 1];
    // A sample that still waits for the mixer is a need like any other sound: once the back-off has
    // passed it tries the device again, and an open mixer makes it ready.
    const bool waiting = !sample.chunk && !sample.bytes.empty();
    if (!(waiting ? EnsureMixer() : MixerOpen()))
        return;
    if (!sample.chunk)
        return; // its sound could not be decoded
    const int first = sample.first_channel;
    const SdlMixerApi* sdl = m_sdl;
    const int voice = sample.voices.Choose([sdl, first](int v) { return sdl->Mix_Playing(first + v) != 0; });
    m_sdl->Mix_HaltChannel(first + voice);
    m_sdl->Mix_PlayChannel(first + voice, sample.chunk, 0);
}

std::pair<int, int> SdlAudioBackend::VoiceChannels(engine::SampleHandle handle) const
{
    const Sample* sample = Find(handle);
    if (!sample || !sample->chunk)
        return { -1, 0 };
    return { sample->first_channel, sample->voices.Size() };
}

} // namespace media
