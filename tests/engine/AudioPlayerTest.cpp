// The audio player and the sample library on a fake sound device: the core's defaults, music
// looped by polling, effects through the system channel with the no-stop rule or through cached
// samples, the file rules of the sample loader, and freeing the library.

#include "FakeAudio.h"
#include "RecordingLog.h"

#include "engine/audio/ProgramSounds.h"
#include "engine/base/EngineClock.h"
#include "engine/core/AudioPlayer.h"
#include "engine/core/GameCore.h"
#include "engine/resources/ResourceManager.h"
#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace engine;
using namespace enginetest;
namespace fs = std::filesystem;

namespace {

// Members are destroyed in reverse order, so the player goes first, while the resource manager it
// points to, the fake device and the log still exist.
struct AudioTest : ::testing::Test
{
    RecordingLog log;
    FakeAudio device;
    // The process id keeps test programs that run at the same time out of each other's files.
    fs::path dir = fs::temp_directory_path() / ("quli-audio-" + std::to_string(getpid()));
    std::string sounds; // the sound directory, ending in '/'
    ResourceManager resources;
    AudioPlayer player { &resources };

    // The files hold filler and no sound, since the fake device does not decode them. The sizes
    // 44, 12 and 14 differ so that a load from memory, recorded as "memory:44", shows which file
    // it came from.
    AudioTest()
    {
        fs::create_directories(dir / "sound");
        fs::create_directories(dir / "res");
        sounds = (dir / "sound").string() + "/";
        for (const char* name : { "click.wav", "Upper.WAV", "voice.sound", "broken.sound", "fallback.sound" })
            Write(dir / "sound" / name, 40);
        Write(dir / "res" / "29000.wav", 44);
        Write(dir / "pack" / "beep.sound", 12);
        Write(dir / "pack" / "fallback.sound", 14);
        SetProgramSoundFolder((dir / "res").string() + "/");
        player.SetSoundDir(sounds);
    }
    ~AudioTest() override
    {
        // The folder is set through a free function and not on the player, so it would outlast the
        // fixture and name a directory that is about to be removed.
        SetProgramSoundFolder("");
        fs::remove_all(dir);
    }
    static void Write(const fs::path& path, std::size_t size)
    {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << std::string(size, 'w');
    }
    void Polls(int n)
    {
        for (int i = 0; i < n; ++i)
            player.PollMusic();
    }
};

// Uses a core of its own instead of the fixture's player, because the values checked are those the
// core gives.
TEST(AudioDefaults, TheCoreGivesThePlayerItsDefaults)
{
    platform::FakeClock ticks { 0 };
    EngineClock clock { ticks };
    GameCore core { clock };
    const AudioPlayer& a = core.GetAudio();
    EXPECT_FALSE(a.IsOpened());
    EXPECT_FALSE(a.IsPlaying());
    EXPECT_FALSE(a.IsLooping());
    EXPECT_EQ(a.GetVolume(), 50);
    EXPECT_EQ(a.GetPollInterval(), 100);
    EXPECT_EQ(a.GetPollCountdown(), 0);
    EXPECT_FALSE(a.IsMuted());
    EXPECT_FALSE(a.IsBassOn());
    EXPECT_TRUE(a.GetSoundDir().empty());
    EXPECT_TRUE(a.GetMusicPath().empty());
}

// A poll that stands for several engine ticks counts them all down: the 101st tick asks, however
// the ticks were grouped.
TEST_F(AudioTest, APollCountsTheTicksItStandsFor)
{
    player.OpenMusic("default.mp3");
    player.PlayMusic();
    device.mode = MusicMode::Stopped;
    // Playing starts the countdown at 100, and 60 + 40 use it up without a query; the query comes
    // with the next tick after zero.
    player.PollMusic(60);
    player.PollMusic(40);
    EXPECT_EQ(device.mode_queries, 0);
    EXPECT_EQ(player.GetPollCountdown(), 0);
    player.PollMusic(30); // ticks 101 to 130: the 101st asks, and the stopped music plays again
    EXPECT_EQ(device.mode_queries, 1);
    EXPECT_EQ(device.music_calls,
              (std::vector<std::string> { "open:" + sounds + "default.mp3", "play", "rewind", "play" }));
    // The query starts the countdown afresh, and the 29 ticks left of the 30 are not taken off it,
    // or it would stand at 71.
    EXPECT_EQ(player.GetPollCountdown(), 100);
    player.PollMusic(0); // counts as one tick
    EXPECT_EQ(player.GetPollCountdown(), 99);
}

// The result is the number of bytes kept plus one: 4 + 1 for "abc/", 258 + 1 for the long path.
// The last character takes several bytes, and the cut falls before it so that no half of it stays
// behind.
TEST_F(AudioTest, SoundDirectoryIsCutOnACharacterBoundary)
{
    EXPECT_EQ(player.SetSoundDir("abc/"), 5);
    const std::string long_dir = std::string(258, 'd') + "中";
    EXPECT_EQ(player.SetSoundDir(long_dir), 259); // 258 bytes: the character would not fit
    EXPECT_EQ(player.GetSoundDir(), std::string(258, 'd'));
}

// A paused music counts as playing and is left alone. Whatever the answer, the player still
// reports that it is playing and waits another 100 polls before it asks again.
TEST_F(AudioTest, MusicRestartsOnlyWhenItHasStopped)
{
    struct Case
    {
        MusicMode mode;
        bool restarted;
    };
    const Case cases[] = { { MusicMode::Stopped, true },
                           { MusicMode::Playing, false },
                           { MusicMode::Paused, false } };
    for (const Case& c : cases) {
        player.OpenMusic("default.mp3");
        player.PlayMusic();
        device.music_calls.clear();
        device.mode_queries = 0;
        // Set after PlayMusic and before the polls, so that the query on the 101st poll finds the
        // mode of this case.
        device.mode = c.mode;
        Polls(100);
        EXPECT_EQ(device.mode_queries, 0);
        Polls(1); // the 101st call asks
        EXPECT_EQ(device.mode_queries, 1);
        const std::vector<std::string> restart { "rewind", "play" };
        EXPECT_EQ(device.music_calls, c.restarted ? restart : std::vector<std::string> {});
        EXPECT_TRUE(player.IsPlaying());
        EXPECT_EQ(player.GetPollCountdown(), 100);
        EXPECT_EQ(player.GetLastStatus(), 0);
        player.CloseMusic();
    }
}

// The old music is closed before the new file is tried, so a missing file leaves silence and not
// the old music. The failed open is the fourth and last call: neither PlayMusic nor 200 polls
// reach the device once nothing is open.
TEST_F(AudioTest, OpeningClosesTheMusicBeforeAndAMissingFileIsSkipped)
{
    player.OpenMusic("default.mp3");
    EXPECT_EQ(player.GetMusicPath(), sounds + "default.mp3");
    EXPECT_TRUE(player.IsOpened());
    EXPECT_EQ(player.MciOpen(), 1); // already open: the flag
    player.PlayMusic();
    device.missing.insert(sounds + "gone.mp3");
    player.OpenMusic("gone.mp3");
    EXPECT_EQ(device.music_calls, (std::vector<std::string> { "open:" + sounds + "default.mp3", "play",
                                                              "close", "open:" + sounds + "gone.mp3" }));
    EXPECT_FALSE(player.IsOpened());
    EXPECT_FALSE(player.IsPlaying());
    EXPECT_TRUE(log.Has("音乐" + sounds + "gone.mp3打开失败"));
    player.PlayMusic(); // nothing to play
    Polls(200);
    EXPECT_EQ(device.music_calls.size(), 4u);
    EXPECT_EQ(device.mode_queries, 0);
}

// With no device the log line names the device as the cause, and the words of the missing-file
// message must not turn up. The failure is not remembered, so opening the same file later works.
TEST_F(AudioTest, MusicWithoutASoundDeviceBlamesTheDeviceAndNotTheFile)
{
    device.device_ok = false;
    player.OpenMusic("default.mp3");
    player.PlayMusic();
    EXPECT_FALSE(player.IsOpened());
    EXPECT_FALSE(player.IsPlaying());
    EXPECT_TRUE(log.Has("音乐" + sounds + "default.mp3没有播放:音频设备没有打开"));
    EXPECT_FALSE(log.Contains("打开失败"));
    device.device_ok = true; // the device came: the next press plays
    player.OpenMusic("default.mp3");
    player.PlayMusic();
    EXPECT_TRUE(player.IsPlaying());
}

// The inner block ends the core's life while the fake device lives on, so the call made on
// destruction can still be read.
TEST_F(AudioTest, TheCoreStopsItsPlayerAtTheEnd)
{
    {
        platform::FakeClock ticks { 0 };
        EngineClock clock { ticks };
        GameCore core { clock };
        core.GetAudio().SetSoundDir(sounds);
        core.GetAudio().OpenMusic("default.mp3");
        core.GetAudio().PlayMusic();
    }
    EXPECT_EQ(device.music_calls.back(), "close");
}

// Without the sample library all three ways of playing an effect end in the system channel, each
// with the full path of a file and the no-stop rule. While the channel is busy the request is
// still made but does not start.
TEST_F(AudioTest, SystemChannelEffectsNeverCutOffAPlayingSound)
{
    player.PlaySoundFile(sounds + "click.wav");
    player.PlaySoundInDir("click.wav");
    player.PlaySoundRes(29000, "sound");
    device.busy = true;
    player.PlaySoundInDir("click.wav");
    ASSERT_EQ(device.system_sounds.size(), 4u);
    const std::string program = (dir / "res" / "29000.wav").string();
    const std::string files[] = { sounds + "click.wav", sounds + "click.wav", program, sounds + "click.wav" };
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(device.system_sounds[i].what, files[i]);
        EXPECT_TRUE(device.system_sounds[i].no_stop);
    }
    EXPECT_FALSE(device.system_sounds[3].started);
    EXPECT_TRUE(device.loads.empty());

