/*
 * A test owns one call list, passes it by reference to these objects and afterwards compares its
 * entries with what the code under test should have done. The drawing, surface and pointer
 * overrides append an entry each, while plain queries such as the width or the capture state leave
 * none. Nothing is drawn: where an interface returns a value, it comes from the little state each
 * object keeps. The surface hands out contexts that write to the same list, so drawing in a buffer
 * appears between that buffer's opening and closing entries. The list must outlive every object
 * built on it.
 */
#pragma once
// Test doubles of the drawing layer: a device context, a view surface and a pointer that record
// every call with its arguments into one shared call list, in call order.

#include "host/qt/gdi/Dc.h"
#include "host/qt/gdi/PaintSurface.h"
#include "host/qt/gdi/WindowInput.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace gdi_test {

enum class Op
{
    kCopy,
    kTransparentCopy,
    kStretchCopy,
    kCopyFrom,
    kFillRect,
    kFrameRect,
    kSetTextColor,
    kSetBkColor,
    kSetBkMode,
    kSelectFont,
    kTextOut,
    kGetTextExtent,
    kSetClipRect,
    kClearClip,
    // The surface.
    kOpenBuffer,
    // Comes from the buffer context's destructor, so its place in the list shows when the owner
    // let the buffer go.
    kCloseBuffer,
    kBackground,
    kPresent,
    // The pointer.
    kSetCursor,
    kCapture,
    kRelease,
};

// One record serves all kinds of call, and fields a kind doesn't fill keep their defaults. The
// designated initializers below must name fields in declaration order, so moving a field here can
// stop them compiling.
struct Call
{
    Op op {};
    engine::Rect rect {}; // destination (x, y, x + w, y + h) or the rectangle argument
    int src_x { 0 };      // picture cell or source position
    int src_y { 0 };
    engine::Rect src_rect {};   // StretchCopy's source
    gdi::Bitmap bitmap {};      // the picture drawn
    gdi::ColorRef colour { 0 }; // key, fill, frame or text colour
    int value { 0 };            // mode, cursor, "now"
    gdi::Font font {};
    std::string text {}; // GBK
};

using CallLog = std::vector<Call>;

class RecordingDc : public gdi::Dc
{
public:
    // The size is only reported back to callers; no recorded rectangle is cut to it.
    explicit RecordingDc(CallLog& log, int width = 1024, int height = 768)
        : m_log(log), m_width(width), m_height(height)
    {
    }

    int Width() const override { return m_width; }
    int Height() const override { return m_height; }

    void Copy(int x, int y, int w, int h, const gdi::Bitmap& src, int src_x, int src_y) override
    {
        // Width and height become a right and bottom edge: Copy at 10, 20 with size 30 x 40 is
        // stored as { 10, 20, 40, 60 }.
        m_log.push_back({ .op = Op::kCopy,
                          .rect = { x, y, x + w, y + h },
                          .src_x = src_x,
                          .src_y = src_y,
                          .bitmap = src });
    }
    void TransparentCopy(int x, int y, int w, int h, const gdi::Bitmap& src, int src_x, int src_y,
                         gdi::ColorRef key) override
    {
        m_log.push_back({ .op = Op::kTransparentCopy,
                          .rect = { x, y, x + w, y + h },
                          .src_x = src_x,
                          .src_y = src_y,
                          .bitmap = src,
                          .colour = key });
    }
    void StretchCopy(const engine::Rect& dst, const gdi::Bitmap& src, const engine::Rect& src_rect) override
    {
        m_log.push_back({ .op = Op::kStretchCopy, .rect = dst, .src_rect = src_rect, .bitmap = src });
    }
    void CopyFrom(int x, int y, int w, int h, const gdi::Dc& /*src*/, int src_x, int src_y) override
    {
        // The source context is dropped, so a test can check the position copied from but not
        // which context it was.
        m_log.push_back(
            { .op = Op::kCopyFrom, .rect = { x, y, x + w, y + h }, .src_x = src_x, .src_y = src_y });
    }
    void FillRect(const engine::Rect& r, gdi::ColorRef colour) override
    {
        m_log.push_back({ .op = Op::kFillRect, .rect = r, .colour = colour });
    }
    void FrameRect(const engine::Rect& r, gdi::ColorRef colour) override
    {
        m_log.push_back({ .op = Op::kFrameRect, .rect = r, .colour = colour });
    }
    gdi::ColorRef SetTextColor(gdi::ColorRef colour) override
    {
        m_log.push_back({ .op = Op::kSetTextColor, .colour = colour });
        // Hands back the previous colour, so a caller can restore it later; that restoring call
        // becomes an entry too.
        return std::exchange(m_text, colour);
    }
    gdi::ColorRef SetBkColor(gdi::ColorRef colour) override
    {
        m_log.push_back({ .op = Op::kSetBkColor, .colour = colour });
        return std::exchange(m_back, colour);
    }
    gdi::BkMode SetBkMode(gdi::BkMode mode) override
    {
        m_log.push_back({ .op = Op::kSetBkMode, .value = static_cast<int>(mode) });
        return std::exchange(m_mode, mode);
    }
    gdi::Font SelectFont(const gdi::Font& font) override
    {
        m_log.push_back({ .op = Op::kSelectFont, .font = font });
        return std::exchange(m_font, font);
    }
    void TextOut(int x, int y, std::string_view gbk_text) override
    {
        // Colour and font are copied from the current state, so a test can check them on this
        // entry without following the earlier setters. The rectangle is just the start point, with
        // no extent.
        m_log.push_back({ .op = Op::kTextOut,
                          .rect = { x, y, x, y },
                          .colour = m_text,
                          .font = m_font,
                          .text = std::string(gbk_text) });
    }
    // Every character 8 x 16 (a Chinese character of two bytes 16 x 16).
    gdi::Size GetTextExtent(std::string_view gbk_text) override
    {
        m_log.push_back({ .op = Op::kGetTextExtent, .font = m_font, .text = std::string(gbk_text) });
        // Counts bytes, not characters: two Latin letters and one two-byte character are 4 bytes,
        // so 32 wide. Empty text is 0 wide but still 16 high.
        return { static_cast<int>(gbk_text.size()) * 8, 16 };
    }
    void SetClipRect(const engine::Rect& r) override
    {
        // Clipping is only noted; later calls are recorded with their full rectangles, even
        // outside it.
        m_log.push_back({ .op = Op::kSetClipRect, .rect = r });
    }
    void ClearClip() override { m_log.push_back({ .op = Op::kClearClip }); }

private:
    CallLog& m_log;
    int m_width;
    int m_height;
    // The first call of each setter returns these starting values.
    gdi::ColorRef m_text { 0 };
    gdi::ColorRef m_back { 0xFFFFFF };
    gdi::BkMode m_mode { gdi::BkMode::kTransparent };
    gdi::Font m_font {};
};

