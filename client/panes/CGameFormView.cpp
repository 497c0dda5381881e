#include "client/panes/CGameFormView.h"

#include "client/CGameApp.h"
#include "platform/qt/GuiQueue.h"
#include "platform/qt/SkinLibrary.h"

#include <QEvent>
#include <QResizeEvent>
#include <cstdio>
#include <cstdlib>

namespace client {

platform::MessageQueue& PaneQueue()
{
    platform::GuiQueue* queue = platform::GuiQueue::current();
    if (!queue) {
        // A pane without the GUI queue could never receive a message: a start-up order fault.
        std::fputs("quli: a pane was made before the GUI queue\n", stderr);
        std::abort();
    }
    return *queue;
}

CGameFormView::CGameFormView(int template_id, QWidget* parent)
    : QWidget(parent), platform::MessageTarget(PaneQueue()), m_template_id(template_id)
{
}

CGameFormView::~CGameFormView() = default;

bool CGameFormView::CreatePane(QWidget* parent)
{
    if (parent != parentWidget())
        setParent(parent);
    return OnCreate() != -1;
}

int CGameFormView::ShowPane(QWidget* window, int show_command)
{
    if (!window)
        return 0;
    const int was_visible = window->isVisible() ? 1 : 0;
    if (show_command == kHide)
        SkinBeforeHide(window);
    window->setVisible(show_command != kHide);
    return was_visible;
}

void CGameFormView::SkinBeforeHide(QWidget* window)
{
    platform::SkinLibrary::process().before_hide(window);
}

void CGameFormView::Redraw()
{
    repaint();
}

CGameApp* CGameFormView::GetGameApp()
{
    return client::GetGameApp();
}

int CGameFormView::OnSize(int /*type*/, int cx, int cy)
{
    if (cx == 0 || cy == 0 || (cx == m_width && cy == m_height))
        return 0;
    m_width = cx;
    m_height = cy;
    return 1;
}

QRect CGameFormView::OnWindowPosChanging(const QRect& proposed)
{
    return proposed.adjusted(-1, -1, 1, 1);
}

platform::LResult CGameFormView::on_message(platform::Message& /*message*/)
{
    return 0;
}

bool CGameFormView::apply_overlap()
{
    const QRect now = geometry();
    if (isWindow() || now == m_overlapped)
        return false;
    // Like a position change that names only a new place or only a new size, each part is
    // adjusted only when the parent changed it.
    const QRect grown = OnWindowPosChanging(now);
    QRect target = m_overlapped.value_or(grown);
    if (now.topLeft() != target.topLeft())
        target.moveTopLeft(grown.topLeft());
    if (now.size() != target.size())
        target.setSize(grown.size());
    m_overlapped = target;
    setGeometry(target);
    return true;
}

bool CGameFormView::event(QEvent* event)
{
    if ((event->type() == QEvent::Move || event->type() == QEvent::Resize) && apply_overlap())
        return true; // the nested events of setGeometry reported the final rectangle
    return QWidget::event(event);
}

void CGameFormView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The widget's own size: the event may report the parent's rectangle from before the overlap.
    OnSize(0, width(), height());
}

} // namespace client
