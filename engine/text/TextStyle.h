#pragma once
// The state of the rich-text renderer that tags change and that is saved and restored as one
// block (76 bytes, copied out whole by `RichTextRenderer::GetStyle`).

#include "engine/pixels/Colour.h"

#include <cstdint>

namespace engine {

struct TextStyle
{
    char face[32] {}; // GBK face name, NUL-terminated
    ColourRef colour { 0 };
    std::int32_t size { 0 };     // font height in pixels, at most 300
    std::int32_t advance { 0 };  // advance of a double-byte character (= size)
    std::int32_t weight { 400 }; // 400 normal, 700 bold
    std::int32_t pitch { 0 };    // extra pixels between characters
    std::int32_t rowspace { 0 }; // extra pixels between lines
    std::int32_t left_margin { 0 };
    std::int32_t right_margin { 0 };
    std::int32_t wrap { 0 }; // nonzero: an overflowing line continues on the next
    std::int32_t underline { 0 };
    std::int32_t italic { 0 };
};

static_assert(sizeof(TextStyle) == 76);

} // namespace engine
