/*
 * Paints text, pictures and plain pixels into a memory canvas held by an entity's draw record.
 * CreateCanvas has to come first: the painting calls look the canvas up through the record and do
 * nothing when there is none. Text runs through a borrowed or temporary renderer under the style
 * stored in the canvas, and pictures go through BlitImage. Both then pass through
 * MakeKeyTransparent, which turns key-coloured pixels transparent and updates the entity. The
 * simpler painting calls change memory only, so their caller has to update the entity.
 */
#include "engine/entities/TextEntity.h"

#include "engine/base/EngineLog.h"
#include "engine/pixels/BlitImage.h"
#include "engine/pixels/Resample.h"
#include "engine/text/RichTextRenderer.h"
#include "platform/Gbk.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace engine {

namespace {

constexpr std::uint32_t kColourBits = 0x00FFFFFFu;
constexpr int kFarAway = 1 << 24; // picture positions beyond this are refused

TextStyle CanvasStyle(int height)
{
    TextStyle style;
    const std::string_view face = "宋体";
    face.copy(style.face, face.size());
    style.colour = 0;
    // The starting size is half the canvas height, truncated: a canvas 25 high gives 12.
    style.size = height / 2;
    style.weight = 400;
    style.wrap = 1;
    return style;
}

} // namespace

TextCanvas* TextEntity::Canvas() const
{
    const EntityDrawRecord* record = m_entity.GetDrawRecord();
    return record ? record->data_as<TextCanvas>() : nullptr;
}

std::uint32_t* TextEntity::GetPixels() const
{
    // The returned pointer holds only until CreateCanvas or ResampleCanvas replaces the pixel
    // vector.
    TextCanvas* canvas = Canvas();
    return canvas && !canvas->pixels.empty() ? canvas->pixels.data() : nullptr;
}

std::uint32_t TextEntity::ColourToPixel(ColourRef colour, ColourRef key)
{
    return MakePixel(BlueOf(colour), GreenOf(colour), RedOf(colour), colour == key ? 0 : 255);
}

void TextEntity::CreateCanvas(int width, int height, int, ColourRef fill)
{
    if (width == 0 || height == 0)
        return;
    // The product is taken in 64 bits. With both sides at most 16384 the byte size computed below
    // cannot exceed 1,073,741,824, which fits an int.
    if (width < 0 || height < 0 || width > kMaxSide || height > kMaxSide ||
        static_cast<std::int64_t>(width) * height > kMaxResamplePixels) {
        WriteDailyLog("文字平面尺寸错误:%d x %d", width, height);
        return;
    }
    auto canvas = std::make_unique<TextCanvas>();
    canvas->width = width;
    canvas->height = height;
    canvas->pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    canvas->byte_size = width * height * 4;
    canvas->fill_colour = fill;
    canvas->style = CanvasStyle(height);
    auto record = std::make_unique<EntityDrawRecord>();
    record->kind = EntityKind::Text;
    record->data_size = kDataSize;
    record->width = width;
    record->height = height;
    record->data = std::move(canvas);
    m_entity.SetDrawRecord(std::move(record));
    m_entity.SetSize(width, height);
    // Has to follow SetDrawRecord, because Clear finds the canvas through the entity's record.
    Clear();
}

void TextEntity::Clear()
{
    TextCanvas* canvas = Canvas();
    if (!canvas)
        return;
    // A key-coloured fill becomes 0 in all four bytes, whereas ColourToPixel would keep the key's
    // colour bytes under alpha 0.
    const std::uint32_t pixel = canvas->fill_colour == canvas->key_colour
                                    ? 0u
                                    : ColourToPixel(canvas->fill_colour, canvas->key_colour);
    std::fill(canvas->pixels.begin(), canvas->pixels.end(), pixel);
}

void TextEntity::SetBackColour(ColourRef colour)
{
    if (TextCanvas* canvas = Canvas()) {
        // Kept in the canvas, so later calls of Clear fill with this colour again.
        canvas->fill_colour = colour;
        Clear();
    }
}

void TextEntity::SetBackgroundColour(ColourRef colour)
{
    if (TextCanvas* canvas = Canvas())
        canvas->blend_colour = colour;
}

