#pragma once
// The view of the display list: which part of a possibly larger world the screen shows. Eight
// ints in this order; `DisplayList::GetView` copies it out whole and the engine's view getters
// read single words of it. Half sizes are the sizes divided by 2, truncated.

#include <cstdint>

namespace engine {

struct ViewRecord
{
    std::int32_t half_screen_width { 0 };
    std::int32_t half_screen_height { 0 };
    std::int32_t screen_width { 0 };
    std::int32_t screen_height { 0 };
    std::int32_t centre_x { 0 };
    std::int32_t centre_y { 0 };
    std::int32_t world_width { 0 };
    std::int32_t world_height { 0 };
};

static_assert(sizeof(ViewRecord) == 8 * sizeof(std::int32_t));

} // namespace engine
