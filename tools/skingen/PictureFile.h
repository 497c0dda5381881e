#pragma once
// Writes painted pictures in the forms the client reads: 24-bit and 32-bit BMP, PNG (libpng),
// ICO and the engine's .pps (its own writer), and turns a painted picture into a colour-keyed
// one. Pictures are painted on QImage in premultiplied ARGB; files get straight alpha. Every
// writer produces the same bytes for the same picture (no time stamps, fixed compression).
//
// Paths are UTF-8 file-system paths; missing folders are made. A write that fails throws.

#include <QImage>

#include <cstdint>
#include <string>

namespace skingen {

using ColourRef = std::uint32_t; // 0x00BBGGRR

// What the colour bytes of fully transparent pixels hold.
enum class ClearPixels
{
    Spread,  // the colours of the nearest drawn pixels (nothing else shows if a reader filters)
    Magenta, // the magenta key (a reader that keys on magenta also sees them as transparent)
};

void WriteBmp24(const QImage& image, const std::string& path);
void WriteBmp32(const QImage& image, const std::string& path, ClearPixels clear = ClearPixels::Spread);
void WritePng(const QImage& image, const std::string& path);
void WriteIco(const QImage& image, const std::string& path);
// A .pps picture of `frames` frames stacked one below the other, with its alpha plane.
void WritePps(const QImage& image, int frames, const std::string& path);

// A picture whose see-through pixels are exactly `key` and whose other pixels are opaque and not
// near the key: what a reader that keys on one colour expects. Half-covered pixels count as drawn.
QImage KeyedCopy(const QImage& image, ColourRef key);

// The picture turned into straight-alpha RGBA rows (for the writers and the tests).
QImage Straight(const QImage& image, ClearPixels clear);

void WriteBytes(const std::string& path, const std::string& bytes);

} // namespace skingen
