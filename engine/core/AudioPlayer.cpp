/*
 * Plays one piece of looping music and short effects through the current audio backend, which is
 * fetched anew at each use. Music goes from OpenMusic to PlayMusic, after which regular PollMusic
 * calls restart it when it has stopped. Effects take one of two routes, chosen by m_bass_on:
 * samples found or loaded through the resource manager, or sound files handed to the system
 * channel. The opened, playing and loop flags tie the music calls together, so playing or
 * rewinding does nothing until an open has succeeded.
 */
#include "engine/core/AudioPlayer.h"

#include "engine/audio/ProgramSounds.h"
#include "engine/base/AssetPath.h"
#include "engine/base/EngineLog.h"
#include "engine/base/FilePaths.h"
#include "engine/resources/ResourceManager.h"
#include "platform/FileSystem.h"
#include "platform/Gbk.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace engine {

namespace {

// A GBK path from the game, found without regard to case.
std::string DiskName(std::string_view gbk_path)
{
    return ResolveAssetPath(gbk_path);
}

// Adds no separator, so the directory must bring its own at the end. The result is limited to 259
// bytes, one less than kPathBytes.
std::string Joined(std::string_view dir, std::string_view name)
{
    return gbk::cut(std::string(dir) + std::string(name), AudioPlayer::kPathBytes - 1);
}

} // namespace

ResourceManager& AudioPlayer::Resources() const
{
    return m_resources ? *m_resources : ResourceManager::Instance();
}

int AudioPlayer::SetSoundDir(std::string_view dir)
{
    m_sound_dir = gbk::cut(dir, kPathBytes - 1);
    return static_cast<int>(m_sound_dir.size()) + 1;
}

// ---- music ----

void AudioPlayer::OpenMusic(std::string_view name)
{
    // Must come first: MciOpen returns at once while m_opened is set, so the new path would be
    // stored but never opened.
    CloseMusic();
    m_music_path = Joined(m_sound_dir, name);
    MciOpen();
}

int AudioPlayer::MciOpen()
{
    if (m_opened)
        return 1;
    AudioBackend* device = GetAudioBackend();
    if (!device)
        return 0;
    const std::int64_t length = device->open_music(DiskName(m_music_path));
    // Tested ahead of the general negative check so that a closed device gets its own log message.
    if (length == AudioBackend::kNoDevice) {
        WriteDailyLog("音乐%s没有播放:音频设备没有打开", m_music_path.c_str());
        return 0;
    }
    if (length < 0) {
        WriteDailyLog("音乐%s打开失败", m_music_path.c_str());
        return 0;
    }
    m_opened = true;
    // The length is 64-bit and the return value is int, so longer lengths are capped at INT32_MAX.
    return static_cast<int>(std::min<std::int64_t>(length, INT32_MAX));
}

// Looping is switched on with every start, and the countdown restarts, so the first state query
// comes a full poll interval later.
void AudioPlayer::PlayMusic()
{
    AudioBackend* device = GetAudioBackend();
    if (!m_opened || !device)
        return;
    device->play_music();
    m_playing = true;
    m_loop = true;
    m_poll_countdown = m_poll_interval;
}

void AudioPlayer::CloseMusic()
{
    if (!m_opened)
        return;
    // The flags below are cleared even when the device has gone, so the player does not go on
    // believing that music is open.
    if (AudioBackend* device = GetAudioBackend())
        device->close_music();
    m_playing = false;
    m_opened = false;
    m_loop = false;
}

int AudioPlayer::RewindMusic()
{
    AudioBackend* device = GetAudioBackend();
    if (!m_opened || !device)
        return kNotOpen;
    device->rewind_music();
    return 0;
}

