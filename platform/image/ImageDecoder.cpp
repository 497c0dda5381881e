/*
 * Hands the bytes and limits to the reader of the format the caller names and returns its result
 * unchanged. The bytes are not inspected to find the format, so a GIF passed as Format::Png still
 * goes to read_png.
 */
#include "platform/image/ImageDecoder.h"

#include "platform/image/BmpReader.h"
#include "platform/image/GifReader.h"
#include "platform/image/IcoReader.h"
#include "platform/image/JpegReader.h"
#include "platform/image/PcxReader.h"
#include "platform/image/PngReader.h"
#include "platform/image/TgaReader.h"
#include "platform/image/TiffReader.h"
#include "platform/image/WbmpReader.h"

namespace platform::image {

DecodeResult decode(std::span<const std::uint8_t> bytes, Format format, const DecodeLimits& limits)
{
    if (bytes.empty())
        return DecodeResult::refusal("no bytes");
    switch (format) {
    case Format::Bmp:
        return read_bmp(bytes, limits);
    case Format::Gif:
        return read_gif(bytes, limits);
    case Format::Jpeg:
        return read_jpeg(bytes, limits);
    case Format::Png:
        return read_png(bytes, limits);
    case Format::Ico:
        return read_ico(bytes, limits);
    case Format::Tiff:
        return read_tiff(bytes, limits);
    case Format::Tga:
        return read_tga(bytes, limits);
    case Format::Pcx:
        return read_pcx(bytes, limits);
    case Format::Wbmp:
        return read_wbmp(bytes, limits);
    // Without a default label, compilers can warn when a new Format has no case here. These two,
    // and any value outside the enumeration, end in the refusal below.
    case Format::Wmf:
    case Format::Mng:
        break;
    }
    return DecodeResult::refusal("no decoder for this picture format");
}

} // namespace platform::image
