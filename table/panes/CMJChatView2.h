#pragma once
// CMJChatView2: the plain white pane that takes the chat row when the chat pane cannot be made.

#include "client/panes/CGameFormView.h"

namespace table {

class CMJChatView2 : public client::CGameFormView
{
    Q_OBJECT
public:
    static constexpr int kTemplateId = 138;

    explicit CMJChatView2(QWidget* parent = nullptr);
    ~CMJChatView2() override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace table