    // The player looks for the file before it turns to the device, so a missing one leaves a log
    // line and no fifth request.
    player.PlaySoundInDir("missing.wav");
    player.PlaySoundRes(29001, "sound");
    EXPECT_EQ(device.system_sounds.size(), 4u);
    EXPECT_TRUE(log.Has("音效" + sounds + "missing.wav不存在"));
    EXPECT_TRUE(log.Has("系统音效29001不存在"));
}

// The first play loads the 44 bytes of the program's file, the second finds the sample in the
// library and plays the same handle again. The key joins a prefix, the number, the type and
// ".sound", so the type is part of it.
TEST_F(AudioTest, ProgramSoundsLoadOnceUnderTheirKey)
{
    EXPECT_NE(player.EnableBass(), 0);
    EXPECT_EQ(resources.GetFlags() & bass_flag::kLoaded, bass_flag::kLoaded);
    player.PlaySoundRes(29000, "sound");
    player.PlaySoundRes(29000, "sound");
    ASSERT_EQ(device.loads.size(), 1u);
    EXPECT_EQ(device.loads[0].what, "memory:44");
    EXPECT_EQ(device.loads[0].voices, 3);
    EXPECT_EQ(device.plays, (std::vector<SampleHandle> { 1, 1 }));
    EXPECT_EQ(resources.FindSample("系统音效29000sound.sound"), 1u);
    EXPECT_EQ(resources.GetSoundCount(), 1u);
    EXPECT_TRUE(device.system_sounds.empty()); // no fall-back to the system channel

    player.PlaySoundRes(29000, "picture"); // not a sound resource
    player.PlaySoundRes(29005, "sound");   // no such file
    // Neither call adds to the two plays from before: the wrong type is turned away and the
    // missing number ends in a log line.
    EXPECT_EQ(device.plays.size(), 2u);
    EXPECT_TRUE(log.Has("系统音效29005载入失败"));
}

