#pragma once
// The record that every item of an icon menu carries: what the painters need to draw it. A level
// of the menu owns the records of its items, one per item in position order.

#include <QList>
#include <QPixmap>
#include <cstdint>
#include <string>
#include <vector>

namespace client {

// A row of small images that the classic painter draws after an item's text, all of the size of
// the first.
struct TrailingImageRow
{
    const QList<QPixmap>* images { nullptr }; // not owned: the caller keeps it while the menu lives
    int row_gap { 4 };                        // pixels from the end of the text to the first image
    int row_offset { 0 };                     // vertical offset of the images
    int row_spacing { 4 };                    // pixels between two images

    bool empty() const { return !images || images->isEmpty(); }
};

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
    // Images after the text; none unless a caller sets them.
    TrailingImageRow trailing;

    const QPixmap* icon() const
    {
        if (image_index < 0 || static_cast<std::size_t>(image_index) >= images.size())
            return nullptr;
        return &images[static_cast<std::size_t>(image_index)];
    }
};

} // namespace client
