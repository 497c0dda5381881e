#pragma once
// Where a blit lands: the bounding radius of a size, the rectangle an item covers on screen and
// the clip rectangle of an item.

#include "engine/base/Rect.h"
#include "engine/pixels/EntityTransform.h"
#include "engine/pixels/PixelBuffer.h"

namespace engine {

// 0 when a size is not positive, else sqrt(((w+1)/2)² + ((h+1)/2)²) + 0.5 with integer halves;
// callers truncate it.
double BoundingRadius(int width, int height);

// The item rectangle: unrotated centre ± half size (left = x − (w+1)/2, right = left + w),
// rotated centre ± radius (the radius is computed and stored first when it is 0 or less). The
// centre is the transform's screen position.
Rect TransformBounds(EntityTransform& transform);

// The buffer's rectangle, intersected with the item's clip rectangle when display_flag::kClipRect
// is set. The clip rectangle is in screen coordinates, as the layers take it for visibility and
// dirty rectangles; the blit moves it by the item's world − screen offset (0 while the view is at
// its home position, which it never leaves in this program).
Rect ClipRectForItem(const PixelBuffer& buffer, const EntityTransform& transform);

} // namespace engine
