/*
 * Builds the main window from two nested splitters and passes messages on to their panes. OnCreate
 * runs the framework's creation, then the panes, then the dialog bar, and stops at the first
 * failure. Each pane comes from a virtual factory and goes through PlacePane, which runs its
 * creation step and puts it into the splitter. The accessors find a pane by its position, so the
 * order of placing must match the row and column constants. InitialUpdateFrame is a separate,
 * later call.
 */
#include "table/frame/CMJGameFrameWnd.h"

#include "client/CFlatSplitterWnd.h"
#include "client/CGameApp.h"
#include "client/core/PlayerInfo.h"
#include "client/panes/CAdvertView.h"
#include "client/panes/CGameChatView.h"
#include "client/panes/CGamePlayerView.h"
#include "client/panes/CGameTableView.h"
#include "client/panes/PaneMessages.h"
#include "net/NkbLog.h"
#include "platform/Messages.h"
#include "table/base/TableScene.h"
#include "table/core/CMJTableConfig.h"
#include "table/frame/CMJGameTableView.h"
#include "table/frame/CMJGameTableView2.h"
#include "table/frame/MJFrameHost.h"
#include "table/panes/CMJChatView2.h"
#include "table/panes/CMJGameChatView.h"
#include "table/panes/CMJGamePlayerView.h"
#include "table/panes/CMJOperateView.h"
#include "table/panes/SkinnedPane.h"
#include "table/panes/TableSkin.h"

#include <QPushButton>
#include <algorithm>
#include <span>

