/*
 * Switches the pane between the advert page and the score list and keeps the scores behind the
 * list. Page and list share the rectangle under the strip, and ShowMode derives from m_mode which
 * of them is visible and which button is enabled, so handlers set m_mode before calling it. Game
 * entry may load m_scores from the table's data; UpdateScores then adds each hand, even before the
 * list has columns, and ShowChairRow copies the values into the rows. Columns must be built before
 * rows are filled or widths set.
 */
#include "table/panes/CGameAdvertView.h"

#include "client/CGameApp.h"
#include "client/SystemColors.h"
#include "client/controls/CGameListCtrl.h"
#include "client/panes/PaneMessages.h"
#include "net/NkbLog.h"
#include "rules/LogicRecords.h"
#include "table/core/CMJTableConfig.h"
#include "table/core/TextFormat.h"
#include "table/panes/MJPaneHost.h"
#include "table/panes/TableSkin.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <algorithm>
#include <cstddef>
#include <cstring>

namespace table {

namespace {

// ShowChairRow finds its columns by these headings, so they must match the ones spelled out in
// BuildScoreColumns.
constexpr const char* kUserColumn = "用户名";
constexpr const char* kLastColumn = "上一局";
constexpr const char* kTotalColumn = "总输赢";
// Also the length of the ChairScores arrays, which are indexed by chair.
constexpr int kChairs = 4;
constexpr int kRowBase = 48;
constexpr int kShortPane = 240;
// The Windows list-view style bits for grid lines (0x01) and full-row selection (0x20).
constexpr std::uint32_t kGridLinesAndFullRow = 0x21;
// The skin's state pictures of the strip's buttons.
constexpr const char* kAdvertPicture = "AdvertPage";
constexpr const char* kScoresPicture = "AdvertScores";

std::string amount_text(std::int64_t silver, std::int64_t points)
{
    // Silver comes first: 1500 and 30 give "1500两(30分)". The casts are needed because std::int64_t
    // is plain long on some platforms, while %lld expects long long.
    return FormatText("%lld两(%lld分)", static_cast<long long>(silver), static_cast<long long>(points));
}

// The seated player of a chair with a name and a user id, else null.
const client::PlayerInfo* chair_player(client::CGameApp& app, int chair)
{
    const int user = app.GetSeatUserID(chair);
    // User id 0 means an empty chair, so no look-up is made for it.
    const client::PlayerInfo* record = user ? app.FindPlayer(user) : nullptr;
    return record && !record->user_name().empty() ? record : nullptr;
}

// The list's grid lines: each cell's right and bottom edge in the grid colour.
class GridLineDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The cell is painted first so that the lines lie on top of it; save and restore keep the
        // grey pen out of later painting.
        QStyledItemDelegate::paint(painter, option, index);
        painter->save();
        painter->setPen(QColor(0xC0, 0xC0, 0xC0));
        painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
        painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
        painter->restore();
    }
};

} // namespace

CGameAdvertView::CGameAdvertView(QWidget* parent) : CAdvertView(parent)
{
    // Fires once for each start, so the advert stays after it has come back.
    m_timer.setSingleShot(true);
    m_timer.setInterval(kScoreShowMs);
    connect(&m_timer, &QTimer::timeout, this, &CGameAdvertView::OnScoreTimer);
}

CGameAdvertView::~CGameAdvertView() = default;

int CGameAdvertView::RowHeightFor(int cy)
{
    // A height of 248 gives 200 / 4 = 50, and 200 gives 152 / 4 + 1 = 39. A height of 40 would
    // give -2 + 1 = -1, which the lower bound raises to 1.
    const int height = (cy - kRowBase) / 4 + (cy < kShortPane ? 1 : 0);
    return std::max(height, 1);
}

int CGameAdvertView::OnCreate()
{
    m_show_advert = new QPushButton(this);
    m_show_advert->setObjectName(QString::number(kShowAdvertButton));
    m_show_advert->setGeometry(0, 0, kButtonWidth, kStripHeight);
    m_show_scores = new QPushButton(this);
    m_show_scores->setObjectName(QString::number(kShowScoresButton));
    m_show_scores->setGeometry(kButtonWidth, 0, kButtonWidth, kStripHeight);
    connect(m_show_advert, &QPushButton::clicked, this, &CGameAdvertView::OnShowAdvert);
    connect(m_show_scores, &QPushButton::clicked, this, &CGameAdvertView::OnShowScores);
    const TableSkin skin;
    skin.SkinButton(m_show_advert, kAdvertPicture);
    skin.SkinButton(m_show_scores, kScoresPicture);
    m_show_advert->show();
    m_show_scores->show();
    // A failure here ends creation with both buttons made but m_list still null, a state that
    // lay_out, ShowMode and the message handlers test for.
    if (CAdvertView::OnCreate() == -1)
        return -1;
    m_list = new client::CGameListCtrl(this);
    m_list->setObjectName(QString::number(kScoreListId));
    // Takes no room until lay_out places it.
    m_list->setGeometry(0, 0, 0, 0);
    m_list->AddExtendedStyle(kGridLinesAndFullRow);
    // The list is the delegate's parent and so deletes it; setItemDelegate itself takes no
    // ownership.
    m_list->setItemDelegate(new GridLineDelegate(m_list));
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setRootIsDecorated(false);
    const QColor colour = client::to_qcolor(kListColour);
    QPalette palette = m_list->palette();
    // Both roles get the same colour, so rows look alike even if alternating row colours are on.
    palette.setColor(QPalette::Base, colour);
    palette.setColor(QPalette::AlternateBase, colour);
    m_list->setPalette(palette);
    m_list->hide();
    // Agrees with the initial kModeAdvert: only the button that leads to the other mode is
    // enabled.
    m_show_scores->setEnabled(true);
    m_show_advert->setEnabled(false);
    return 0;
}

