#pragma once
// The device context on a QImage: a QPainter that lives as long as the context. The image must
// outlive it and no other painter may draw on the image meanwhile.

#include "host/qt/gdi/Dc.h"

#include <QFont>
#include <QPainter>
#include <memory>

namespace gdi {

class ImageDc : public Dc
{
public:
    explicit ImageDc(QImage& image);
    ~ImageDc() override;
    ImageDc(const ImageDc&) = delete;
    ImageDc& operator=(const ImageDc&) = delete;

    int Width() const override;
    int Height() const override;
    const QImage* Pixels() const override { return &m_image; }

    void Copy(int x, int y, int w, int h, const Bitmap& src, int src_x, int src_y) override;
    void TransparentCopy(int x, int y, int w, int h, const Bitmap& src, int src_x, int src_y,
                         ColorRef key) override;
    void StretchCopy(const engine::Rect& dst, const Bitmap& src, const engine::Rect& src_rect) override;
    void CopyFrom(int x, int y, int w, int h, const Dc& src, int src_x, int src_y) override;

    void FillRect(const engine::Rect& r, ColorRef colour) override;
    void FrameRect(const engine::Rect& r, ColorRef colour) override;

    ColorRef SetTextColor(ColorRef colour) override;
    ColorRef SetBkColor(ColorRef colour) override;
    BkMode SetBkMode(BkMode mode) override;
    Font SelectFont(const Font& font) override;
    void TextOut(int x, int y, std::string_view gbk_text) override;
    Size GetTextExtent(std::string_view gbk_text) override;

    void SetClipRect(const engine::Rect& r) override;
    void ClearClip() override;

    // The Qt font that stands for a layer font (family through the face map).
    static QFont ToQFont(const Font& font);

private:
    void DrawCell(int x, int y, int w, int h, const QImage& picture, int src_x, int src_y);

    QImage& m_image;
    QPainter m_painter;
    Font m_font {};
    QFont m_qfont;
    ColorRef m_text_colour { 0 };
    ColorRef m_back_colour { Rgb(255, 255, 255) };
    BkMode m_mode { BkMode::kTransparent };
};

// A view's persistent back buffer: an opaque 32-bit picture of the view's size.
class BackBuffer
{
public:
    // Keeps the pixels that still fit; new pixels are black.
    void Resize(int width, int height);
    int Width() const { return m_image.width(); }
    int Height() const { return m_image.height(); }
    const QImage& Image() const { return m_image; }
    std::unique_ptr<Dc> Open();

private:
    QImage m_image;
};

} // namespace gdi
