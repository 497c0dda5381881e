/*
 * Builds the pane's four buttons, places them and turns their clicks into actions. OnCreate makes
 * the buttons but gives them no place; ApplySkin takes the background and the button size from the
 * skin and then lays them out, and OnSize lays them out again at each new size. Both go through
 * LayoutButtons, which gets its rectangles from ButtonPlaces. Clicks reach OnCommand with the
 * button's id.
 */
#include "table/panes/CMJOperateView.h"

#include "client/CGameApp.h"
#include "client/CGameFrameWnd.h"
#include "client/FrameworkSeams.h"
#include "client/SystemColors.h"
#include "client/WaitCursor.h"
#include "client/panes/CGameTableView.h"
#include "table/core/CMJTableConfig.h"
#include "table/panes/MJPaneHost.h"
#include "table/panes/TableSkin.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>

namespace table {

namespace {

// The index is shared: kButtonPictures, m_buttons and the result of ButtonPlaces follow this same
// order, so a button moved here must be moved in those too.
constexpr std::array<int, CMJOperateView::kButtonCount> kButtonIds { CMJOperateView::kRulesButton,
                                                                     CMJOperateView::kSettingsButton,
                                                                     CMJOperateView::kSpareButton,
                                                                     CMJOperateView::kLeaveButton };

// The skin's state pictures of the buttons, in the order of kButtonIds.
constexpr std::array<const char*, CMJOperateView::kButtonCount> kButtonPictures {
    "OperateRules", "OperateSettings", "OperateSpare", "OperateLeave"
};

// The look of a button while the skin has no picture for it: a thin frame, shaded while pressed.
constexpr const char* kFlatButtonStyle = "QPushButton { border: 1px solid #808080; background: transparent; }"
                                         "QPushButton:pressed { background: rgba(0, 0, 0, 48); }";

} // namespace

CMJOperateView::CMJOperateView(QWidget* parent) : CGameFormView(kTemplateId, parent) {}

CMJOperateView::~CMJOperateView() = default;

std::array<QRect, CMJOperateView::kButtonCount> CMJOperateView::ButtonPlaces(int width, int height, int w,
                                                                             int h, bool column)
{
    if (column)
        // Settings at the top, then leave, rules and the spare one (here in id order).
        return { QRect(0, 2 * h, w, h), QRect(0, 0, w, h), QRect(0, 3 * h, w, h), QRect(0, h, w, h) };
    // Four buttons leave five gaps, one at each end. A pane 260 wide with buttons of 50 has gaps
    // of (260 - 200) / 5 = 12 and buttons at x 12, 74, 136 and 198. Under 200 the buttons no
    // longer fit side by side; LeastWidth gives the width that avoids this.
    const int gap = (width - 4 * w) / 5;
    const int y = (height - h) / 2;
    std::array<QRect, kButtonCount> places {};
    for (int i = 0; i < kButtonCount; ++i)
        places[static_cast<std::size_t>(i)] = QRect(i * w + (i + 1) * gap, y, w, h);
    return places;
}

int CMJOperateView::OnCreate()
{
    if (CGameFormView::OnCreate() == -1)
        return -1;
    const TableSkin skin;
    for (std::size_t i = 0; i < m_buttons.size(); ++i) {
        // The pane is the parent, so Qt deletes the button with it; m_buttons only refers to it.
        auto* button = new QPushButton(this);
        button->setObjectName(QString::number(kButtonIds[i]));
        button->setFlat(true);
        button->setStyleSheet(kFlatButtonStyle);
        // The Tab key can reach the button, but a click leaves the keyboard focus where it was.
        button->setFocusPolicy(Qt::TabFocus);
        skin.SkinButton(button, kButtonPictures[i]);
        const int id = kButtonIds[i];
        // The spare button gets no connection. The id is captured by value because the handler
        // runs long after the loop has ended.
        if (id != kSpareButton)
            connect(button, &QPushButton::clicked, this, [this, id] { OnCommand(id); });
        button->show();
        m_buttons[i] = button;
    }
    return 0;
}

QPushButton* CMJOperateView::Button(int id) const
{
    for (std::size_t i = 0; i < kButtonIds.size(); ++i)
        if (kButtonIds[i] == id)
            return m_buttons[i];
    // An id that is not in kButtonIds gives null, and so does a known one before OnCreate has run.
    return nullptr;
}

void CMJOperateView::ApplySkin()
{
    m_background = TableSkin().skinppGetBitmapRes("OperateBK");
    client::CGameApp* app = GetGameApp();
    client::ISkinManager* skin = app ? app->GetSkinManager() : nullptr;
    // The default size counts only until the first call here; without a skin manager both sizes
    // become 0. They must be set before LayoutButtons, which reads them.
    m_button_width = skin ? skin->GetButtonWidth() : 0;
    m_button_height = skin ? skin->GetButtonHeight() : 0;
    LayoutButtons(width(), height());
    update();
}

int CMJOperateView::LeastWidth()
{
    // With buttons 50 wide the row needs 4 * 50 + 5 * 2 = 210, the column 50.
    return column_form() ? m_button_width : kButtonCount * m_button_width + (kButtonCount + 1) * kLeastGap;
}

bool CMJOperateView::column_form()
{
    client::CGameApp* app = GetGameApp();
    // A cast across from the application to the pane host. A null application gives a null host
    // and so a null configuration, which keeps the return line from using app.
    auto* host = dynamic_cast<IMJPaneHost*>(app);
    CMJTableConfig* config = host ? host->GetTableConfig() : nullptr;
    return config && app->IsLowResolution() && config->GetSeatParam3() == kColumnForm;
}

void CMJOperateView::LayoutButtons(int width, int height)
{
    // A size can arrive before OnCreate has made the buttons; ApplySkin or a later size places
    // them then.
    if (width == 0 || !m_buttons[0])
        return;
    const auto places = ButtonPlaces(width, height, m_button_width, m_button_height, column_form());
    for (std::size_t i = 0; i < m_buttons.size(); ++i)
        m_buttons[i]->setGeometry(places[i]);
}

int CMJOperateView::OnSize(int type, int cx, int cy)
{
    const int changed = CGameFormView::OnSize(type, cx, cy);
    update();
    // Uses the size handed in, not the widget's own width and height.
    LayoutButtons(cx, cy);
    return changed;
}

void CMJOperateView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    if (!m_background.isNull()) {
        painter.drawTiledPixmap(rect(), m_background);
        return;
    }
    client::CGameApp* app = GetGameApp();
    client::IGameFrame* frame = app ? app->GetMainFrame() : nullptr;
    auto* window = dynamic_cast<client::CGameFrameWnd*>(frame);
    client::CGameTableView* view = window ? window->GetTableView() : nullptr;
    // Without a skin picture the pane takes the table view's background colour, or colour 0 when
    // there is no such view, and fills only the part that needs painting.
    painter.fillRect(event->rect(), client::to_qcolor(view ? view->BackgroundColour() : 0));
}

void CMJOperateView::OnRules()
{
    client::CGameApp* app = GetGameApp();
    if (!app)
        return;
    // Lives to the end of the method, so it covers the whole OpenURL call.
    const client::WaitCursor wait;
    app->OpenURL(app->GetRulesURL());
}

void CMJOperateView::OnCommand(int id)
{
    client::CGameApp* app = GetGameApp();
    switch (id) {
    case kRulesButton:
        OnRules();
        break;
    case kSettingsButton:
        if (auto* host = dynamic_cast<IMJPaneHost*>(app))
            host->DoSettingsDialog();
        break;
    case kLeaveButton:
        // The close is posted to the frame, not carried out here, inside the click handler of one
        // of its own buttons.
        if (client::IGameFrame* frame = app ? app->GetMainFrame() : nullptr)
            frame->post_message(client::CGameFrameWnd::kWmClose, 0, 0);
        break;
    default:
        break;
    }
}

} // namespace table
