#pragma once
// The one record behind every display object of the engine: planes, sprites, text canvases,
// key-frame animations, point lists, clones and particle emitters. An entity holds its geometry
// (centre, size, angle, depth, alpha, visibility), its binding to a display item, the kind's draw
// record and a table of child links through which changes of the parent reach its children.
//
// The engine core keeps entities by value in its entity map (their addresses stay put: the
// display list and the links point at them) and deletes them after `Release`. The kinds add no
// fields; their operations (EntityKinds.h) work on the stored entity. User-interface thread only.

#include "engine/base/PlaneGeometry.h"
#include "engine/entities/EntityDrawRecord.h"
#include "engine/entities/EntityKind.h"
#include "engine/pixels/EntityTransform.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace engine {

class DisplayList;

// Link flags: which changes of the parent a child follows.
namespace link_flag {
inline constexpr std::uint32_t kDeleteWithParent = 0x1;
inline constexpr std::uint32_t kRotate = 0x2;
inline constexpr std::uint32_t kShowHide = 0x4;
inline constexpr std::uint32_t kAlpha = 0x8;
inline constexpr std::uint32_t kHitTest = 0x10;
inline constexpr std::uint32_t kUpdate = 0x20;
inline constexpr std::uint32_t kSize = 0x40;
inline constexpr std::uint32_t kChecked = 0x100; // the child's item must still be on the parent's layer
inline constexpr std::uint32_t kHideOnly = 0x1000;
inline constexpr std::uint32_t kHiddenByParent = 0x2000; // set by Hide on a kHideOnly link
inline constexpr std::uint32_t kClip = 0x4000;
inline constexpr std::uint32_t kDepth = 0x8000;
inline constexpr std::uint32_t kMove = 0x10000;

// The masks the engine's own objects use.
inline constexpr std::uint32_t kMessageBoxButton = 0x1802F;
inline constexpr std::uint32_t kButtonFramePart = 0x1806F;
inline constexpr std::uint32_t kImageButtonOverlay = 0x1C06F;
} // namespace link_flag

class Entity;

struct EntityLink
{
    std::int32_t child_id { 0 };
    std::int32_t child_handle { 0 };
    std::uint32_t flags { 0 };
    Entity* child { nullptr };
};

// Releases the object of a draw record before the record goes. The record owns its data, so
// dropping the record frees it in any case; a kind's release function is where anything beyond
// the memory would be undone.
using DrawFreeFunction = void (*)(DrawData& object);

// The release function of every kind the engine builds: frees the object and everything it owns.
void DefaultFreeObject(DrawData& object);

// trunc(sqrt(((w+1)/2)² + ((h+1)/2)²) + 0.5) with integer halves; 0 unless both sizes are positive.
std::int32_t EntityRadius(std::int32_t width, std::int32_t height);

class Entity
{
public:
    Entity(EntityKind kind, DrawFreeFunction free_function);
    Entity(const Entity&) = delete;
    Entity& operator=(const Entity&) = delete;
    Entity(Entity&&) = default;
    Entity& operator=(Entity&&) = default;
    ~Entity() = default; // frees nothing: `Release` does

    // Zeroes the transform, then sets the geometry, the radius, shown and alpha; drops the draw
    // record. The name is not kept.
    void SetGeometry(const char* name, int x, int y, int width, int height, double angle, int z, int shown,
                     double alpha);
    void SetId(std::int32_t id) { m_id = id; }
    void SetControlId(std::int32_t id) { m_control_id = id; }

    // Display registration.
    int AttachToLayer(DisplayList* list, int layer);
    void DetachFromLayer();
    int IsAttached() const { return m_layer != -1 ? 1 : 0; }
    void Update();
    int SetHitTest(int on);
    Point ScreenToLayer(int x, int y) const;
    // Teardown before the entity leaves the entity map.
    void Release();

