/*
 * Turns a kind key back into its picture extension by hashing each table entry in turn; the first
 * match wins and an unmatched key gives "".
 */
#include "engine/pictures/KindKeyTable.h"

#include "engine/base/NameHash.h"

#include <array>

namespace engine {

std::string_view KindKeyToExtension(std::int32_t kind_key)
{
    static constexpr std::array<std::string_view, 12> kExtensions = {
        ".pps", ".bmp", ".png", ".gif", "jpg", ".ico", ".tga", ".tif", ".mng", ".pcx", ".wbmp", ".wmf",
    };
    for (std::string_view ext : kExtensions)
        if (HashRS(ext) == kind_key)
            return ext;
    return "";
}

} // namespace engine
