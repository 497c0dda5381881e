#pragma once
// CHtmlCtrl: the page view that stands in place of a static control of a pane's form. A link or
// navigation whose address begins with "app:" (any case) is not followed: the text behind it
// goes to OnAppLink, where the pane acts on it. Every other address is followed.

#include "client/panes/CFixHtmlView.h"

namespace client {

class CHtmlCtrl : public CFixHtmlView
{
    Q_OBJECT
public:
    explicit CHtmlCtrl(QWidget* parent = nullptr);
    ~CHtmlCtrl() override;

    // Takes the place of parent's child control `id` (its object name): the control goes, the
    // view appears with its rectangle. 0, and nothing changes, when parent has no such control.
    int CreateFromStatic(int id, QWidget* parent);
    bool IsCreated() const { return m_created; }

    // The command text of an "app:" link; nothing in the base.
    virtual void OnAppLink(const std::string& text);

protected:
    bool OnBeforeNavigate2(const std::string& url) override;

private:
    bool m_created { false };
};

} // namespace client
