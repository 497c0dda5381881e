#pragma once
// Test pictures written by reference encoders (Pillow, ImageMagick) and decoded by the same
// references, through reference.py; and helpers to compare our decoder's output with them.

#include "platform/image/DecodedImage.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace platform::image::test {

// A directory of its own under the system's temporary directory, removed with everything in it.
class TempDir
{
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

struct ReferencePicture
{
    std::vector<std::uint8_t> file; // the picture file as the reference encoder wrote it
    std::uint32_t width { 0 };
    std::uint32_t height { 0 };
    std::uint32_t frames { 0 };
    std::vector<std::uint8_t> rgba; // every frame as the reference decoder sees it, RGBA
};

// Runs reference.py for one case; fails the calling test (and returns an empty picture) when the
// reference tools fail.
ReferencePicture make_reference(const std::string& case_name, const TempDir& directory);

std::vector<std::uint8_t> read_file(const std::filesystem::path& path);

// One frame of a decoded picture as RGBA bytes (palette looked up, alpha plane and transparent
// index applied).
std::vector<std::uint8_t> to_rgba(const DecodedImage& picture, std::size_t frame);

// Empty when the picture keeps the promises of DecodedImage.h; else what it breaks.
std::string broken_promise(const DecodedImage& picture);

// Empty when every pixel of the two RGBA buffers differs by at most `tolerance` per channel
// (colours of pixels transparent in both are not compared); else where they differ.
std::string compare_rgba(const std::vector<std::uint8_t>& ours, const std::vector<std::uint8_t>& reference,
                         std::uint32_t width, int tolerance);

} // namespace platform::image::test
