#pragma once
// The program's own wave sounds (resource type "sound", ids 29000–29015 and 29100–29108) are the
// files res/sound/<id>.wav beside the program. Only the low 16 bits of an id name a resource.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// The file of a program sound (a GBK path).
std::string ProgramSoundFile(std::int32_t resource_id);
// The bytes of a program sound; empty when the file is missing, empty or larger than any wave
// sound of ours (16 MiB).
std::vector<std::uint8_t> ReadProgramSound(std::int32_t resource_id);
// Whether a resource type names the program's sounds ("sound", in any case).
bool IsSoundResourceType(std::string_view type);
// The folder of the program sounds (GBK, ending in '/'); empty goes back to the program
// folder's res/sound/. Tests point it elsewhere.
void SetProgramSoundFolder(std::string folder);

} // namespace engine
