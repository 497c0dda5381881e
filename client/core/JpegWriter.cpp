/*
 * Checks the pixel buffer, opens the file, lists the rows in reverse order and has libjpeg
 * compress them. A library error jumps back into compress, which frees the library's state and
 * reports false; the caller then closes and removes the file.
 */
#include "client/core/JpegWriter.h"

#include "platform/FileSystem.h"

#include <csetjmp>
#include <cstdio>
#include <vector>

#include <jpeglib.h>

namespace client {

namespace {

// libjpeg's default error handler ends the process; this one jumps back to the writer instead.
struct ErrorManager
{
    // Must stay the first member: on_error casts libjpeg's pointer to it back to the whole
    // ErrorManager.
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

// libjpeg requires that its error_exit does not return to it, hence the jump.
[[noreturn]] void on_error(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1);
}

// Replaces the default output, which writes messages to stderr.
void on_message(j_common_ptr) {}

// Only trivially destructible objects live between setjmp and longjmp here.
bool compress(std::FILE* out, const JSAMPROW* rows, int width, int height, int quality)
{
    jpeg_compress_struct info {};
    ErrorManager errors {};
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = on_error;
    errors.base.output_message = on_message;
    // Set before jpeg_create_compress, because that call can already raise an error. The zeroed
    // info lets jpeg_destroy_compress cope with a half-made object.
    if (setjmp(errors.jump)) {
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, out);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // Needs in_color_space to be set, and resets the quality, so it stands between the two.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    jpeg_write_scanlines(&info, const_cast<JSAMPARRAY>(rows), static_cast<JDIMENSION>(height));
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

} // namespace

JpegResult WriteRgbJpeg(const std::string& file, std::span<const std::uint8_t> pixels, int width, int height,
                        int quality)
{
    // 65500 is libjpeg's own limit for a side; larger images count as NoPixels too.
    if (pixels.data() == nullptr || width <= 0 || height <= 0 || width > 65500 || height > 65500)
        return JpegResult::NoPixels;
    const std::size_t row_bytes = static_cast<std::size_t>(width) * 3;
    if (pixels.size() < row_bytes * static_cast<std::size_t>(height))
        return JpegResult::NoPixels;
    // Ownership is released so that the result of fclose can be checked below.
    std::FILE* out = platform::open_file(file, "wb").release();
    if (!out)
        return JpegResult::CannotOpen;
    // Output row j is the buffer's row height - 1 - j.
    std::vector<JSAMPROW> rows(static_cast<std::size_t>(height));
    // With height 3, output rows 0, 1, 2 point to buffer rows 2, 1, 0.
    for (int j = 0; j < height; ++j)
        rows[static_cast<std::size_t>(j)] =
            const_cast<JSAMPROW>(pixels.data() + row_bytes * static_cast<std::size_t>(height - 1 - j));
    bool written = compress(out, rows.data(), width, height, quality);
    // fclose comes first in the condition so that it runs even after a failed compression. It
    // flushes the last bytes, so a full disk may show only here.
    written = std::fclose(out) == 0 && written;
    if (!written) {
        platform::remove_entry(file);
        return JpegResult::Failed;
    }
    return JpegResult::Written;
}

std::string JpegOpenFailureText(const std::string& file)
{
    return "JpegFile :\nCan't open " + file + "\n";
}

} // namespace client
