#pragma once
// Pictures held in memory, decoded into the engine's ImageRes: the format is chosen by the exact
// lower-case extension (".bmp", ".gif", ".jpg", ".png", ".ico", ".tif", ".tga", ".pcx", ".wbmp";
// ".wmf" and ".mng" are known but have no decoder). Palette pictures of at most 256 colours stay
// indexed (with an alpha plane when the file has transparency of its own), all others become
// 32-bit. GIF and PNG keep the transparency the file names; the other formats are keyed on the
// key colour 0xff00ff. GIF and TIFF files count their frames (flag kFrames, one frame included);
// an animation's first frame keeps 100 ms, the later ones take the file's delays. Bytes that
// cannot be decoded are a failure, never an empty picture.

#include "engine/pixels/ImageRes.h"

#include <string_view>

namespace engine {

// 1 on success, 0 for an unknown extension or bytes the decoder refuses.
int DecodeImage(std::string_view bytes, std::string_view ext, ImageRes& image);
// The whole file through DecodeImage; 0 when it cannot be read.
int DecodeImageFile(std::string_view path, std::string_view ext, ImageRes& image);

} // namespace engine
