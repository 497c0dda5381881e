#pragma once
// The program's wave sounds, found by resource id: the engine's program sounds, the files
// res/sound/<id>.wav beside the program (ids 29000–29015 and 29100–29108). They play on the
// system channel of the audio device that the application installs; without one, or without
// the file, nothing plays.

#include <cstdint>
#include <string>

namespace engine {
class AudioBackend;
}

namespace client {

// Sound flag words keep their Windows values.
namespace snd {
constexpr std::uint32_t kAsync = 0x1;
constexpr std::uint32_t kNoDefault = 0x2;
constexpr std::uint32_t kMemory = 0x4;
constexpr std::uint32_t kLoop = 0x8;
constexpr std::uint32_t kNoStop = 0x10;
} // namespace snd

// The device the sounds go to (not owned); null switches them off.
void SetResourceSoundDevice(engine::AudioBackend* device);
// The folder holding the sound files (shared with the engine's program sounds); the program
// folder's res/sound unless set (tests).
void SetResourceSoundFolder(const std::string& folder);
std::string ResourceSoundFile(int resource_id);

// Asynchronous, no default sound, from memory, no stop: a sound still playing is not
// interrupted and the new one is then not played.
void PlayResourceSound(int resource_id);
// The same with the caller's flags plus memory and no default.
void PlayResourceSoundFlags(int resource_id, std::uint32_t flags);

} // namespace client
