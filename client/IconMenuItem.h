#pragma once
// The record that every item of an icon menu carries: what the painters need to draw it. A level
// of the menu owns the records of its items, one per item in position order.

#include <QPixmap>
#include <cstdint>
#include <string>
#include <vector>

namespace client {

struct IconMenuItem
{
    // The item text; a tab separates the left text from a right-aligned part.
    std::u16string text;
    // Index of the item's icon in `images`; -1 none.
    int image_index { -1 };
    // The icon source the caller gave: a bitmap resource id, 0 when copied from another image
    // list, -1 none.
    int icon_resource { -1 };
    // The menu flags the item was created with.
    std::uint32_t flags { 0 };
    // The command; for a popup item the handle of its submenu.
    std::uintptr_t command_id { 0 };
    // The item's own image list: cells of the menu's icon size.
    std::vector<QPixmap> images;

    const QPixmap* icon() const
    {
        if (image_index < 0 || static_cast<std::size_t>(image_index) >= images.size())
            return nullptr;
        return &images[static_cast<std::size_t>(image_index)];
    }
};

} // namespace client