namespace table {

namespace {

constexpr QSize kDialogBarButtonSize { 6, 5 };
// The least the panes may shrink to. The table's layout puts the own row (14 large tiles), the
// claim bar above it, the tool row along the bottom edge and the result panel with 确定 in the
// middle at places taken from the view's size: below the view a 1024 x 768 screen gives (and the
// 800 x 600 one with its smaller tiles), some of them leave the view. The pane column keeps room
// for the player list's first columns and the chat input.
constexpr QSize kMinTableView { 796, 640 };
constexpr QSize kMinTableViewLow { 612, 480 };
// The column is wider where the operate row's four buttons need more at the skin's size.
constexpr int kMinPaneColumn = 200;
constexpr int kMinPaneColumnLow = 150; // the 800-pixel screen leaves the column 181

// Gives null for a null widget as well as for one of another class, so callers test just the
// result.
client::CGameFormView* as_pane(QWidget* widget)
{
    return qobject_cast<client::CGameFormView*>(widget);
}

} // namespace

// The host is kept as a reference, so it has to outlive the frame.
CMJGameFrameWnd::CMJGameFrameWnd(IMJFrameHost& app, QWidget* parent)
    : client::CGameFrameWnd(app.GetFrameworkApp(), parent), m_mahjong_app(app)
{
}

// The inner splitter is a child of the outer one, so this single delete takes both columns. The
// QPointers then read null, and if creation failed before the outer splitter was made, deleting
// null does nothing.
CMJGameFrameWnd::~CMJGameFrameWnd()
{
    // The panes are children of the splitters; they go now, while the frame's parts still stand.
    delete m_outer.data();
}

bool CMJGameFrameWnd::OnCreate()
{
    if (!client::CGameFrameWnd::OnCreate())
        return false;
    if (!OnCreateClient()) {
        net::Nkb_Log("main frame: the panes could not be made");
        return false;
    }
    if (!CreateDialogBar()) {
        net::Nkb_Log("main frame: the dialog bar could not be made");
        return false;
    }
    // Qt hides a visible window when its flags change, so the frame has to be shown after this
    // point.
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    return true;
}

bool CMJGameFrameWnd::CreateDialogBar()
{
    // An empty bar along the top, the owner of the skin menu; its one button stays out of sight.
    auto* bar = new QWidget(this);
    bar->setObjectName(QString::number(kDialogBarId));
    // Zero height keeps the bar and its button out of sight while the objects still exist under
    // their ids.
    bar->setFixedHeight(0);
    auto* button = new QPushButton(bar);
    button->setObjectName(QString::number(kDialogBarButtonId));
    button->setFixedSize(kDialogBarButtonSize);
    // The main window owns its menu widget from here on; m_dialog_bar is a guarded pointer that
    // turns null when the bar goes.
    setMenuWidget(bar);
    m_dialog_bar = bar;
    return true;
}

// Takes charge of the pane: a refused one is deleted here, which also removes it from its parent
// splitter, so a replacement tried next lands in the same row. Callers must not use the pane after
// false.
bool CMJGameFrameWnd::PlacePane(client::CFlatSplitterWnd& splitter, client::CGameFormView* pane)
{
    if (!pane)
        return false;
    if (!pane->CreatePane(&splitter)) {
        delete pane;
        return false;
    }
    splitter.addWidget(pane);
    return true;
}

bool CMJGameFrameWnd::OnCreateClient()
{
    CMJTableConfig* config = GetTableConfig();
    if (!config) {
        net::Nkb_Log("main frame: no table configuration for the pane sizes");
        return false;
    }
    auto* outer = new client::CFlatSplitterWnd(Qt::Horizontal, this);
    // Stored at once, so that the destructor also clears a half-built layout when a later step
    // returns false.
    m_outer = outer;

    const TableScene* scene = m_mahjong_app.GetTableScene();
    // The seat map of the scene decides which table view is made; without a scene the engine kind
    // is assumed.
    const int view_kind =
        scene ? const_cast<TableScene*>(scene)->GetSeatMap().GetViewKind() : TableScene::kViewKindEngine;
    client::CGameTableView* view = CreateTableView(view_kind, outer);
    if (!PlacePane(*outer, view))
        return false;
    // The GDI view fetches the table from the host by itself, while the engine view has to be
    // given the game object. A failed attachment is logged and does not stop the layout.
    if (view_kind != TableScene::kViewKindGdi)
        AttachScene(*view);

    auto* inner = new client::CFlatSplitterWnd(Qt::Vertical, outer);
    m_inner = inner;
    outer->addWidget(inner);

    // The tests run from left to right, so this order gives operate, advert and player their rows
    // 0, 1 and 2; a failure leaves the later panes unmade.
    if (!PlacePane(*inner, CreateOperateView(inner)) || !PlacePane(*inner, CreateAdvertView(inner)) ||
        !PlacePane(*inner, CreatePlayerView(inner)))
        return false;
    if (!PlacePane(*inner, CreateChatView(inner))) {
        net::Nkb_Log("main frame: the chat pane could not be made; a stand-in takes its row");
        m_mahjong_app.SetNoChatPane(1);
        if (!PlacePane(*inner, CreateChatView2(inner)))
            return false;
    }

    // The table column and the first three rows keep their sizes; the pane column and the chat
    // row take what remains, as the last column and row of a static splitter do. No pane folds
    // away; the last ones start at one pixel and grow to the space left.
    for (client::CFlatSplitterWnd* splitter : { outer, inner })
        for (int i = 0; i < splitter->count(); ++i) {
            splitter->setCollapsible(i, false);
            // Only the last child gets a stretch factor: of the two columns the second, of the
            // four rows the chat row. Enlarging the window therefore leaves the configured sizes
            // alone.
            splitter->setStretchFactor(i, i == splitter->count() - 1 ? 1 : 0);
        }
    view->setMinimumSize(app().IsLowResolution() ? kMinTableViewLow : kMinTableView);
    outer->setSizes({ config->GetTableViewWidth(), 1 });
    inner->setSizes({ config->GetOperateHeight(), AdvertRowHeight(), config->GetPlayerListHeight(), 1 });
    setCentralWidget(outer);

    // Has to follow the placing of the panes, because ApplySkin reaches them through the
    // accessors, which read the filled splitters.
    ApplySkin();
    return true;
}

client::CGameTableView* CMJGameFrameWnd::CreateTableView(int view_kind, QWidget* parent)
{
    if (view_kind == TableScene::kViewKindGdi)
        return new CMJGameTableView(m_mahjong_app, parent);
    return new CMJGameTableView2(m_mahjong_app, parent);
}

// Does nothing when the view is not an engine host or no game exists yet; only a refusal by the
// host itself is logged.
void CMJGameFrameWnd::AttachScene(client::CGameTableView& view)
{
    auto* host = qobject_cast<CQDGameTableView*>(&view);
    TableScene* scene = m_mahjong_app.GetTableScene();
    if (!host || !scene || !scene->GetGame())
        return;
    if (!host->AttachGame(scene->GetGame()))
        net::Nkb_Log("main frame: the table scene takes no host; it is not set up");
}

void CMJGameFrameWnd::InitialUpdateFrame()
{
    for (client::CFlatSplitterWnd* splitter : { m_outer.data(), m_inner.data() }) {
        if (!splitter)
            continue;
        // The outer splitter's second child is the inner splitter, which is no form pane and is
        // skipped here; its panes get their turn in the second pass. The table view is thus
        // updated first, then the rows from top to bottom.
        for (int i = 0; i < splitter->count(); ++i)
            if (auto* pane = as_pane(splitter->widget(i)))
                pane->OnInitialUpdate();
    }
}

client::CGameFormView* CMJGameFrameWnd::CreateOperateView(QWidget* parent)
{
    return new CMJOperateView(parent);
}

client::CGameFormView* CMJGameFrameWnd::CreateAdvertView(QWidget* parent)
{
    return new client::CAdvertView(parent);
}

int CMJGameFrameWnd::AdvertRowHeight()
{
    CMJTableConfig* config = GetTableConfig();
    return config ? config->GetAdvertHeight() : 0;
}

client::CGameFormView* CMJGameFrameWnd::CreatePlayerView(QWidget* parent)
{
    return new CMJGamePlayerView(parent);
}

client::CGameFormView* CMJGameFrameWnd::CreateChatView(QWidget* parent)
{
    return new CMJGameChatView(parent);
}

client::CGameFormView* CMJGameFrameWnd::CreateChatView2(QWidget* parent)
{
    return new CMJChatView2(parent);
}

// Answers null before the inner splitter exists and for a row not placed yet, so the accessors may
// be called during the layout.
QWidget* CMJGameFrameWnd::InnerPane(int row) const
{
    return m_inner && row < m_inner->count() ? m_inner->widget(row) : nullptr;
}

client::CGameTableView* CMJGameFrameWnd::GetTableView()
{
    return m_outer && m_outer->count() > kTableColumn
               ? qobject_cast<client::CGameTableView*>(m_outer->widget(kTableColumn))
               : nullptr;
}

client::CGameChatView* CMJGameFrameWnd::GetChatView()
{
    if (m_mahjong_app.NoChatPane())
        return nullptr;
    return qobject_cast<client::CGameChatView*>(InnerPane(kChatRow));
}

client::CGamePlayerView* CMJGameFrameWnd::GetPlayerView()
{
    return qobject_cast<client::CGamePlayerView*>(InnerPane(kPlayerRow));
}

QWidget* CMJGameFrameWnd::GetPlayerViewWidget() const
{
    return InnerPane(kPlayerRow);
}

client::CGameFormView* CMJGameFrameWnd::GetAdvertView()
{
    return as_pane(InnerPane(kAdvertRow));
}

client::CGameFormView* CMJGameFrameWnd::GetOperateView()
{
    return as_pane(InnerPane(kOperateRow));
}

CMJTableConfig* CMJGameFrameWnd::GetTableConfig()
{
    return m_mahjong_app.GetTableConfig();
}

void CMJGameFrameWnd::ApplySkin()
{
    const TableSkin skin;
    const QPixmap vertical = skin.skinppGetBitmapRes("SplitterVerBK");
    const QPixmap horizontal = skin.skinppGetBitmapRes("SplitterHorBK");
    for (client::CFlatSplitterWnd* splitter : { m_outer.data(), m_inner.data() }) {
        if (!splitter)
            continue;
        splitter->SetDrawStyle(kBarBitmapStyle);
        splitter->SetBarBitmaps(vertical, horizontal);
        splitter->update();
    }
    // The cast passes over a pane that a derived frame has put here without skin support.
    if (auto* operate = dynamic_cast<SkinnedPane*>(GetOperateView()))
        operate->ApplySkin();
    if (auto* view = dynamic_cast<SkinnedPane*>(GetTableView()))
        view->ApplySkin();
    // Comes last because the operate pane's least width is to be read after it has taken the new
    // skin.
    KeepPaneColumnWide();
}

// The larger need wins: on a normal screen with a floor of 200, an operate pane asking for 230
// gives 230, and one asking for 180 gives 200.
void CMJGameFrameWnd::KeepPaneColumnWide()
{
    if (!m_inner)
        return;
    int least = app().IsLowResolution() ? kMinPaneColumnLow : kMinPaneColumn;
    if (auto* operate = dynamic_cast<CMJOperateView*>(GetOperateView()))
        least = std::max(least, operate->LeastWidth());
    m_inner->setMinimumWidth(least);
}

platform::LResult CMJGameFrameWnd::OnMessage(platform::Message& message)
{
    switch (message.id) {
    case client::kPaneGameEntered:
        return OnGameEntered();
    case kPlayerDetailsMessage:
        // The message carries the address of the bytes and their count, so the sender's buffer
        // must stay alive until the call returns.
        return OnShowPlayerDetails(reinterpret_cast<const std::uint8_t*>(message.wparam),
                                   static_cast<std::size_t>(message.lparam));
    default:
        return client::CGameFrameWnd::OnMessage(message);
    }
}

int CMJGameFrameWnd::OnGameEntered()
{
    if (client::CGameChatView* chat = GetChatView())
        platform::send(chat->handle(), client::kPaneGameEntered, 0, 0);
    // Taken as a plain widget and form pane, so a player list of another class than
    // CGamePlayerView still gets the message.
    if (auto* players = as_pane(GetPlayerViewWidget()))
        platform::send(players->handle(), client::kPaneGameEntered, 0, 0);
    if (client::CGameTableView* view = GetTableView())
        platform::send(view->handle(), client::kPaneGameEntered, 0, 0);
    if (client::CGameFormView* advert = GetAdvertView())
        platform::post(advert->handle(), client::kPaneGameEntered, 0, 0,
                       std::make_unique<client::PaneText>(app().GetAdvertURL()));
    return 0;
}

// Null is tested before the span is built, and the record itself decides whether the size fits.
// The result is 0 for refused data too, so the sender cannot tell; the log line is the only trace.
int CMJGameFrameWnd::OnShowPlayerDetails(const std::uint8_t* data, std::size_t size)
{
    client::PlayerInfo record;
    if (!data || !record.assign(std::span<const std::uint8_t>(data, size))) {
        net::Nkb_Log("player details refused: %zu bytes, a record has %zu", size, client::PlayerInfo::size);
        return 0;
    }
    m_mahjong_app.ShowPlayerDetails(record);
    return 0;
}

} // namespace table
