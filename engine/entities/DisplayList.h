#pragma once
// The engine's renderer. Every shown entity registers a display item on one of five layers; once
// per frame the renderer works out which screen areas changed, prepares the background, draws the
// items that touch a changed area into its 32-bit frame buffer and copies only the changed
// rectangles into the host's buffer. It keeps the view (the part of a possibly larger world the
// screen shows), the background (fill colour, stretched picture, picture grid or the host's
// previous picture), hit testing of the topmost item under a point and layer 4's capture stack.
//
// Layer 0 holds no items and only collects invalidated rectangles; layers 1 to 4 are drawn in
// that order (4 on top) and hit-tested from 4 down. Layers 0 to 2 follow the view, 3 and 4 are
// fixed to the screen. One display list per engine, user-interface thread only.

#include "engine/entities/DisplayLayer.h"
#include "engine/entities/FrameList.h"
#include "engine/pixels/ImageRes.h"
#include "engine/pixels/PixelBuffer.h"

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace engine {

struct PointListData;
struct ParticleEmitter;

// The drawing routines the display list calls. The defaults are the engine's blitters; tests may
// put recording stand-ins in their place.
struct DisplayDrawers
{
    std::function<void(PixelBuffer& target, EntityTransform& transform, const ImageView& image, int sx,
                       int sy, int sw, int sh, double alpha, ColourRef back)>
        blit;
    std::function<void(PixelBuffer& target, Point origin, const Rect& area, const PointListData& points,
                       double alpha)>
        points;
    std::function<void(PixelBuffer& target, const EntityTransform& transform, const ParticleEmitter& emitter)>
        particles;
    // Advances a quad animation to the frame time.
    std::function<void(FrameListState& state, std::uint32_t now)> step_keyframes;
};

struct BackgroundTile
{
    std::int32_t image { 0 };
    std::int32_t source_x { 0 };
    std::int32_t source_y { 0 };
    std::int32_t source_width { 0 };
    std::int32_t source_height { 0 };
};

enum class BackgroundMode : int
{
    WindowCopy = 1,
    Stretched = 2,
    Fill = 4,
    PictureAndOverlay = 5,
};

class DisplayList
{
public:
    static constexpr int kLayerCount = 5;
    static constexpr int kTileCount = 100;
    static constexpr std::uint32_t kBackgroundCache = 0x1;

    DisplayList();
    virtual ~DisplayList();
    DisplayList(const DisplayList&) = delete;
    DisplayList& operator=(const DisplayList&) = delete;

    // World = screen = the logical size; surfaces made; view centred. The device is the host's
    // 32-bit buffer.
    void Init(int width, int height);
    void ReleaseSurfaces();
    // One frame into the host's buffer: −1 when no layer had a dirty record, else 0.
    int Render(std::uint32_t now, PixelBuffer& target);

    int SetBackgroundMode(int mode);
    int SetRefreshMode(int mode);
    int SetBackgroundImage(std::int32_t id, int sx, int sy, int sw, int sh, std::uint32_t flags);
    void SetFullScreenRefresh(int on) { m_full_screen = on != 0 ? 1 : 0; }
    void SetWorldSize(int width, int height);
    void SetViewCentre(int x, int y, int redraw_background);
    void ScrollView(int dx, int dy);
    ViewRecord GetView() const { return m_view; }
    void RedrawBackgroundBuffer();

    int AddItem(int layer, const char* name, std::int32_t entity_id, int reserved, EntityTransform* transform,
                double alpha, int shown, const EntityDrawRecord* record);
    void UpdateItem(int layer, int handle, int shown, int level_hint, double alpha);
    void UpdateItemData(int layer, int handle, int shown, int level_hint, double alpha, EntityTransform* t);
    void RemoveItem(int layer, int handle);
    void SetItemDrawRecord(int layer, int handle, const EntityDrawRecord* record);
    int SetItemHitTest(int layer, int handle, int on);
    void CaptureItem(int handle);
    void ReleaseCapture(int handle);
    std::int32_t GetCaptured() const;
    std::int32_t GetItem(int layer, int handle) const;
    void InvalidateRect(int left, int top, int right, int bottom);
    void InvalidateAll();
    void InvalidateItem(int layer, int handle);
    int ClipToView(int layer, Rect& r) const;
    // Fills the transform's item rectangle (unrotated: centre ± half size; rotated: the square of
    // side 2 × radius around the centre), clipped to the buffer, with the colour made opaque.
    static void FillShape(PixelBuffer& buffer, EntityTransform transform, ColourRef colour);
    std::int32_t HitTest(int x, int y) const;
    Point ScreenToWorld(int layer, int x, int y) const;
    Point WorldToScreen(int layer, int x, int y) const;

    // Whether the next frame has anything to draw (a layer holds a dirty record).
    bool HasDirty() const;
    // Frame-changed flag: set when a frame was drawn or something was invalidated.
    int FrameChanged() const { return m_frame_changed; }
    void ClearFrameChanged() { m_frame_changed = 0; }
    const std::array<int, 3>& RefreshParameters() const { return m_refresh; }
    const std::vector<Rect>& DirtyList() const { return m_dirty_list; }
    const PixelSurface& FrameBuffer() const { return m_frame; }
    int BackgroundModeValue() const { return m_background_mode; }
    std::uint32_t Now() const { return m_now; }
    const DisplayLayer* Layer(int layer) const;

    void SetDrawers(DisplayDrawers drawers) { m_drawers = std::move(drawers); }
    const DisplayDrawers& Drawers() const { return m_drawers; }
    void SetImageLookup(ImageLookup lookup) { m_images = std::move(lookup); }
    const ImageRes* LookupImage(std::int32_t id) const { return m_images ? m_images(id) : nullptr; }

private:
    void CreateSurfaces(int width, int height);
    void Resize(int width, int height);
    void SetLayerGeometry();
    void ClampView();
    void CollectDirty();
    void DrawLayer(int layer);
    void DrawItem(const DisplayItem& item);
    void DrawRecord(const EntityDrawRecord& record, EntityTransform& transform, double alpha,
                    bool allow_clone);
    void DrawBackground(PixelBuffer buffer);
    void DrawStretchedTile(PixelBuffer& buffer, const BackgroundTile& tile, int width, int height);
    void DrawGrid(PixelBuffer& buffer);
    void DrawPoints(const PointListData& points, EntityTransform& transform, double alpha);
    void DrawParticles(PixelBuffer& target, const ParticleEmitter& emitter) const;
    void Present(PixelBuffer& target);
    void CaptureWindowBits(const PixelBuffer& target);
    void Blit(PixelBuffer& target, EntityTransform& transform, const ImageView& image, int sx, int sy, int sw,
              int sh, double alpha, ColourRef back);
    DisplayLayer* LayerAt(int layer);
    const DisplayLayer* LayerAt(int layer) const;
    bool Caching() const { return (m_background_flags & kBackgroundCache) != 0; }

    int m_frame_changed { 0 };
    int m_full_screen { 0 };
    std::array<int, 3> m_refresh { 2, 512, 2 };
    PixelSurface m_frame;
    int m_background_mode { static_cast<int>(BackgroundMode::Fill) };
    PixelSurface m_background;
    std::array<BackgroundTile, kTileCount> m_tiles {};
    int m_background_kind { 0 };
    int m_cell_width { 0 };
    int m_cell_height { 0 };
    int m_columns { 0 };
    int m_rows { 0 };
    std::uint32_t m_background_flags { 0 };
    ColourRef m_fill_colour { 0 };
    ViewRecord m_view {};
    std::array<DisplayLayer, kLayerCount> m_layers {};
    std::vector<Rect> m_dirty_list;
    std::uint32_t m_now { 0 };
    DisplayDrawers m_drawers;
    ImageLookup m_images;
};

} // namespace engine