// A context that also records its end (the buffer closed).
class RecordingBufferDc : public RecordingDc
{
public:
    explicit RecordingBufferDc(CallLog& log) : RecordingDc(log), m_log(log) {}
    ~RecordingBufferDc() override { m_log.push_back({ .op = Op::kCloseBuffer }); }

private:
    // The base keeps its reference private, so the destructor needs this second one to the same
    // list.
    CallLog& m_log;
};

class RecordingSurface : public gdi::PaintSurface
{
public:
    explicit RecordingSurface(CallLog& log) : m_log(log) {}
    std::unique_ptr<gdi::Dc> OpenBuffer() override
    {
        m_log.push_back({ .op = Op::kOpenBuffer });
        // Each buffer starts with fresh colours, mode and font; nothing carries over from an
        // earlier one.
        return std::make_unique<RecordingBufferDc>(m_log);
    }
    void PaintBackground(gdi::Dc& /*dc*/, const engine::Rect& r) override
    {
        m_log.push_back({ .op = Op::kBackground, .rect = r });
    }
    void Present(const engine::Rect& r, bool now) override
    {
        m_log.push_back({ .op = Op::kPresent, .rect = r, .value = now ? 1 : 0 });
    }

private:
    CallLog& m_log;
};

class RecordingInput : public gdi::WindowInput
{
public:
    explicit RecordingInput(CallLog& log) : m_log(log) {}
    void SetCursorMode(gdi::CursorMode mode) override
    {
        // Setting the mode already in force is recorded as well, so repeated calls can be counted.
        m_log.push_back({ .op = Op::kSetCursor, .value = static_cast<int>(mode) });
        m_mode = mode;
    }
    gdi::CursorMode GetCursorMode() const override { return m_mode; }
    void CaptureMouse() override
    {
        m_log.push_back({ .op = Op::kCapture });
        m_captured = true;
    }
    void ReleaseMouse() override
    {
        m_log.push_back({ .op = Op::kRelease });
        m_captured = false;
    }
    bool HasMouseCapture() const override { return m_captured; }

private:
    CallLog& m_log;
    gdi::CursorMode m_mode { gdi::CursorMode::kArrow };
    // A flag, not a count: one release ends the capture however many captures came before.
    bool m_captured { false };
};

// The calls of one kind, in order.
inline std::vector<Call> CallsOf(const CallLog& log, Op op)
{
    // Holds copies, so the result survives clearing the log; it is empty when no call matches.
    std::vector<Call> out;
    for (const Call& c : log) {
        if (c.op == op) {
            out.push_back(c);
        }
    }
    return out;
}

} // namespace gdi_test
