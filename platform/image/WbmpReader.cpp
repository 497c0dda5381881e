/*
 * Decodes a wireless bitmap into a single indexed frame. The header is read strictly in order
 * (type, fixed header byte, width, height), and the packed rows follow it directly. The size is
 * checked against the limits before the pixel data is taken and the picture allocated.
 */
#include "platform/image/WbmpReader.h"

#include "platform/ByteReader.h"
#include "platform/image/PictureBuild.h"

namespace platform::image {
namespace {

// A multi-byte integer: 7 bits per byte, most significant first, the top bit set on every byte
// but the last. At most 32 bits are accepted.
std::optional<std::uint32_t> read_multibyte(ByteReader& in)
{
    std::uint32_t value = 0;
    // Five groups of 7 bits are enough for 32 bits. The bytes 0x81 0x00 give 1, then 1 * 128 + 0 =
    // 128.
    for (int i = 0; i < 5; ++i) {
        const std::uint8_t byte = in.u8();
        // A bit at position 25 or above would be lost in the shift by 7.
        if (!in.ok() || (value >> 25) != 0)
            return std::nullopt;
        value = (value << 7) | (byte & 0x7f);
        if ((byte & 0x80) == 0)
            return value;
    }
    return std::nullopt;
}

} // namespace

DecodeResult read_wbmp(std::span<const std::uint8_t> bytes, const DecodeLimits& limits)
{
    ByteReader in(bytes);
    const auto type = read_multibyte(in);
    const std::uint8_t fixed_header = in.u8();
    if (!type || !in.ok() || *type != 0)
        return DecodeResult::refusal("not a type 0 wireless bitmap");
    if (fixed_header & 0x80)
        return DecodeResult::refusal("wireless bitmap extension headers are not supported");
    const auto width = read_multibyte(in);
    const auto height = read_multibyte(in);
    if (!width || !height)
        return DecodeResult::refusal("wireless bitmap header truncated");
    if (auto why = check_picture_size(*width, *height, 1, limits); !why.empty())
        return DecodeResult::refusal(why);
    // Each row starts on a new byte, so a width of 10 takes 2 bytes.
    const std::size_t stride = (std::size_t { *width } + 7) / 8;
    const auto data = in.take(stride * *height);
    if (!in.ok())
        return DecodeResult::refusal("wireless bitmap pixel data truncated");
    DecodedImage picture = single_frame_picture(*width, *height, PixelKind::Indexed8);
    picture.palette = gray_palette(2);
    auto& pixels = picture.frames.front().pixels;
    // The leftmost pixel is the top bit: x = 9 reads byte 1 of the row, shifted by 7 - 1 = 6.
    for (std::size_t y = 0; y < *height; ++y) {
        for (std::size_t x = 0; x < *width; ++x)
            pixels[y * *width + x] = (data[y * stride + x / 8] >> (7 - x % 8)) & 1;
    }
    return DecodeResult::success(std::move(picture));
}

} // namespace platform::image
