/*
 * Builds 32-bit pictures pixel by pixel, keeps them alive under their ids, and encodes a finished
 * frame as a PNG. MakeImage and SolidImage return a picture by value; ImageTable::Add takes it
 * over and gives back a plain pointer, and the closure from Lookup finds it again by id. That
 * closure and those pointers refer into the table, so the table must outlive whatever uses them.
 * WritePng stands apart and needs just an array of packed pixels and zlib.
 */
#pragma once
// Helpers of the display tests: pictures made in memory, an image table the display list looks
// pictures up in, and a PNG writer for frame dumps.

#include "engine/entities/DisplayList.h"
#include "engine/pixels/Colour.h"
#include "engine/pixels/ImageRes.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>
#include <zlib.h>

namespace scene_fixtures {

// A 32-bit picture of width × height × frames, filled by fn(x, y_in_strip).
template <typename Fn> engine::ImageRes MakeImage(int id, int width, int height, int frames, Fn fn)
{
    engine::ImageRes image;
    image.id = id;
    image.width = static_cast<std::uint16_t>(width);
    image.height = static_cast<std::uint16_t>(height);
    image.frame_count = static_cast<std::uint16_t>(frames);
    image.flags = engine::image_flag::kTransparent;
    // Frames lie one below the other, so 10 × 10 with 3 frames takes 10 * 10 * 3 * 4 = 1200 bytes.
    // The cast on the first factor makes the whole product size_t.
    image.pixels.resize(static_cast<std::size_t>(width) * height * frames * 4);
    for (int y = 0; y < height * frames; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint32_t p = fn(x, y);
            std::memcpy(&image.pixels[(static_cast<std::size_t>(y) * width + x) * 4], &p, 4);
        }
    return image;
}

inline engine::ImageRes SolidImage(int id, int width, int height, std::uint32_t pixel)
{
    return MakeImage(id, width, height, 1, [pixel](int, int) { return pixel; });
}

struct ImageTable
{
    std::map<std::int32_t, std::unique_ptr<engine::ImageRes>> images;

    const engine::ImageRes* Add(engine::ImageRes image)
    {
        auto owned = std::make_unique<engine::ImageRes>(std::move(image));
        const engine::ImageRes* p = owned.get();
        // A second picture with the same id destroys the first, and pointers handed out for that
        // one dangle. Adding other ids moves no picture, because each has its own heap block.
        images[p->id] = std::move(owned);
        return p;
    }
    engine::ImageLookup Lookup()
    {
        return [this](std::int32_t id) -> const engine::ImageRes* {
            auto it = images.find(id);
            return it == images.end() ? nullptr : it->second.get();
        };
    }
};

// Writes BGRA pixels as an opaque RGB PNG.
inline bool WritePng(const std::string& path, const std::uint32_t* pixels, int width, int height)
{
    auto be32 = [](std::vector<std::uint8_t>& v, std::uint32_t x) {
        for (int s = 24; s >= 0; s -= 8)
            v.push_back(static_cast<std::uint8_t>(x >> s));
    };
    auto chunk = [&](std::vector<std::uint8_t>& out, const char* type,
                     const std::vector<std::uint8_t>& data) {
        // The length counts the data alone, while the CRC covers type and data, hence the joined
        // body.
        be32(out, static_cast<std::uint32_t>(data.size()));
        std::vector<std::uint8_t> body(type, type + 4);
        body.insert(body.end(), data.begin(), data.end());
        out.insert(out.end(), body.begin(), body.end());
        be32(out, static_cast<std::uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
    };
    std::vector<std::uint8_t> raw;
    raw.reserve(static_cast<std::size_t>(height) * (width * 3 + 1));
    for (int y = 0; y < height; ++y) {
        // Filter type 0 opens each row, which is the extra byte in width * 3 + 1.
        raw.push_back(0);
        for (int x = 0; x < width; ++x) {
            std::uint32_t p = pixels[static_cast<std::size_t>(y) * width + x];
            raw.push_back(engine::PixelRed(p));
            raw.push_back(engine::PixelGreen(p));
            raw.push_back(engine::PixelBlue(p));
        }
    }
    uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
    std::vector<std::uint8_t> packed(packed_size);
    if (compress(packed.data(), &packed_size, raw.data(), static_cast<uLong>(raw.size())) != Z_OK)
        return false;
    // compress has replaced the worst-case bound in packed_size with the real length.
    packed.resize(packed_size);
    std::vector<std::uint8_t> out { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n' };
    std::vector<std::uint8_t> header;
    be32(header, static_cast<std::uint32_t>(width));
    be32(header, static_cast<std::uint32_t>(height));
    // Bit depth 8 and colour type 2, plain RGB, so the rows carry no alpha.
    header.insert(header.end(), { 8, 2, 0, 0, 0 });
    chunk(out, "IHDR", header);
    chunk(out, "IDAT", packed);
    chunk(out, "IEND", {});
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    return static_cast<bool>(file);
}

} // namespace scene_fixtures