void CGameAdvertView::OnInitialUpdate()
{
    CAdvertView::OnInitialUpdate();
    // The page view appears with the form's small static rectangle; it takes its place under the
    // strip now, whether or not the pane's size changes again.
    lay_out(width(), height());
    ShowMode();
}

int CGameAdvertView::OnSize(int type, int cx, int cy)
{
    // Goes past CAdvertView to the form view's handler; lay_out then places the page view.
    const int changed = CGameFormView::OnSize(type, cx, cy);
    lay_out(cx, cy);
    return changed;
}

void CGameAdvertView::lay_out(int cx, int cy)
{
    if (cx <= 0 || cy <= 0 || !m_list)
        return;
    // A pane lower than the strip gets height 0: 15 - 20 would be -5.
    const QRect below(0, kStripHeight, cx, std::max(cy - kStripHeight, 0));
    if (HtmlCtrl().IsCreated())
        HtmlCtrl().setGeometry(below);
    m_list->setGeometry(below);
    // Rows are as high as the images of the list's image list.
    m_row_height = RowHeightFor(cy);
    // Transparent and one pixel wide, so the image sets the row height without being seen.
    QPixmap image(1, m_row_height);
    image.fill(Qt::transparent);
    m_list->SetImageList(QList<QPixmap>(kChairs, image));
    // Rows already in the list need the new height too; later ones get it when ShowChairRow adds
    // them.
    for (int row = 0; row < m_list->GetItemCount(); ++row)
        fit_row(row);
    // False until BuildScoreColumns has run. The index column is kept at width 0 and the other
    // three share the pane: 400 pixels give 133 each, with one left over.
    if (m_list->columnCount() == 4) {
        m_list->setColumnWidth(0, 0);
        for (int column = 1; column < 4; ++column)
            m_list->setColumnWidth(column, cx / 3);
    }
    m_list->update();
}

void CGameAdvertView::fit_row(int row)
{
    if (QTreeWidgetItem* item = m_list->topLevelItem(row))
        item->setSizeHint(0, QSize(0, m_row_height));
}

void CGameAdvertView::ApplySkin()
{
    const TableSkin skin;
    m_strip = skin.skinppGetBitmapRes("OperateBK");
    skin.skinppSetNoDrawText(m_show_advert, 1);
    skin.skinppSetNoDrawText(m_show_scores, 1);
    // Only the strip is repainted, the one part that paintEvent draws.
    update(0, 0, width(), kStripHeight);
}

void CGameAdvertView::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    const QRect strip(0, 0, width(), kStripHeight);
    // No picture is held until ApplySkin has fetched one, and the strip is plain white until then.
    if (m_strip.isNull())
        painter.fillRect(strip, Qt::white);
    else
        painter.drawTiledPixmap(strip, m_strip);
}

void CGameAdvertView::ShowMode()
{
    if (!m_list)
        return;
    const bool scores = m_mode == kModeScores;
    m_list->setVisible(scores);
    if (HtmlCtrl().IsCreated())
        ShowPane(&HtmlCtrl(), scores ? kHide : kShow);
    // Drops the selection so that the list does not come back with a row still marked.
    if (!scores)
        m_list->ClearSelection();
    m_show_scores->setEnabled(!scores);
    m_show_advert->setEnabled(scores);
}

void CGameAdvertView::OnShowScores()
{
    m_mode = kModeScores;
    m_timer.start(); // restarts a running period
    ShowMode();
}

void CGameAdvertView::OnShowAdvert()
{
    m_mode = kModeAdvert;
    m_timer.stop();
    ShowMode();
}

void CGameAdvertView::OnScoreTimer()
{
    m_mode = kModeAdvert;
    ShowMode();
}

