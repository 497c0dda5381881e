// The SDL2_mixer sound device on SDL's own drivers: "dummy" (real-time, no output) for the
// voices, the system channel and music, and "disk" once, whose written samples must carry the
// tone that was played. Waits are on SDL's channel-finished and music-finished hooks. A device
// that cannot be opened is made with the "disk" driver writing into a missing folder.

#include "host/media/SdlAudioBackend.h"
#include "host/media/VoicePool.h"

#include "engine/audio/ProgramSounds.h"
#include "engine/core/AudioPlayer.h"
#include "engine/resources/ResourceManager.h"
#include "tests/engine/RecordingLog.h"

#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace media;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// 16-bit mono PCM at 44100 Hz: a sine of `frequency` Hz for `ms` milliseconds.
std::vector<std::uint8_t> Wav(int ms, double frequency)
{
    const int frames = 44100 * ms / 1000;
    std::vector<std::uint8_t> out;
    out.reserve(44 + static_cast<std::size_t>(frames) * 2);
    auto u32 = [&out](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    auto u16 = [&out](std::uint16_t v) {
        out.push_back(static_cast<std::uint8_t>(v));
        out.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    auto text = [&out](const char* s) {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<std::uint8_t>(s[i]));
    };
    text("RIFF");
    u32(36 + frames * 2);
    text("WAVE");
    text("fmt ");
    u32(16);
    u16(1);
    u16(1);
    u32(44100);
    u32(88200);
    u16(2);
    u16(16);
    text("data");
    u32(frames * 2);
    for (int i = 0; i < frames; ++i)
        u16(static_cast<std::uint16_t>(
            static_cast<std::int16_t>(20000 * std::sin(2 * M_PI * frequency * i / 44100))));
    return out;
}

// What SDL's hooks report, and a wait on it.
struct Hooks
{
    static inline std::mutex mutex;
    static inline std::condition_variable changed;
    static inline std::vector<int> finished_channels;
    static inline int music_ends = 0;

    static void Install()
    {
        std::lock_guard lock(mutex);
        finished_channels.clear();
        music_ends = 0;
        Mix_ChannelFinished([](int channel) {
            std::lock_guard inner(mutex);
            finished_channels.push_back(channel);
            changed.notify_all();
        });
        Mix_HookMusicFinished([] {
            std::lock_guard inner(mutex);
            ++music_ends;
            changed.notify_all();
        });
    }
    template <typename Pred> static bool WaitFor(Pred pred, std::chrono::milliseconds limit = 3000ms)
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, limit, pred);
    }
    static std::vector<int> Finished()
    {
        std::lock_guard lock(mutex);
        return finished_channels;
    }
};

struct SdlAudioTest : ::testing::Test
{
    enginetest::RecordingLog log;
    std::size_t Logged(const char* text) const
    {
        return static_cast<std::size_t>(
            std::count_if(log.lines.begin(), log.lines.end(),
                          [text](const std::string& l) { return l.find(text) != std::string::npos; }));
    }
    fs::path dir = fs::temp_directory_path() / ("quli-sdl-" + std::to_string(getpid()));

    SdlAudioTest()
    {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        fs::create_directories(dir);
    }
    ~SdlAudioTest() override
    {
        unsetenv("SDL_DISKAUDIOFILE");
        fs::remove_all(dir);
    }
    // SDL's disk driver, whose device opens only where its output file can be written.
    void UseDiskDevice(bool opens)
    {
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", (dir / (opens ? "out.raw" : "missing/out.raw")).c_str(), 1);
    }
    std::string Write(const std::string& name, const std::vector<std::uint8_t>& bytes)
    {
        const fs::path path = dir / name;
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        return path.string();
    }
};

TEST(VoicePool, AFreeVoiceElseTheOneStartedLongestAgo)
{
    VoicePool pool(3);
    std::vector<bool> busy(3, false);
    auto choose = [&] {
        const int v = pool.Choose([&busy](int voice) { return busy[static_cast<std::size_t>(voice)]; });
        busy[static_cast<std::size_t>(v)] = true;
        return v;
    };
    EXPECT_EQ(choose(), 0);
    EXPECT_EQ(choose(), 1);
    EXPECT_EQ(choose(), 2);
    EXPECT_EQ(choose(), 0); // all busy: 0 has run longest
    EXPECT_EQ(choose(), 1);
    busy[2] = false;
    EXPECT_EQ(choose(), 2); // a free one first
    EXPECT_EQ(choose(), 0);
    EXPECT_EQ(VoicePool(0).Size(), 1);
}