void AudioPlayer::PollMusic(int ticks)
{
    if (!m_playing || !m_loop)
        return;
    ticks = std::max(ticks, 1);
    // With interval 100 and single ticks, 100 calls count down to 0 and the 101st asks the device.
    // With 16 ticks a call, 100 falls to 4 after six calls and the seventh asks; the remainder is
    // dropped.
    if (m_poll_countdown >= ticks) {
        m_poll_countdown -= ticks;
        return;
    }
    m_poll_countdown = m_poll_interval;
    AudioBackend* device = GetAudioBackend();
    const MusicMode mode = device ? device->music_mode() : MusicMode::NotOpen;
    m_last_status = mode == MusicMode::NotOpen ? kNotOpen : 0;
    if (mode != MusicMode::Stopped)
        return;
    m_playing = false;
    // The rewind precedes playing so that the music starts again from its beginning. PlayMusic
    // then sets the playing flag again and reloads the countdown.
    RewindMusic();
    PlayMusic();
}

// ---- effects ----

int AudioPlayer::EnableBass()
{
    // When loading gives 0 the flag is left as it was, so a player that was not using samples
    // stays on the system channel.
    const int library = Resources().LoadBass();
    if (library)
        m_bass_on = true;
    return library;
}

void AudioPlayer::DisableBass()
{
    // Changes only the player's route; nothing is unloaded here, and later effects go to the
    // system channel.
    m_bass_on = false;
}

void AudioPlayer::PlaySystemFile(const std::string& gbk_path) const
{
    AudioBackend* device = GetAudioBackend();
    if (!device)
        return;
    const std::string file = DiskName(gbk_path);
    if (!platform::is_file(file)) {
        WriteDailyLog("音效%s不存在", gbk_path.c_str());
        return;
    }
    // Asynchronous, and no stop: a sound still playing is not cut off.
    device->play_system_sound_file(file, true);
}

void AudioPlayer::PlaySoundFile(std::string_view path)
{
    if (m_mute)
        return;
    if (m_bass_on) {
        // A sample that cannot be had is dropped, not retried through the system channel. Handle 0
        // means no sample.
        if (SampleHandle sample = GetSample(path))
            PlaySample(sample);
        return;
    }
    PlaySystemFile(std::string(path));
}

// PlaySoundFile does the mute test and picks the route, so a directory effect behaves like one
// given by its full path.
void AudioPlayer::PlaySoundInDir(std::string_view name)
{
    PlaySoundFile(Joined(m_sound_dir, name));
}

void AudioPlayer::PlaySoundRes(std::int32_t id, std::string_view type)
{
    if (m_mute)
        return;
    if (m_bass_on) {
        if (SampleHandle sample = GetResSample(id, type))
            PlaySample(sample);
        return;
    }
    // A program resource by its id; the type is not passed on.
    AudioBackend* device = GetAudioBackend();
    if (!device)
        return;
    // Only the id picks the file on this route, so two types with the same id play the same sound.
    const std::string file = ProgramSoundFile(id);
    if (!platform::is_file(file)) {
        WriteDailyLog("系统音效%d不存在", id);
        return;
    }
    device->play_system_sound_file(file, true);
}

SampleHandle AudioPlayer::GetSample(std::string_view name)
{
    if (!m_bass_on)
        return 0;
    ResourceManager& resources = Resources();
    // Looks for the name before loading, so a sample the manager already holds is reused.
    if (SampleHandle sample = resources.FindSample(name))
        return sample;
    return resources.LoadSample(name);
}

SampleHandle AudioPlayer::GetResSample(std::int32_t id, std::string_view type)
{
    if (!m_bass_on)
        return 0;
    char key[kPathBytes];
    // The key carries both id and type, so equal ids of different types are cached apart: id 5
    // with type WAVE gives "系统音效5WAVE.sound". snprintf cuts a longer key at 259 bytes.
    std::snprintf(key, sizeof key, "系统音效%d%s%s", id, std::string(type).c_str(), ".sound");
    ResourceManager& resources = Resources();
    if (SampleHandle sample = resources.FindSample(key))
        return sample;
    return resources.LoadSampleRes(id, key, type);
}

void AudioPlayer::PlaySample(SampleHandle sample)
{
    // The device has one sample interface: a new playback from the start on a free voice, or on
    // the one that has run longest.
    if (AudioBackend* device = GetAudioBackend(); device && sample != 0)
        device->play_sample(sample);
}

// May run more than once, as the destructor calls it too: with no music open CloseMusic returns at
// once, and the flag is just cleared again.
void AudioPlayer::Stop()
{
    CloseMusic();
    DisableBass();
}

} // namespace engine
