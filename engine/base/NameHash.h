#pragma once
// The three string hashes that name resources. All run over the bytes of a text with 32-bit
// arithmetic that wraps; RS and JS take each byte as a signed char (GBK bytes of 0x80 and above
// enter as negative values), BKDR31 as an unsigned one.

#include <cstdint>
#include <string_view>

namespace engine {

// RS: a := 63689, b := 378551; h := h × a + c; a := a × b. Result h & 0x7fffffff.
std::int32_t HashRS(std::string_view text);
// JS: h := 1315423911; h ^= (h << 5) + (h >> 2) + c. Result h & 0x7fffffff.
std::int32_t HashJS(std::string_view text);
// BKDR with seed 31: h := h × 31 + c; no mask.
std::uint32_t HashBKDR31(std::string_view text);

} // namespace engine