TEST_F(SdlAudioTest, SamplesHaveThreeVoicesAndTheOldestIsTakenOver)
{
    SdlAudioBackend device;
    ASSERT_TRUE(device.open_device());
    Hooks::Install();
    const engine::SampleHandle long_tone = device.load_sample_file(Write("tone.wav", Wav(2000, 440)), 3);
    ASSERT_NE(long_tone, 0u);
    const auto [first, voices] = device.VoiceChannels(long_tone);
    ASSERT_EQ(voices, 3);
    EXPECT_GT(first, SdlAudioBackend::kSystemChannel);
    for (int i = 0; i < 3; ++i)
        device.play_sample(long_tone);
    for (int v = 0; v < 3; ++v)
        EXPECT_TRUE(Mix_Playing(first + v)) << v;
    EXPECT_TRUE(Hooks::Finished().empty());
    device.play_sample(long_tone); // all three busy: the first playback is cut off and restarted
    EXPECT_EQ(Hooks::Finished(), std::vector<int> { first });
    device.play_sample(long_tone);
    EXPECT_EQ(Hooks::Finished(), (std::vector<int> { first, first + 1 }));
    EXPECT_FALSE(Mix_Playing(SdlAudioBackend::kSystemChannel));

    const engine::SampleHandle other = device.load_sample_memory(Wav(50, 880), 3);
    EXPECT_EQ(device.VoiceChannels(other).first, first + 3);
    EXPECT_EQ(device.load_sample_file((dir / "missing.wav").string(), 3), 0u);
    EXPECT_EQ(device.VoiceChannels(99).second, 0);
    device.play_sample(99); // nothing
    device.close_device();
    EXPECT_EQ(device.load_sample_memory(Wav(50, 880), 3), 0u); // the bank is closed
}

TEST_F(SdlAudioTest, TheSystemChannelKeepsAPlayingSoundUnlessToldToCutIt)
{
    SdlAudioBackend device;
    ASSERT_TRUE(device.open_device()); // the mixer is open from here on
    Hooks::Install();
    const std::string long_sound = Write("long.wav", Wav(2000, 330));
    const std::string short_sound = Write("short.wav", Wav(100, 660));
    ASSERT_TRUE(device.play_system_sound_file(long_sound, false));
    EXPECT_TRUE(device.SystemSoundPlaying()); // the call returned while the sound plays on
    EXPECT_FALSE(device.play_system_sound_file(short_sound, true)); // no stop: refused while busy
    EXPECT_TRUE(Hooks::Finished().empty());
    ASSERT_TRUE(device.play_system_sound_file(short_sound, false)); // cuts the long one off
    EXPECT_EQ(Hooks::Finished(), std::vector<int> { SdlAudioBackend::kSystemChannel });
    // The short sound ends long before the cut-off one would have.
    EXPECT_TRUE(Hooks::WaitFor([] { return Hooks::finished_channels.size() == 2; }, 1500ms));
    EXPECT_FALSE(device.SystemSoundPlaying());
    EXPECT_TRUE(device.play_system_sound_memory(Wav(100, 550), true)); // idle again: plays
    const std::string junk = Write("junk.wav", std::vector<std::uint8_t>(64, 7));
    EXPECT_FALSE(device.play_system_sound_file(junk, false));
    EXPECT_FALSE(device.play_system_sound_file((dir / "none.wav").string(), false));
    EXPECT_EQ(std::count_if(log.lines.begin(), log.lines.end(),
                            [](const std::string& l) { return l.find("无法播放") != std::string::npos; }),
              2);
}

TEST_F(SdlAudioTest, MusicPlaysStopsAndRestarts)
{
    SdlAudioBackend device;
    ASSERT_TRUE(device.open_device());
    Hooks::Install();
    EXPECT_EQ(device.music_mode(), engine::MusicMode::NotOpen);
    EXPECT_EQ(device.open_music((dir / "none.ogg").string()), -1);
    const std::int64_t length = device.open_music(Write("music.wav", Wav(300, 220)));
    EXPECT_NEAR(length, 300, 2);
    EXPECT_EQ(device.music_mode(), engine::MusicMode::Stopped);
    device.play_music();
    EXPECT_EQ(device.music_mode(), engine::MusicMode::Playing);
    ASSERT_TRUE(Hooks::WaitFor([] { return Hooks::music_ends == 1; }));
    EXPECT_EQ(device.music_mode(), engine::MusicMode::Stopped);
    device.rewind_music();
    device.play_music();
    EXPECT_EQ(device.music_mode(), engine::MusicMode::Playing);
    device.close_music();
    EXPECT_EQ(device.music_mode(), engine::MusicMode::NotOpen);
}

