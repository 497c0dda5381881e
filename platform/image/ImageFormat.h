#pragma once
// The picture formats, numbered as the program's resource files name them, and the choice of a
// format by file extension.

#include <optional>
#include <string_view>

namespace platform::image {

enum class Format
{
    Bmp = 1,
    Gif = 2,
    Jpeg = 3,
    Png = 4,
    Ico = 5,
    Tiff = 6,
    Tga = 7,
    Pcx = 8,
    Wbmp = 9,
    Wmf = 10, // known by its extension, but there is no decoder: decoding refuses it
    Mng = 17, // likewise
};

// The format of an extension given in lower case with its dot (".png"); exact comparison, so
// ".PNG", ".jpeg" and ".tiff" are unknown.
std::optional<Format> format_from_extension(std::string_view extension);

} // namespace platform::image
