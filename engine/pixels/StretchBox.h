#pragma once
// The stretch of a finished frame from the logical to the device size: every target pixel is the
// average of the source pixels its area covers (at least the one its centre falls on), channel
// by channel, so shrinking smooths and growing repeats pixels. Deterministic, no rounding drift.

#include "engine/pixels/PixelBuffer.h"

namespace engine {

// Fills `target` (at its own size) from the whole of `source`; nothing when either is empty.
void StretchBox(const PixelSurface& source, PixelSurface& target);

} // namespace engine
