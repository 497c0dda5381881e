#pragma once
// The machine id that goes into the enter-game, leave and chat requests, and the lobby's program
// path. Both come from the network adapters and the lobby's shared file Kelf.ini in the system
// folder (section SYSTEM: UniqueID, read and written; ExePath, read).

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace client {

struct NetworkAdapter
{
    static constexpr int kEthernet = 6; // the adapter type the id is made from
    int type { 0 };
    std::vector<std::uint8_t> address;
};

constexpr std::size_t kMacBufferBytes = 128;
constexpr std::size_t kMachineIdRoom = 32; // at most 31 characters

// The adapters of this machine in interface order, from /sys/class/net; nullopt-like empty
// result with `ok` false when the list cannot be read.
struct AdapterList
{
    bool ok { false };
    std::vector<NetworkAdapter> adapters;
};
AdapterList ListNetworkAdapters(const std::string& sys_class_net = "/sys/class/net");

// Writes the 6-byte addresses of the Ethernet adapters one after another from the start of
// `buffer`, stopping before one that would not fit; returns how many were written, or -1 when the
// list could not be read.
int ReadEthernetMacs(std::span<std::uint8_t, kMacBufferBytes> buffer, const AdapterList& list);
int ReadEthernetMacs(std::span<std::uint8_t, kMacBufferBytes> buffer);

// Kelf.ini in the system folder (a GBK path, like the others here).
std::string KelfIniPath();

// From the adapters: the first 31 hexadecimal digits of the whole buffer. Without one: UniqueID
// of Kelf.ini (at most 31 characters, blanks trimmed); when that is empty too, 30 random digits
// that are stored there.
std::string GetMachineId(const AdapterList& list, const std::string& kelf_ini);
std::string GetMachineId();

// ExePath of Kelf.ini (at most 259 characters): the lobby program's full path.
std::string GetLobbyExePath(const std::string& kelf_ini);
std::string GetLobbyExePath();

} // namespace client