// The engine's player on the real device: program sounds through the sample library, and music
// looped by its polls.
TEST_F(SdlAudioTest, ThePlayerLoopsMusicAndPlaysProgramSounds)
{
    SdlAudioBackend device;
    engine::SetAudioBackend(&device);
    ASSERT_TRUE(device.open_device());
    Hooks::Install();
    Write("res/29000.wav", Wav(80, 1000));
    engine::SetProgramSoundFolder((dir / "res").string() + "/");
    engine::ResourceManager resources;
    {
        engine::AudioPlayer player(&resources);
        ASSERT_NE(player.EnableBass(), 0);
        player.PlaySoundRes(29000, "sound");
        player.PlaySoundRes(29000, "sound");
        EXPECT_EQ(resources.GetSoundCount(), 1u);
        const auto [first, voices] = device.VoiceChannels(1);
        EXPECT_EQ(voices, 3);
        EXPECT_TRUE(Mix_Playing(first) && Mix_Playing(first + 1));

        Write("sound/default.wav", Wav(200, 220));
        player.SetSoundDir((dir / "sound").string() + "/");
        player.OpenMusic("default.wav");
        player.PlayMusic();
        ASSERT_TRUE(Hooks::WaitFor([] { return Hooks::music_ends == 1; }));
        for (int i = 0; i < 101; ++i) // the 101st poll finds it stopped and plays it again
            player.PollMusic();
        EXPECT_EQ(device.music_mode(), engine::MusicMode::Playing);
        ASSERT_TRUE(Hooks::WaitFor([] { return Hooks::music_ends == 2; }));
    }
    EXPECT_EQ(device.music_mode(), engine::MusicMode::NotOpen); // the player closed it
    engine::SetProgramSoundFolder("");
    engine::SetAudioBackend(nullptr);
}

TEST_F(SdlAudioTest, TheDiskDriverWritesTheTonePlayed)
{
    setenv("SDL_AUDIODRIVER", "disk", 1);
    const fs::path output = dir / "out.raw";
    setenv("SDL_DISKAUDIOFILE", output.c_str(), 1);
    {
        SdlAudioBackend device;
        ASSERT_TRUE(device.open_device());
        Hooks::Install();
        const engine::SampleHandle tone = device.load_sample_memory(Wav(250, 440), 3);
        ASSERT_NE(tone, 0u);
        device.play_sample(tone);
        ASSERT_TRUE(Hooks::WaitFor([] { return !Hooks::finished_channels.empty(); }));
    } // closing the device flushes the file
    unsetenv("SDL_DISKAUDIOFILE");

    std::ifstream in(output, std::ios::binary);
    std::vector<std::int16_t> samples; // interleaved stereo, 16-bit
    for (std::int16_t s; in.read(reinterpret_cast<char*>(&s), sizeof s);)
        samples.push_back(s);
    ASSERT_GT(samples.size(), 44100u / 4); // at least an eighth of a second of stereo
    std::size_t loud = 0;
    int peak = 0;
    double energy = 0;
    std::size_t first_loud = samples.size();
    std::size_t last_loud = 0;
    for (std::size_t i = 0; i < samples.size(); i += 2) {
        const int s = samples[i];
        peak = std::max(peak, std::abs(s));
        if (std::abs(s) > 2000) {
            ++loud;
            energy += static_cast<double>(s) * s;
            first_loud = std::min(first_loud, i);
            last_loud = i;
        }
    }
    EXPECT_GT(peak, 10000);
    EXPECT_GT(loud, 44100u / 10); // most of the 250 ms tone
    // The tone's pitch: zero crossings of the left channel over the loud part.
    int crossings = 0;
    for (std::size_t i = first_loud + 2; i <= last_loud; i += 2)
        crossings += (samples[i - 2] < 0) != (samples[i] < 0) ? 1 : 0;
    const double seconds = static_cast<double>(last_loud - first_loud) / 2 / 44100;
    ASSERT_GT(seconds, 0.1);
    const double pitch = crossings / seconds / 2;
    const double rms = std::sqrt(energy / static_cast<double>(loud));
    RecordProperty("peak", peak);
    RecordProperty("pitch_hz", static_cast<int>(std::lround(pitch)));
    RecordProperty("rms", static_cast<int>(std::lround(rms)));
    RecordProperty("loud_ms", static_cast<int>(loud * 1000 / 44100));
    EXPECT_NEAR(pitch, 440, 25);
    EXPECT_GT(rms, 5000);
}

