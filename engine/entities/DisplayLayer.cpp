/*
 * Tracks the items of one view: where they are on screen, which are drawn and in what order, what
 * must be repainted and which one the mouse hits. Adding or changing an item tests its visibility,
 * stores a snapshot, records dirty places and keeps m_draw_order sorted. CollectDirtyRects turns
 * those records into rectangles, from which Rebuild picks the items to draw into m_draw_vector.
 * Both vectors point into m_items, so an item has to leave them before it is erased. Hit tests
 * work in world coordinates and respect a capture level taken from the top of a capture stack.
 */
#include "engine/entities/DisplayLayer.h"

#include "engine/entities/Entity.h"
#include "engine/pixels/ImageRes.h"
#include "engine/text/TextCanvas.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

constexpr std::uint32_t kShownFlags = display_flag::kVisible | display_flag::kOnScreen;

// The inclusive rectangle of an unrotated item on screen (one pixel wider and higher).
Rect InclusiveRect(const EntityTransform& t)
{
    // Halves are rounded up: a width of 5 at view_x 10 gives left 7 and right 13, a width of 4
    // gives 8 and 13.
    int left = t.view_x - (t.width + 1) / 2;
    int top = t.view_y - (t.height + 1) / 2;
    return Rect { left, top, left + t.width + 1, top + t.height + 1 };
}

bool Intersects(const Rect& a, const Rect& b)
{
    return !a.intersected(b).empty();
}

bool PtInRect(const Rect& r, double x, double y)
{
    // Right and bottom are outside, so rectangles lying side by side do not share points.
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

std::int32_t EnsureRadius(EntityTransform& t)
{
    // The radius is kept once it is above 0, so whoever changes the size has to reset or replace
    // it.
    if (t.radius <= 0)
        t.radius = EntityRadius(t.width, t.height);
    return t.radius;
}

} // namespace

Rect UnionRect(const Rect& a, const Rect& b)
{
    // An empty rectangle is left out of the union; its coordinates would otherwise stretch the
    // result.
    if (a.empty())
        return b.empty() ? Rect {} : b;
    if (b.empty())
        return a;
    return Rect { std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                  std::max(a.bottom, b.bottom) };
}

// Two convex shapes touch when their edges meet or when one lies wholly inside the other. The edge
// pairs are tried first, then each shape's centre is tested against the other shape, which catches
// containment without any crossing edges.
bool RotatedTouches(const EntityTransform& t, const Rect& q)
{
    Rect inclusive = InclusiveRect(t);
    const Point corners[4] = { { inclusive.left, inclusive.top },
                               { inclusive.right, inclusive.top },
                               { inclusive.right, inclusive.bottom },
                               { inclusive.left, inclusive.bottom } };
    PointD quad[4];
    for (int i = 0; i < 4; ++i)
        quad[i] = RotatePointD(corners[i].x, corners[i].y, t.view_x, t.view_y, t.angle, 1);
    const PointD edges[4] = { { double(q.left), double(q.top) },
                              { double(q.right), double(q.top) },
                              { double(q.right), double(q.bottom) },
                              { double(q.left), double(q.bottom) } };
    for (int i = 0; i < 4; ++i) {
        const PointD& a = quad[i];
        const PointD& b = quad[(i + 1) % 4];
        for (int j = 0; j < 4; ++j) {
            const PointD& c = edges[j];
            const PointD& d = edges[(j + 1) % 4];
            if (SegmentIntersect(a.x, a.y, b.x, b.y, c.x, c.y, d.x, d.y) != SegmentRelation::Apart)
                return true;
        }
    }
    if (PtInRect(q, t.view_x, t.view_y))
        return true;
    // Turning the centre of q back by the item's angle lets the unrotated rectangle answer whether
    // q lies inside the item.
    Point centre { (q.left + q.right + 1) / 2, (q.top + q.bottom + 1) / 2 };
    Point back = RotatePoint(centre, t.view_x, t.view_y, t.angle, 0);
    return PtInRect(inclusive, back.x, back.y);
}

bool ItemTouches(const EntityTransform& t, const Rect& r)
{
    if (t.angle == 0)
        return Intersects(InclusiveRect(t), r);
    return RotatedTouches(t, r);
}

// ---- view ----

