#pragma once
// Sounds: the program's short tones (synthesised here, 16-bit mono PCM), the music of a style (a
// melody synthesised here and encoded by lame) and the claim voices (spoken by espeak-ng). The
// external programs are given by absolute path and run without a shell.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace skingen {

inline constexpr int kSampleRate = 22050;

// A RIFF WAVE file of 16-bit mono samples.
std::string WaveBytes(const std::vector<std::int16_t>& samples, int rate = kSampleRate);

// The tone of a program sound id; every id sounds different.
std::vector<std::int16_t> ProgramTone(int id);
// A short looping tune for a style: the same style always gives the same tune.
std::vector<std::int16_t> StyleMelody(std::string_view style);

// Runs a program (absolute path) with arguments and waits; throws when it cannot start or fails.
void RunProgram(const std::string& program, const std::vector<std::string>& arguments);

} // namespace skingen
