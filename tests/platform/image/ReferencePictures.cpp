/*
 * Produces reference pictures by running an external Python script and offers the helpers that
 * judge decoded pictures against them. make_reference has the script write its results into a
 * TempDir and loads them into memory, so they outlive the directory. to_rgba brings both pixel
 * layouts of a decoded picture into the form the script writes, and compare_rgba then reports
 * differences as text. broken_promise checks a picture on its own, without a reference. Both
 * checks return an empty string when there is nothing to report, so tests compare against "" and a
 * failure prints the reason.
 */
#include "ReferencePictures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace platform::image::test {

// mkdtemp replaces the X characters in place, so it needs the string's own writable buffer, and
// only afterwards does pattern hold the real name. If it fails, m_path stays empty.
TempDir::TempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "quli-image-XXXXXX").string();
    if (mkdtemp(pattern.data()))
        m_path = pattern;
}

TempDir::~TempDir()
{
    // The overload with an error code does not throw for file system errors, which matters in a
    // destructor: an exception leaving it would end the program.
    std::error_code ignored;
    if (!m_path.empty())
        std::filesystem::remove_all(m_path, ignored);
}

// A file that cannot be opened yields an empty vector, not an error, so callers have to check for
// emptiness. Binary mode keeps the bytes unchanged.
std::vector<std::uint8_t> read_file(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

ReferencePicture make_reference(const std::string& case_name, const TempDir& directory)
{
    ReferencePicture picture;
    const std::string command = std::string("/usr/bin/python3 ") + QULI_SOURCE_DIR +
                                "/tests/platform/image/reference.py " + case_name + " " +
                                directory.path().string();
    // std::system waits for the script, so its files are complete when read below. On failure the
    // test is marked as failed but keeps running with an empty picture, which callers catch by
    // testing file.
    if (std::system(command.c_str()) != 0) {
        ADD_FAILURE() << "reference tools failed: " << command;
        return picture;
    }
    std::ifstream meta(directory.path() / (case_name + ".txt"));
    std::string file_name;
    // The script writes width, height, frame count and the picture's file name, separated by white
    // space. The name is read from there because its extension depends on the case.
    meta >> picture.width >> picture.height >> picture.frames >> file_name;
    picture.file = read_file(directory.path() / file_name);
    picture.rgba = read_file(directory.path() / (case_name + ".rgba"));
    return picture;
}

// Expects a picture that keeps its promises. at() turns a bad frame, palette or alpha index into
// an exception, but the pixels are read unchecked, so their number must match the picture's size.
std::vector<std::uint8_t> to_rgba(const DecodedImage& picture, std::size_t frame_index)
{
    const Frame& frame = picture.frames.at(frame_index);
    std::vector<std::uint8_t> out(picture.pixel_count() * 4);
    for (std::size_t i = 0; i < picture.pixel_count(); ++i) {
        std::uint8_t* o = out.data() + i * 4;
        if (picture.kind == PixelKind::Bgra32) {
            const std::uint8_t* p = frame.pixels.data() + i * 4;
            // Swaps blue and red; green and alpha keep their places.
            o[0] = p[2];
            o[1] = p[1];
            o[2] = p[0];
            o[3] = p[3];
            continue;
        }
        const std::uint8_t index = frame.pixels[i];
        const PaletteEntry& c = picture.palette.at(index);
        o[0] = c.red;
        o[1] = c.green;
        o[2] = c.blue;
        o[3] = picture.has_alpha ? frame.alpha.at(i) : 255;
        // Comes after the alpha plane so that the transparent index wins over whatever alpha was
        // set.
        if (picture.transparent_index && index == *picture.transparent_index)
            o[3] = 0;
    }
    return out;
}

// Returns the first rule that is broken, or an empty string. The order matters: sizes are settled
// before the loops that rely on them.
std::string broken_promise(const DecodedImage& picture)
{
    if (picture.width == 0 || picture.height == 0)
        return "zero side";
    if (picture.frames.empty())
        return "no frame";
    const bool indexed = picture.kind == PixelKind::Indexed8;
    if (indexed && (picture.palette.empty() || picture.palette.size() > 256))
        return "palette size " + std::to_string(picture.palette.size());
    if (!indexed && (!picture.palette.empty() || picture.transparent_index))
        return "palette on a 32-bit picture";
    if (indexed && picture.transparent_index && *picture.transparent_index >= picture.palette.size())
        return "transparent index outside the palette";
    for (const auto& frame : picture.frames) {
        if (frame.pixels.size() != picture.pixel_count() * picture.bytes_per_pixel())
            return "frame pixel count";
        // Only an indexed picture with alpha has a separate plane, one byte per pixel. Otherwise
        // it must be empty, as Bgra32 keeps alpha in its fourth byte.
        if (frame.alpha.size() != (indexed && picture.has_alpha ? picture.pixel_count() : 0))
            return "alpha plane size";
        if (frame.area.left + frame.area.width > picture.width ||
            frame.area.top + frame.area.height > picture.height)
            return "frame area outside the picture";
        if (indexed) {
            for (const auto index : frame.pixels) {
                if (index >= picture.palette.size())
                    return "index outside the palette";
            }
        } else if (!picture.has_alpha) {
            // Starts at 3 and steps by 4 to visit just the alpha bytes.
            for (std::size_t i = 3; i < frame.pixels.size(); i += 4) {
                if (frame.pixels[i] != 255)
                    return "alpha below 255 without has_alpha";
            }
        }
    }
    return {};
}

std::string compare_rgba(const std::vector<std::uint8_t>& ours, const std::vector<std::uint8_t>& reference,
                         std::uint32_t width, int tolerance)
{
    // The loop below reads both buffers with one index, so their lengths must agree.
    if (ours.size() != reference.size())
        return "sizes differ: " + std::to_string(ours.size()) + " vs " + std::to_string(reference.size());
    std::size_t mismatches = 0;
    std::ostringstream first;
    for (std::size_t i = 0; i < ours.size(); i += 4) {
        // Colours under full transparency are invisible and decoders differ in what they leave
        // there, so they are not compared. If only one side is transparent, the alpha values
        // themselves are.
        if (ours[i + 3] == 0 && reference[i + 3] == 0)
            continue;
        for (int c = 0; c < 4; ++c) {
            if (std::abs(int { ours[i + c] } - int { reference[i + c] }) > tolerance) {
                // The break below counts a pixel once however many channels differ, and only the
                // first one is described in full.
                if (mismatches++ == 0) {
                    // Turns the byte offset into a position: with width 6, offset 32 is pixel 8,
                    // at x = 2, y = 1.
                    const std::size_t pixel = i / 4;
                    first << "first at x=" << pixel % width << " y=" << pixel / width << ": ours "
                          << int { ours[i] } << "," << int { ours[i + 1] } << "," << int { ours[i + 2] }
                          << "," << int { ours[i + 3] } << " reference " << int { reference[i] } << ","
                          << int { reference[i + 1] } << "," << int { reference[i + 2] } << ","
                          << int { reference[i + 3] };
                }
                break;
            }
        }
    }
    if (mismatches == 0)
        return {};
    return std::to_string(mismatches) + " pixels differ; " + first.str();
}

} // namespace platform::image::test
