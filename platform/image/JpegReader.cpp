#include "platform/image/JpegReader.h"

#include "platform/image/PictureBuild.h"

#include <algorithm>
#include <climits>
#include <csetjmp>
#include <cstdio>
#include <string>

#include <jpeglib.h>

namespace platform::image {
namespace {

// Progressive files with more scans than this are refused: a crafted file can otherwise keep the
// decoder busy for a long time on a few bytes.
constexpr int kMaxScans = 1000;
// libjpeg's own working memory: a progressive picture keeps every coefficient until its last
// scan, two bytes for each of up to four components a pixel, so the limit follows the picture
// limit (beyond it the decoder refuses the file) with room for the tables and row buffers.
long working_memory_for(const DecodeLimits& limits)
{
    constexpr std::uint64_t kBytesPerPixel = 8;
    constexpr std::uint64_t kTables = 16u << 20;
    const std::uint64_t pixels = std::min<std::uint64_t>(limits.max_total_pixels, std::uint64_t { 1 } << 40);
    return static_cast<long>(std::min<std::uint64_t>(pixels * kBytesPerPixel + kTables, LONG_MAX));
}

// libjpeg reports errors through error_exit, which must not return: it jumps back to the call
// that started the work. The functions that may jump hold nothing that needs destroying.
struct JpegSession
{
    jpeg_decompress_struct info {};
    jpeg_error_mgr errors {};
    jpeg_progress_mgr progress {};
    std::jmp_buf jump {};
    char message[JMSG_LENGTH_MAX] {};
};

JpegSession& session_of(j_common_ptr info)
{
    return *reinterpret_cast<JpegSession*>(reinterpret_cast<char*>(info) - offsetof(JpegSession, info));
}

void on_error(j_common_ptr info)
{
    auto& session = session_of(info);
    (*info->err->format_message)(info, session.message);
    std::longjmp(session.jump, 1);
}

void on_message(j_common_ptr) {}

void on_progress(j_common_ptr info)
{
    auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
    if (decompress->input_scan_number > kMaxScans) {
        std::snprintf(session_of(info).message, JMSG_LENGTH_MAX, "too many scans");
        std::longjmp(session_of(info).jump, 1);
    }
}

struct JpegHeader
{
    unsigned width { 0 };
    unsigned height { 0 };
    J_COLOR_SPACE colour_space { JCS_UNKNOWN };
    bool adobe { false };
};

bool read_header(JpegSession& s, std::span<const std::uint8_t> bytes, JpegHeader& h)
{
    if (setjmp(s.jump))
        return false;
    jpeg_mem_src(&s.info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&s.info, TRUE);
    h.width = s.info.image_width;
    h.height = s.info.image_height;
    h.colour_space = s.info.jpeg_color_space;
    h.adobe = s.info.saw_Adobe_marker;
    return true;
}

enum class Output
{
    Gray,
    Bgra,
    Cmyk
};

Output output_of(const JpegHeader& h)
{
    if (h.colour_space == JCS_GRAYSCALE)
        return Output::Gray;
    if (h.colour_space == JCS_CMYK || h.colour_space == JCS_YCCK)
        return Output::Cmyk;
    return Output::Bgra;
}

bool read_rows(JpegSession& s, Output output, std::uint8_t* pixels, std::size_t row_bytes)
{
    if (setjmp(s.jump))
        return false;
    s.info.out_color_space = output == Output::Gray   ? JCS_GRAYSCALE
                             : output == Output::Cmyk ? JCS_CMYK
                                                      : JCS_EXT_BGRA;
    jpeg_start_decompress(&s.info);
    if (s.info.output_width * static_cast<std::size_t>(s.info.output_components) != row_bytes)
        (*s.info.err->error_exit)(reinterpret_cast<j_common_ptr>(&s.info));
    while (s.info.output_scanline < s.info.output_height) {
        JSAMPROW row = pixels + std::size_t { s.info.output_scanline } * row_bytes;
        if (jpeg_read_scanlines(&s.info, &row, 1) != 1)
            break;
    }
    return true;
}

// CMYK as Adobe writes it (inverted: 0 = full ink) to BGRA, in place.
void cmyk_to_bgra(std::vector<std::uint8_t>& pixels, bool inverted)
{
    for (std::size_t i = 0; i + 3 < pixels.size(); i += 4) {
        unsigned c = pixels[i], m = pixels[i + 1], y = pixels[i + 2], k = pixels[i + 3];
        if (!inverted) {
            c = 255 - c;
            m = 255 - m;
            y = 255 - y;
            k = 255 - k;
        }
        pixels[i + 0] = static_cast<std::uint8_t>((y * k + 127) / 255);
        pixels[i + 1] = static_cast<std::uint8_t>((m * k + 127) / 255);
        pixels[i + 2] = static_cast<std::uint8_t>((c * k + 127) / 255);
        pixels[i + 3] = 255;
    }
}

} // namespace

DecodeResult read_jpeg(std::span<const std::uint8_t> bytes, const DecodeLimits& limits)
{
    if (bytes.size() < 3 || bytes[0] != 0xff || bytes[1] != 0xd8)
        return DecodeResult::refusal("not a JPEG file");
    JpegSession session;
    session.info.err = jpeg_std_error(&session.errors);
    session.errors.error_exit = on_error;
    session.errors.output_message = on_message;
    jpeg_create_decompress(&session.info);
    struct Release
    {
        JpegSession& s;
        ~Release() { jpeg_destroy_decompress(&s.info); }
    } release { session };
    session.info.mem->max_memory_to_use = working_memory_for(limits);
    session.progress.progress_monitor = on_progress;
    session.info.progress = &session.progress;

    JpegHeader header;
    if (!read_header(session, bytes, header))
        return DecodeResult::refusal(std::string("JPEG header: ") + session.message);
    if (auto why = check_picture_size(header.width, header.height, 1, limits); !why.empty())
        return DecodeResult::refusal(why);
    const Output output = output_of(header);
    DecodedImage picture = single_frame_picture(
        header.width, header.height, output == Output::Gray ? PixelKind::Indexed8 : PixelKind::Bgra32);
    if (output == Output::Gray)
        picture.palette = gray_palette(256);
    auto& pixels = picture.frames.front().pixels;
    if (!read_rows(session, output, pixels.data(), std::size_t { header.width } * picture.bytes_per_pixel()))
        return DecodeResult::refusal(std::string("JPEG data: ") + session.message);
    if (output == Output::Cmyk)
        cmyk_to_bgra(pixels, header.adobe);
    return DecodeResult::success(std::move(picture));
}

} // namespace platform::image
