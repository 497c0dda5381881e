#pragma once
// CMJOperateView: the top pane of the frame's right-hand column, four flat buttons over the
// skin's "OperateBK" picture: 1001 opens the rules page, 1002 the settings dialog, 1003 has no
// action, 1004 asks the main window to close (the frame asks the player first). The skin library
// draws the buttons from the skin's state pictures "OperateRules", "OperateSettings",
// "OperateSpare" and "OperateLeave" (a thin frame while the skin has none). The buttons keep
// the skin's button size and stand in one row spread evenly over the pane (in a column at x 0 on
// a low-resolution screen whose seat map asks for the column form); the frame keeps the pane at
// least as wide as they need. GUI thread only.

#include "client/panes/CGameFormView.h"
#include "table/panes/SkinnedPane.h"

#include <QPixmap>
#include <QRect>
#include <array>

class QPushButton;

namespace table {

class CMJOperateView : public client::CGameFormView, public SkinnedPane
{
    Q_OBJECT
public:
    static constexpr int kTemplateId = 139;
    static constexpr int kRulesButton = 1001;
    static constexpr int kSettingsButton = 1002;
    static constexpr int kSpareButton = 1003;
    static constexpr int kLeaveButton = 1004;
    static constexpr int kButtonCount = 4;
    static constexpr int kDefaultButtonWidth = 50;
    static constexpr int kDefaultButtonHeight = 36;
    static constexpr int kColumnForm = 2; // the seat map's third value that asks for the column

    explicit CMJOperateView(QWidget* parent = nullptr);
    ~CMJOperateView() override;

    static constexpr int kLeastGap = 2; // between the buttons of the row and at its ends

    // The places of buttons 1001 to 1004 in a pane of width × height with w × h buttons.
    static std::array<QRect, kButtonCount> ButtonPlaces(int width, int height, int w, int h, bool column);
    // The least width that holds the buttons at the skin's size: the row with its least gaps, or
    // one button in the column form.
    int LeastWidth();

    int OnCreate() override;
    void ApplySkin() override;
    void LayoutButtons(int width, int height);
    int OnSize(int type, int cx, int cy) override;

    QPushButton* Button(int id) const;
    int ButtonWidth() const { return m_button_width; }
    int ButtonHeight() const { return m_button_height; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void OnCommand(int id);
    void OnRules();
    bool column_form();

    std::array<QPushButton*, kButtonCount> m_buttons {}; // children of the pane
    QPixmap m_background;
    int m_button_width { kDefaultButtonWidth };
    int m_button_height { kDefaultButtonHeight };
};

} // namespace table
