/*
 * Draws one frame at a time: it gathers the layers' dirty rectangles, fills the whole frame buffer
 * with the background, draws the selected items of layers 1 to 4 over it and copies the changed
 * areas to the host's buffer. The view record is shared by the background, the coordinate
 * conversions and the layers, so a change is clamped first, then handed to the layers, then
 * followed by a full invalidation. Item calls go to the layer named by index, and an unknown index
 * does nothing or gives a neutral answer. Sizes must be set through Init before items make sense
 * on screen.
 */
#include "engine/entities/DisplayList.h"

#include "engine/entities/Entity.h"
#include "engine/entities/EntityKinds.h"
#include "engine/entities/KeyFrames.h"
#include "engine/entities/ParticleEmitter.h"
#include "engine/entities/PointList.h"
#include "engine/pixels/BlitGeometry.h"
#include "engine/pixels/BlitImage.h"
#include "engine/text/TextCanvas.h"

#include <algorithm>
#include <cstring>

namespace engine {

namespace {

constexpr int kFirstDrawnLayer = 1;
// Layers below this index get the scrolling view and the world's bounds; from here on they get a
// view fixed to the screen and the screen's bounds.
constexpr int kFirstScreenLayer = 3;

// Dirty rectangles may reach past the edges, for example when an item is half off the screen;
// CopyRect does no clipping of its own.
Rect ClampToBuffer(const Rect& r, int width, int height)
{
    return r.intersected(Rect { 0, 0, width, height });
}

// Copies a rectangle of 32-bit pixels between two buffers of the same size.
void CopyRect(const std::uint32_t* from, std::uint32_t* to, int stride, const Rect& r)
{
    // A negative width turned into std::size_t below would become a huge byte count, so empty
    // rectangles must leave here.
    if (r.empty())
        return;
    const std::size_t bytes = static_cast<std::size_t>(r.width()) * sizeof(std::uint32_t);
    for (int y = r.top; y < r.bottom; ++y) {
        // One offset serves both buffers because they share a width: with stride 640, row 2 and
        // left 10 it is 1290 pixels.
        const std::size_t offset = static_cast<std::size_t>(y) * stride + r.left;
        std::memcpy(to + offset, from + offset, bytes);
    }
}

} // namespace

DisplayList::DisplayList()
{
    SetRefreshMode(1);
    m_drawers.blit = [](PixelBuffer& target, EntityTransform& transform, const ImageView& image, int sx,
                        int sy, int sw, int sh, double alpha,
                        ColourRef back) { BlitImage(target, transform, image, sx, sy, sw, sh, alpha, back); };
    m_drawers.points = [](PixelBuffer& target, Point origin, const Rect& area, const PointListData& points,
                          double alpha) { DrawPointList(target, origin, area, points.head, alpha); };
    // This routine needs the view to place particles, so it captures the display list itself; the
    // class cannot be copied, which keeps the captured pointer right.
    m_drawers.particles = [this](PixelBuffer& target, const EntityTransform&,
                                 const ParticleEmitter& emitter) { DrawParticles(target, emitter); };
    m_drawers.step_keyframes = [](FrameListState& state, std::uint32_t now) { StepKeyframes(state, now); };
    // The layers keep a pointer to m_images, not a copy, so a look-up set later through
    // SetImageLookup reaches their hit tests too.
    m_images = DefaultImageLookup();
    for (DisplayLayer& layer : m_layers)
        layer.SetImageLookup(&m_images);
}

DisplayList::~DisplayList() = default;

// Gives null for an index outside 0 to 4; callers taking a layer number from outside must test for
// it.
DisplayLayer* DisplayList::LayerAt(int layer)
{
    return layer >= 0 && layer < kLayerCount ? &m_layers[layer] : nullptr;
}

const DisplayLayer* DisplayList::LayerAt(int layer) const
{
    return layer >= 0 && layer < kLayerCount ? &m_layers[layer] : nullptr;
}

const DisplayLayer* DisplayList::Layer(int layer) const
{
    return LayerAt(layer);
}

// ---- set-up ----

void DisplayList::Init(int width, int height)
{
    // The flags are cleared before the surfaces are made, so Caching() is false and Resize does
    // not draw a background left from earlier settings.
    m_tiles = {};
    m_background_kind = 0;
    m_cell_width = m_cell_height = m_columns = m_rows = 0;
    m_background_flags = 0;
    // The world size comes before the view centre, because the clamp needs it: for a width of 640
    // the centre asked for below is 321, and 321 + 320 exceeds 640, so it ends at 320.
    SetWorldSize(width, height);
    CreateSurfaces(width, height);
    SetViewCentre(width / 2 + 1, height / 2 + 1, 1);
}

void DisplayList::ReleaseSurfaces()
{
    // With the frame at size 0, the next Render that has something dirty sees a size mismatch and
    // makes the surfaces again.
    m_frame.resize(0, 0);
    m_background.resize(0, 0);
}

void DisplayList::CreateSurfaces(int width, int height)
{
    Resize(width, height);
}

void DisplayList::Resize(int width, int height)
{
    m_view.screen_width = std::max(width, 0);
    m_view.screen_height = std::max(height, 0);
    m_view.half_screen_width = m_view.screen_width / 2;
    m_view.half_screen_height = m_view.screen_height / 2;
    // The clamp must run before SetLayerGeometry, which copies the centre into the layers.
    ClampView();
    SetLayerGeometry();
    // New surfaces start zeroed rather than with undefined contents.
    m_frame.resize(width, height);
    // Both surfaces get the same size; Render copies the cached background into the frame as one
    // run of pixels and relies on this.
    m_background.resize(width, height);
    if (Caching())
        RedrawBackgroundBuffer();
    // Uses the new screen size, so it has to follow the assignments above; Render picks this
    // record up in its second CollectDirty.
    InvalidateAll();
}

void DisplayList::SetLayerGeometry()
{
    ViewRecord screen = m_view;
    // With the centre at half the screen size, screen = world − centre + half changes nothing: on
    // an 800 pixel wide screen x = 50 gives 50 − 400 + 400 = 50.
    screen.centre_x = m_view.half_screen_width;
    screen.centre_y = m_view.half_screen_height;
    screen.world_width = m_view.screen_width;
    screen.world_height = m_view.screen_height;
    for (int i = 0; i < kLayerCount; ++i) {
        if (i < kFirstScreenLayer) {
            m_layers[i].SetGeometry(m_view);
        } else {
            m_layers[i].SetGeometry(screen);
            // Only the fixed layers get their bounds here; those of the scrolling layers depend on
            // the world and come from SetWorldSize.
            m_layers[i].SetBounds(Rect { 0, 0, m_view.screen_width, m_view.screen_height });
        }
    }
}

// Any number is stored. One that DrawBackground does not list is drawn as the picture grid, or as
// zero pixels while no picture is set. Nothing is invalidated here, so the new mode appears with
// the next frame that has a dirty record.
int DisplayList::SetBackgroundMode(int mode)
{
    m_background_mode = mode;
    return 999999;
}

// A mode that is not listed leaves the former three values in place, and the result is 0 either
// way.
int DisplayList::SetRefreshMode(int mode)
{
    switch (mode) {
    case 0:
        m_refresh = { 0, 256, 2 };
        break;
    case 1:
        m_refresh = { 2, 512, 2 };
        break;
    case 2:
        m_refresh = { 2, 256, 2 };
        break;
    case 4:
        m_refresh = { 2, 256, 4 };
        break;
    case 8:
        m_refresh = { 2, 256, 8 };
        break;
    case 4096:
        m_refresh = { 1, 256, 8 };
        break;
    default:
        break;
    }
    return 0;
}

// ---- view ----

void DisplayList::ClampView()
{
    // The far edge is tested before the near one, so the near edge wins when the world is smaller
    // than the screen. With world 300 and screen 400, a centre of 200 first becomes 100, then 100
    // − 200 is below 0 and it returns to 200: the world sits at the left of the screen.
    if (m_view.half_screen_width + m_view.centre_x > m_view.world_width)
        m_view.centre_x = m_view.world_width - m_view.half_screen_width;
    if (m_view.centre_x - m_view.half_screen_width < 0)
        m_view.centre_x = m_view.half_screen_width;
    if (m_view.half_screen_height + m_view.centre_y > m_view.world_height)
        m_view.centre_y = m_view.world_height - m_view.half_screen_height;
    if (m_view.centre_y - m_view.half_screen_height < 0)
        m_view.centre_y = m_view.half_screen_height;
}

void DisplayList::SetWorldSize(int width, int height)
{
    m_view.world_width = width;
    m_view.world_height = height;
    // A centre moved by this clamp is not passed to the layers here; SetViewCentre, ScrollView and
    // Resize do that.
    ClampView();
    for (int i = 0; i < kFirstScreenLayer; ++i)
        m_layers[i].SetBounds(Rect { 0, 0, width, height });
}

void DisplayList::SetViewCentre(int x, int y, int redraw_background)
{
    m_view.centre_x = x;
    m_view.centre_y = y;
    ClampView();
    // The grid is drawn from the view centre, so a cached background goes stale with a move and is
    // redrawn after the clamp. SetBackgroundImage passes 0 because it draws the buffer itself once
    // the new picture is set.
    if (Caching() && redraw_background)
        RedrawBackgroundBuffer();
    for (int i = 0; i < kFirstScreenLayer; ++i)
        m_layers[i].SetViewOrigin(m_view);
    // The background and every scrolling item move with the view, and the areas that items left
    // are not among the layers' records any more: the whole screen is redrawn.
    InvalidateAll();
}

void DisplayList::ScrollView(int dx, int dy)
{
    // A step past the world's edge is cut off by the clamp and not remembered, so scrolling back
    // answers at once.
    m_view.centre_x += dx;
    m_view.centre_y += dy;
    ClampView();
    if (Caching())
        RedrawBackgroundBuffer();
    for (int i = 0; i < kFirstScreenLayer; ++i)
        m_layers[i].SetViewOrigin(m_view);
    InvalidateAll();
}

Point DisplayList::ScreenToWorld(int layer, int x, int y) const
{
    const DisplayLayer* l = LayerAt(layer);
    // Without a valid layer the scrolling view is used: with centre 500 and half width 400, screen
    // x = 10 is world x = 110. WorldToScreen turns 110 back into 10.
    if (!l)
        return Point { x + m_view.centre_x - m_view.half_screen_width,
                       y + m_view.centre_y - m_view.half_screen_height };
    return l->ScreenToWorld(x, y);
}

Point DisplayList::WorldToScreen(int layer, int x, int y) const
{
    const DisplayLayer* l = LayerAt(layer);
    if (!l)
        return Point { x + m_view.half_screen_width - m_view.centre_x,
                       y + m_view.half_screen_height - m_view.centre_y };
    return l->WorldToScreen(x, y);
}

// ---- items ----

int DisplayList::AddItem(int layer, const char*, std::int32_t entity_id, int, EntityTransform* transform,
                         double alpha, int shown, const EntityDrawRecord* record)
{
    // 0 can stand for failure because the layers' handles count from 1. The name and the fourth
    // argument are ignored.
    DisplayLayer* l = LayerAt(layer);
    if (!l)
        return 0;
    return static_cast<int>(
        l->AddItem(static_cast<std::uint32_t>(entity_id), transform, alpha, shown, record));
}

void DisplayList::UpdateItem(int layer, int handle, int shown, int level_hint, double alpha)
{
    // The layer takes the level hint before the shown value, the reverse of this method; both are
    // int, so the compiler would accept a mix-up.
    if (DisplayLayer* l = LayerAt(layer))
        l->UpdateItem(static_cast<std::uint32_t>(handle), level_hint, shown, alpha);
}

void DisplayList::UpdateItemData(int layer, int handle, int shown, int level_hint, double alpha,
                                 EntityTransform* t)
{
    if (DisplayLayer* l = LayerAt(layer))
        l->UpdateItemData(static_cast<std::uint32_t>(handle), level_hint, shown, alpha, t);
}

void DisplayList::RemoveItem(int layer, int handle)
{
    if (DisplayLayer* l = LayerAt(layer))
        l->RemoveItem(static_cast<std::uint32_t>(handle));
}

void DisplayList::SetItemDrawRecord(int layer, int handle, const EntityDrawRecord* record)
{
    if (DisplayLayer* l = LayerAt(layer))
        l->SetItemDrawRecord(static_cast<std::uint32_t>(handle), record);
}

int DisplayList::SetItemHitTest(int layer, int handle, int on)
{
    // An unknown layer answers with the opposite of the request: 0 when switching on, 1 when
    // switching off.
    DisplayLayer* l = LayerAt(layer);
    if (!l)
        return on ? 0 : 1;
    return l->SetItemHitTest(static_cast<std::uint32_t>(handle), on);
}

void DisplayList::CaptureItem(int handle)
{
    // Each layer counts its own handles, so the handle must come from layer 4; the same number
    // from another layer would mean a different item.
    m_layers[4].CaptureItem(static_cast<std::uint32_t>(handle));
}

void DisplayList::ReleaseCapture(int handle)
{
    m_layers[4].ReleaseCapture(static_cast<std::uint32_t>(handle));
}

std::int32_t DisplayList::GetCaptured() const
{
    return static_cast<std::int32_t>(m_layers[4].GetCaptured());
}

std::int32_t DisplayList::GetItem(int layer, int handle) const
{
    const DisplayLayer* l = LayerAt(layer);
    return l ? static_cast<std::int32_t>(l->GetItem(static_cast<std::uint32_t>(handle))) : 0;
}

// Expects screen coordinates. The rectangle is dressed up as a transform on layer 0, so
// CollectDirtyRects handles it like the area of an item.
void DisplayList::InvalidateRect(int left, int top, int right, int bottom)
{
    // Centred so that the item rectangle (centre − (size + 1) / 2) starts at left and top for
    // odd sizes too; halving the size down would shift it one pixel up and left.
    EntityTransform t;
    // For left 10 and right 15 the centre is 10 + 3 = 13, and 13 − (5 + 1) / 2 gives 10 again.
    t.view_x = left + (right - left + 1) / 2;
    t.view_y = top + (bottom - top + 1) / 2;
    t.width = right - left;
    t.height = bottom - top;
    t.radius = EntityRadius(t.width, t.height);
    m_layers[0].AddDirtyRecord(t);
    m_frame_changed = 1;
}

void DisplayList::InvalidateAll()
{
    InvalidateRect(0, 0, m_view.screen_width, m_view.screen_height);
}

void DisplayList::InvalidateItem(int layer, int handle)
{
    if (DisplayLayer* l = LayerAt(layer))
        l->InvalidateItem(static_cast<std::uint32_t>(handle));
}

int DisplayList::ClipToView(int layer, Rect& r) const
{
    const DisplayLayer* l = LayerAt(layer);
    return l ? l->ClipToView(r) : 0;
}

std::int32_t DisplayList::HitTest(int x, int y) const
{
    // The first layer with a hit ends the search. 0 means no hit, so an item whose entity id is 0
    // would not stop it.
    for (int layer = kLayerCount - 1; layer >= kFirstDrawnLayer; --layer)
        if (std::uint32_t id = m_layers[layer].HitTest(x, y))
            return static_cast<std::int32_t>(id);
    return 0;
}

// ---- frame ----

bool DisplayList::HasDirty() const
{
    return std::any_of(m_layers.begin(), m_layers.end(), [](const DisplayLayer& l) { return l.HasDirty(); });
}

int DisplayList::Render(std::uint32_t now, PixelBuffer& target)
{
    // Stored before anything is drawn, because DrawRecord advances animations to this time.
    m_now = now;
    // Nothing dirty leaves the host's buffer untouched, so it must still hold the last picture.
    if (!HasDirty())
        return -1;
    CollectDirty();
    if (target.width != m_frame.width() || target.height != m_frame.height()) {
        // New surfaces hold nothing yet: this frame redraws and presents the whole screen.
        CreateSurfaces(target.width, target.height);
        // Resize has just put a whole-screen record on layer 0. This second pass replaces the list
        // gathered for the old size; without it the new surfaces would be presented only in part.
        CollectDirty();
    }
    // The dirty records are already used up here, so later calls give −1 until something is
    // invalidated again.
    if (m_frame.pixels().empty())
        return 0;
    // Every branch prepares the whole frame, not just the dirty areas. Copying the host's picture
    // takes precedence over a cached background.
    if (m_background_mode == static_cast<int>(BackgroundMode::WindowCopy))
        CaptureWindowBits(target);
    else if (Caching())
        std::copy(m_background.pixels().begin(), m_background.pixels().end(), m_frame.data());
    else
        DrawBackground(m_frame.buffer());
    for (int layer = kFirstDrawnLayer; layer < kLayerCount; ++layer)
        DrawLayer(layer);
    Present(target);
    m_frame_changed = 1;
    return 0;
}

void DisplayList::CollectDirty()
{
    m_dirty_list.clear();
    if (m_full_screen) {
        // The rectangles are not needed, but the records must still be taken out; otherwise
        // HasDirty would stay true and each call would draw a frame.
        for (DisplayLayer& l : m_layers) {
            std::vector<Rect> discard;
            l.CollectDirtyRects(discard);
        }
        m_dirty_list.push_back(Rect { 0, 0, m_view.screen_width, m_view.screen_height });
        return;
    }
    // The layers add to one common list, so areas from different layers can be merged with each
    // other.
    for (DisplayLayer& l : m_layers)
        l.CollectDirtyRects(m_dirty_list);
}

// The window's current picture starts the frame: the host's buffer already holds 32-bit pixels,
// so it is copied as it is.
void DisplayList::CaptureWindowBits(const PixelBuffer& target)
{
    // The pixels are copied as one run, so a different width would shift the rows and a larger
    // target would overrun the frame.
    if (target.empty() || target.width != m_frame.width() || target.height != m_frame.height())
        return;
    std::copy(target.pixels, target.pixels + target.pixel_count(), m_frame.data());
}

void DisplayList::Present(PixelBuffer& target)
{
    if (target.empty() || target.width != m_frame.width() || target.height != m_frame.height())
        return;
    if (m_full_screen) {
        std::copy(m_frame.pixels().begin(), m_frame.pixels().end(), target.pixels);
        return;
    }
    // Only these areas of the frame are complete: elsewhere the background was repainted but
    // untouched items were not drawn, so copying more would erase them from the screen. The
    // full-screen branch can copy everything because DrawLayer then used RebuildAll.
    for (const Rect& r : m_dirty_list)
        CopyRect(m_frame.data(), target.pixels, target.width, ClampToBuffer(r, target.width, target.height));
}

void DisplayList::DrawLayer(int layer)
{
    DisplayLayer& l = m_layers[layer];
    if (m_full_screen)
        l.RebuildAll();
    else
        l.Rebuild(m_dirty_list);
    // Copy: drawing must not see a selection changed underneath it.
    std::vector<DisplayItem*> selected = l.DrawVector();
    for (const DisplayItem* item : selected)
        DrawItem(*item);
    // The vector holds bare pointers to the layer's items; emptying it keeps them from outliving
    // an item removed between frames.
    l.ClearDrawVector();
}

void DisplayList::DrawItem(const DisplayItem& item)
{
    if (!item.draw_record || !item.transform)
        return;
    // Uses the live transform rather than the snapshot, so the item is drawn where its entity is
    // now.
    DrawRecord(*item.draw_record, *item.transform, item.alpha, true);
}

void DisplayList::Blit(PixelBuffer& target, EntityTransform& transform, const ImageView& image, int sx,
                       int sy, int sw, int sh, double alpha, ColourRef back)
{
    // SetDrawers may leave a routine unset, and calling an empty std::function throws; the other
    // drawers are tested in the same way.
    if (m_drawers.blit)
        m_drawers.blit(target, transform, image, sx, sy, sw, sh, alpha, back);
}

void DisplayList::DrawRecord(const EntityDrawRecord& record, EntityTransform& transform, double alpha,
                             bool allow_clone)
{
    PixelBuffer frame = m_frame.buffer();
    switch (record.kind) {
    case EntityKind::Sprite: {
        const SpriteData* sprite = record.data_as<SpriteData>();
        if (!sprite || sprite->image == 0)
            return;
        // The picture is looked up by id on each draw, so an id that no longer resolves just draws
        // nothing.
        if (const ImageRes* image = LookupImage(sprite->image))
            Blit(frame, transform, image->view(), sprite->source_x, sprite->source_y, sprite->frame_width,
                 sprite->frame_height, alpha, sprite->back_colour);
        return;
    }
    case EntityKind::QuadAnim: {
        FrameListState* state = record.data_as<FrameListState>();
        if (!state)
            return;
        // Stepping comes first so that the image and source rectangle read below belong to this
        // frame's time. An animation with this flag moves on only in frames that draw it; a clone
        // steps the same state with the same time.
        if ((state->flags & frame_flag::kAdvancedWhenDrawn) && m_drawers.step_keyframes)
            m_drawers.step_keyframes(*state, m_now);
        if (state->image == 0)
            return;
        if (const ImageRes* image = LookupImage(state->image))
            Blit(frame, transform, image->view(), state->x, state->y, state->width, state->height, alpha,
                 kKeyColour);
        return;
    }
    case EntityKind::Points:
        if (const PointListData* points = record.data_as<PointListData>())
            DrawPoints(*points, transform, alpha);
        return;
    case EntityKind::Clone: {
        const CloneData* clone = record.data_as<CloneData>();
        // A clone draws its source's record with its own transform and alpha. The source is drawn
        // with allow_clone false, so a clone of a clone shows nothing and two clones naming each
        // other cannot recurse forever.
        if (!clone || !allow_clone)
            return;
        const DisplayLayer* source_layer = LayerAt(clone->layer);
        if (!source_layer)
            return;
        const DisplayItem* source = source_layer->FindItem(static_cast<std::uint32_t>(clone->handle));
        if (source && source->draw_record)
            DrawRecord(*source->draw_record, transform, alpha, false);
        return;
    }
    case EntityKind::Text: {
        const TextCanvas* canvas = record.data_as<TextCanvas>();
        if (!canvas || canvas->pixels.empty())
            return;
        // Wraps the canvas' pixels in place without copying them, so the view is good only for
        // this call.
        ImageView view;
        view.width = static_cast<std::uint16_t>(canvas->width);
        view.height = static_cast<std::uint16_t>(canvas->height);
        view.pixels = reinterpret_cast<const std::uint8_t*>(canvas->pixels.data());
        // Counted in bytes: a canvas of 100 × 20 has 2000 pixels, so 8000.
        view.data_size = canvas->pixels.size() * sizeof(std::uint32_t);
        view.flags = image_flag::kAlpha;
        Blit(frame, transform, view, 0, 0, canvas->width, canvas->height, alpha, canvas->blend_colour);
        return;
    }
    case EntityKind::Particles:
        if (const ParticleEmitter* emitter = record.data_as<ParticleEmitter>())
            if (m_drawers.particles)
                m_drawers.particles(frame, transform, *emitter);
        return;
    default:
        return;
    }
}

void DisplayList::DrawPoints(const PointListData& points, EntityTransform& transform, double alpha)
{
    if (!m_drawers.points)
        return;
    // Points are clipped in world coordinates: with centre 500 and half width 400 the origin is
    // 100, and a frame 800 wide shows 100 to 900. The main view is used whatever layer the item is
    // on.
    Point origin { m_view.centre_x - m_view.half_screen_width, m_view.centre_y - m_view.half_screen_height };
    Rect area { origin.x, origin.y, origin.x + m_frame.width(), origin.y + m_frame.height() };
    if (transform.flags & display_flag::kClipRect) {
        // The item's clip rectangle is in world coordinates as well, so it can be cut with the
        // visible area directly.
        area = area.intersected(transform.clip);
        if (area.empty())
            return;
    }
    PixelBuffer frame = m_frame.buffer();
    m_drawers.points(frame, origin, area, points, alpha);
}

void DisplayList::DrawParticles(PixelBuffer& target, const ParticleEmitter& emitter) const
{
    const std::size_t texels = static_cast<std::size_t>(std::max(emitter.texture_width, 0)) *
                               static_cast<std::size_t>(std::max(emitter.texture_height, 0));
    // A texture shorter than width × height would be read past its end, and a size of 65536 would
    // become 0 in the 16-bit fields below.
    if (texels == 0 || emitter.texture.size() < texels || emitter.texture_width > 0xFFFF ||
        emitter.texture_height > 0xFFFF)
        return;
    ImageView texture;
    texture.width = static_cast<std::uint16_t>(emitter.texture_width);
    texture.height = static_cast<std::uint16_t>(emitter.texture_height);
    texture.pixels = reinterpret_cast<const std::uint8_t*>(emitter.texture.data());
    texture.data_size = texels * sizeof(std::uint32_t);
    texture.flags =
        (emitter.image_flags & image_flag::kAlpha) ? image_flag::kAlpha : image_flag::kTransparent;
    for (const Particle& particle : emitter.particles) {
        // The place comes from the particle and the emitter's own layer, not from the item's
        // transform: on layers 3 and 4 the particles ignore scrolling, and a clone of an emitter
        // draws over the original.
        const Point centre =
            WorldToScreen(emitter.layer, particle.base_x + particle.x, particle.base_y + particle.y);
        DrawParticleImage(target, texture, centre.x, centre.y, particle.angle, particle.alpha);
    }
}

// ---- background ----

void DisplayList::RedrawBackgroundBuffer()
{
    // Without the cache flag nothing is stored; Render draws the background straight into the
    // frame instead.
    if (Caching())
        DrawBackground(m_background.buffer());
}

void DisplayList::DrawStretchedTile(PixelBuffer& buffer, const BackgroundTile& tile, int width, int height)
{
    const ImageRes* image = LookupImage(tile.image);
    if (!image)
        return;
    EntityTransform t;
    // A background picture has no place in the world, so both positions are the centre of the
    // screen and scrolling does not move it.
    t.view_x = m_view.half_screen_width;
    t.view_y = m_view.half_screen_height;
    t.x = t.view_x;
    t.y = t.view_y;
    t.width = width;
    t.height = height;
    t.radius = EntityRadius(width, height);
    Blit(buffer, t, image->view(), tile.source_x, tile.source_y, tile.source_width, tile.source_height, 1.0,
         kKeyColour);
}

void DisplayList::DrawBackground(PixelBuffer buffer)
{
    if (buffer.empty())
        return;
    auto zero = [&] { std::fill(buffer.pixels, buffer.pixels + buffer.pixel_count(), 0u); };
    switch (m_background_mode) {
    case static_cast<int>(BackgroundMode::Stretched):
        // Parts the picture does not cover, or all of it when the look-up fails, then show zero
        // pixels rather than the last contents.
        zero();
        if (m_background_kind != 0)
            DrawStretchedTile(buffer, m_tiles[0], m_view.screen_width, m_view.screen_height);
        return;
    case static_cast<int>(BackgroundMode::PictureAndOverlay):
        zero();
        if (m_background_kind == 2) {
            DrawStretchedTile(buffer, m_tiles[0], m_view.screen_width, m_view.screen_height);
            DrawStretchedTile(buffer, m_tiles[1], m_cell_width, m_cell_height);
        }
        return;
    case static_cast<int>(BackgroundMode::Fill): {
        // Centred so that the rectangle is the whole buffer for odd sizes too.
        EntityTransform screen;
        screen.view_x = screen.x = (buffer.width + 1) / 2;
        screen.view_y = screen.y = (buffer.height + 1) / 2;
        screen.width = buffer.width;
        screen.height = buffer.height;
        FillShape(buffer, screen, m_fill_colour);
        return;
    }
    default:
        if (m_background_kind == 0) {
            zero();
            return;
        }
        DrawGrid(buffer);
        return;
    }
}

void DisplayList::FillShape(PixelBuffer& buffer, EntityTransform transform, ColourRef colour)
{
    // Clipped to the buffer first, so the row fill needs no test per pixel and a shape wholly
    // outside fills nothing.
    const Rect r = TransformBounds(transform).intersected(Rect { 0, 0, buffer.width, buffer.height });
    if (buffer.empty() || r.left >= r.right || r.top >= r.bottom)
        return;
    const std::uint32_t pixel = OpaquePixelOf(colour);
    for (int y = r.top; y < r.bottom; ++y)
        std::fill(buffer.row(y) + r.left, buffer.row(y) + r.right, pixel);
}

void DisplayList::DrawGrid(PixelBuffer& buffer)
{
    // The cell sizes are divisors below, and they are 0 until a background picture is set.
    if (m_cell_width <= 0 || m_cell_height <= 0)
        return;
    const Rect view { m_view.centre_x - m_view.half_screen_width, m_view.centre_y - m_view.half_screen_height,
                      m_view.centre_x + m_view.half_screen_width,
                      m_view.centre_y + m_view.half_screen_height };
    // Visits only the cells the view touches: with cells of 256 and a view from 100 to 900,
    // columns 0 to 3. A view ending exactly on a cell border also visits the next cell, whose
    // visible part is empty.
    for (int r = view.top / m_cell_height; r <= view.bottom / m_cell_height; ++r) {
        for (int c = view.left / m_cell_width; c <= view.right / m_cell_width; ++c) {
            if (c < 0 || r < 0 || c >= m_columns || r >= m_rows)
                continue;
            // Tiles are stored row by row. With 12 columns, row 8 and column 4 give index 100,
            // which is past the table and skipped.
            const int index = m_columns * r + c;
            if (index >= kTileCount)
                continue;
            const BackgroundTile& tile = m_tiles[index];
            const ImageRes* image = LookupImage(tile.image);
            // The grid copies 32-bit rows; a palette picture has none to copy.
            if (!image || image->view().is_palette() || tile.source_width <= 0)
                continue;
            const Rect cell { c * m_cell_width, r * m_cell_height, (c + 1) * m_cell_width,
                              (r + 1) * m_cell_height };
            const Rect part = cell.intersected(view);
            const auto* source = reinterpret_cast<const std::uint32_t*>(image->pixels.data());
            const std::size_t source_count = image->pixels.size() / 4;
            for (int y = part.top; y < part.bottom; ++y) {
                const int by = y - view.top;
                if (by < 0 || by >= buffer.height)
                    continue;
                for (int x = part.left; x < part.right; ++x) {
                    const int bx = x - view.left;
                    // Rows follow each other at source_width pixels: 2 rows down and 5 across in a
                    // tile 256 wide is pixel 517. Positions past the picture's data leave the
                    // buffer's pixel as it was.
                    const std::size_t at = static_cast<std::size_t>(y - cell.top) * tile.source_width +
                                           static_cast<std::size_t>(x - cell.left);
                    if (bx < 0 || bx >= buffer.width || at >= source_count)
                        continue;
                    buffer.at(bx, by) = source[at];
                }
            }
        }
    }
}

int DisplayList::SetBackgroundImage(std::int32_t id, int sx, int sy, int sw, int sh, std::uint32_t flags)
{
    const ImageRes* image = LookupImage(id);
    if (!image)
        return 0;
    const int image_width = image->width;
    const int image_height = image->height;
    // The source area is cut to the picture: 400 asked for from x = 600 of an 800 wide picture
    // leaves 200. A start beyond the picture gives a negative size and is refused before any state
    // changes.
    const int h = std::min(sh, image_height - sy);
    const int w = std::min(sw, image_width - sx);
    if (h < 0 || w < 0 || sx < 0 || sy < 0)
        return 0;
    // A centre of half the screen puts the view's origin at 0, and it survives the clamp for any
    // old world size, so the SetWorldSize below does not move it. The 0 avoids redrawing the cache
    // with the old picture.
    SetViewCentre(m_view.half_screen_width, m_view.half_screen_height, 0);
    SetWorldSize(m_view.screen_width, m_view.screen_height);
    m_tiles[0] = BackgroundTile { id, sx, sy, w, h };
    m_background_flags = flags;
    m_background_mode = static_cast<int>(BackgroundMode::Stretched);
    m_background_kind = 1;
    m_columns = m_rows = 1;
    m_cell_width = image_width - sx;
    m_cell_height = image_height - sy;
    // Must come after the tile, mode and kind are set, since DrawBackground reads all three.
    if (flags & kBackgroundCache)
        DrawBackground(m_background.buffer());
    InvalidateRect(0, 0, m_view.screen_width, m_view.screen_height);
    return 999999;
}

} // namespace engine
