#pragma once
// Makes the files of the asset catalog below one output folder, in parts that the build runs as
// separate steps (so they run side by side): the pictures with the text files, the program
// sounds, the music, and one claim-voice folder per step.

#include <string>

namespace skingen {

struct GeneratorOptions
{
    std::string out_dir; // UTF-8
    std::string espeak;  // absolute path of espeak-ng (voices)
    std::string lame;    // absolute path of lame (music)
};

void MakePictures(const GeneratorOptions& options);
void MakeProgramSounds(const GeneratorOptions& options);
void MakeMusic(const GeneratorOptions& options);
void MakeVoiceFolder(const GeneratorOptions& options, int folder_index);

} // namespace skingen
