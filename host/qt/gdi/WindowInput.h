#pragma once
// The pointer side of a view that the table drives: the cursor's shape and the mouse capture
// (a drag keeps receiving the mouse outside the view). WidgetInput implements it on a QWidget;
// the tests record it. GUI thread only.

class QWidget;

namespace gdi {

enum class CursorMode
{
    kArrow,
    kHand, // over a tile that can be chosen
    kDrag, // a tile is being dragged
    kWait, // a request is running
};

class WindowInput
{
public:
    virtual ~WindowInput() = default;
    virtual void SetCursorMode(CursorMode mode) = 0;
    virtual CursorMode GetCursorMode() const = 0;
    virtual void CaptureMouse() = 0;
    virtual void ReleaseMouse() = 0;
    virtual bool HasMouseCapture() const = 0;
};

class WidgetInput : public WindowInput
{
public:
    explicit WidgetInput(QWidget& widget) : m_widget(widget) {}
    void SetCursorMode(CursorMode mode) override;
    CursorMode GetCursorMode() const override { return m_mode; }
    void CaptureMouse() override;
    void ReleaseMouse() override;
    bool HasMouseCapture() const override { return m_captured; }

private:
    QWidget& m_widget;
    CursorMode m_mode { CursorMode::kArrow };
    bool m_captured { false };
};

} // namespace gdi
