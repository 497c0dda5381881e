/*
 * Shows the users of the current table in a list, players first and onlookers after them, and
 * offers a menu on each row. A full refresh rebuilds columns and rows from the application's
 * snapshot; later changes add, remove or rewrite single rows. Each row carries its user id as item
 * data, and updates and menu commands find the row again by that id, because row numbers shift
 * when somebody leaves. Clicks and menu commands work through other parts of the client: text goes
 * to the chat view's input box, a double click is posted to the hall, and a call goes out through
 * the connection. The list must exist before the rows, the columns before the cells.
 */
#include "client/panes/CGamePlayerView.h"

#include "client/CGameApp.h"
#include "client/CGameConnect.h"
#include "client/CGameNotify.h"
#include "client/CIconMenu.h"
#include "client/MenuFlags.h"
#include "client/MenuResources.h"
#include "client/SystemColors.h"
#include "client/core/GameRequests.h"
#include "client/panes/CGameChatView.h"
#include "client/panes/PaneMessages.h"
#include "net/NkbLog.h"
#include "platform/ByteReader.h"
#include "platform/Gbk.h"
#include "platform/IniFile.h"
#include "rules/LogicRecords.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollBar>
#include <cstring>

namespace client {

namespace {

constexpr const char* kUserColumn = "用户名";
constexpr const char* kNickColumn = "昵称";
constexpr const char* kLevelColumn = "级别";
constexpr const char* kScoreColumn = "积分";
constexpr const char* kSilverColumn = "银子";
constexpr const char* kWatchedColumn = "旁观对象";
// BuildColumns takes one of these two specs by the table's silver-first option. The names in them
// must stay equal to the column constants above, since cells are found by column name and not by
// position.
constexpr const char* kSilverFirstSpec =
    "用户名|100|0|昵称|50|0|银子|80|0|级别|50|0|积分|60|0|旁观对象|100|0|";
constexpr const char* kScoreFirstSpec =
    "用户名|100|0|昵称|50|0|级别|50|0|积分|80|0|银子|60|0|旁观对象|100|0|";
constexpr int kBoldWeight = 700;
constexpr std::uint32_t kFriendDefault = 8421440;
constexpr std::uint32_t kKnownDefault = 10715996;
constexpr std::uint32_t kUnwelcomeDefault = 3158064;
constexpr int kGuiFontPixels = 12;
constexpr int kColumnsInView = 4; // name, nickname, silver and level (or level and score)

std::string number(std::int32_t value)
{
    return std::to_string(value);
}

} // namespace

CGamePlayerView::CGamePlayerView(int template_id, QWidget* parent)
    : CGameFormView(template_id, parent), m_player_menu(std::make_unique<CIconMenu>())
{
}

CGamePlayerView::~CGamePlayerView()
{
    m_look_permissions.clear();
}

int CGamePlayerView::OnCreate()
{
    if (CGameFormView::OnCreate() == -1)
        return -1;
    // The list comes first: CreateFonts hands the normal font to the list only if it already
    // exists.
    CreateList();
    CreateFonts();
    return 0;
}

void CGamePlayerView::CreateList()
{
    // The list is a child of the view and is destroyed with it. It starts with an empty rectangle
    // and gets its real size from OnSize.
    m_list = new CGameListCtrl(this);
    m_list->setObjectName(QString::number(kListId));
    m_list->setGeometry(0, 0, 0, 0);
    m_list->AddExtendedStyle(CGameListCtrl::kFullRowSelect);
    // Context menus are the view's: the list hands the request on.
    m_list->setContextMenuPolicy(Qt::NoContextMenu);
    m_list->viewport()->setContextMenuPolicy(Qt::NoContextMenu);
    // Both handlers ask the list for its focused row instead of using the clicked item, and do
    // nothing when there is none.
    connect(m_list, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        if (item && m_list->FocusedRow() >= 0)
            OnItemClick(m_list->FocusedRow());
    });
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        const int row = m_list->FocusedRow();
        if (!item || row < 0)
            return;
        m_menu_row = row;
        OnItemDblClick(row);
    });
    // The viewport narrows when the vertical scroll bar comes with a row that no longer fits.
    m_list->viewport()->installEventFilter(this);
    m_list->show();
}

