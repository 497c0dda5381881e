// Feeds arbitrary bytes to the .pps reader, then draws what it accepted through the blitter in
// each geometry, so that a size the reader lets through but the blitter would over-read shows.

#include "engine/base/LogSink.h"
#include "engine/pictures/PpsReader.h"
#include "engine/pixels/BlitImage.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace {

class DropLog final : public engine::LogSink
{
public:
    void write(std::string_view) override {}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static DropLog log;
    engine::SetLogSink(&log);
    engine::ImageRes image;
    if (engine::LoadPps(std::span(data, size), image) == 0)
        return 0;
    static std::uint8_t grey[256 * 3] = {};
    if (image.flags & engine::image_flag::kNamedPalette)
        image.shared_palette = grey; // as the resource manager resolves a named palette
    engine::PixelSurface surface(24, 24);
    engine::PixelBuffer buffer = surface.buffer();
    const double angles[] = { 0.0, 0.5, 30.0, -90.0 };
    const std::uint32_t modes[] = { 0, engine::display_flag::kSmooth, engine::display_flag::kOpaqueMask,
                                    engine::display_flag::kInvertMask };
    for (int i = 0; i < 4; ++i) {
        engine::EntityTransform t;
        t.view_x = t.x = 12;
        t.view_y = t.y = 12;
        t.width = image.width;
        t.height = image.height;
        t.angle = angles[i];
        t.flags = modes[i];
        int frame = i % image.frame_count;
        engine::BlitImage(buffer, t, image.view(), 0, frame * image.height, image.width, image.height,
                          i == 1 ? 0.5 : 1.0, i == 2 ? 0x102030u : engine::kKeyColour);
    }
    return 0;
}