std::uint32_t TextEntity::SetPixel(int column, int row, ColourRef colour)
{
    TextCanvas* canvas = Canvas();
    if (!canvas)
        return 0;
    // The value is returned even for a position outside the canvas, where nothing is written;
    // without a canvas the result is 0.
    const std::uint32_t pixel = ColourToPixel(colour, canvas->key_colour);
    if (column >= 0 && column < canvas->width && row >= 0 && row < canvas->height)
        canvas->pixels[static_cast<std::size_t>(row) * static_cast<std::size_t>(canvas->width) +
                       static_cast<std::size_t>(column)] = pixel;
    return pixel;
}

std::uint32_t TextEntity::ReplaceColour(ColourRef from, ColourRef to)
{
    TextCanvas* canvas = Canvas();
    if (!canvas)
        return 0;
    const std::uint32_t old_pixel = ColourToPixel(from, canvas->key_colour);
    const std::uint32_t new_pixel = ColourToPixel(to, canvas->key_colour);
    // Whole pixel words are compared, alpha included, so a pixel with the same colour bytes but
    // another alpha stays as it is.
    std::replace(canvas->pixels.begin(), canvas->pixels.end(), old_pixel, new_pixel);
    return new_pixel;
}

void TextEntity::DrawBorder(ColourRef colour)
{
    TextCanvas* canvas = Canvas();
    if (!canvas)
        return;
    const int w = canvas->width;
    const int h = canvas->height;
    // The four sides overlap at the corners, which does no harm since the same value is written
    // twice.
    for (int x = 0; x < w; ++x)
        SetPixel(x, 0, colour);
    for (int y = 0; y < h; ++y)
        SetPixel(0, y, colour);
    for (int y = 0; y < h; ++y)
        SetPixel(w - 1, y, colour);
    for (int x = 0; x < w; ++x)
        SetPixel(x, h - 1, colour);
}

void TextEntity::MakeKeyTransparent()
{
    TextCanvas* canvas = Canvas();
    // A record the entity does not own is left untouched, and the entity is not updated either.
    if (!canvas || !m_entity.OwnsDrawRecord())
        return;
    // The alpha byte is masked off on both sides, so a key-coloured pixel matches whatever alpha
    // drawing gave it. Storing the masked key then clears the alpha: with a key of 0x00112233, a
    // pixel 0xFF112233 becomes 0x00112233.
    const std::uint32_t key = ColourToPixel(canvas->key_colour, canvas->key_colour) & kColourBits;
    for (std::uint32_t& pixel : canvas->pixels)
        if ((pixel & kColourBits) == key)
            pixel = key;
    m_entity.Update();
}

void TextEntity::ResampleCanvas(int width, int height)
{
    TextCanvas* canvas = Canvas();
    EntityDrawRecord* record = m_entity.GetDrawRecord();
    if (!canvas || !record || width < 1 || height < 1 || width > kMaxSide || height > kMaxSide)
        return;
    if (width == record->width && height == record->height)
        return;
    std::vector<std::uint32_t> scaled = ResampleImage(canvas->pixels.data(), canvas->width, canvas->height, 0,
                                                      0, canvas->width, canvas->height, width, height);
    // The old pixels and sizes are replaced only after this test, so a failed scaling leaves the
    // canvas usable.
    if (scaled.empty()) {
        WriteDailyLog("文字平面缩放失败:%d x %d", width, height);
        return;
    }
    canvas->pixels = std::move(scaled);
    canvas->width = width;
    canvas->height = height;
    canvas->byte_size = width * height * 4;
    // The record repeats the canvas size and has to change with it; the early return above
    // compares against these two fields.
    record->width = width;
    record->height = height;
}

// ---- text ----

void TextEntity::SetRenderer(RichTextRenderer* renderer, int copy_style)
{
    TextCanvas* canvas = Canvas();
    if (!canvas)
        return;
    canvas->renderer = renderer;
    // Without the copy the canvas keeps its own style, and WithRenderer applies that one to the
    // renderer for each use.
    if (copy_style && renderer)
        renderer->GetStyle(canvas->style);
}

void TextEntity::SetTextColour(ColourRef colour)
{
    if (TextCanvas* canvas = Canvas())
        canvas->style.colour = colour;
}

void TextEntity::SetFont(int size, int weight, std::string_view face)
{
    TextCanvas* canvas = Canvas();
    if (!canvas)
        return;
    canvas->style.size = size;
    canvas->style.weight = weight;
    // Cleared first so that no bytes of a longer earlier face name remain behind a shorter one.
    std::fill(std::begin(canvas->style.face), std::end(canvas->style.face), '\0');
    gbk::copy_to(canvas->style.face, sizeof canvas->style.face, face);
}