    // Geometry changes; each passes the change on to the children linked for it.
    void MoveBy(int dx, int dy);
    void MoveTo(int x, int y);
    void RotateBy(double da);
    void SetAngle(double angle);
    void RotateAround(int cx, int cy, double da);
    void LayerBy(int dz);
    void SetLayer(int z);
    void SizeBy(int dw, int dh);
    void SetSize(int width, int height);
    void ScaleSize(double sx, double sy);
    void Show();
    void Hide();
    void SetAlpha(double alpha);
    void SetFlags(std::uint32_t flags);
    void SetClipRect(const Rect& clip);

    // Queries.
    int GetX() const { return m_transform.x; }
    int GetY() const { return m_transform.y; }
    int GetWidth() const { return m_transform.width; }
    int GetHeight() const { return m_transform.height; }
    int GetLeft() const { return m_transform.x - (m_transform.width + 1) / 2; }
    int GetRight() const { return m_transform.x + (m_transform.width + 1) / 2; }
    int GetTop() const { return m_transform.y - (m_transform.height + 1) / 2; }
    int GetBottom() const { return m_transform.y + (m_transform.height + 1) / 2; }
    Point GetTopLeft() const { return Point { GetLeft(), GetTop() }; }
    int GetLayer() const { return m_transform.z; }
    double GetAlpha() const { return m_alpha; }
    double GetAngle() const { return m_transform.angle; }
    EntityTransform GetState() const { return m_transform; }
    int TestDisplayFlags() const;
    std::int32_t GetId() const { return m_id; }
    std::int32_t GetControlId() const { return m_control_id; }
    Entity* GetChild(std::uint32_t index) const;
    Entity* GetParent() const { return m_parent; }
    std::uint32_t GetLinkCount() const { return static_cast<std::uint32_t>(m_links.size()); }
    const EntityLink* GetLink(std::uint32_t index) const;

    // Links. AddLink returns the new link count, 0 when refused; RemoveLink the new count, 0 when
    // no link names the child.
    std::uint32_t AddLink(Entity* child, std::uint32_t flags);
    std::uint32_t RemoveLink(std::int32_t child_id);

    // State the display list and the kinds read and write.
    EntityKind GetKind() const { return m_kind; }
    std::int32_t GetHandle() const { return m_handle; }
    int GetDisplayLayer() const { return m_layer; }
    DisplayList* GetDisplayList() const { return m_display_list; }
    int GetShown() const { return m_shown; }
    bool IsDirty() const { return m_dirty != 0; }
    int GetHitTestable() const { return m_hit_testable; }
    EntityTransform& Transform() { return m_transform; }
    const EntityTransform& Transform() const { return m_transform; }
    EntityDrawRecord* GetDrawRecord() const { return m_draw_record.get(); }
    bool OwnsDrawRecord() const { return m_draw_record != nullptr; }
    // Installs a draw record made by a kind's set-up (owned from then on).
    void SetDrawRecord(std::unique_ptr<EntityDrawRecord> record);
    // Frees the draw record and its object (the free function sees the object first).
    void FreeDrawRecord();
    DrawFreeFunction GetFreeFunction() const { return m_free; }
    void MarkDirty() { m_dirty = 1; }

private:
    // Whether the link may be followed now (the 0x100 check).
    bool LinkReachable(const EntityLink& link) const;
    bool IsAncestorOrSelf(const Entity* other) const;
    void TellDisplayListOfRecord();
    template <typename Op> void ForLinked(std::uint32_t bit, Op op);

    std::int32_t m_id { 0 };
    std::int32_t m_handle { 0 };
    int m_layer { -1 };
    std::int32_t m_control_id { 0 };
    std::unique_ptr<EntityDrawRecord> m_draw_record;
    Entity* m_parent { nullptr };
    std::vector<EntityLink> m_links;
    DisplayList* m_display_list { nullptr };
    EntityKind m_kind { EntityKind::Plane };
    EntityTransform m_transform {};
    int m_shown { 0 };
    double m_alpha { 1.0 };
    int m_dirty { 0 };
    int m_hit_testable { 0 };
    DrawFreeFunction m_free { nullptr };
};

} // namespace engine
