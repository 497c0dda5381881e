#pragma once
// The engine's sound: one piece of background music, looped by polling its state, and short
// effects — sound files, sound files in the current sound directory and the program's own wave
// sounds. Effects go through the sample library when it is on (samples cached by name, three
// voices each), else through the system channel, where an effect does not cut off one that is
// still playing. Sound goes to the process-wide sound device; without one nothing plays.
//
// A member of the engine core, which gives it its defaults; the core's end stops it (music
// closed, sample library off for the player). User-interface thread only. A music or sound file
// that is missing or cannot be decoded is logged and skipped.

#include "engine/audio/AudioBackend.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace engine {

class ResourceManager;

class AudioPlayer
{
public:
    static constexpr std::size_t kPathBytes = 260;
    static constexpr int kDefaultVolume = 50;
    static constexpr int kDefaultPollInterval = 100;
    // What the mode query answers when no music is open.
    static constexpr int kNotOpen = 263;

    // The resource manager that keeps the sample library; the process-wide one when null.
    explicit AudioPlayer(ResourceManager* resources = nullptr) : m_resources(resources) {}
    ~AudioPlayer() { Stop(); }
    AudioPlayer(const AudioPlayer&) = delete;
    AudioPlayer& operator=(const AudioPlayer&) = delete;

    // The prefix of music and directory effects (GBK, at most 259 bytes); its length + 1.
    int SetSoundDir(std::string_view dir);

    // Music: sound directory + name. Opening closes any music first.
    void OpenMusic(std::string_view name);
    // The music's length in ms; when already open, the opened flag.
    int MciOpen();
    void PlayMusic();
    void CloseMusic();
    int RewindMusic();
    // Once per engine tick: every poll interval + 1 ticks the music's state is asked, and music
    // that has stopped (and only that) is rewound and played again. `ticks` is how many ticks of
    // the engine's 1 ms render timer the call stands for (the timer sleeps between frames).
    void PollMusic(int ticks = 1);

    // The sample library for effects.
    int EnableBass();
    void DisableBass();

    void PlaySoundFile(std::string_view path);
    void PlaySoundInDir(std::string_view name);
    void PlaySoundRes(std::int32_t id, std::string_view type);
    SampleHandle GetSample(std::string_view name);
    SampleHandle GetResSample(std::int32_t id, std::string_view type);
    void PlaySample(SampleHandle sample);

    // Engine shutdown: music closed, the sample library off for the player.
    void Stop();

    bool IsOpened() const { return m_opened; }
    bool IsPlaying() const { return m_playing; }
    bool IsLooping() const { return m_loop; }
    // Whether PollMusic has music to keep looping (it counts its calls down to the next query).
    bool PollsMusic() const { return m_playing && m_loop; }
    bool IsBassOn() const { return m_bass_on; }
    bool IsMuted() const { return m_mute; }
    int GetVolume() const { return m_volume; }
    int GetPollInterval() const { return m_poll_interval; }
    int GetPollCountdown() const { return m_poll_countdown; }
    int GetLastStatus() const { return m_last_status; }
    const std::string& GetSoundDir() const { return m_sound_dir; }
    const std::string& GetMusicPath() const { return m_music_path; }

private:
    ResourceManager& Resources() const;
    void PlaySystemFile(const std::string& gbk_path) const;

    ResourceManager* m_resources { nullptr };
    bool m_opened { false };
    bool m_playing { false };
    bool m_loop { false };
    int m_volume { kDefaultVolume };
    int m_poll_interval { kDefaultPollInterval };
    int m_poll_countdown { 0 };
    int m_last_status { 0 };
    bool m_mute { false }; // nothing in the program sets it
    std::string m_music_path;
    std::string m_sound_dir;
    bool m_bass_on { false };
};

} // namespace engine