// Runs `use` on the attached renderer with the canvas style (the renderer's own style given back
// afterwards), or on a temporary renderer made for it.
template <typename Use> void TextEntity::WithRenderer(Use use)
{
    TextCanvas* canvas = Canvas();
    if (!canvas)
        return;
    if (RichTextRenderer* shared = canvas->renderer) {
        TextStyle saved;
        // Saved before the canvas style goes on, because other users of the shared renderer expect
        // to find their style unchanged.
        shared->GetStyle(saved);
        shared->ApplyStyle(canvas->style);
        use(*shared, *canvas);
        shared->ApplyStyle(saved);
        return;
    }
    RichTextRenderer temporary;
    temporary.Create();
    temporary.ApplyStyle(canvas->style);
    use(temporary, *canvas);
}

void TextEntity::DrawText(int x, int y, std::string_view text)
{
    WithRenderer([&](RichTextRenderer& renderer, TextCanvas& canvas) {
        renderer.DrawText(canvas.pixels.data(), canvas.width, canvas.height, x, y, text);
    });
    MakeKeyTransparent();
}

void TextEntity::Measure(std::string_view text, int& width, int& height)
{
    // Set first because WithRenderer skips the callback when there is no canvas, and the caller
    // then gets 0 by 0.
    width = 0;
    height = 0;
    WithRenderer(
        [&](RichTextRenderer& renderer, TextCanvas&) { renderer.MeasureText(0, 0, text, width, height); });
}

void TextEntity::FitToText(std::string_view text)
{
    int width = 0;
    int height = 0;
    Measure(text, width, height);
    // Existing pixels are scaled to the new size, not erased. A measured side of 0 is refused by
    // ResampleCanvas, so the canvas then keeps its size.
    Resize(width, height);
    MakeKeyTransparent();
}

int TextEntity::MeasureWidth(std::string_view text)
{
    int width = 0;
    int height = 0;
    Measure(text, width, height);
    return width;
}

// ---- pictures ----

void TextEntity::DrawImageFrame(int x, int y, const FrameRect* source, int width, int height, double angle,
                                double alpha, ColourRef background)
{
    TextCanvas* canvas = Canvas();
    if (!canvas || !source || source->image == 0 || !m_images)
        return;
    const ImageRes* image = m_images(source->image);
    if (!image)
        return;
    if (width == 0)
        width = canvas->width;
    if (height == 0)
        height = canvas->height;
    // These limits also keep the centre and box sums below within int: a position reaches at most
    // 16777216 and a side 16384.
    if (width < 0 || height < 0 || width > kMaxSide || height > kMaxSide || std::abs(x) > kFarAway ||
        std::abs(y) > kFarAway)
        return;
    // Wraps the canvas memory without copying it, so the blit writes straight into the canvas.
    PixelBuffer target { canvas->pixels.data(), canvas->width, canvas->height, 4, canvas->key_colour };

    EntityTransform t;
    t.angle = angle;
    // The transform is placed by its centre, with odd sizes rounded up: x = 10 and width = 5 give
    // 13.
    t.x = t.view_x = x + (width + 1) / 2;
    t.y = t.view_y = y + (height + 1) / 2;
    t.width = width;
    t.height = height;
    t.radius = EntityRadius(width, height);

    Rect box { x, y, x + width, y + height };
    if (angle != 0.0) {
        // A turned picture can reach beyond its upright rectangle, so the test uses a square
        // around the centre with the radius as half its side. Sides of at least 1 are used when
        // the first radius is not positive.
        const int r = t.radius > 0 ? t.radius : EntityRadius(std::max(width, 1), std::max(height, 1));
        box = Rect { t.view_x - r, t.view_y - r, t.view_x + r, t.view_y + r };
    }
    // Only a quick rejection of pictures wholly off the canvas; a box that merely touches the left
    // or top edge still goes on to the blit.
    if (box.right < 0 || box.left >= canvas->width || box.top >= canvas->height || box.bottom < 0)
        return;
    BlitImage(target, t, image->view(), source->x, source->y, source->width, source->height, alpha,
              background);
    MakeKeyTransparent();
}

} // namespace engine