void DisplayLayer::SetGeometry(const ViewRecord& view)
{
    m_view = EntityTransform {};
    m_view.view_x = view.half_screen_width;
    m_view.view_y = view.half_screen_height;
    m_view.x = view.centre_x;
    m_view.y = view.centre_y;
    m_view.width = view.screen_width;
    m_view.height = view.screen_height;
    int hw = view.half_screen_width;
    int hh = view.half_screen_height;
    // Half the screen diagonal, rounded: 800 by 600 gives 500. IsVisible needs it for rotated
    // items.
    m_view.radius = view.screen_width > 0 && view.screen_height > 0
                        ? static_cast<std::int32_t>(std::sqrt(double(hw) * hw + double(hh) * hh) + 0.5)
                        : 0;
    RecomputeVisibility();
}

void DisplayLayer::SetViewOrigin(const ViewRecord& view)
{
    m_view.x = view.centre_x;
    m_view.y = view.centre_y;
    // Screen positions depend on the view centre, so scrolling means recomputing every item even
    // though the size is unchanged.
    RecomputeVisibility();
}

// Also writes view_x and view_y into the transform, whatever the answer, and the radius of a
// rotated item if it has none. The screen rectangles rely on these, so call this before using
// them. With the view centred on 1000 and 800 wide, x 1010 becomes view_x 410.
bool DisplayLayer::IsVisible(EntityTransform& t) const
{
    const int hw = m_view.width / 2;
    const int hh = m_view.height / 2;
    t.view_x = t.x - m_view.x + hw;
    t.view_y = t.y - m_view.y + hh;
    // A rotated item is tested as a circle against the circle around the view. This is quick but
    // generous: an item near a corner may count as visible without showing.
    if (t.angle != 0) {
        double dx = double(t.x) - m_view.x;
        double dy = double(t.y) - m_view.y;
        double reach = double(m_view.radius) + EnsureRadius(t);
        if (!(dx * dx + dy * dy < reach * reach))
            return false;
    } else {
        if (t.view_x + (t.width + 1) / 2 < 0 || t.view_x - (t.width + 1) / 2 >= m_view.width ||
            t.view_y + (t.height + 1) / 2 < 0 || t.view_y - (t.height + 1) / 2 >= m_view.height)
            return false;
    }
    // An item with a clip rectangle must also touch that rectangle to count as visible.
    if (t.flags & display_flag::kClipRect) {
        if (t.angle == 0)
            return Intersects(InclusiveRect(t), t.clip);
        return RotatedTouches(t, t.clip);
    }
    return true;
}

void DisplayLayer::SetVisibleFlags(EntityTransform& t, bool visible)
{
    if (visible)
        t.flags |= kShownFlags;
    else
        t.flags &= ~kShownFlags;
}

void DisplayLayer::RecomputeVisibility()
{
    // Starts over: the draw order is rebuilt from the items, and dirty records not yet collected
    // are dropped. Only the new places of visible items are recorded here.
    m_draw_order.clear();
    m_dirty.clear();
    for (auto& [handle, item] : m_items) {
        EntityTransform& live = *item.transform;
        if (IsVisible(live)) {
            item.visible = true;
            SetVisibleFlags(live, true);
            // The snapshot remembers where the item was, so that a later update can mark that
            // place dirty after the live transform has moved on.
            item.snapshot = live;
            if (item.shown)
                InsertDrawOrder(item);
            AddDirtyRecord(live);
        } else {
            item.visible = false;
            SetVisibleFlags(live, false);
        }
    }
}

// ---- items ----

int DisplayLayer::NewShown(int shown, int current)
{
    // Values other than 0 and 1 keep the current state, so an update can change the alpha without
    // showing or hiding the item.
    if (shown == 1)
        return 1;
    if (shown == 0)
        return 0;
    return current;
}

// Returns the new item's handle, or 0 without a transform. The transform and the draw record are
// kept as pointers and must stay valid as long as the item uses them; the layer writes flags and
// view positions into the transform.
std::uint32_t DisplayLayer::AddItem(std::uint32_t entity_id, EntityTransform* transform, double alpha,
                                    int shown, const EntityDrawRecord* record)
{
    if (!transform)
        return 0;
    std::uint32_t handle = m_next_handle++;
    if (m_next_handle == 0) // 0 means "no item"
        m_next_handle = 1;
    DisplayItem& item = m_items[handle];
    item.handle = handle;
    item.entity_id = entity_id;
    item.transform = transform;
    item.alpha = alpha;
    item.shown = shown;
    item.draw_record = record;
    item.visible = IsVisible(*transform);
    item.force_draw = 0;
    SetVisibleFlags(*transform, item.visible);
    // Taken after IsVisible and SetVisibleFlags, so that the copy holds the current view position
    // and flags.
    item.snapshot = *transform;
    if (item.visible && item.shown) {
        InsertDrawOrder(item);
        AddDirtyRecord(item.snapshot);
    }
    return handle;
}

