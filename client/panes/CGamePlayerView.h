#pragma once
// CGamePlayerView: the pane that lists the people at the table, one row per seated player (in
// chair order) and per onlooker: user name with the chair's portrait, nickname, level, score,
// silver and, for an onlooker, the seat watched. The own row is bold. A click puts the name into
// the chat input, a double click asks the lobby to show the player's details, a right click (or
// the menu key) opens the player menu (menu 130): name with portrait, details, level, score,
// silver, and the call.
//
// Where the pane is narrower than the first four columns' widths (the layout's, or those the user
// gave by dragging a divider), every column narrows in proportion so that those four still show;
// where it has room they keep those widths. Rows that come or go bring the own row into view, and a
// list that shrinks keeps it there; a list that the user has scrolled away from it stays so.
//
// Rows are found by user id whenever they change (a score update, a result, a player leaving),
// never by position: an empty chair leaves no row. Counts and chairs from the server are bounded
// by what the message and the seat table hold. The table client derives its player pane from
// this class: it fills the look permissions and adds its menu item through OnPrepareMenu.
// GUI thread only.

#include "client/controls/CGameListCtrl.h"
#include "client/core/PlayerInfo.h"
#include "client/panes/CGameFormView.h"

#include <QFont>
#include <cstdint>
#include <memory>
#include <set>
#include <span>
#include <string>

namespace rules {
struct GameResultRecord;
}

namespace client {

class CGameChatView;
class CIconMenu;

class CGamePlayerView : public CGameFormView
{
    Q_OBJECT
public:
    static constexpr int kListId = 1;
    static constexpr int kMenuIconSize = 16;

    explicit CGamePlayerView(int template_id, QWidget* parent = nullptr);
    ~CGamePlayerView() override;

    virtual void AddLooker(const PlayerInfo& player);
    // Deletes the user's row (if any) and look permission, and zeroes the record passed in.
    virtual void RemoveUser(PlayerInfo& player);
    virtual void UpdateFromResult(const rules::GameResultRecord& result);
    virtual void AddRow(const PlayerInfo& player);
    virtual void OnScoreUpdate(std::span<const std::uint8_t> data);
    virtual void BuildColumns();
    virtual void OnItemClick(int row);
    virtual void OnItemDblClick(int row);
    // Called with the filled player menu before it opens; nothing in the base.
    virtual void OnPrepareMenu(CIconMenu& menu, int row);
    virtual int IsSilverFirst();

    int IsInIdSet(int user_id) const { return m_look_permissions.count(user_id) ? 1 : 0; }

    int OnCreate() override;
    void OnInitialUpdate() override;
    int OnSize(int type, int cx, int cy) override;
    platform::LResult on_message(platform::Message& message) override;

    // The game-entered message: columns again, every row again.
    int OnRefreshList();
    // A context-menu request at a screen point; the menu key gives (-1, -1).
    void OnContextMenuRequest(QPoint point);
    // Fills the player menu for the menu row and shows it at the screen point; the chosen command
    // acts on the menu user, wherever that user's row stands when the menu closes, and on nobody
    // when the user has left meanwhile. Destroying the view while the menu is open closes it.
    void OnContextMenu(QPoint point);
    // Loads and fills the player menu for the menu row (every step before it opens); the
    // submenu, owned by the view until the next DestroyMenu.
    CIconMenu* FillPlayerMenu();
    // A command of the player menu; false when the view has no handler for it.
    virtual bool OnMenuCommand(int command);
    void OnAddressPlayer();
    void OnShowDetails();
    void OnCallPlayer();

    CGameListCtrl& List() { return *m_list; }
    int MenuRow() const { return m_menu_row; }
    int MenuUser() const { return m_menu_user; }
    CIconMenu& PlayerMenu() { return *m_player_menu; }
    std::uint32_t FriendColour() const { return m_friend_colour; }
    std::uint32_t KnownColour() const { return m_known_colour; }
    std::uint32_t UnwelcomeColour() const { return m_unwelcome_colour; }

protected:
    // The look permissions, which the table client's pane fills and empties.
    std::set<int>& LookPermissions() { return m_look_permissions; }
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateList();
    void CreateFonts();
    // The columns narrowed to the list's width where its first four (name, nickname, silver and
    // level, or level and score) would not fit at their given widths, so that those show without
    // scrolling; at their given widths where they do.
    void FitColumns();
    // Whether the own row shows whole in a viewport of this height, at the list's scroll.
    bool OwnRowShown(int viewport_height) const;
    // The list scrolled, as little as it takes, until the own row shows whole; the horizontal
    // scroll stays.
    void KeepOwnRowInView();
    // The chat view of the main frame, null without one.
    CGameChatView* chat_view() const;
    void set_cell(int row, const char* column, const std::string& text);
    std::string cell(int row, const char* column) const;
    void show_record(int row, const PlayerInfo& player);
    // The chair whose portrait a record shows: its chair when seated, -1 for an onlooker.
    int portrait_index(const PlayerInfo& player) const;

    QFont m_normal_font;
    QFont m_bold_font;
    std::uint32_t m_friend_colour { 0 };
    std::uint32_t m_known_colour { 0 };
    std::uint32_t m_unwelcome_colour { 0 };
    int m_colouring { 0 }; // rows are not coloured while 0, which BuildColumns always sets
    int m_menu_row { 0 };
    int m_menu_user { 0 };
    std::unique_ptr<CIconMenu> m_player_menu;
    CGameListCtrl* m_list { nullptr }; // child of this view
    std::set<int> m_look_permissions;
};

} // namespace client