// The extension decides the way: ".wav" comes only from a file, ".sound" from a file first and
// then from the packed resources, and a name without extension from the packed ones. The cases
// share one library, so their order matters: the second "click.wav" needs the first.
TEST_F(AudioTest, SampleFileRules)
{
    ASSERT_NE(player.EnableBass(), 0);
    resources.Register((dir / "pack" / "beep.sound").string(), nullptr, ".sound", 0, 0);
    resources.Register((dir / "pack" / "fallback.sound").string(), nullptr, ".sound", 0, 0);
    // Both files exist on disk, so it is the device's refusal that leads on to the packed sound.
    // Only "fallback.sound" has one, so "broken.sound" stays silent.
    device.failing.insert(sounds + "broken.sound");
    device.failing.insert(sounds + "fallback.sound");
    device.failing.insert(sounds + "nothere.wav"); // a device cannot load a missing file
    struct Case
    {
        std::string name;
        std::vector<std::string> loads; // what the device is asked to load
        bool played;
    };
    const Case cases[] = {
        { "click.wav", { "file:" + sounds + "click.wav" }, true },
        { "click.wav", {}, true },                                        // cached
        { "Upper.WAV", {}, false },                                       // extensions are exact
        { "tune.xm", {}, false },                                         // any other extension
        { "voice.sound", { "file:" + sounds + "voice.sound" }, true },    // a .sound file
        { "broken.sound", { "file:" + sounds + "broken.sound" }, false }, // no packed one either
        { "fallback.sound", { "file:" + sounds + "fallback.sound", "memory:14" }, true }, // the packed one
        { "beep", { "memory:12" }, true }, // packed "beep.sound"
        { "nothere.wav", { "file:" + sounds + "nothere.wav" }, false },
    };
    for (const Case& c : cases) {
        // Emptied for each case so that the list shows only its own loads; the plays are left to
        // grow and are compared with the count before.
        device.loads.clear();
        const std::size_t plays = device.plays.size();
        player.PlaySoundInDir(c.name);
        std::vector<std::string> asked;
        for (const auto& load : device.loads)
            asked.push_back(load.what);
        EXPECT_EQ(asked, c.loads) << c.name;
        EXPECT_EQ(device.plays.size() > plays, c.played) << c.name;
    }
    EXPECT_TRUE(log.Has("音效" + sounds + "nothere.wav载入失败"));
    EXPECT_TRUE(log.Has("音效" + sounds + "broken.sound载入失败"));
    // With the library on, a sound that cannot be loaded is logged and not handed on to the system
    // channel.
    EXPECT_TRUE(device.system_sounds.empty());
}

