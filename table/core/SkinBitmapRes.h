#pragma once
// A bitmap of the current skin as the skin library hands it out (its "MJ_ZHUANG" dealer marks,
// for one). The headless table keeps such a bitmap and hands it back to the drawing that asked
// the library for it; what the pixels are is that drawing's business. A null handle: the skin
// has no bitmap of that name, and the caller draws without it.

#include <memory>

namespace table {

class SkinBitmapRes
{
public:
    virtual ~SkinBitmapRes() = default;
};

using SkinBitmapHandle = std::shared_ptr<const SkinBitmapRes>;

} // namespace table
