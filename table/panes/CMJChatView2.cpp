/*
 * Fills just the rectangle that needs repainting with white; the pane has no other behaviour of
 * its own.
 */
#include "table/panes/CMJChatView2.h"

#include <QPaintEvent>
#include <QPainter>

namespace table {

CMJChatView2::CMJChatView2(QWidget* parent) : CGameFormView(kTemplateId, parent) {}

CMJChatView2::~CMJChatView2() = default;

void CMJChatView2::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), Qt::white);
}

} // namespace table