// Watches the list's viewport only to react to its new size; the event is then passed on, so the
// list still handles the resize itself. Columns are fitted again only when the width changed.
bool CGamePlayerView::eventFilter(QObject* watched, QEvent* event)
{
    if (m_list && watched == m_list->viewport() && event->type() == QEvent::Resize) {
        const auto* resize = static_cast<const QResizeEvent*>(event);
        if (resize->size().width() != resize->oldSize().width())
            FitColumns();
        // A list that shrinks keeps the own row in view; one the user has scrolled away from it stays.
        if (!resize->oldSize().isValid() || OwnRowShown(resize->oldSize().height()))
            KeepOwnRowInView();
    }
    return CGameFormView::eventFilter(watched, event);
}

void CGamePlayerView::FitColumns()
{
    if (m_list)
        m_list->FitLeadingColumns(kColumnsInView, m_list->viewport()->width());
}

// Tells whether the own user's row lies wholly within a viewport of the given height; false when
// the user has no row. The resize filter passes the old height, to learn what was visible before.
// QRect::bottom() is the last pixel inside, so a 20-pixel row at top 180 ends at 199 and still
// fits a height of 200.
bool CGamePlayerView::OwnRowShown(int viewport_height) const
{
    CGameApp* app = client::GetGameApp();
    const int row = m_list && app ? m_list->FindItemByData(app->GetUserID()) : -1;
    if (row < 0)
        return false;
    const QRect box = m_list->visualItemRect(m_list->topLevelItem(row));
    return box.isValid() && box.top() >= 0 && box.bottom() < viewport_height;
}

// Scrolls the own user's row into view, and does nothing while that user is not listed.
void CGamePlayerView::KeepOwnRowInView()
{
    CGameApp* app = GetGameApp();
    const int row = m_list && app ? m_list->FindItemByData(app->GetUserID()) : -1;
    if (row < 0)
        return;
    QScrollBar* across = m_list->horizontalScrollBar();
    // scrollToItem may also move the list sideways, so the horizontal position is saved and put
    // back; only the vertical scroll is wanted.
    const int scrolled = across->value();
    m_list->scrollToItem(m_list->topLevelItem(row), QAbstractItemView::EnsureVisible);
    across->setValue(scrolled);
}

// The bold font is a copy of the normal one with only the weight changed, so the own user's row
// keeps the same family and size as the others.
void CGamePlayerView::CreateFonts()
{
    m_normal_font = windows_font("宋体", kGuiFontPixels);
    m_bold_font = m_normal_font;
    m_bold_font.setWeight(static_cast<QFont::Weight>(kBoldWeight));
    if (m_list)
        m_list->setFont(m_normal_font);
}

void CGamePlayerView::OnInitialUpdate()
{
    CGameFormView::OnInitialUpdate();
    CGameApp* app = GetGameApp();
    if (!app)
        return;
    const std::string user_data = app->GetUserDataPath();
    // Reads one colour from the PLAYER section of the user's data file, with the built-in default
    // as fallback. The casts are there because the profile reader works with int while colours are
    // kept unsigned.
    auto colour = [&](const char* key, std::uint32_t fallback) {
        return static_cast<std::uint32_t>(
            platform::profile_int(user_data, "PLAYER", key, static_cast<int>(fallback)));
    };
    m_friend_colour = colour("FriendColor", kFriendDefault);
    m_known_colour = colour("KnowColor", kKnownDefault);
    m_unwelcome_colour = colour("UnwelcomeColor", kUnwelcomeDefault);
}

// The list takes the given size even when the base ignores it as zero or repeated; the return
// value is still the base's answer on whether the cached size changed.
int CGamePlayerView::OnSize(int type, int cx, int cy)
{
    const int changed = CGameFormView::OnSize(type, cx, cy);
    if (m_list)
        m_list->setGeometry(0, 0, cx, cy);
    return changed;
}