// A device that cannot be opened is tried once, and not again before the back-off; its failure is
// logged once, a different failure once more, and the device is used once it opens.
TEST_F(SdlAudioTest, AFailedOpenIsRetriedOnlyAfterTheBackOff)
{
    UseDiskDevice(false);
    auto now = std::chrono::steady_clock::time_point {} + 1h;
    SdlAudioBackend device({ .clock = [&now] { return now; } });
    const std::vector<std::uint8_t> sound = Wav(50, 440);
    const std::string music = Write("music.wav", Wav(100, 220));
    auto logged = [this](const char* text) {
        return std::count_if(log.lines.begin(), log.lines.end(),
                             [text](const std::string& l) { return l.find(text) != std::string::npos; });
    };

    EXPECT_FALSE(device.open_device());
    for (int i = 0; i < 50; ++i)
        EXPECT_FALSE(device.play_system_sound_memory(sound, false));
    EXPECT_EQ(device.open_music(music), engine::AudioBackend::kNoDevice);
    EXPECT_EQ(device.load_sample_memory(sound, 3), 0u);
    EXPECT_EQ(device.OpenAttempts(), 1);
    EXPECT_EQ(logged("音频设备打开失败"), 1);

    now += SdlAudioBackend::kRetryAfter - 1ms;
    EXPECT_FALSE(device.play_system_sound_memory(sound, false));
    EXPECT_EQ(device.OpenAttempts(), 1);
    now += 1ms; // the back-off has passed: one more attempt, the same failure is not logged again
    EXPECT_FALSE(device.play_system_sound_memory(sound, false));
    EXPECT_FALSE(device.play_system_sound_memory(sound, false));
    EXPECT_EQ(device.OpenAttempts(), 2);
    EXPECT_EQ(logged("音频设备打开失败"), 1);

    setenv("SDL_AUDIODRIVER", "no-such-driver", 1); // a different failure is logged
    now += SdlAudioBackend::kRetryAfter;
    EXPECT_FALSE(device.open_device());
    EXPECT_EQ(device.OpenAttempts(), 3);
    EXPECT_EQ(logged("音频初始化失败"), 1);

    UseDiskDevice(true);                                         // the device becomes available
    EXPECT_FALSE(device.play_system_sound_memory(sound, false)); // still backing off
    now += SdlAudioBackend::kRetryAfter;
    EXPECT_TRUE(device.play_system_sound_memory(sound, false));
    EXPECT_TRUE(device.MixerOpen());
    EXPECT_TRUE(device.open_device());
    EXPECT_NE(device.load_sample_memory(sound, 3), 0u);
    EXPECT_EQ(device.OpenAttempts(), 4);
    EXPECT_EQ(logged("音频设备已打开"), 1);
    EXPECT_EQ(log.lines.size(), 3u) << "one line for each change of state";
}

// Tried from the start on a thread of its own, the device is ready for the first need, which waits
// for the attempt; a failed attempt there counts and is logged like one made at the first need.
TEST_F(SdlAudioTest, AnAttemptStartedInTheBackgroundIsTheOneTheFirstNeedGets)
{
    const std::vector<std::uint8_t> sound = Wav(50, 440);
    {
        SdlAudioBackend device;
        device.OpenInBackground();
        EXPECT_TRUE(device.open_device());
        EXPECT_EQ(device.OpenAttempts(), 1);
        const engine::SampleHandle sample = device.load_sample_memory(sound, 2);
        ASSERT_NE(sample, 0u);
        device.play_sample(sample);
        EXPECT_TRUE(device.play_system_sound_memory(sound, false));
    }
    UseDiskDevice(false);
    {
        SdlAudioBackend device;
        device.OpenInBackground();
        EXPECT_FALSE(device.play_system_sound_memory(sound, false));
        EXPECT_FALSE(device.open_device()); // backing off: no second attempt
        EXPECT_EQ(device.OpenAttempts(), 1);
        EXPECT_EQ(std::count_if(
                      log.lines.begin(), log.lines.end(),
                      [](const std::string& l) { return l.find("音频设备打开失败") != std::string::npos; }),
                  1);
    } // the object's end waits for the shut-down that the failure started
}