// Call this after geometry has changed. The old place comes from the snapshot and the new one from
// t, and both are marked dirty: an item moved from 100 to 300 repaints both spots. The draw order
// reads z from the item's own transform, not from t.
void DisplayLayer::UpdateItemData(std::uint32_t handle, int level_hint, int shown, double alpha,
                                  EntityTransform* t)
{
    DisplayItem* item = FindItem(handle);
    if (!item || !t)
        return;
    bool v = IsVisible(*t);
    int new_shown = NewShown(shown, item->shown);
    // Must be read before the fields below are overwritten, since it tells whether there is an old
    // place to repaint and an entry to remove.
    bool was_drawn = item->visible && item->shown;
    if (was_drawn)
        AddDirtyRecord(item->snapshot);
    if (v && new_shown)
        AddDirtyRecord(*t);
    // Taken out and inserted again because z, alpha or visibility may have changed. Removal
    // searches by handle, so it works even though the live z is already new.
    if (was_drawn)
        RemoveDrawOrder(handle);
    item->shown = new_shown;
    item->visible = v;
    SetVisibleFlags(*t, v);
    item->snapshot = *t;
    item->alpha = alpha;
    if (v && new_shown)
        InsertDrawOrder(*item);
    FollowCapture(*item, level_hint, shown);
}

// For changes of alpha or shown state only: visibility and the snapshot are not recomputed, so a
// moved item needs UpdateItemData.
void DisplayLayer::UpdateItem(std::uint32_t handle, int level_hint, int shown, double alpha)
{
    DisplayItem* item = FindItem(handle);
    if (!item)
        return;
    int new_shown = NewShown(shown, item->shown);
    // Either state being shown is enough, which covers hiding, showing and a mere change of alpha.
    if (item->visible && (new_shown == 1 || item->shown == 1))
        AddDirtyRecord(item->snapshot);
    bool was_drawn = item->visible && item->shown;
    if (was_drawn)
        RemoveDrawOrder(handle);
    item->shown = new_shown;
    item->alpha = alpha;
    if (item->visible && new_shown)
        InsertDrawOrder(*item);
    FollowCapture(*item, level_hint, shown);
}

void DisplayLayer::FollowCapture(const DisplayItem& item, int level_hint, int shown)
{
    if (item.handle != m_captured)
        return;
    // The engine's updates pass hint 0; a capture level of −1 would make the whole layer
    // unreachable, so a zero hint keeps the level at the captured item's own value − 1.
    m_capture_level = level_hint != 0 ? level_hint - 1 : item.transform->z - 1;
    // Comes after the level is set, because the release may hand the capture to another item with
    // its own level.
    if (shown == 0)
        ReleaseCapture(item.handle);
}

void DisplayLayer::RemoveItem(std::uint32_t handle)
{
    auto it = m_items.find(handle);
    if (it == m_items.end())
        return;
    DisplayItem& item = it->second;
    if (item.visible && item.shown) {
        AddDirtyRecord(*item.transform);
        RemoveDrawOrder(handle);
    }
    // The draw selection may still hold this item from the last rebuild; its pointer has to go
    // before m_items.erase destroys the item.
    for (DisplayItem*& selected : m_draw_vector)
        if (selected == &item)
            selected = nullptr;
    std::erase(m_draw_vector, nullptr);
    m_items.erase(it);
    m_hit_test.erase(handle);
    // Works from the handle alone, so it can run after the item is gone, and passes the capture to
    // the next item on the stack.
    ReleaseCapture(handle);
}

void DisplayLayer::SetItemDrawRecord(std::uint32_t handle, const EntityDrawRecord* record)
{
    DisplayItem* item = FindItem(handle);
    if (!item || item->draw_record == record)
        return;
    const bool drawn = item->visible && item->shown;
    if (drawn) {
        AddDirtyRecord(item->snapshot);
        RemoveDrawOrder(handle);
    }
    // The current selection was made for the old record, so the item leaves it until the next
    // rebuild. Passing nullptr also keeps it out of the draw order, since InsertDrawOrder refuses
    // items without a record.
    std::erase(m_draw_vector, item);
    item->draw_record = record;
    if (drawn)
        InsertDrawOrder(*item);
}

