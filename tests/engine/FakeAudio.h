#pragma once
// A sound device for tests: installs itself as the engine's device for its lifetime and records
// what it is asked. Music opens unless its path is listed as missing and answers the mode it is
// given; the system channel refuses a no-stop sound while `busy`; samples load unless their path
// is listed as failing, and get handles 1, 2, 3, …

#include "engine/audio/AudioBackend.h"

#include <set>
#include <string>
#include <vector>

namespace enginetest {

class FakeAudio final : public engine::AudioBackend
{
public:
    FakeAudio() { engine::SetAudioBackend(this); }
    ~FakeAudio() override { engine::SetAudioBackend(nullptr); }

    struct SystemSound
    {
        std::string what; // the path, or "memory"
        bool no_stop;
        bool started;
    };
    struct SampleLoad
    {
        std::string what; // "file:<path>" or "memory:<size>"
        int voices;
    };

    // music
    std::int64_t music_length { 4000 };
    std::set<std::string> missing;
    engine::MusicMode mode { engine::MusicMode::Playing };
    std::vector<std::string> music_calls;
    int mode_queries { 0 };
    // system channel
    bool busy { false };
    std::vector<SystemSound> system_sounds;
    // samples
    bool device_ok { true };
    int device_opens { 0 };
    int device_closes { 0 };
    std::set<std::string> failing;
    std::vector<SampleLoad> loads;
    std::vector<engine::SampleHandle> plays;

    std::int64_t open_music(const std::string& path) override
    {
        music_calls.push_back("open:" + path);
        m_open = device_ok && missing.count(path) == 0;
        if (!device_ok)
            return kNoDevice;
        return m_open ? music_length : -1;
    }
    void play_music() override { music_calls.push_back("play"); }
    void rewind_music() override { music_calls.push_back("rewind"); }
    void close_music() override
    {
        music_calls.push_back("close");
        m_open = false;
    }
    engine::MusicMode music_mode() const override
    {
        ++const_cast<FakeAudio*>(this)->mode_queries;
        return m_open ? mode : engine::MusicMode::NotOpen;
    }

    bool play_system_sound_file(const std::string& path, bool no_stop) override
    {
        return System(path, no_stop);
    }
    bool play_system_sound_memory(std::span<const std::uint8_t>, bool no_stop) override
    {
        return System("memory", no_stop);
    }

    bool open_device() override
    {
        ++device_opens;
        return device_ok;
    }
    void close_device() override { ++device_closes; }
    engine::SampleHandle load_sample_file(const std::string& path, int voices) override
    {
        loads.push_back(SampleLoad { "file:" + path, voices });
        return failing.count(path) ? 0 : ++m_next;
    }
    engine::SampleHandle load_sample_memory(std::span<const std::uint8_t> bytes, int voices) override
    {
        loads.push_back(SampleLoad { "memory:" + std::to_string(bytes.size()), voices });
        return ++m_next;
    }
    void play_sample(engine::SampleHandle sample) override { plays.push_back(sample); }

private:
    bool System(const std::string& what, bool no_stop)
    {
        const bool started = !(no_stop && busy);
        system_sounds.push_back(SystemSound { what, no_stop, started });
        return started;
    }

    bool m_open { false };
    engine::SampleHandle m_next { 0 };
};

} // namespace enginetest
