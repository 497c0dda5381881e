#pragma once
// The program's wave sounds, found by resource id: the engine's program sounds, the files
// res/sound/<id>.wav beside the program (ids 29000–29015 and 29100–29108). They play on the
// system channel of the audio device that the application installs; without one, or without
// the file, nothing plays.
//
// A sound asked for without the asynchronous flag returns only once it has played: the GUI thread
// waits for the sound's length (platform::BlockingWait, which holds input, posted messages and
// timers meanwhile), so that the next sound finds the channel free. A sound that the device did
// not start (not open, or refused by the no-stop rule) returns at once. GUI thread only.

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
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
// The same with the caller's flags plus memory and no default; without kAsync it returns once
// the sound has played. Whether the sound started: false without a device, resource or a device
// that took it.
bool PlayResourceSoundFlags(int resource_id, std::uint32_t flags);

// The longest a synchronous sound holds the GUI thread, whatever its file claims.
constexpr std::chrono::milliseconds kLongestSynchronousSound { 10000 };
// What the device's mixing may still hold of a sound once its length has passed (the mixer hands
// the device a buffer of about 23 ms at a time): a synchronous sound waits this much longer.
constexpr std::chrono::milliseconds kSoundTail { 30 };
// A wave file's playing time: its data bytes (as far as the file holds them) at the byte rate of
// its format; nullopt when it is no wave file with a format and data.
std::optional<std::chrono::milliseconds> WaveSoundLength(std::span<const std::uint8_t> wave);

} // namespace client