// SDL would take SIGTERM and SIGINT for events of its own that nobody reads: the program could not
// be ended while its sound device is open.
TEST_F(SdlAudioTest, AnOpenDeviceLeavesSigtermAndSigintToTheProgram)
{
    struct sigaction term_before
    {
    }, int_before {}, term_after {}, int_after {};
    ASSERT_EQ(sigaction(SIGTERM, nullptr, &term_before), 0);
    ASSERT_EQ(sigaction(SIGINT, nullptr, &int_before), 0);
    SdlAudioBackend device;
    ASSERT_TRUE(device.open_device());
    ASSERT_EQ(sigaction(SIGTERM, nullptr, &term_after), 0);
    ASSERT_EQ(sigaction(SIGINT, nullptr, &int_after), 0);
    EXPECT_EQ(term_after.sa_handler, term_before.sa_handler);
    EXPECT_EQ(int_after.sa_handler, int_before.sa_handler);
}

// Where a test holds the driver's start, as a start that does not return; shared with the
// attempt's thread, which may outlive the device object.
struct StartGate
{
    std::mutex mutex;
    std::condition_variable changed;
    bool reached { false };
    bool open { false };

    void Pass()
    {
        std::unique_lock lock(mutex);
        reached = true;
        changed.notify_all();
        changed.wait(lock, [this] { return open; });
    }
    bool WaitReached()
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, 10s, [this] { return reached; });
    }
    void Open()
    {
        std::lock_guard lock(mutex);
        open = true;
        changed.notify_all();
    }
};

template <typename Pred> bool Eventually(Pred pred, std::chrono::milliseconds limit = 10000ms)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!pred()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

// Whether a new device object gets the process's sound device (an abandoned start holds it).
bool DeviceFree()
{
    SdlAudioBackend probe;
    return probe.OwnsDevice();
}

// The driver's start does not return: the first need waits kOpenWait and goes on without sound,
// logged once; later needs do not wait; the bank takes samples meanwhile. Once the start returns,
// sound comes, the waiting samples with their voices.
TEST_F(SdlAudioTest, AStartThatDoesNotReturnIsWaitedForOnlyTheBoundAndSoundComesWhenItDoes)
{
    auto gate = std::make_shared<StartGate>();
    SdlAudioBackend device({ .before_driver_start = [gate] { gate->Pass(); } });
    device.OpenInBackground();
    ASSERT_TRUE(gate->WaitReached());
    const std::vector<std::uint8_t> sound = Wav(50, 440);

    auto began = std::chrono::steady_clock::now();
    EXPECT_TRUE(device.open_device()) << "the bank waits for the mixer";
    const auto waited = std::chrono::steady_clock::now() - began;
    EXPECT_GE(waited, SdlAudioBackend::kOpenWait);
    EXPECT_LT(waited, SdlAudioBackend::kOpenWait + 10s);
    const engine::SampleHandle sample = device.load_sample_memory(sound, 2);
    EXPECT_NE(sample, 0u);
    EXPECT_EQ(device.VoiceChannels(sample).second, 0) << "no voices before the mixer opens";

    began = std::chrono::steady_clock::now();
    for (int i = 0; i < 20; ++i) {
        EXPECT_FALSE(device.play_system_sound_memory(sound, false));
        device.play_sample(sample);
        EXPECT_FALSE(device.SystemSoundPlaying());
    }
    EXPECT_EQ(device.open_music(Write("music.wav", Wav(100, 220))), engine::AudioBackend::kNoDevice);
    EXPECT_LT(std::chrono::steady_clock::now() - began, SdlAudioBackend::kOpenWait)
        << "a later need waited for the start again";
    EXPECT_EQ(Logged("秒内未能打开"), 1u);
    EXPECT_FALSE(device.MixerOpen());

    gate->Open();
    ASSERT_TRUE(Eventually([&] { return device.MixerOpen(); }))
        << "the start returned, the mixer never opened";
    EXPECT_TRUE(device.play_system_sound_memory(sound, false));
    const auto [first, voices] = device.VoiceChannels(sample);
    EXPECT_GT(first, SdlAudioBackend::kSystemChannel);
    EXPECT_EQ(voices, 2);
    device.play_sample(sample);
    EXPECT_EQ(device.OpenAttempts(), 1);
    EXPECT_EQ(Logged("音频设备已打开"), 1u);
    EXPECT_EQ(Logged("秒内未能打开"), 1u);
}

