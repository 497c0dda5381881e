#pragma once
// The engine's picture blit: a rectangle of an image frame into a 32-bit BGRA buffer at an item's
// transform — placed by its centre, scaled to the transform's size, rotated by its angle, faded by
// an alpha factor or toward a back colour, clipped to the buffer and the item's clip rectangle,
// optionally only over opaque destination pixels, smoothed, or drawn as an inverting mask. The
// pixel loop is chosen once per blit by the image's format, the rotation and the display flags.
//
// Refused without drawing: alpha ≤ 0 (alpha above 1 counts as 1), negative source coordinates, a
// source rectangle outside the image, an image whose pixel bytes are fewer than its size needs,
// and a palette image without a palette (logged).

#include "engine/pixels/Colour.h"
#include "engine/pixels/EntityTransform.h"
#include "engine/pixels/ImageRes.h"
#include "engine/pixels/PixelBuffer.h"

namespace engine {

void BlitImage(PixelBuffer& destination, EntityTransform& transform, const ImageView& image, int sx, int sy,
               int sw, int sh, double alpha, ColourRef back_colour);

// A particle's texture (one 32-bit frame) centred at the screen point, turned by angle.
void DrawParticleImage(PixelBuffer& destination, const ImageView& texture, int centre_x, int centre_y,
                       double angle, double alpha);

} // namespace engine
