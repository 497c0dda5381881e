/*
 * Serialises two fixed item lists into menu template bytes and hands them out by resource id.
 * menu_resource picks player_menu or skin_menu; the chosen one runs build_menu_template on its
 * first call and keeps the result in a static vector. The returned spans view those vectors, so
 * they stay valid until the program's statics are destroyed.
 */
#include "client/MenuResources.h"

#include "client/MenuFlags.h"
#include "platform/qt/GbkQt.h"

#include <array>

namespace client {

namespace {

// Low byte first, whatever the host's byte order: 0x0090 becomes 90 00.
void put16(std::vector<std::uint8_t>& bytes, std::uint16_t value)
{
    bytes.push_back(static_cast<std::uint8_t>(value & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(value >> 8));
}

// The popup line is also the last of its own level, hence both flags: 0x10 | 0x80 = 0x90.
constexpr std::uint16_t kPopupEnd = mf::kPopup | mf::kEnd;
constexpr std::uint16_t kEnd = mf::kEnd;

const std::vector<std::uint8_t>& player_menu()
{
    static const std::vector<std::uint8_t> bytes = [] {
        const std::array<MenuTemplateLine, 12> lines { {
            { kPopupEnd, 0, "玩家" },
            { 0, kCmdPlayerName, "hello" },
            { 0, 0, "" },
            { 0, kCmdPlayerDetails, "详细信息" },
            { 0, 0, "" },
            { 0, kCmdPlayerLevel, "级别" },
            { 0, kCmdPlayerScore, "积分" },
            { 0, kCmdPlayerSilver, "银子" },
            { 0, 0, "" },
            { 0, kCmdAllowLook, "允许看牌" },
            { 0, 0, "" },
            { kEnd, kCmdCallPlayer, "呼叫玩家" },
        } };
        return build_menu_template(lines);
    }();
    return bytes;
}

const std::vector<std::uint8_t>& skin_menu()
{
    static const std::vector<std::uint8_t> bytes = [] {
        const std::array<MenuTemplateLine, 2> lines { {
            { kPopupEnd, 0, "皮肤" },
            { kEnd, kCmdMoreSkinsTemplate, "更多皮肤..." },
        } };
        return build_menu_template(lines);
    }();
    return bytes;
}

} // namespace

std::vector<std::uint8_t> build_menu_template(std::span<const MenuTemplateLine> lines)
{
    std::vector<std::uint8_t> bytes;
    put16(bytes, 0); // version
    put16(bytes, 0); // the items follow the header directly
    for (const MenuTemplateLine& line : lines) {
        put16(bytes, line.flags);
        // A popup has no command word, so a reader must test the flags before it knows where the
        // text starts.
        if (!(line.flags & mf::kPopup))
            put16(bytes, line.command);
        const QString text = gbk::to_qstring(line.text);
        for (char16_t unit : text.toStdU16String())
            put16(bytes, static_cast<std::uint16_t>(unit));
        // The terminator is written for an empty text too: a separator line is three zero words,
        // six bytes.
        put16(bytes, 0);
    }
    return bytes;
}

std::optional<std::span<const std::uint8_t>> menu_resource(std::uint32_t id)
{
    switch (id) {
    case kMenuPlayer:
        return std::span<const std::uint8_t>(player_menu());
    case kMenuSkin:
        return std::span<const std::uint8_t>(skin_menu());
    default:
        return std::nullopt;
    }
}

} // namespace client
