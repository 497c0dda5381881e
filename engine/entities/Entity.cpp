/*
 * Changes to an entity are made in its own fields first and passed on to the display list later.
 * The setters edit the transform, mark the entity dirty where the transform changed, and repeat
 * the change on linked children through `ForLinked`. `Update` then hands the result to the display
 * item. A draw record has to be installed before `AttachToLayer` for every kind but planes, and
 * `Release` undoes links, record and registration in that order.
 */
#include "engine/entities/Entity.h"

#include "engine/entities/DisplayList.h"

#include <cmath>
#include <utility>

namespace engine {

void DefaultFreeObject(DrawData& object)
{
    // Assigning `monostate` destroys the held pointer and its object, leaving an empty variant, so
    // destroying the record afterwards finds nothing more to free.
    object = std::monostate {};
}

std::int32_t EntityRadius(std::int32_t width, std::int32_t height)
{
    if (width <= 0 || height <= 0)
        return 0;
    // Widening to 64 bits keeps `width + 1` from overflowing at the largest value. The halves are
    // integers: 5 × 8 gives 3 and 4, hence radius 5.
    double hw = (static_cast<std::int64_t>(width) + 1) / 2;
    double hh = (static_cast<std::int64_t>(height) + 1) / 2;
    return static_cast<std::int32_t>(std::sqrt(hw * hw + hh * hh) + 0.5);
}

Entity::Entity(EntityKind kind, DrawFreeFunction free_function) : m_kind(kind), m_free(free_function) {}

void Entity::SetGeometry(const char*, int x, int y, int width, int height, double angle, int z, int shown,
                         double alpha)
{
    // Starting from a fresh transform keeps flags and the clip rectangle of an earlier use from
    // surviving, since they are not set below.
    m_transform = EntityTransform {};
    m_transform.x = x;
    m_transform.y = y;
    m_transform.width = width;
    m_transform.height = height;
    m_transform.angle = angle;
    m_transform.z = z;
    m_transform.radius = EntityRadius(width, height);
    m_shown = shown;
    m_alpha = alpha;
    m_draw_record.reset();
}

int Entity::AttachToLayer(DisplayList* list, int layer)
{
    // Only a plane may be registered without a draw record; other kinds are refused with 0 and
    // stay unchanged.
    if (!m_draw_record && m_kind != EntityKind::Plane)
        return 0;
    if (!list)
        return 0;
    m_display_list = list;
    // The item is given the address of the transform and a raw pointer to the record. Both stay
    // owned by this entity. If the result is 0, the handle and layer keep their former values.
    int handle = list->AddItem(layer, "", m_id, 0, &m_transform, m_alpha, m_shown, m_draw_record.get());
    if (handle != 0) {
        m_handle = handle;
        m_layer = layer;
    }
    return handle;
}

void Entity::DetachFromLayer()
{
    // Layer -1 means not attached, so a second call does nothing.
    if (m_layer == -1)
        return;
    if (m_display_list)
        m_display_list->RemoveItem(m_layer, m_handle);
    m_layer = -1;
}

void Entity::Update()
{
    if (m_handle == 0 || !m_display_list)
        return;
    // A dirty entity sends its whole transform, otherwise just shown and alpha. The radius is
    // recomputed here because the size setters leave it alone.
    if (m_dirty) {
        m_transform.radius = EntityRadius(m_transform.width, m_transform.height);
        m_display_list->UpdateItemData(m_layer, m_handle, m_shown, 0, m_alpha, &m_transform);
    } else {
        m_display_list->UpdateItem(m_layer, m_handle, m_shown, 0, m_alpha);
    }
    m_dirty = 0;
    ForLinked(link_flag::kUpdate, [](Entity& child) { child.Update(); });
}

int Entity::SetHitTest(int on)
{
    m_hit_testable = on;
    // Without a display list the result is 0, but the setting is kept and the linked children are
    // still told. The result covers this entity's own item, not the children's.
    int result = m_display_list ? m_display_list->SetItemHitTest(m_layer, m_handle, on) : 0;
    ForLinked(link_flag::kHitTest, [on](Entity& child) { child.SetHitTest(on); });
    return result;
}

Point Entity::ScreenToLayer(int x, int y) const
{
    if (!m_display_list)
        return Point { x, y };
    return m_display_list->ScreenToWorld(m_layer, x, y);
}

void Entity::Release()
{
    // Children outlive the links: their back pointers are cleared so that none keeps pointing at
    // this entity.
    for (EntityLink& link : m_links)
        if (link.child)
            link.child->m_parent = nullptr;
    m_links.clear();
    m_links.shrink_to_fit();
    if (m_parent) {
        m_parent->RemoveLink(m_id);
        m_parent = nullptr;
    }
    // The record goes while `m_layer` is still set, so the display item is told to forget its
    // pointer before the memory is freed. Detaching first would skip that notice.
    FreeDrawRecord();
    DetachFromLayer();
}

void Entity::SetDrawRecord(std::unique_ptr<EntityDrawRecord> record)
{
    // The display item must not keep a pointer to the record being replaced.
    std::unique_ptr<EntityDrawRecord> old = std::exchange(m_draw_record, std::move(record));
    // The order matters: the new record is in place and announced before the old object is freed.
    // `old` itself dies at the end of the function, after `m_free` has seen its data.
    TellDisplayListOfRecord();
    if (old && m_free)
        m_free(old->data);
}

void Entity::FreeDrawRecord()
{
    SetDrawRecord(nullptr);
}

void Entity::TellDisplayListOfRecord()
{
    // An unattached entity has no item to tell; `AttachToLayer` passes the record on later.
    if (m_layer != -1 && m_display_list)
        m_display_list->SetItemDrawRecord(m_layer, m_handle, m_draw_record.get());
}

// ---- geometry ----

void Entity::MoveBy(int dx, int dy)
{
    m_transform.x += dx;
    m_transform.y += dy;
    if (dx != 0 || dy != 0)
        m_dirty = 1;
    ForLinked(link_flag::kMove, [dx, dy](Entity& child) { child.MoveBy(dx, dy); });
}

void Entity::MoveTo(int x, int y)
{
    // Going through the difference lets children keep their offset: moving a parent from x 10 to
    // 25 takes a linked child from 12 to 27.
    MoveBy(x - m_transform.x, y - m_transform.y);
}

void Entity::RotateBy(double da)
{
    // The angle is not wrapped, so 350 plus 20 is stored as 370. Children linked for rotation
    // circle this entity's centre and also turn by `da`.
    m_transform.angle += da;
    if (da != 0)
        m_dirty = 1;
    int cx = m_transform.x;
    int cy = m_transform.y;
    ForLinked(link_flag::kRotate, [cx, cy, da](Entity& child) { child.RotateAround(cx, cy, da); });
}

void Entity::SetAngle(double angle)
{
    double d = angle - m_transform.angle;
    // The angle is assigned rather than added as a difference, because floating-point addition
    // might not land exactly on the requested value.
    m_transform.angle = angle;
    if (d != 0)
        m_dirty = 1;
    int cx = m_transform.x;
    int cy = m_transform.y;
    ForLinked(link_flag::kRotate, [cx, cy, d](Entity& child) { child.RotateAround(cx, cy, d); });
}

void Entity::RotateAround(int cx, int cy, double da)
{
    // A zero turn skips the trigonometry and rounding, so the position stays exact.
    if (da == 0) {
        MoveTo(m_transform.x, m_transform.y);
        RotateBy(0);
        return;
    }
    double r = da * kPi / 180;
    double X = static_cast<double>(m_transform.x) - cx;
    // Y is flipped because screen y grows downwards, which makes positive angles turn
    // counter-clockwise. With centre (100, 100), an entity at (110, 100) and 90 degrees, X = 10
    // and Y = 0 give m = 0 and n = 10, so it lands at (100, 90).
    double Y = static_cast<double>(cy) - m_transform.y;
    double m = X * std::cos(r) - Y * std::sin(r);
    double n = Y * std::cos(r) + X * std::sin(r);
    MoveTo(cx + RoundHalfAway(m), cy - RoundHalfAway(n));
    // Turning comes after moving because `RotateBy` takes the centre for the children from the
    // transform, which must already hold the new position.
    RotateBy(da);
}

void Entity::LayerBy(int dz)
{
    m_transform.z += dz;
    if (dz != 0)
        m_dirty = 1;
    ForLinked(link_flag::kDepth, [dz](Entity& child) { child.LayerBy(dz); });
}

// Sets the depth in the transform, not `m_layer`, the display layer. Children shift by the
// difference: 5 to 8 takes a child at 6 to 9.
void Entity::SetLayer(int z)
{
    int old = m_transform.z;
    m_transform.z = z;
    if (z != old)
        m_dirty = 1;
    int dz = z - old;
    ForLinked(link_flag::kDepth, [dz](Entity& child) { child.LayerBy(dz); });
}

void Entity::SizeBy(int dw, int dh)
{
    m_transform.width += dw;
    m_transform.height += dh;
    if (dw != 0 || dh != 0)
        m_dirty = 1;
    ForLinked(link_flag::kSize, [dw, dh](Entity& child) { child.SizeBy(dw, dh); });
}

void Entity::SetSize(int width, int height)
{
    // Children receive the difference, not the size: widening a parent from 100 to 120 takes a
    // child from 30 to 50.
    int dw = width - m_transform.width;
    int dh = height - m_transform.height;
    m_transform.width = width;
    m_transform.height = height;
    if (dw != 0 || dh != 0)
        m_dirty = 1;
    ForLinked(link_flag::kSize, [dw, dh](Entity& child) { child.SizeBy(dw, dh); });
}

void Entity::ScaleSize(double sx, double sy)
{
    // Each entity scales its own size and drops the fraction, so scaling is not reversible: 15 ×
    // 0.5 gives 7, and 7 × 2 gives 14.
    m_transform.width = static_cast<std::int32_t>(std::trunc(m_transform.width * sx));
    m_transform.height = static_cast<std::int32_t>(std::trunc(m_transform.height * sy));
    if (sx != 1.0 || sy != 1.0)
        m_dirty = 1;
    ForLinked(link_flag::kSize, [sx, sy](Entity& child) { child.ScaleSize(sx, sy); });
}

void Entity::Show()
{
    m_shown = 1;
    for (std::size_t i = 0; i < m_links.size(); ++i) {
        EntityLink& link = m_links[i];
        if (link.flags & link_flag::kShowHide) {
            if (LinkReachable(link))
                link.child->Show();
        } else if (link.flags & link_flag::kHiddenByParent) {
            // Only children that `Hide` itself switched off carry this bit, so one that was
            // already hidden stays hidden. The bit is cleared even if the child cannot be reached
            // now.
            link.flags &= ~link_flag::kHiddenByParent;
            if (LinkReachable(link))
                link.child->Show();
        }
    }
}

void Entity::Hide()
{
    m_shown = 0;
    for (std::size_t i = 0; i < m_links.size(); ++i) {
        EntityLink& link = m_links[i];
        if (link.flags & link_flag::kShowHide) {
            // `kShowHide` takes precedence: a link with both bits follows the parent plainly and
            // is never marked `kHiddenByParent`.
            if (LinkReachable(link))
                link.child->Hide();
        } else if ((link.flags & link_flag::kHideOnly) && LinkReachable(link) && link.child->m_shown) {
            link.flags |= link_flag::kHiddenByParent;
            link.child->Hide();
        }
    }
}

void Entity::SetAlpha(double alpha)
{
    // No dirty mark is needed, as `Update` passes alpha in both of its branches.
    m_alpha = alpha;
    ForLinked(link_flag::kAlpha, [alpha](Entity& child) { child.SetAlpha(alpha); });
}

void Entity::SetFlags(std::uint32_t flags)
{
    // Replaces the whole flag word, including a `kClipRect` bit set earlier, and does not reach
    // children.
    m_transform.flags = flags;
    m_dirty = 1;
}

void Entity::SetClipRect(const Rect& clip)
{
    // Linked children get the same rectangle unchanged, not shifted to their own position.
    m_transform.clip = clip;
    m_transform.flags |= display_flag::kClipRect;
    m_dirty = 1;
    ForLinked(link_flag::kClip, [clip](Entity& child) { child.SetClipRect(clip); });
}

// ---- queries ----

int Entity::TestDisplayFlags() const
{
    constexpr std::uint32_t both = display_flag::kVisible | display_flag::kOnScreen;
    return (m_transform.flags & both) == both ? 1 : 0;
}

Entity* Entity::GetChild(std::uint32_t index) const
{
    return index < m_links.size() ? m_links[index].child : nullptr;
}

const EntityLink* Entity::GetLink(std::uint32_t index) const
{
    return index < m_links.size() ? &m_links[index] : nullptr;
}

// ---- links ----

bool Entity::IsAncestorOrSelf(const Entity* other) const
{
    for (const Entity* e = this; e; e = e->m_parent)
        if (e == other)
            return true;
    return false;
}

std::uint32_t Entity::AddLink(Entity* child, std::uint32_t flags)
{
    if (!child)
        return 0;
    // A link to itself or to an ancestor would make every propagation endless.
    if (IsAncestorOrSelf(child))
        return 0;
    if (flags & link_flag::kChecked) {
        // A checked link requires the child to be registered already on this entity's layer, with
        // its handle naming its id.
        if (!m_display_list || m_display_list->GetItem(m_layer, child->m_handle) != child->m_id)
            return 0;
    }
    // A child has at most one parent, so linking moves it. Linking it again to the same parent
    // replaces the old entry instead of duplicating it.
    if (child->m_parent)
        child->m_parent->RemoveLink(child->m_id);
    child->m_parent = this;
    if (m_links.size() >= m_links.capacity())
        m_links.reserve(m_links.capacity() + 10);
    // The id and handle are copied as they are now; `LinkReachable` compares these copies, not the
    // child's later values.
    m_links.push_back(EntityLink { child->m_id, child->m_handle, flags, child });
    return static_cast<std::uint32_t>(m_links.size());
}

// A result of 0 can also mean that the last link was just removed.
std::uint32_t Entity::RemoveLink(std::int32_t child_id)
{
    for (auto it = m_links.begin(); it != m_links.end(); ++it) {
        if (it->child_id != child_id)
            continue;
        if (it->child)
            it->child->m_parent = nullptr;
        m_links.erase(it);
        return static_cast<std::uint32_t>(m_links.size());
    }
    return 0;
}

bool Entity::LinkReachable(const EntityLink& link) const
{
    if (!link.child)
        return false;
    if (!(link.flags & link_flag::kChecked))
        return true;
    return m_display_list && m_display_list->GetItem(m_layer, link.child_handle) == link.child_id;
}

// `op` calls the same setter on the child, which walks its own links, so a change descends the
// tree depth first. A link lacking the bit stops it for that whole branch.
template <typename Op> void Entity::ForLinked(std::uint32_t bit, Op op)
{
    // Index-based: a child's reaction never changes this entity's table, but stay bounded anyway.
    for (std::size_t i = 0; i < m_links.size(); ++i) {
        const EntityLink& link = m_links[i];
        if ((link.flags & bit) && LinkReachable(link))
            op(*link.child);
    }
}

} // namespace engine
