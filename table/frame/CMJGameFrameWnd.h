#pragma once
// CMJGameFrameWnd: the mahjong main window. Its client area is split in two columns: the table
// view on the left, and on the right a column of four panes, top to bottom the operate pane, the
// advert pane, the player list and the chat pane. The table view's width and the first three
// rows' heights come from the table configuration (by screen size); the chat pane, last in its
// column, and the right column take whatever space remains. The splitters draw their bars with
// the skin's "SplitterVerBK" and "SplitterHorBK" bitmaps.
//
// Every other part of the client reaches the panes through the accessors, which read the
// splitters each time (nothing is cached; a pane that is not of the asked class answers null).
// When the game is entered (0x8164) the frame sends it on to the chat pane, the player list and
// the table view, in this order, then posts it with the advert page's address to the advert
// pane; the lobby's player data (0x822D) go to the application's player-details popup.
//
// The panes are made by virtual operations, so the game's frame puts its own classes in their
// places. The frame belongs to the application; its panes are its children and go with it. GUI
// thread only.

#include "client/CFlatSplitterWnd.h"
#include "client/CGameFrameWnd.h"

#include <QPointer>

namespace client {
class CGameFormView;
class CGameChatView;
class CGamePlayerView;
class CGameTableView;
} // namespace client

namespace table {

class CMJTableConfig;
class IMJFrameHost;

class CMJGameFrameWnd : public client::CGameFrameWnd
{
    Q_OBJECT
public:
    static constexpr int kDialogBarId = 141;
    static constexpr int kDialogBarButtonId = 1046;
    // Places in the splitters.
    static constexpr int kTableColumn = 0;
    static constexpr int kPaneColumn = 1;
    static constexpr int kOperateRow = 0;
    static constexpr int kAdvertRow = 1;
    static constexpr int kPlayerRow = 2;
    static constexpr int kChatRow = 3;
    static constexpr int kPaneRows = 4;
    // The splitters' bar bitmaps are drawn, not a 3D bar.
    static constexpr int kBarBitmapStyle = 2;
    static constexpr platform::MessageId kPlayerDetailsMessage = client::kFrameLobbyData;

    explicit CMJGameFrameWnd(IMJFrameHost& app, QWidget* parent = nullptr);
    ~CMJGameFrameWnd() override;

    // The framework's creation, then the panes, the dialog bar and the topmost band.
    bool OnCreate() override;
    // The layout of the splitters and panes; false when a splitter or a pane (other than the chat
    // pane, which has a stand-in) could not be made.
    virtual bool OnCreateClient();
    // Each pane's first update, once the frame is laid out and shown.
    void InitialUpdateFrame();

    QWidget* GetDialogBar() override { return m_dialog_bar; }
    client::CGameTableView* GetTableView() override;
    // Null when the chat pane could not be made (the stand-in took its place).
    client::CGameChatView* GetChatView() override;
    client::CGamePlayerView* GetPlayerView() override;
    void ApplySkin() override;
    virtual CMJTableConfig* GetTableConfig();
    virtual client::CGameFormView* GetAdvertView();
    virtual client::CGameFormView* GetOperateView();
    // The player-list row's pane, whatever its class (for placing windows beside it).
    QWidget* GetPlayerViewWidget() const;

    platform::LResult OnMessage(platform::Message& message) override;
    int OnGameEntered();
    // The lobby's 320-byte record of a player; shorter data are refused (logged).
    int OnShowPlayerDetails(const std::uint8_t* data, std::size_t size);

    client::CFlatSplitterWnd* OuterSplitter() const { return m_outer; }
    client::CFlatSplitterWnd* InnerSplitter() const { return m_inner; }

protected:
    IMJFrameHost& mahjong_app() const { return m_mahjong_app; }

    // The panes, made as children of the splitter given; null when one cannot be made.
    virtual client::CGameTableView* CreateTableView(int view_kind, QWidget* parent);
    virtual client::CGameFormView* CreateOperateView(QWidget* parent);
    virtual client::CGameFormView* CreateAdvertView(QWidget* parent);
    virtual int AdvertRowHeight();
    virtual client::CGameFormView* CreatePlayerView(QWidget* parent);
    virtual client::CGameFormView* CreateChatView(QWidget* parent);
    // The chat pane's stand-in when the chat pane cannot be made.
    virtual client::CGameFormView* CreateChatView2(QWidget* parent);
    // Hands the table scene's engine object to a new table view (view kind 2).
    virtual void AttachScene(client::CGameTableView& view);

private:
    bool CreateDialogBar();
    // Puts a made pane into the splitter and runs its creation step; false when it refused.
    static bool PlacePane(client::CFlatSplitterWnd& splitter, client::CGameFormView* pane);
    QWidget* InnerPane(int row) const;
    // The pane column's least width: the panes' own least, or what the operate row's buttons need
    // at the skin's size where that is more.
    void KeepPaneColumnWide();

    IMJFrameHost& m_mahjong_app;
    QPointer<QWidget> m_dialog_bar;
    QPointer<client::CFlatSplitterWnd> m_outer;
    QPointer<client::CFlatSplitterWnd> m_inner;
};

} // namespace table
