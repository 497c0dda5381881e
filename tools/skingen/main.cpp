// quli-skingen: writes the stand-in pictures, sounds and folders the client loads.
//   quli-skingen --out DIR --part pictures|sounds|music|voice:N [--espeak PATH] [--lame PATH]
// Each part writes its own files below DIR; the build runs the parts as separate steps.

#include "tools/skingen/Generator.h"

#include <cstdio>
#include <exception>
#include <string>
#include <string_view>

int main(int argc, char** argv)
{
    skingen::GeneratorOptions options;
    std::string part;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string_view key = argv[i];
        const std::string value = argv[i + 1];
        if (key == "--out")
            options.out_dir = value;
        else if (key == "--part")
            part = value;
        else if (key == "--espeak")
            options.espeak = value;
        else if (key == "--lame")
            options.lame = value;
        else {
            std::fprintf(stderr, "quli-skingen: unknown option %s\n", argv[i]);
            return 2;
        }
    }
    if (options.out_dir.empty() || part.empty()) {
        std::fprintf(stderr, "usage: quli-skingen --out DIR --part pictures|sounds|music|voice:N "
                             "[--espeak PATH] [--lame PATH]\n");
        return 2;
    }
    try {
        if (part == "pictures")
            skingen::MakePictures(options);
        else if (part == "sounds")
            skingen::MakeProgramSounds(options);
        else if (part == "music")
            skingen::MakeMusic(options);
        else if (part.rfind("voice:", 0) == 0)
            skingen::MakeVoiceFolder(options, std::stoi(part.substr(6)));
        else {
            std::fprintf(stderr, "quli-skingen: unknown part %s\n", part.c_str());
            return 2;
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "quli-skingen: %s\n", error.what());
        return 1;
    }
    return 0;
}