int CGamePlayerView::IsSilverFirst()
{
    CGameApp* app = GetGameApp();
    return app && (app->Snapshot().info.option_word() & TableInfo::kSilverFirstBit) ? 1 : 0;
}

// Needs an existing list. The spec is set before the columns are built from it, and fitting comes
// last because it works on the finished columns.
void CGamePlayerView::BuildColumns()
{
    m_list->SetColumnSpec(IsSilverFirst() ? kSilverFirstSpec : kScoreFirstSpec);
    m_list->BuildColumns();
    FitColumns();
    m_colouring = 0;
}

// Rebuilds the whole list from the snapshot. Columns come first because the silver-first option
// may differ at the new table and AddRow looks its cells up by column name. Without an application
// the list is left empty. The answer is 0 in every case.
int CGamePlayerView::OnRefreshList()
{
    if (!m_list)
        return 0;
    BuildColumns();
    m_list->DeleteAllItems();
    CGameApp* app = GetGameApp();
    if (!app)
        return 0;
    m_list->SetImageList(app->IsLowResolution() ? app->SmallPortraits() : app->LargePortraits());
    const TableSnapshot& table = app->Snapshot();
    for (const PlayerInfo& seat : table.seats)
        AddRow(seat);
    for (const PlayerInfo& looker : table.lookers)
        AddRow(looker);
    return 0;
}

// The portrait index is the chair number, valid only below both the table's seat count and
// kMaxSeats. With a limit of 4, chairs 0 to 3 give 0 to 3 and chair 4 gives -1. Onlookers also get
// -1, although their record names a chair.
int CGamePlayerView::portrait_index(const PlayerInfo& player) const
{
    CGameApp* app = client::GetGameApp();
    if (!app || player.look_on())
        return -1;
    const int chair = player.chair();
    return chair >= 0 && chair < std::min(app->GetSeatCount(), kMaxSeats) ? chair : -1;
}

void CGamePlayerView::set_cell(int row, const char* column, const std::string& text)
{
    m_list->SetItemText(row, m_list->FindColumn(column), text);
}

std::string CGamePlayerView::cell(int row, const char* column) const
{
    return m_list->GetItemText(row, m_list->FindColumn(column));
}

// Rewrites only the level, score and silver cells, the ones that change during play. New rows,
// game results and score updates all go through here, so they show these values alike.
void CGamePlayerView::show_record(int row, const PlayerInfo& player)
{
    set_cell(row, kLevelColumn, player.level_text());
    set_cell(row, kScoreColumn, number(player.score()));
    set_cell(row, kSilverColumn, number(player.silver()));
}

// Appends one row. Seat records without a name or an id are free places and are skipped. There is
// no search for an existing row, so adding a user who is already listed gives a second one.
void CGamePlayerView::AddRow(const PlayerInfo& player)
{
    if (!m_list || player.user_name().empty() || player.user_id() == 0)
        return;
    const int row = m_list->InsertItem(m_list->GetItemCount(), player.user_name(), portrait_index(player));
    set_cell(row, kNickColumn, player.nick_name());
    show_record(row, player);
    // This id is what FindItemByData searches for; without it the row could not be updated,
    // removed or recognised as the own one, which KeepOwnRowInView below relies on.
    m_list->SetItemData(row, player.user_id());
    CGameApp* app = GetGameApp();
    // For an onlooker the chair is the one being watched, so the cell shows the name of the player
    // sitting there.
    if (player.look_on() && app)
        set_cell(row, kWatchedColumn, app->GetSeatName(player.chair()));
    if (app && player.user_id() == app->GetUserID()) {
        QTreeWidgetItem* item = m_list->topLevelItem(row);
        for (int column = 0; column < m_list->columnCount(); ++column)
            item->setFont(column, m_bold_font);
    }
    KeepOwnRowInView();
}

void CGamePlayerView::AddLooker(const PlayerInfo& player)
{
    AddRow(player);
}