// A failed start leaves effects on the system channel and GetSample at 0. Switching off stops the
// use of the library but does not unload it.
TEST_F(AudioTest, WithoutADeviceTheLibraryStaysOffAndItCanBeEnabledAgain)
{
    device.device_ok = false;
    EXPECT_EQ(player.EnableBass(), 0);
    EXPECT_FALSE(player.IsBassOn());
    player.PlaySoundInDir("click.wav");
    EXPECT_EQ(device.system_sounds.size(), 1u);
    EXPECT_EQ(player.GetSample(sounds + "click.wav"), 0u);

    device.device_ok = true;
    EXPECT_NE(player.EnableBass(), 0);
    player.DisableBass();
    EXPECT_FALSE(player.IsBassOn());
    EXPECT_EQ((resources.GetFlags() & bass_flag::kLoaded), bass_flag::kLoaded); // the library stays
    EXPECT_NE(player.EnableBass(), 0);
    // Counts attempts: the failed one, the first that worked and the one after switching off. The
    // library being loaded already does not spare the last.
    EXPECT_EQ(device.device_opens, 3);
}

// Two references are added and the second release already frees, so switching the library on takes
// no reference of its own. Freeing closes the device, drops the samples and clears the flag; the
// manager itself is a fixture member and can still be asked.
TEST_F(AudioTest, TheLastReleaseFreesTheLibrary)
{
    ASSERT_NE(player.EnableBass(), 0);
    player.PlaySoundInDir("click.wav");
    ASSERT_EQ(resources.GetSoundCount(), 1u);
    resources.AddRef();
    resources.AddRef();
    resources.Release();
    EXPECT_EQ(device.device_closes, 0);
    resources.Release();
    EXPECT_EQ(device.device_closes, 1);
    EXPECT_EQ(resources.GetSoundCount(), 0u);
    EXPECT_EQ(resources.GetFlags() & bass_flag::kLoaded, 0);
    EXPECT_EQ(resources.FindSample(sounds + "click.wav"), 0u);
}

} // namespace
