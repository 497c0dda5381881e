#pragma once
// CGradientPainter: paints a rectangle in bands that run from one colour stop to the next. The
// stops share the painted length in percent (equal shares unless changed); between two stops
// there is one band per step of the largest channel difference, never more bands than pixels.
// The direction says where the first stop lies: left, right, top or bottom. Painting is on the
// GUI thread; building bands is plain arithmetic.

#include <QPainter>
#include <QRect>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <span>
#include <vector>

namespace client {

struct GradientBand
{
    std::uint32_t colour { 0 }; // COLORREF
    int length { 0 };
    bool operator==(const GradientBand&) const = default;
};

class CGradientPainter
{
public:
    enum Direction
    {
        kLeftToRight = 0,
        kRightToLeft = 1,
        kTopToBottom = 2,
        kBottomToTop = 3,
    };
    static constexpr unsigned kUnlimitedSteps = std::numeric_limits<unsigned>::max();

    CGradientPainter() = default;
    virtual ~CGradientPainter() = default;

    // The stops, first to last; each of the count - 1 segments gets 100 / (count - 1) percent.
    void SetColours(std::span<const std::uint32_t> colours);
    void SetColours(std::initializer_list<std::uint32_t> colours)
    {
        SetColours(std::span<const std::uint32_t>(colours.begin(), colours.size()));
    }
    void SetDirection(int direction) { m_direction = direction; }
    // The gradient's length as a multiple of the painted length.
    void SetScale(float scale) { m_scale = scale; }
    const std::vector<std::uint32_t>& colours() const { return m_colours; }
    const std::vector<double>& shares() const { return m_shares; }

    // Paints the part (from, to) of the length (to -1: to its end) into `rect`, the gradient
    // turned by `offset` pixels.
    virtual void Paint(QPainter& painter, const QRect& rect, int from, int to, int offset);
    // The bands of (from, to) of a gradient `total` long, started `offset` pixels in and
    // wrapping round at its end.
    virtual void BuildBandsAt(std::vector<GradientBand>& bands, int offset, int total, int from, int to,
                              unsigned max_steps);
    // The bands of (from, to) of a gradient `total` long (to -1: total).
    virtual void BuildBands(std::vector<GradientBand>& bands, int total, int from, int to,
                            unsigned max_steps);
    // The bands of (from, to) of one segment from c1 to c2, `length` long (to -1: length).
    virtual void BuildSegment(std::vector<GradientBand>& bands, std::uint32_t c1, std::uint32_t c2,
                              int length, int from, int to, unsigned max_steps);

    // The band (start, end) of the length inside `rect`, in the direction; end -1 is the end.
    QRect BandRect(const QRect& rect, int start, int end) const;

private:
    int length_of(const QRect& rect) const;

    std::vector<std::uint32_t> m_colours;
    std::vector<double> m_shares;
    int m_direction { kLeftToRight };
    float m_scale { 1.0f };
};

} // namespace client