void CGameAdvertView::TakeGameDataScores()
{
    // If the application is missing or is no IMJPaneHost, or there is no configuration or table
    // data, the scores keep their present values.
    auto* host = dynamic_cast<IMJPaneHost*>(GetGameApp());
    CMJTableConfig* config = host ? host->GetTableConfig() : nullptr;
    const rules::SeatInfoRecord* data = config ? config->GetTableInfo() : nullptr;
    if (!data)
        return;
    for (std::size_t c = 0; c < kChairs; ++c) {
        // Assigned and not added, so entering the game again does not count earlier hands twice.
        m_scores.last_points[c] = data->last_score_changes[c];
        m_scores.total_points[c] = data->score_totals[c];
        m_scores.last_silver[c] = data->last_silver_changes[c];
        m_scores.total_silver[c] = data->silver_totals[c];
    }
}

void CGameAdvertView::BuildScoreColumns()
{
    const int third = width() / 3;
    m_list->SetColumnSpec(
        FormatText("索引|%d|2|用户名|%d|2|上一局|%d|2|总输赢|%d|2|", 0, third, third, third));
    m_list->BuildColumns();
}

void CGameAdvertView::ShowChairRow(int chair)
{
    client::CGameApp* app = GetGameApp();
    const client::PlayerInfo* player = app ? chair_player(*app, chair) : nullptr;
    if (!player)
        return;
    // Rows are keyed by user id and not by chair, so a player who changes chairs keeps the row
    // while the values come from the new chair.
    int row = m_list->FindItemByData(player->user_id());
    if (row < 0) {
        const int next = m_list->GetItemCount();
        row = m_list->InsertItem(next, "", next);
        m_list->SetItemData(row, player->user_id());
        // Gives the new row the height that lay_out computed last.
        fit_row(row);
    }
    const auto c = static_cast<std::size_t>(chair);
    m_list->SetItemText(row, m_list->FindColumn(kUserColumn), player->user_name());
    m_list->SetItemText(row, m_list->FindColumn(kLastColumn),
                        amount_text(m_scores.last_silver[c], m_scores.last_points[c]));
    m_list->SetItemText(row, m_list->FindColumn(kTotalColumn),
                        amount_text(m_scores.total_silver[c], m_scores.total_points[c]));
}

void CGameAdvertView::OnGameEntered(platform::Message& message)
{
    client::CGameApp* app = GetGameApp();
    // In other cases m_scores is left alone, which means zeros in a new pane.
    if (app && (app->HasTableData() || app->IsLookOn()))
        TakeGameDataScores();
    // Comes before the list test, so the advert page gets the message even when there is no list.
    OnUrlMessage(message);
    if (!m_list)
        return;
    BuildScoreColumns();
    m_list->DeleteAllItems();
    for (int chair = 0; chair < kChairs; ++chair)
        ShowChairRow(chair);
    // Has to follow BuildScoreColumns, because lay_out sets column widths only when it finds four
    // columns.
    lay_out(width(), height());
    ShowMode();
}

void CGameAdvertView::UpdateScores(std::span<const std::uint8_t> result)
{
    // The hand's changes stand in the base part of the result record, which opens it.
    using rules::GameResultRecord;
    // The silver changes take 4 bytes for each of 4 chairs, so the result must reach 16 bytes past
    // their offset. A shorter one is logged and changes no score.
    constexpr std::size_t kChangesEnd = offsetof(GameResultRecord, silver_changes) + 4 * kChairs;
    static_assert(offsetof(rules::QuliResultRecord, mj.card.base) == 0);
    if (result.size() < kChangesEnd) {
        net::Nkb_Log("score pane: result of %zu bytes refused", result.size());
        return;
    }
    GameResultRecord base {};
    // Copied because the bytes need not be aligned for the record. A result shorter than the
    // record leaves the remaining fields zero, and anything beyond the base part is ignored.
    std::memcpy(&base, result.data(), std::min(result.size(), sizeof base));
    for (std::size_t c = 0; c < kChairs; ++c) {
        const std::int32_t points = base.score_changes[c];
        const std::int32_t silver = base.silver_changes[c];
        // The last value is replaced and the total grows: a total of 30 and a change of -8 give
        // last -8 and total 22.
        m_scores.last_points[c] = points;
        m_scores.total_points[c] += points;
        m_scores.last_silver[c] = silver;
        m_scores.total_silver[c] += silver;
    }
    // The sums above are kept even so; the rows are made at game entry.
    if (!m_list || m_list->columnCount() == 0)
        return;
    for (int chair = 0; chair < kChairs; ++chair)
        ShowChairRow(chair);
}

platform::LResult CGameAdvertView::on_message(platform::Message& message)
{
    // Not passed on to the base from here, since OnGameEntered already hands the message to
    // OnUrlMessage.
    if (message.id == client::kPaneGameEntered) {
        OnGameEntered(message);
        return 0;
    }
    return CAdvertView::on_message(message);
}

} // namespace table