// Takes the user's row out of the list and empties the record passed in. The id is copied first
// because the record is cleared at the end, which happens even when there was no row.
void CGamePlayerView::RemoveUser(PlayerInfo& player)
{
    const int user = player.user_id();
    if (m_list) {
        const int row = m_list->FindItemByData(user);
        if (row >= 0) {
            m_list->DeleteItem(row);
            m_look_permissions.erase(user);
            KeepOwnRowInView();
        }
    }
    player.clear(); // the caller's slot is free again
}

// Writes a finished game's result into the application's player records and then shows those
// records, so that list and records agree.
void CGamePlayerView::UpdateFromResult(const rules::GameResultRecord& result)
{
    CGameApp* app = GetGameApp();
    if (!app || !m_list)
        return;
    // The count comes from the record and indexes its per-chair arrays, so it is held between 0
    // and kMaxSeats; a count outside that range is logged.
    const int chairs = std::clamp(result.chair_count, 0, kMaxSeats);
    if (chairs != result.chair_count)
        net::Nkb_Log("result of %d chairs: only %d read", result.chair_count, chairs);
    for (int i = 0; i < chairs; ++i) {
        const int user = app->GetSeatUserID(i);
        PlayerInfo* seat = user ? app->FindPlayer(user) : nullptr;
        if (!seat)
            continue; // an empty chair
        const char* title = result.titles[i];
        // The title may fill its array without a closing zero, so its length is bounded by the
        // array size.
        seat->set_level(result.levels_after[i],
                        std::string(title, ::strnlen(title, sizeof result.titles[i])));
        // Level and title arrive as final values, but score and silver arrive as a start and a
        // change: 1200 before and a change of -50 gives 1150.
        seat->set_score(result.scores_before[i] + result.score_changes[i]);
        seat->set_silver(result.deposits_before[i] + result.silver_changes[i]);
        const int row = m_list->FindItemByData(user);
        if (row >= 0)
            show_record(row, *seat);
    }
}

// Takes only the user ids from the payload; the values shown come from the application's player
// records. Those records must therefore be up to date before this is called.
void CGamePlayerView::OnScoreUpdate(std::span<const std::uint8_t> data)
{
    CGameApp* app = GetGameApp();
    if (!app || !m_list || data.size() < 4)
        return;
    const platform::ByteReader in(data);
    const std::int32_t count = in.i32_at(0);
    // The leading 4 bytes are the count, and the division drops an incomplete last entry. If the
    // count says 5 but only 3 whole entries follow, 3 are read and the mismatch is logged. A
    // negative count reads none and is not logged.
    const std::size_t room = (data.size() - 4) / CGameNotify::kScoreEntryBytes;
    const std::size_t entries = count < 0 ? 0 : std::min<std::size_t>(static_cast<std::size_t>(count), room);
    if (entries != static_cast<std::size_t>(std::max(count, 0)))
        net::Nkb_Log("score update names %d entries, room for %zu", count, room);
    for (std::size_t i = 0; i < entries; ++i) {
        const int user = in.i32_at(4 + i * CGameNotify::kScoreEntryBytes + CGameNotify::kScoreEntryUserAt);
        const PlayerInfo* record = user ? app->FindPlayer(user) : nullptr;
        const int row = record ? m_list->FindItemByData(user) : -1;
        if (row >= 0)
            show_record(row, *record);
    }
}

// Null when the application, its main frame or the chat view is absent, so callers test the result
// before each use.
CGameChatView* CGamePlayerView::chat_view() const
{
    CGameApp* app = client::GetGameApp();
    IGameFrame* frame = app ? app->GetMainFrame() : nullptr;
    return frame ? frame->GetChatView() : nullptr;
}

void CGamePlayerView::OnItemClick(int row)
{
    if (CGameChatView* chat = chat_view())
        SendPaneText(chat->handle(), kChatInputText, cell(row, kUserColumn) + ",");
}

void CGamePlayerView::OnItemDblClick(int row)
{
    if (CGameApp* app = GetGameApp())
        app->PostToHall(kHallPlayerClicked, static_cast<std::int32_t>(m_list->GetItemData(row)));
}

// Called by FillPlayerMenu after the standard entries are filled in and before the menu opens, so
// a subclass can adjust the finished menu. The base changes nothing.
void CGamePlayerView::OnPrepareMenu(CIconMenu& /*menu*/, int /*row*/) {}

