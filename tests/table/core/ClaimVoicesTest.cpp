/*
 * Checks how a claim kind becomes a recording's name and how that name, or a tile number, is
 * joined to a seat's folder to make a .wav path.
 */
#include "table/core/ClaimVoices.h"

#include <gtest/gtest.h>

using namespace table;

TEST(ClaimVoices, NamesByClaimKind)
{
    // The place in this list is the claim kind, and kinds may share a recording: 2, 4 and 6 all
    // give gang0. The loop runs up to kLast, so a new kind needs an entry here.
    const char* const names[] = { "peng0", "peng1", "gang0", "gang1", "gang0", "gang2", "gang0",
                                  "gang2", "chi0",  "chi1",  "hu0",   "hu1",   "hua0",  "hua1" };
    for (int kind = 0; kind <= claim_voice::kLast; ++kind) {
        EXPECT_EQ(claim_voice_name(kind), names[kind]) << kind;
    }
    EXPECT_EQ(claim_voice_name(14), "");
    EXPECT_EQ(claim_voice_name(-1), "");
}

TEST(ClaimVoices, FilesLieInTheSeatsOwnFolder)
{
    EXPECT_EQ(voice_file("/opt/quli/sound/0a/", "hu0"), "/opt/quli/sound/0a/hu0.wav");
    EXPECT_EQ(voice_file("/opt/quli/sound/1b/", "hu0"), "/opt/quli/sound/1b/hu0.wav")
        << "another seat, another recording of the same claim";
    EXPECT_EQ(voice_file("/opt/quli/sound/0a/", claim_voice_name(20)), "/opt/quli/sound/0a/.wav");
    EXPECT_EQ(tile_voice_file("/opt/quli/sound/0a/", 31), "/opt/quli/sound/0a/31.wav");
    EXPECT_EQ(voice_file("", "hu0"), "") << "a seat without voices plays nothing";
    EXPECT_EQ(tile_voice_file("", 1), "");
}
