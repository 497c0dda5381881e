/*
 * Finds the format for a file extension by a linear search through a fixed table.
 */
#include "platform/image/ImageFormat.h"

#include <array>
#include <utility>

namespace platform::image {

std::optional<Format> format_from_extension(std::string_view extension)
{
    // The size must equal the number of rows: a spare row would hold an empty text, which an empty
    // extension would match.
    static constexpr std::array<std::pair<std::string_view, Format>, 11> table { {
        { ".bmp", Format::Bmp },
        { ".gif", Format::Gif },
        { ".jpg", Format::Jpeg },
        { ".png", Format::Png },
        { ".ico", Format::Ico },
        { ".tif", Format::Tiff },
        { ".tga", Format::Tga },
        { ".pcx", Format::Pcx },
        { ".wbmp", Format::Wbmp },
        { ".wmf", Format::Wmf },
        { ".mng", Format::Mng },
    } };
    for (const auto& [text, format] : table) {
        if (text == extension)
            return format;
    }
    return std::nullopt;
}

} // namespace platform::image
