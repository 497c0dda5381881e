/*
 * Builds the id string for this machine and looks up the lobby path in the same ini file. Adapter
 * folders are parsed into a sorted list, the Ethernet addresses are packed into a zeroed buffer,
 * and the start of that buffer in hexadecimal becomes the id. Only when no address was packed does
 * the stored UniqueID come into play, and a random one is written back when that is blank. The
 * overloads without a list or path supply the real system locations.
 */
#include "client/core/MachineId.h"

#include "client/core/TextHelpers.h"
#include "net/NkbUtil.h"
#include "platform/FileSystem.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"

#include <algorithm>
#include <cstring>

namespace client {

namespace {

// Linux reports Ethernet (and Wi-Fi, which the other system also lists as Ethernet) as type 1.
constexpr int kLinuxEther = 1;

std::string read_line(const std::string& file)
{
    // A file without a newline is returned whole, because find then gives npos and substr accepts
    // that as its length.
    const platform::FileBytes read = platform::read_file(file, 4096);
    return read.bytes.substr(0, read.bytes.find('\n'));
}

// Reads two digits and skips one separator without checking it: "00:1a" gives the bytes 0 and 26.
// One bad digit discards the whole address, and an empty text gives an empty result.
std::vector<std::uint8_t> parse_mac(const std::string& text)
{
    std::vector<std::uint8_t> bytes;
    for (std::size_t at = 0; at + 2 <= text.size(); at += 3) {
        unsigned value = 0;
        for (std::size_t i = at; i < at + 2; ++i) {
            char c = text[i];
            int digit = c >= '0' && c <= '9'   ? c - '0'
                        : c >= 'a' && c <= 'f' ? c - 'a' + 10
                        : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                               : -1;
            if (digit < 0)
                return {};
            value = value * 16 + static_cast<unsigned>(digit);
        }
        bytes.push_back(static_cast<std::uint8_t>(value));
    }
    return bytes;
}

} // namespace

AdapterList ListNetworkAdapters(const std::string& sys_class_net)
{
    AdapterList list;
    if (!platform::is_folder(sys_class_net))
        return list;
    std::vector<std::pair<int, NetworkAdapter>> found;
    for (const platform::FolderEntry& entry : platform::list_folder(sys_class_net)) {
        const std::string folder = platform::join_path(sys_class_net, entry.name) + "/";
        int index = ParseLeadingInt(read_line(folder + "ifindex"));
        int type = ParseLeadingInt(read_line(folder + "type"));
        NetworkAdapter adapter;
        // Translates the Linux number 1 into kEthernet (6), the value ReadEthernetMacs filters on;
        // other types keep their number.
        adapter.type = type == kLinuxEther ? NetworkAdapter::kEthernet : type;
        adapter.address = parse_mac(read_line(folder + "address"));
        found.emplace_back(index, std::move(adapter));
    }
    // The interface index fixes the order, since folder order is not guaranteed and a different
    // order would put other bytes first in the id.
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    list.ok = true;
    for (auto& [index, adapter] : found)
        list.adapters.push_back(std::move(adapter));
    return list;
}

int ReadEthernetMacs(std::span<std::uint8_t, kMacBufferBytes> buffer, const AdapterList& list)
{
    if (!list.ok)
        return -1;
    std::size_t used = 0;
    int count = 0;
    for (const auto& adapter : list.adapters) {
        if (adapter.type != NetworkAdapter::kEthernet || adapter.address.size() != 6)
            continue;
        // With 6-byte addresses, 21 fit into the 128 bytes (126 used); the last two bytes are left
        // as the caller set them.
        if (used + adapter.address.size() > buffer.size())
            break; // more adapters than the buffer holds: the rest are left out
        std::memcpy(buffer.data() + used, adapter.address.data(), adapter.address.size());
        used += adapter.address.size();
        ++count;
    }
    return count;
}

int ReadEthernetMacs(std::span<std::uint8_t, kMacBufferBytes> buffer)
{
    return ReadEthernetMacs(buffer, ListNetworkAdapters());
}

std::string KelfIniPath()
{
    return platform::system_folder() + "Kelf.ini";
}

std::string GetMachineId(const AdapterList& list, const std::string& kelf_ini)
{
    std::array<std::uint8_t, kMacBufferBytes> macs {};
    std::string id;
    // Both 0 (no Ethernet adapter) and -1 (list unreadable) lead to the ini file.
    if (ReadEthernetMacs(macs, list) >= 1) {
        net::Nkb_BytesToHex(macs.data(), macs.size(), id);
        // Keeps 31 digits: two full addresses (24 digits) and 7 digits of a third. With a single
        // adapter the digits after its 12 are zeros from the cleared buffer.
        id.resize(kMachineIdRoom - 1);
    } else {
        id = platform::profile_string(kelf_ini, "SYSTEM", "UniqueID", "", kMachineIdRoom);
    }
    id = TrimBlanks(id);
    if (id.empty()) {
        net::Nkb_MakeRandomId(id);
        // The folder has to exist before the ini file can be written; once stored, the id is found
        // again on the next call.
        platform::create_folders(platform::parent_folder(kelf_ini));
        platform::write_profile_string(kelf_ini, "SYSTEM", "UniqueID", id);
    }
    return id;
}

std::string GetMachineId()
{
    return GetMachineId(ListNetworkAdapters(), KelfIniPath());
}

std::string GetLobbyExePath(const std::string& kelf_ini)
{
    return platform::profile_string(kelf_ini, "SYSTEM", "ExePath", "", 260);
}

std::string GetLobbyExePath()
{
    return GetLobbyExePath(KelfIniPath());
}

} // namespace client
