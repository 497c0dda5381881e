/*
 * Extends the game frame so that applying a skin also reaches a skinnable advert pane, whose row
 * gets extra height.
 */
#include "table/CMainFrame.h"

#include "client/panes/CGameFormView.h"
#include "table/SkinnedPane.h"

namespace table {

CMainFrame::~CMainFrame() = default;

void CMainFrame::ApplySkin()
{
    CMJGameFrameWnd::ApplySkin();
    if (auto* advert = dynamic_cast<SkinnedPane*>(GetAdvertView()))
        advert->ApplySkin();
}

int CMainFrame::AdvertRowHeight()
{
    return CMJGameFrameWnd::AdvertRowHeight() + kAdvertExtraHeight;
}

} // namespace table
