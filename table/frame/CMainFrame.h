#pragma once
// CMainFrame: the main window this game makes. It lays out the panes as the mahjong frame does,
// with its own advert pane in a row 40 pixels taller, and gives that pane the skin as well.

#include "table/frame/CMJGameFrameWnd.h"

namespace table {

class CMainFrame : public CMJGameFrameWnd
{
    Q_OBJECT
public:
    static constexpr int kAdvertExtraHeight = 40;

    using CMJGameFrameWnd::CMJGameFrameWnd;
    ~CMainFrame() override;

    void ApplySkin() override;

protected:
    // The game's advert pane, which also shows the score list.
    client::CGameFormView* CreateAdvertView(QWidget* parent) override;
    int AdvertRowHeight() override;
};

} // namespace table
