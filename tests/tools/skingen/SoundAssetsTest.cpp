// The program sounds, the claim voices and the music decode with the audio library the client
// plays them with (SDL2_mixer, on its dummy driver), and each is a real, distinct sound.

#include "tests/tools/skingen/AssetTestSupport.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace assettest;

namespace {

class SoundAssets : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        ASSERT_EQ(SDL_Init(SDL_INIT_AUDIO), 0) << SDL_GetError();
        ASSERT_EQ(Mix_OpenAudio(22050, AUDIO_S16SYS, 1, 1024), 0) << Mix_GetError();
        Mix_Init(MIX_INIT_MP3);
    }
    static void TearDownTestSuite()
    {
        Mix_CloseAudio();
        Mix_Quit();
        SDL_Quit();
    }

    // Milliseconds of a wave file as the mixer decodes it; 0 when it does not decode.
    static int wave_ms(const std::filesystem::path& path)
    {
        Mix_Chunk* chunk = Mix_LoadWAV(path.c_str());
        if (!chunk)
            return 0;
        const int ms = static_cast<int>(chunk->alen / 2 * 1000 / 22050);
        Mix_FreeChunk(chunk);
        return ms;
    }
};

TEST_F(SoundAssets, ProgramSoundsAreShortDistinctTones)
{
    std::set<std::string> contents;
    for (int id : assets::ProgramSoundIds()) {
        const auto path = on_disk(share_dir(), assets::ProgramSoundPath(id));
        SCOPED_TRACE(path.string());
        const int ms = wave_ms(path);
        EXPECT_GE(ms, 30);
        EXPECT_LE(ms, 1500);
        contents.insert(read_all(path));
    }
    EXPECT_EQ(contents.size(), assets::ProgramSoundIds().size());
}

TEST_F(SoundAssets, VoiceFoldersHoldEveryClaimAndTileVoicePerKind)
{
    std::map<int, int> folders_of_kind;
    std::map<std::string, std::set<std::string>> recordings; // per voice line, over the folders
    for (const assets::VoiceFolder& folder : assets::VoiceFolders()) {
        ASSERT_EQ(folder.name.front(), static_cast<char>('0' + folder.kind))
            << "the kind is the first letter";
        ++folders_of_kind[folder.kind];
        for (const assets::VoiceLine& line : assets::VoiceLines()) {
            const auto path = on_disk(share_dir(), "sound/" + folder.name + "/" + line.file_title + ".wav");
            SCOPED_TRACE(path.string());
            EXPECT_GE(wave_ms(path), 150) << "a spoken word";
            recordings[line.file_title].insert(read_all(path));
        }
    }
    EXPECT_GE(folders_of_kind[0], 2);
    EXPECT_GE(folders_of_kind[1], 2);
    // 11 claim voices and the 34 tile kinds.
    EXPECT_EQ(recordings.size(), 11u + 34u);
    for (const char* claim : { "peng0", "peng1", "gang0", "gang1", "gang2", "chi0", "chi1", "hu0", "hu1",
                               "hua0", "hua1", "1", "19", "21", "37" })
        EXPECT_TRUE(recordings.count(claim)) << claim;
    // Every folder speaks at its own pitch: the same claim sounds different in each.
    for (const auto& [title, takes] : recordings)
        EXPECT_EQ(takes.size(), assets::VoiceFolders().size()) << title;
}

TEST_F(SoundAssets, EachStyleHasItsOwnMusic)
{
    std::set<std::string> contents;
    for (const std::string& style : assets::TableStyles()) {
        const auto path = on_disk(share_dir(), assets::MusicPath(style));
        SCOPED_TRACE(path.string());
        Mix_Music* music = Mix_LoadMUS(path.c_str());
        ASSERT_NE(music, nullptr) << Mix_GetError();
        EXPECT_EQ(Mix_GetMusicType(music), MUS_MP3);
        EXPECT_GT(Mix_MusicDuration(music), 10.0);
        Mix_FreeMusic(music);
        contents.insert(read_all(path));
    }
    EXPECT_EQ(contents.size(), assets::TableStyles().size());
}

} // namespace
