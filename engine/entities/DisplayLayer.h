#pragma once
// One of the display list's five layers: the items registered on it, which of them the layer's
// view shows, the order they are drawn in, the screen areas that must be redrawn because items
// appeared, moved or vanished, the items that take part in hit tests and the capture stack.
//
// Coordinates: an item's transform carries its world position; the layer's view converts it to
// the screen (screen = world − view centre + half screen size). Handles count from 1 and are
// never reused. The layer points at the entities' live transforms; an entity stays put while it
// is registered.

#include "engine/base/PlaneGeometry.h"
#include "engine/base/Rect.h"
#include "engine/entities/EntityDrawRecord.h"
#include "engine/entities/ViewRecord.h"
#include "engine/pixels/EntityTransform.h"

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

namespace engine {

struct DisplayItem
{
    std::uint32_t handle { 0 };
    std::uint32_t entity_id { 0 };
    EntityTransform snapshot {};            // as last registered or updated
    EntityTransform* transform { nullptr }; // the entity's live block
    int shown { 0 };
    bool visible { false };
    int force_draw { 0 };
    double alpha { 1.0 };
    const EntityDrawRecord* draw_record { nullptr };
};

// Windows' UnionRect: the bounding rectangle; an empty one adds nothing; two empty give empty.
Rect UnionRect(const Rect& a, const Rect& b);
// Whether an item (its live transform) touches a screen rectangle: unrotated by its inclusive
// rectangle, rotated by its turned quadrangle.
bool ItemTouches(const EntityTransform& t, const Rect& r);
// The rotated touch test of a transform against a rectangle.
bool RotatedTouches(const EntityTransform& t, const Rect& q);

struct ImageRes;
using ImageLookup = std::function<const ImageRes*(std::int32_t id)>;

class DisplayLayer
{
public:
    // Where pixel-exact hit tests find sprite pictures (the display list's look-up).
    void SetImageLookup(const ImageLookup* lookup) { m_images = lookup; }
    void SetGeometry(const ViewRecord& view);
    void SetBounds(const Rect& bounds) { m_bounds = bounds; }
    void SetViewOrigin(const ViewRecord& view);

    std::uint32_t AddItem(std::uint32_t entity_id, EntityTransform* transform, double alpha, int shown,
                          const EntityDrawRecord* record);
    void UpdateItem(std::uint32_t handle, int level_hint, int shown, double alpha);
    void UpdateItemData(std::uint32_t handle, int level_hint, int shown, double alpha, EntityTransform* t);
    void RemoveItem(std::uint32_t handle);
    // The entity replaced or dropped its draw record while registered.
    void SetItemDrawRecord(std::uint32_t handle, const EntityDrawRecord* record);
    DisplayItem* FindItem(std::uint32_t handle);
    const DisplayItem* FindItem(std::uint32_t handle) const;
    std::uint32_t GetItem(std::uint32_t handle) const;

    // Writes the transform's screen position and tells whether the view shows it.
    bool IsVisible(EntityTransform& t) const;
    void RecomputeVisibility();

    void AddDirtyRecord(const EntityTransform& t) { m_dirty.push_back(t); }
    bool HasDirty() const { return !m_dirty.empty(); }
    // Merges the dirty records into the list (one pass per record) and clears them.
    void CollectDirtyRects(std::vector<Rect>& list);
    Rect ItemScreenRect(EntityTransform t) const;

    void Rebuild(const std::vector<Rect>& dirty);
    void RebuildAll();
    void ClearDrawVector() { m_draw_vector.clear(); }
    const std::vector<DisplayItem*>& DrawVector() const { return m_draw_vector; }
    const std::vector<DisplayItem*>& DrawOrder() const { return m_draw_order; }

    void InvalidateItem(std::uint32_t handle);
    int SetItemHitTest(std::uint32_t handle, int on);
    int ClipToView(Rect& r) const;

    void CaptureItem(std::uint32_t handle);
    void ReleaseCapture(std::uint32_t handle);
    std::uint32_t GetCaptured() const;
    std::uint32_t CapturedHandle() const { return m_captured; }
    std::int32_t CaptureLevel() const { return m_capture_level; }

    std::uint32_t HitTest(int x, int y) const;
    bool HitTestPixel(int px, int py, const DisplayItem& item) const;

    Point ScreenToWorld(int x, int y) const;
    Point WorldToScreen(int x, int y) const;

    const EntityTransform& ViewTransform() const { return m_view; }
    std::size_t ItemCount() const { return m_items.size(); }

private:
    void InsertDrawOrder(DisplayItem& item);
    void RemoveDrawOrder(std::uint32_t handle);
    void SetVisibleFlags(EntityTransform& t, bool visible);
    void FollowCapture(const DisplayItem& item, int level_hint, int shown);
    static int NewShown(int shown, int current);

    std::vector<DisplayItem*> m_draw_vector;
    EntityTransform m_view {};
    Rect m_bounds {};
    std::uint32_t m_next_handle { 1 };
    std::uint32_t m_captured { 0 };
    std::int32_t m_capture_level { 0 };
    std::map<std::uint32_t, DisplayItem> m_items;
    std::vector<DisplayItem*> m_draw_order;
    std::vector<EntityTransform> m_dirty;
    std::map<std::uint32_t, std::uint32_t> m_hit_test;
    std::vector<std::uint32_t> m_capture_stack;
    const ImageLookup* m_images { nullptr };
};

} // namespace engine