void CGamePlayerView::contextMenuEvent(QContextMenuEvent* event)
{
    event->accept();
    // A request from the keyboard has no useful mouse position; (-1, -1) marks it for
    // OnContextMenuRequest.
    OnContextMenuRequest(event->reason() == QContextMenuEvent::Keyboard ? QPoint(-1, -1)
                                                                        : event->globalPos());
}

// Settles which row a menu request means, in global coordinates, and stores it in m_menu_row
// before opening the menu.
void CGamePlayerView::OnContextMenuRequest(QPoint point)
{
    if (!m_list)
        return;
    const QRect list(m_list->mapToGlobal(QPoint(0, 0)), m_list->size());
    const bool menu_key = point == QPoint(-1, -1);
    if (menu_key) {
        const std::vector<int> selected = m_list->SelectedRows();
        if (selected.empty()) {
            // With nothing selected the point becomes the list's top left corner. Its y within the
            // list is 0, which the header test below catches, so the menu key opens no menu.
            point = list.topLeft();
        } else {
            m_menu_row = selected.front();
            const QRect icon = m_list->visualItemRect(m_list->topLevelItem(m_menu_row));
            // The row's rectangle is cut to the width of the icon, so the menu opens at the icon
            // and not in the middle of a wide row.
            const QRect icon_cell(icon.topLeft(), QSize(m_list->iconSize().width(), icon.height()));
            point = m_list->viewport()->mapToGlobal(icon_cell.center());
        }
    }
    if (list.contains(point)) {
        const QPoint in_list = m_list->mapFromGlobal(point);
        if (in_list.y() < m_list->header()->height())
            return; // on the header
        const int row = m_list->HitTest(m_list->viewport()->mapFromGlobal(point));
        if (row < 0)
            return; // empty space
        m_menu_row = row;
        OnContextMenu(point);
        return;
    }
    // Outside the list, a mouse request clears the selection. A menu key request gets here when
    // the selected row is scrolled out of sight; the menu still opens, for the row stored above.
    if (!menu_key) {
        m_list->ClearSelection();
        return;
    }
    if (!m_list->SelectedRows().empty())
        OnContextMenu(point);
}

// Loads the player menu afresh and fills it for m_menu_row, which must be a valid row. Null when
// there is no application or the menu cannot be loaded. It also sets m_menu_user, which the
// commands act on.
CIconMenu* CGamePlayerView::FillPlayerMenu()
{
    CGameApp* app = GetGameApp();
    m_player_menu->DestroyMenu();
    if (!app || !m_player_menu->LoadMenu(kMenuPlayer))
        return nullptr;
    CIconMenu* menu = m_player_menu->GetSubMenu(0);
    if (!menu)
        return nullptr;
    m_menu_user = static_cast<int>(m_list->GetItemData(m_menu_row));

    menu->SetItemText(kCmdPlayerName, app->GetPlayerDisplayName(m_menu_user), mf::kByCommand);
    // The portrait of the row's chair, 16 × 16; an onlooker's row shows none.
    const int image = m_list->GetItemImage(m_menu_row);
    const QList<QPixmap>& portraits = app->LargePortraits();
    if (image >= 0 && image < portraits.size()) {
        const QList<QPixmap> icon { portraits[image].scaled(
            kMenuIconSize, kMenuIconSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation) };
        menu->SetItemImage(nullptr, kCmdPlayerName, &icon, 0);
    }
    // Puts the silver entry ahead of the level entry, like the columns. The new entry is inserted
    // without text and gets it from the SetItemText call below, so this must come first.
    if (IsSilverFirst()) {
        menu->RemoveItem(kCmdPlayerSilver, mf::kByCommand);
        menu->InsertItem(kCmdPlayerLevel, mf::kByCommand | mf::kString, kCmdPlayerSilver, "", -1);
    }
    menu->SetItemText(kCmdPlayerLevel, "级别：" + cell(m_menu_row, kLevelColumn), mf::kByCommand);
    menu->SetItemText(kCmdPlayerScore, "积分：" + cell(m_menu_row, kScoreColumn) + "分", mf::kByCommand);
    menu->SetItemText(kCmdPlayerSilver, "银子：" + cell(m_menu_row, kSilverColumn) + "两", mf::kByCommand);
    // Calling is greyed out on the own row, and when this user or the row's user is an onlooker.
    if (m_menu_user == app->GetUserID() || app->IsLookOn() || app->IsLookOnUser(m_menu_user))
        menu->EnableMenuItem(kCmdCallPlayer, mf::kByCommand | mf::kGrayed | mf::kDisabled);
    menu->SetDefaultItem(kCmdPlayerDetails);
    OnPrepareMenu(*menu, m_menu_row);
    return menu;
}

