#pragma once
// The kind-key table: the picture extensions a packed resource's kind key may stand for, matched
// by HashRS of each entry. The fifth entry is stored without its dot, as the original table has
// it, so HashRS(".jpg") matches nothing.

#include <cstdint>
#include <string_view>

namespace engine {

// The entry whose HashRS is the key, "" when none is.
std::string_view KindKeyToExtension(std::int32_t kind_key);

} // namespace engine