// Returns nullptr for an unknown handle; a returned pointer stays good until that item is removed.
DisplayItem* DisplayLayer::FindItem(std::uint32_t handle)
{
    auto it = m_items.find(handle);
    return it == m_items.end() ? nullptr : &it->second;
}

const DisplayItem* DisplayLayer::FindItem(std::uint32_t handle) const
{
    auto it = m_items.find(handle);
    return it == m_items.end() ? nullptr : &it->second;
}

std::uint32_t DisplayLayer::GetItem(std::uint32_t handle) const
{
    const DisplayItem* item = FindItem(handle);
    return item ? item->entity_id : 0;
}

// ---- draw order ----

void DisplayLayer::InsertDrawOrder(DisplayItem& item)
{
    // An item can be visible and shown and still be absent from the draw order, which is why
    // RemoveDrawOrder accepts a missing entry.
    if (!item.draw_record || item.alpha <= 0)
        return;
    const std::int32_t z = item.transform->z;
    // The order is ascending z, then ascending entity id: an item with z 5 and id 7 goes after (5,
    // 3) and before (5, 9).
    auto after = [&](const DisplayItem* other) {
        std::int32_t oz = other->transform->z;
        return oz > z || (oz == z && other->entity_id > item.entity_id);
    };
    auto pos = std::find_if(m_draw_order.begin(), m_draw_order.end(), after);
    m_draw_order.insert(pos, &item);
}

void DisplayLayer::RemoveDrawOrder(std::uint32_t handle)
{
    auto it = std::find_if(m_draw_order.begin(), m_draw_order.end(),
                           [handle](const DisplayItem* i) { return i->handle == handle; });
    if (it != m_draw_order.end())
        m_draw_order.erase(it);
}

// ---- dirty rectangles ----

Rect DisplayLayer::ItemScreenRect(EntityTransform t) const
{
    Rect r;
    if (t.angle == 0) {
        r.left = t.view_x - (t.width + 1) / 2;
        r.top = t.view_y - (t.height + 1) / 2;
        r.right = r.left + t.width;
        r.bottom = r.top + t.height;
    } else {
        // The square around the circle covers the item at any angle. The transform is passed by
        // value, so a radius computed here does not reach the stored record.
        std::int32_t radius = EnsureRadius(t);
        r = Rect { t.view_x - radius, t.view_y - radius, t.view_x + radius, t.view_y + radius };
    }
    if (t.flags & display_flag::kClipRect) {
        Rect clip { t.clip.left - m_bounds.left, t.clip.top - m_bounds.top, t.clip.right - m_bounds.left,
                    t.clip.bottom - m_bounds.top };
        r = r.intersected(clip);
    }
    return r;
}

// Adds the rectangles of all pending records to the list and uses the records up. Each is merged
// into the first entry that contains it, lies within it, or matches it on both sides of one axis;
// others are appended, so entries may still overlap.
void DisplayLayer::CollectDirtyRects(std::vector<Rect>& list)
{
    for (const EntityTransform& record : m_dirty) {
        Rect r = ItemScreenRect(record);
        if (list.empty()) {
            list.push_back(r);
            continue;
        }
        bool stopped = false;
        for (Rect& entry : list) {
            Rect u = UnionRect(r, entry);
            // The union is empty only when both are; an empty rectangle beside a real one is
            // absorbed by the cases below.
            if (u.empty())
                continue;
            if (u == r) {
                entry = r;
                stopped = true;
            } else if (u == entry) {
                stopped = true;
            } else if ((r.left == entry.left && r.right == entry.right) ||
                       (r.top == entry.top && r.bottom == entry.bottom)) {
                // Matching sides keep the union a plain strip: (0,0,10,10) and (10,0,20,10) become
                // (0,0,20,10). The two need not touch, and any gap between them is then repainted
                // too.
                entry = u;
                stopped = true;
            }
            if (stopped)
                break;
        }
        if (!stopped)
            list.push_back(r);
    }
    m_dirty.clear();
}

void DisplayLayer::Rebuild(const std::vector<Rect>& dirty)
{
    m_draw_vector.clear();
    // Walking the draw order keeps the selection sorted, so the items can be drawn from back to
    // front.
    for (DisplayItem* item : m_draw_order) {
        bool take = false;
        // A forced item is taken even if it touches no dirty rectangle, and the flag is used up by
        // this one rebuild.
        if (item->force_draw) {
            item->force_draw = 0;
            take = true;
        } else {
            take = std::any_of(dirty.begin(), dirty.end(),
                               [item](const Rect& r) { return ItemTouches(*item->transform, r); });
        }
        if (take)
            m_draw_vector.push_back(item);
    }
}

