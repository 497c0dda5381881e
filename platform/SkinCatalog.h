#pragma once
// What the skin library knows of the current skin: its skin.ini, read once when the skin is
// loaded, and the folder beside it that holds the skin's pictures. Bitmaps are found by name:
// the file that the name's key of [BitmapResource] gives, else "<name>.bmp", both below the skin
// folder and without regard to ASCII case. A file name from the ini that is absolute, climbs out
// with "..", or holds a NUL is refused. The library's own colours stand in section [Palette] as
// "r g b" texts. A plain value: one thread at a time.

#include "platform/IniFile.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

class SkinCatalog
{
public:
    // How a bitmap name was answered.
    enum class Lookup
    {
        Found,
        Missing, // no such file
        Refused, // the name or the ini's file name was not a plain relative name
        NoSkin,  // nothing loaded
    };
    struct BitmapFile
    {
        Lookup lookup { Lookup::NoSkin };
        std::string file; // set when found, GBK
    };

    // Reads the skin.ini; false (and nothing loaded) when it is missing or unreadable.
    bool load(const std::string& skin_ini);
    void clear();
    bool loaded() const { return m_ini.has_value(); }
    const std::string& skin_ini() const { return m_skin_ini; }
    // The folder of skin.ini, ending in '/'.
    std::string folder() const;

    BitmapFile bitmap_file(std::string_view name) const;
    // The [Palette] colour of that key as a COLORREF; nullopt when missing or not three numbers
    // 0-255.
    std::optional<std::uint32_t> palette_colour(std::string_view key) const;

private:
    BitmapFile find_file(std::string_view gbk_name) const;

    std::string m_skin_ini;
    std::optional<IniFile> m_ini;
};

// "r g b" with three decimal numbers 0-255 separated by blanks, as a COLORREF; nullopt for
// anything else.
std::optional<std::uint32_t> parse_rgb_triple(std::string_view text);

} // namespace platform
