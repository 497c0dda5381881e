#pragma once
// The program's menu resources, kept as the bytes of standard menu templates: a header of two
// 16-bit words (version, offset to the items), then per item a 16-bit flags word, a 16-bit
// command id unless the item opens a popup, and a zero-terminated UTF-16 text; the last item of
// each level carries the end flag. The templates are built once from their item lists.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace client {

constexpr std::uint32_t kMenuPlayer = 130;
constexpr std::uint32_t kMenuSkin = 131;

// Commands of the player menu (130).
constexpr std::uint32_t kCmdPlayerName = 1900;
constexpr std::uint32_t kCmdPlayerDetails = 1901;
constexpr std::uint32_t kCmdPlayerLevel = 1902;
constexpr std::uint32_t kCmdPlayerScore = 1903;
constexpr std::uint32_t kCmdPlayerSilver = 1904;
constexpr std::uint32_t kCmdCallPlayer = 1905;
constexpr std::uint32_t kCmdAllowLook = 1906;
// The skin menu's (131) "more skins" entry as the template holds it.
constexpr std::uint32_t kCmdMoreSkinsTemplate = 32781;

// One line of a menu template in source order: flags (with mf::kPopup and mf::kEnd as they
// stand), the command (unused for popups) and the GBK text (empty for a separator).
struct MenuTemplateLine
{
    std::uint16_t flags { 0 };
    std::uint16_t command { 0 };
    std::string text;
};

// The template bytes of those lines.
std::vector<std::uint8_t> build_menu_template(std::span<const MenuTemplateLine> lines);

// The bytes of the program's menu resource with that id; nullopt when there is none.
std::optional<std::span<const std::uint8_t>> menu_resource(std::uint32_t id);

} // namespace client
