#pragma once
// Small steps the readers share when they build a DecodedImage.

#include "platform/image/DecodedImage.h"

#include <cstdint>

namespace platform::image {

// A picture of one frame covering width x height, its pixels zeroed (Bgra32 alpha set to 255).
// The caller has checked the size against the limits.
DecodedImage single_frame_picture(std::uint32_t width, std::uint32_t height, PixelKind kind);

// A palette of `levels` grays from black to white (levels 2 to 256).
std::vector<PaletteEntry> gray_palette(unsigned levels);

// Indexed8: pads the palette with opaque black so that every index a frame uses, and the
// transparent index, has an entry (a file may use indices beyond its colour table).
void cover_used_indices(DecodedImage& picture);

// Indexed8: turns the palette's alpha into transparency. A palette whose only non-opaque entry
// is one fully transparent entry names that entry as the transparent index; any other use of
// palette alpha gives every frame an alpha plane.
void apply_palette_alpha(DecodedImage& picture);

// Bgra32 with has_alpha: a picture whose alpha bytes are all 0 was written by a program that
// left the byte unused; such a picture is made opaque and loses has_alpha.
void treat_all_zero_alpha_as_opaque(DecodedImage& picture);

// Bgra32: has_alpha := some alpha byte is below 255.
void detect_alpha(DecodedImage& picture);

} // namespace platform::image