// The object ends while the attempt still hangs, in the driver's start or in the shut-down after a
// failed open: it waits kOpenWait at most, says which, and leaves the attempt to itself, which keeps
// the device from a second object until it returns and then hands it back.
TEST_F(SdlAudioTest, AnObjectEndingWhileItsAttemptHangsEndsWithinTheBound)
{
    const struct
    {
        const char* name;
        bool failing_open;
        const char* logged;
    } cases[] = {
        { "the start hangs", false, "音频设备仍未打开,程序不再等待" },
        { "a failed open's shut-down hangs", true, "音频设备仍在关闭,程序不再等待" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log.lines.clear();
        setenv("SDL_AUDIODRIVER", c.failing_open ? "disk" : "dummy", 1);
        setenv("SDL_DISKAUDIOFILE", (dir / "missing" / "out.raw").c_str(), 1);
        auto gate = std::make_shared<StartGate>();
        const std::function<void()> hold = [gate] { gate->Pass(); };
        std::chrono::steady_clock::time_point began;
        {
            SdlAudioBackend device(c.failing_open ? SdlAudioOptions { .before_driver_shutdown = hold }
                                                  : SdlAudioOptions { .before_driver_start = hold });
            device.OpenInBackground();
            ASSERT_TRUE(gate->WaitReached());
            began = std::chrono::steady_clock::now();
        }
        const auto took = std::chrono::steady_clock::now() - began;
        EXPECT_GE(took, SdlAudioBackend::kOpenWait);
        EXPECT_LT(took, SdlAudioBackend::kOpenWait + 10s);
        EXPECT_EQ(Logged(c.logged), 1u);
        EXPECT_EQ(Logged("程序不再等待"), 1u);
        {
            SdlAudioBackend second;
            EXPECT_FALSE(second.OwnsDevice());
            EXPECT_FALSE(second.open_device());
        }
        gate->Open();
        ASSERT_TRUE(Eventually(DeviceFree)) << "the attempt returned and kept the device";
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        SdlAudioBackend after;
        EXPECT_TRUE(after.open_device());
    }
}

// A failed open whose shut-down does not return: the next need after the back-off waits kOpenWait
// for it once and goes on without sound, logged once; later needs do not wait and try nothing. Once
// the shut-down ends, the next need tries again and sound comes.
TEST_F(SdlAudioTest, AShutDownThatDoesNotReturnIsWaitedForOnlyTheBoundAndSoundComesWhenItDoes)
{
    UseDiskDevice(false);
    auto gate = std::make_shared<StartGate>();
    auto now = std::chrono::steady_clock::time_point {} + 1h;
    SdlAudioBackend device(
        { .clock = [&now] { return now; }, .before_driver_shutdown = [gate] { gate->Pass(); } });
    const std::vector<std::uint8_t> sound = Wav(50, 440);
    EXPECT_FALSE(device.play_system_sound_memory(sound, false));
    ASSERT_TRUE(gate->WaitReached());
    EXPECT_EQ(Logged("音频设备打开失败"), 1u);

    now += SdlAudioBackend::kRetryAfter;
    auto began = std::chrono::steady_clock::now();
    EXPECT_FALSE(device.play_system_sound_memory(sound, false));
    const auto waited = std::chrono::steady_clock::now() - began;
    EXPECT_GE(waited, SdlAudioBackend::kOpenWait);
    EXPECT_LT(waited, SdlAudioBackend::kOpenWait + 10s);
    began = std::chrono::steady_clock::now();
    for (int i = 0; i < 20; ++i) {
        EXPECT_FALSE(device.play_system_sound_memory(sound, false));
        EXPECT_FALSE(device.open_device());
    }
    EXPECT_EQ(device.open_music(Write("music.wav", Wav(100, 220))), engine::AudioBackend::kNoDevice);
    EXPECT_LT(std::chrono::steady_clock::now() - began, SdlAudioBackend::kOpenWait)
        << "a later need waited for the shut-down again";
    EXPECT_EQ(Logged("秒内未能关闭"), 1u);
    EXPECT_EQ(device.OpenAttempts(), 1);

    UseDiskDevice(true); // the device becomes available
    gate->Open();
    ASSERT_TRUE(Eventually([&] {
        device.play_system_sound_memory(sound, false);
        return device.MixerOpen();
    })) << "the shut-down ended, the device was never tried again";
    EXPECT_EQ(device.OpenAttempts(), 2);
    EXPECT_EQ(Logged("音频设备已打开"), 1u);
    EXPECT_EQ(Logged("秒内未能关闭"), 1u);
}

// The bank opened while the first attempt still ran, and that attempt failed: its samples wait, and
// a sample's own play tries the device again once the back-off has passed, which readies them.
TEST_F(SdlAudioTest, ASampleWaitingForAFailedAttemptTriesTheDeviceAgainAfterTheBackOff)
{
    UseDiskDevice(false);
    auto gate = std::make_shared<StartGate>();
    auto now = std::chrono::steady_clock::time_point {} + 1h;
    SdlAudioBackend device(
        { .clock = [&now] { return now; }, .before_driver_start = [gate] { gate->Pass(); } });
    device.OpenInBackground();
    ASSERT_TRUE(gate->WaitReached());
    EXPECT_TRUE(device.open_device()) << "the bank waits for the mixer";
    const engine::SampleHandle sample = device.load_sample_memory(Wav(50, 440), 2);
    ASSERT_NE(sample, 0u);
    gate->Open();
    ASSERT_TRUE(Eventually([&] { return !device.MixerOpen() && Logged("音频设备打开失败") == 1; }))
        << "the attempt did not fail";

    device.play_sample(sample); // backing off: nothing is tried
    EXPECT_EQ(device.OpenAttempts(), 1);
    UseDiskDevice(true);
    now += SdlAudioBackend::kRetryAfter;
    ASSERT_TRUE(Eventually([&] {
        device.play_sample(sample);
        return device.VoiceChannels(sample).second == 2;
    })) << "the waiting sample never tried the device again";
    EXPECT_EQ(device.OpenAttempts(), 2);
}

// A real start that does not return: the pulseaudio driver at a sound server that takes the
// connection and never answers. The table's first need and the object's end are bounded; once the
// server goes, the start fails and the device is free again.
TEST_F(SdlAudioTest, APulseServerThatNeverAnswersHoldsNothingUp)
{
    const fs::path socket_path = dir / "pulse";
    fs::create_directories(dir);
    const int server = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(server, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    ASSERT_LT(socket_path.string().size(), sizeof address.sun_path);
    std::strncpy(address.sun_path, socket_path.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(server, 8), 0); // connections wait in the queue: never accepted, never answered
    setenv("SDL_AUDIODRIVER", "pulseaudio", 1);
    setenv("PULSE_SERVER", ("unix:" + socket_path.string()).c_str(), 1);
    const std::vector<std::uint8_t> sound = Wav(50, 440);
    std::chrono::steady_clock::time_point began;
    {
        SdlAudioBackend device;
        device.OpenInBackground();
        began = std::chrono::steady_clock::now();
        EXPECT_FALSE(device.play_system_sound_memory(sound, false));
        const auto waited = std::chrono::steady_clock::now() - began;
        EXPECT_GE(waited, SdlAudioBackend::kOpenWait);
        EXPECT_LT(waited, SdlAudioBackend::kOpenWait + 10s);
        EXPECT_EQ(Logged("秒内未能打开"), 1u) << "the server answered after all";
        began = std::chrono::steady_clock::now();
    }
    EXPECT_LT(std::chrono::steady_clock::now() - began, SdlAudioBackend::kOpenWait + 10s);
    EXPECT_EQ(Logged("程序不再等待"), 1u);
    EXPECT_FALSE(DeviceFree());
    ::close(server); // the waiting connection is reset: the start fails at last
    EXPECT_TRUE(Eventually(DeviceFree, 30s)) << "the failed start kept the device";
    unsetenv("PULSE_SERVER");
}

} // namespace