void CGamePlayerView::OnContextMenu(QPoint point)
{
    CIconMenu* menu = FillPlayerMenu();
    if (!menu)
        return;
    // While the menu is open its event loop runs the server's notices: rows may go (an onlooker
    // leaving) and the view itself may be destroyed. The choice acts on the user the menu was
    // opened for, found again by id.
    const int user = m_menu_user;
    const QPointer<CGamePlayerView> alive(this);
    const int command = menu->TrackPopupMenu(tpm::kRightButton | tpm::kReturnCmd, point.x(), point.y(), this);
    // Tested before any member is touched, since the view may be gone by now.
    if (!alive)
        return;
    m_player_menu->DestroyMenu();
    if (!command)
        return;
    // The row can have moved meanwhile: if the menu was opened on row 5 and row 2 was removed, the
    // user is now on row 4.
    const int row = m_list->FindItemByData(user);
    if (row < 0) {
        net::Nkb_Log("player menu: command %d dropped, user %d has left", command, user);
        return;
    }
    m_menu_row = row;
    m_menu_user = user;
    OnMenuCommand(command);
}

// Returns true for the three commands handled here and false for others, so a caller can tell that
// a command is still unhandled.
bool CGamePlayerView::OnMenuCommand(int command)
{
    switch (command) {
    case kCmdPlayerName:
        OnAddressPlayer();
        return true;
    case kCmdPlayerDetails:
        OnShowDetails();
        return true;
    case kCmdCallPlayer:
        OnCallPlayer();
        return true;
    default:
        return false;
    }
}

void CGamePlayerView::OnAddressPlayer()
{
    CGameApp* app = GetGameApp();
    if (!app || m_list->FindItemByData(m_menu_user) < 0)
        return;
    if (CGameChatView* chat = chat_view())
        SendPaneText(chat->handle(), kChatInputText, app->GetPlayerDisplayName(m_menu_user) + ",");
}

// Does the same as a double click on the user's current row, and nothing once the user has left.
void CGamePlayerView::OnShowDetails()
{
    const int row = m_list->FindItemByData(m_menu_user);
    if (row >= 0)
        OnItemDblClick(row);
}

// Sends the call to the server and shows it locally by handing the chat view a record laid out
// like an incoming call, so both are read by the same code.
void CGamePlayerView::OnCallPlayer()
{
    CGameApp* app = GetGameApp();
    if (!app)
        return;
    const int target = m_menu_user;
    if (m_list->FindItemByData(target) < 0)
        return; // the user has left
    const int chair = app->GetPlayerChair(target);
    if (CGameConnect* connection = app->GetConnect())
        connection->SendCallPlayer(target);
    // Four 4-byte numbers fill bytes 0 to 15, which puts the called user at 16 and the chair at
    // 20, where the chat view's constants expect them.
    const CallBody record({ app->GetUserID(), app->GetRoomID(), app->GetTableNO(), app->GetChairNO() },
                          target, chair);
    if (CGameChatView* chat = chat_view())
        chat->OnCallPlayer(record.bytes());
}

// Entering a game rebuilds the list; other messages go to the base class, which answers 0.
platform::LResult CGamePlayerView::on_message(platform::Message& message)
{
    if (message.id == kPaneGameEntered)
        return OnRefreshList();
    return CGameFormView::on_message(message);
}

} // namespace client