void DisplayLayer::RebuildAll()
{
    m_draw_vector.assign(m_draw_order.begin(), m_draw_order.end());
    // Everything is selected already, so pending requests are dropped rather than drawn again by
    // the next Rebuild.
    for (DisplayItem* item : m_draw_order)
        item->force_draw = 0;
}

void DisplayLayer::InvalidateItem(std::uint32_t handle)
{
    auto it = std::find_if(m_draw_order.begin(), m_draw_order.end(),
                           [handle](const DisplayItem* i) { return i->handle == handle; });
    // Items outside the draw order are ignored. No dirty rectangle is added; the flag waits for
    // the next rebuild.
    if (it != m_draw_order.end())
        (*it)->force_draw = 1;
}

// Turns a world rectangle into view coordinates in place and cuts it to the view. Returns 0 and
// leaves r alone when it lies outside. With the view centred on 1000 and 800 wide, 500 to 700
// becomes 0 to 100; one that merely touches the edge returns 1 with no width.
int DisplayLayer::ClipToView(Rect& r) const
{
    const int hw = m_view.width / 2;
    const int hh = m_view.height / 2;
    if (r.right < m_view.x - hw || r.left > m_view.x + hw || r.top > m_view.y + hh ||
        r.bottom < m_view.y - hh)
        return 0;
    r.left = std::max(r.left + hw - m_view.x, 0);
    r.top = std::max(r.top + hh - m_view.y, 0);
    r.right = std::min(r.right + hw - m_view.x, m_view.width);
    r.bottom = std::min(r.bottom + hh - m_view.y, m_view.height);
    return 1;
}

// ---- hit tests and capture ----

int DisplayLayer::SetItemHitTest(std::uint32_t handle, int on)
{
    // Turning the test off succeeds even for an unknown handle, while turning it on needs an
    // existing item. A captured item that can no longer be hit also stops being the captured one.
    if (on == 0) {
        if (handle == m_captured && handle != 0) {
            m_captured = 0;
            m_capture_level = 0;
        }
        m_hit_test.erase(handle);
        return 1;
    }
    const DisplayItem* item = FindItem(handle);
    if (!item)
        return 0;
    m_hit_test[handle] = item->entity_id;
    return 1;
}

void DisplayLayer::CaptureItem(std::uint32_t handle)
{
    if (handle == 0) {
        m_captured = 0;
        m_capture_level = 0;
        m_capture_stack.clear();
        return;
    }
    const DisplayItem* item = FindItem(handle);
    if (handle == m_captured || !item)
        return;
    // Removing an older entry first keeps handles unique on the stack: capturing 3 on [3, 5] gives
    // [5, 3], and releasing 3 returns the capture to 5.
    std::erase(m_capture_stack, handle);
    m_capture_stack.push_back(handle);
    m_captured = handle;
    // HitTest wants z above this level, so z - 1 still lets the captured item through along with
    // those above it.
    m_capture_level = item->transform->z - 1;
}

void DisplayLayer::ReleaseCapture(std::uint32_t handle)
{
    auto it = std::find(m_capture_stack.begin(), m_capture_stack.end(), handle);
    if (it == m_capture_stack.end())
        return;
    // Worked out before the erase, which invalidates the iterator. An entry below the top just
    // leaves the stack, and the current capture stays.
    bool was_top = it + 1 == m_capture_stack.end();
    m_capture_stack.erase(it);
    if (!was_top)
        return;
    if (!m_capture_stack.empty()) {
        if (const DisplayItem* top = FindItem(m_capture_stack.back())) {
            m_captured = top->handle;
            m_capture_level = top->transform->z - 1;
            return;
        }
    }
    m_captured = 0;
    m_capture_level = 0;
}

std::uint32_t DisplayLayer::GetCaptured() const
{
    return m_captured ? GetItem(m_captured) : 0;
}

