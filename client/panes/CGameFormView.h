#pragma once
// CGameFormView: the base of every pane of the client frame (table view, advert pane, chat view,
// player list and the table client's own panes). A pane is a child widget and a platform message
// target on the GUI thread: the frame and the other panes reach it by its handle with the private
// messages of client/panes/PaneMessages.h.
//
// The base caches the client size (zero and repeated sizes are ignored), keeps an off-screen
// picture for panes that paint through a buffer, paints no background of its own, and makes
// every pane reach one pixel beyond the rectangle its parent gives it on each side, so that the
// borders between panes disappear under them.
//
// Life: construct, CreatePane(parent) (runs OnCreate), then OnInitialUpdate once the frame has
// laid its panes out. The widget is destroyed with its parent, on the GUI thread.

#include "platform/MessageTarget.h"

#include <QImage>
#include <QRect>
#include <QWidget>
#include <optional>

namespace client {

class CGameApp;

// The GUI thread's queue, which every pane and page view is a target of; a process without it
// (a start-up order fault) ends here.
platform::MessageQueue& PaneQueue();

class CGameFormView : public QWidget, public platform::MessageTarget
{
    Q_OBJECT
public:
    // Show commands of ShowPane.
    static constexpr int kHide = 0;
    static constexpr int kShow = 5;

    // Made on the GUI thread after the GUI queue exists (platform/qt/GuiQueue.h).
    explicit CGameFormView(int template_id, QWidget* parent = nullptr);
    ~CGameFormView() override;

    int TemplateId() const { return m_template_id; }

    // Places the pane in `parent` and runs OnCreate; false when OnCreate refuses.
    bool CreatePane(QWidget* parent);
    // The pane's creation step: 0, or -1 when it failed.
    virtual int OnCreate() { return 0; }
    // After the frame has laid the panes out.
    virtual void OnInitialUpdate() {}

    // Shows or hides `window` (not necessarily the pane); a hide lets the skin library see the
    // window first. Returns whether the window was visible before.
    virtual int ShowPane(QWidget* window, int show_command);
    // Invalidates the whole pane and repaints it at once.
    virtual void Redraw();
    virtual CGameApp* GetGameApp();

    // The size message: stores (cx, cy) and returns 1 when both are non-zero and differ from the
    // cached pair; otherwise 0, keeping the old pair. Subclasses that lay children out override
    // it; resizing the widget calls it with type 0.
    virtual int OnSize(int type, int cx, int cy);
    int CachedWidth() const { return m_width; }
    int CachedHeight() const { return m_height; }

    // The rectangle a pane takes for the one its parent proposes: one pixel more on every side.
    static QRect OnWindowPosChanging(const QRect& proposed);

    // Messages and timer ticks; the base answers 0. Subclasses handle theirs and pass the rest on.
    platform::LResult on_message(platform::Message& message) override;

protected:
    // Hands a window that is about to hide to the skin library (its entry 39).
    virtual void SkinBeforeHide(QWidget* window);

    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

    // The off-screen picture of panes that paint through a buffer.
    QImage m_memory_bitmap;

private:
    // Applies the one-pixel overlap after the parent moved or resized the pane; true when the
    // geometry changed (the event that reported the parent's rectangle is then stale).
    bool apply_overlap();

    int m_template_id;
    int m_width { 0 };
    int m_height { 0 };
    std::optional<QRect> m_overlapped; // the geometry this pane gave itself last
};

} // namespace client
