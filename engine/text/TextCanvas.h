#pragma once
// The picture of a text entity: 32-bit pixels the engine paints into by program and that the
// display list shows like a sprite. Owned by the text entity's draw record.

#include "engine/pixels/Colour.h"
#include "engine/text/TextStyle.h"

#include <cstdint>
#include <vector>

namespace engine {

class RichTextRenderer;

struct TextCanvas
{
    std::int32_t width { 0 };
    std::int32_t height { 0 };
    std::vector<std::uint32_t> pixels; // width × height BGRA pixels, rows top-down
    std::int32_t byte_size { 0 };      // width × height × 4
    ColourRef fill_colour { 0 };
    ColourRef key_colour { kKeyColour };
    // Faded drawing blends toward this colour instead of the destination, unless it is the key.
    ColourRef blend_colour { kKeyColour };
    RichTextRenderer* renderer { nullptr }; // null: a temporary renderer per drawing
    TextStyle style {};
};

} // namespace engine