// Returns the entity id of the hit item with the highest z, or 0. The minimum starts at the
// capture level and rises with each hit, so at equal z the lowest handle wins. Levels are compared
// as unsigned numbers: z 0 is not above a level of 0, and a negative z counts as very high.
std::uint32_t DisplayLayer::HitTest(int x, int y) const
{
    Point p = ScreenToWorld(x, y);
    std::uint32_t result = 0;
    std::uint32_t minimum = static_cast<std::uint32_t>(m_capture_level);
    // Both maps are ordered by handle: walk them side by side instead of searching per item.
    auto next_item = m_items.begin();
    for (const auto& [handle, entity_id] : m_hit_test) {
        while (next_item != m_items.end() && next_item->first < handle)
            ++next_item;
        if (next_item == m_items.end())
            break;
        if (next_item->first != handle)
            continue;
        const DisplayItem* item = &next_item->second;
        if (!item->shown || !item->visible)
            continue;
        const EntityTransform& t = *item->transform;
        double px = p.x;
        double py = p.y;
        // Turning the point back around the item's centre allows the same upright box test for
        // rotated items.
        if (t.angle != 0) {
            PointD back = RotatePointD(p.x, p.y, t.x, t.y, t.angle, 0);
            px = back.x;
            py = back.y;
        }
        const int hw = (t.width + 1) / 2;
        const int hh = (t.height + 1) / 2;
        // Both ends are excluded: a width of 5 at x 10 accepts 8 to 12.
        if (!(t.x - hw < px && px < t.x + hw && t.y - hh < py && py < t.y + hh))
            continue;
        if (static_cast<std::uint32_t>(t.z) <= minimum)
            continue;
        // Runs last because it looks up picture data. It gets the original point, since
        // HitTestPixel undoes the rotation itself.
        if ((t.flags & display_flag::kPixelHitTest) && !HitTestPixel(p.x, p.y, *item))
            continue;
        result = entity_id;
        minimum = static_cast<std::uint32_t>(t.z);
    }
    return result;
}

bool DisplayLayer::HitTestPixel(int px, int py, const DisplayItem& item) const
{
    if (!item.draw_record)
        return false;
    const EntityTransform& t = *item.transform;
    int x = px;
    int y = py;
    if (t.angle != 0) {
        Point back = RotatePoint(Point { px, py }, t.x, t.y, t.angle, 0);
        x = back.x;
        y = back.y;
    }
    // Coordinates from the item's top left corner, with the half size rounded up as in the screen
    // rectangles.
    const int lx = x + (t.width + 1) / 2 - t.x;
    const int ly = y + (t.height + 1) / 2 - t.y;
    if (lx < 0 || ly < 0)
        return false;
    switch (item.draw_record->kind) {
    case EntityKind::Sprite: {
        const SpriteData* sprite = item.draw_record->data_as<SpriteData>();
        const ImageRes* found =
            sprite && sprite->image != 0 && m_images && *m_images ? (*m_images)(sprite->image) : nullptr;
        if (!found)
            return false;
        const ImageRes& image = *found;
        if (lx >= image.width || ly >= image.height)
            return false;
        // Frames lie one below another in the pixel data: in 32 by 32 frames, point (5, 3) of
        // frame 2 has index (2 * 32 + 3) * 32 + 5 = 2149.
        std::size_t index =
            (static_cast<std::size_t>(sprite->frame) * image.height + ly) * image.width + std::size_t(lx);
        const int bpp = BytesPerPixel(image.flags);
        // The whole pixel must lie within the data, so a frame number past the end counts as a
        // miss instead of reading outside.
        if ((index + 1) * bpp > image.pixels.size())
            return false;
        const std::uint8_t* pixel = image.pixels.data() + index * bpp;
        // Four-byte pixels are judged by their last byte alone; two-byte ones need a first byte
        // other than the transparent value and a nonzero second one.
        if (bpp == 4)
            return pixel[3] != 0;
        if (bpp == 2)
            return pixel[0] != image.transparent && pixel[1] != 0;
        return pixel[0] != image.transparent;
    }
    case EntityKind::Text: {
        const TextCanvas* canvas = item.draw_record->data_as<TextCanvas>();
        if (!canvas || lx >= canvas->width || ly >= canvas->height)
            return false;
        std::size_t index = static_cast<std::size_t>(ly) * canvas->width + lx;
        // Only drawn text counts, so a point in a gap between letters misses.
        return index < canvas->pixels.size() && PixelAlpha(canvas->pixels[index]) != 0;
    }
    // Other kinds have no pixels to look at here, so with the pixel flag set they cannot be hit.
    default:
        return false;
    }
}

Point DisplayLayer::ScreenToWorld(int x, int y) const
{
    // The exact inverse of WorldToScreen: both round the half size down alike, so odd view sizes
    // convert there and back without a shift.
    return Point { x + m_view.x - m_view.width / 2, y + m_view.y - m_view.height / 2 };
}

Point DisplayLayer::WorldToScreen(int x, int y) const
{
    return Point { x + m_view.width / 2 - m_view.x, y + m_view.height / 2 - m_view.y };
}

} // namespace engine
