/*
 * Hosts a page view inside a form pane and sends it to the address that arrives with the
 * game-entered message. The constructor only lays down a placeholder; the view is created from it
 * at the initial update, and later size changes stretch it over the pane.
 */
#include "client/panes/CAdvertView.h"

#include "client/DialogUnits.h"
#include "client/panes/PaneMessages.h"
#include "net/NkbLog.h"

#include <QLabel>

namespace client {

CAdvertView::CAdvertView(QWidget* parent) : CGameFormView(kTemplateId, parent)
{
    // The form's static control, at (18, 7), 31 × 14 dialog units.
    auto* placeholder = new QLabel(this);
    placeholder->setObjectName(QString::number(kBrowserId));
    placeholder->setGeometry(DialogUnits(font()).rect(18, 7, 31, 14));
}

CAdvertView::~CAdvertView() = default;

void CAdvertView::OnInitialUpdate()
{
    CGameFormView::OnInitialUpdate();
    m_html.CreateFromStatic(kBrowserId, this);
}

int CAdvertView::OnSize(int type, int cx, int cy)
{
    const int changed = CGameFormView::OnSize(type, cx, cy);
    // A resize can come before the initial update, when there is no view to place yet.
    if (m_html.IsCreated()) {
        m_html.setGeometry(0, 0, cx, cy);
        m_html.repaint();
    }
    return changed;
}

void CAdvertView::OnUrlMessage(platform::Message& message)
{
    // Takes ownership of the posted text, which is freed when this method returns.
    std::unique_ptr<PaneText> url = message.take_data<PaneText>();
    if (!url) {
        net::Nkb_Log("advert pane: game entered without an address");
        return;
    }
    m_html.Navigate(url->text);
}

platform::LResult CAdvertView::on_message(platform::Message& message)
{
    if (message.id == kPaneGameEntered) {
        OnUrlMessage(message);
        return 0;
    }
    return CGameFormView::on_message(message);
}

} // namespace client
