/*
 * Adapts the mahjong frame by overriding its advert pane, that row's height and the skin pass.
 */
#include "table/frame/CMainFrame.h"

#include "client/panes/CGameFormView.h"
#include "table/panes/CGameAdvertView.h"
#include "table/panes/SkinnedPane.h"

namespace table {

CMainFrame::~CMainFrame() = default;

void CMainFrame::ApplySkin()
{
    CMJGameFrameWnd::ApplySkin();
    // The cast gives null for a missing pane or one without skin support, which is then skipped.
    if (auto* advert = dynamic_cast<SkinnedPane*>(GetAdvertView()))
        advert->ApplySkin();
}

client::CGameFormView* CMainFrame::CreateAdvertView(QWidget* parent)
{
    return new CGameAdvertView(parent);
}

int CMainFrame::AdvertRowHeight()
{
    return CMJGameFrameWnd::AdvertRowHeight() + kAdvertExtraHeight;
}

} // namespace table
