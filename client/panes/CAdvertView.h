#pragma once
// CAdvertView: the pane that shows the advert page. Its form holds one static control (135) in
// whose place the page view appears at the initial update; the view then fills the pane. When the
// game is entered the frame posts kPaneGameEntered with the page's address (a PaneText the pane
// owns), and the pane navigates there. The table client derives its advert and score pane.

#include "client/panes/CGameFormView.h"
#include "client/panes/CHtmlCtrl.h"

namespace client {

class CAdvertView : public CGameFormView
{
    Q_OBJECT
public:
    static constexpr int kTemplateId = 132;
    static constexpr int kBrowserId = 135;

    explicit CAdvertView(QWidget* parent = nullptr);
    ~CAdvertView() override;

    void OnInitialUpdate() override;
    int OnSize(int type, int cx, int cy) override;
    platform::LResult on_message(platform::Message& message) override;

    CHtmlCtrl& HtmlCtrl() { return m_html; }

protected:
    // Navigates to the address of a posted game-entered message.
    void OnUrlMessage(platform::Message& message);

private:
    CHtmlCtrl m_html;
};

} // namespace client
