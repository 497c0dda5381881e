#pragma once
// The text kind of entity (4096): its draw record holds a TextCanvas, a 32-bit picture the engine
// paints into by program — fill, single pixels, borders, colour replacement, frames of picture
// resources and marked-up text through a rich-text renderer — and that the display list shows
// like a sprite. Like the other kinds it adds no fields: `TextEntity(entity).DrawText(...)` is a
// view over a stored entity. The canvas belongs to the draw record and goes with it.
//
// Painting changes only the canvas memory; MakeKeyTransparent (run after text and pictures) or
// Entity::Update lets the display take the change. User-interface thread only.

#include "engine/entities/DisplayList.h"
#include "engine/entities/Entity.h"
#include "engine/entities/EntityKinds.h"
#include "engine/pictures/FrameRect.h"
#include "engine/pixels/Colour.h"
#include "engine/text/TextCanvas.h"

#include <cstdint>
#include <string_view>

namespace engine {

class RichTextRenderer;

class TextEntity
{
public:
    static constexpr std::int32_t kDataSize = 112;
    static constexpr int kMaxSide = 16384; // a canvas side; the pixel count is bounded as well

    explicit TextEntity(Entity& entity, ImageLookup images = DefaultImageLookup())
        : m_entity(entity), m_images(std::move(images))
    {
    }

    // A new canvas of width × height cleared to `fill` replaces any old one; the entity takes its
    // size. A size of 0 does nothing; a negative or too large one is refused and logged.
    void CreateCanvas(int width, int height, int reserved, ColourRef fill);

    // The pixel of a colour: its blue, green, red and alpha 255, or alpha 0 for the key colour.
    static std::uint32_t ColourToPixel(ColourRef colour, ColourRef key);

    void Clear();
    void SetBackColour(ColourRef colour);
    void SetBackgroundColour(ColourRef colour);
    // Inside the canvas only; returns the pixel value for the colour.
    std::uint32_t SetPixel(int column, int row, ColourRef colour);
    std::uint32_t ReplaceColour(ColourRef from, ColourRef to);
    void DrawBorder(ColourRef colour);
    void MakeKeyTransparent();
    // Scales the canvas to the new size (the entity's own size stays).
    void ResampleCanvas(int width, int height);
    void Resize(int width, int height) { ResampleCanvas(width, height); }
    std::uint32_t* GetPixels() const;

    // Text: with the given renderer (borrowed), or a temporary one per drawing when none.
    void SetRenderer(RichTextRenderer* renderer, int copy_style);
    void SetTextColour(ColourRef colour);
    void SetFont(int size, int weight, std::string_view face);
    void DrawText(int x, int y, std::string_view text);
    // Resizes the canvas to the measured size of the text without drawing it.
    void FitToText(std::string_view text);
    // How wide the text would be drawn from x 0, without drawing it.
    int MeasureWidth(std::string_view text);

    // Blits a picture rectangle into the canvas with its top-left corner at (x, y); a width or
    // height of 0 takes the canvas's.
    void DrawImageFrame(int x, int y, const FrameRect* source, int width, int height, double angle,
                        double alpha, ColourRef background);

    TextCanvas* Canvas() const;

private:
    template <typename Use> void WithRenderer(Use use);
    void Measure(std::string_view text, int& width, int& height);

    Entity& m_entity;
    ImageLookup m_images;
};

} // namespace engine
