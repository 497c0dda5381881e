/*
 * Builds a report list on QTreeWidget: each row is a top-level item that keeps its integer and
 * image index under item roles of column 0. SetColumnSpec only stores the layout text;
 * BuildColumns turns it into header sections, and it should run before rows are inserted, because
 * a new row copies its alignments from the header. Widths exist twice: m_given_widths holds what
 * the columns return to, the header holds what shows now. m_resizing marks the list's own resizes,
 * so that the sectionResized handler records only the others. The getters answer 0, -1 or empty
 * text for a row that does not exist.
 */
#include "client/controls/CGameListCtrl.h"

#include "client/core/TextHelpers.h"
#include "platform/Gbk.h"
#include "platform/qt/GbkQt.h"

#include <QHeaderView>
#include <QStyledItemDelegate>
#include <algorithm>
#include <vector>

namespace client {

namespace {

constexpr int kDataRole = Qt::UserRole;
constexpr int kImageRole = Qt::UserRole + 1;

struct ColumnTriple
{
    std::string title;
    int width { 0 };
    int format { 0 };
};

// The whole triples of a layout text.
std::vector<ColumnTriple> parse_spec(const std::string& spec)
{
    // SplitBars takes a plain char pointer, so it gets a local terminated copy and the caller's
    // layout text stays as it is.
    std::vector<char> text(spec.begin(), spec.end());
    text.push_back('\0');
    std::vector<char*> fields(CGameListCtrl::kMaxFields, nullptr);
    const int count = SplitBars(text.data(), fields.data(), CGameListCtrl::kMaxFields, nullptr);
    std::vector<ColumnTriple> columns;
    // Needs all three fields of a triple: with 7 fields the loop takes those at 0 and 3, and field
    // 6 is dropped.
    for (int i = 0; i + 2 < count; i += 3)
        columns.push_back({ fields[static_cast<std::size_t>(i)],
                            ParseLeadingInt(fields[static_cast<std::size_t>(i + 1)]),
                            ParseLeadingInt(fields[static_cast<std::size_t>(i + 2)]) });
    return columns;
}

Qt::Alignment alignment_of(int format)
{
    switch (format) {
    case 1:
        return Qt::AlignRight | Qt::AlignVCenter;
    case 2:
        return Qt::AlignHCenter | Qt::AlignVCenter;
    default:
        return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

// A cell that runs past the list's right edge (a pane narrower than the columns) is drawn in
// the part that shows, so its text is elided there ("9000…") instead of being cut through a
// character; scrolled into view, the whole cell shows again.
class VisiblePartDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Works on a copy of the option and narrows only its rectangle. With the viewport's right edge
    // at 199, a cell spanning 150 to 249 is drawn as 150 to 199, and the base class elides to that
    // width. A cell that starts beyond the edge is left alone, since clipping it would give a
    // negative width.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem shown = option;
        if (const auto* view = qobject_cast<const QAbstractItemView*>(option.widget)) {
            const int right_edge = view->viewport()->rect().right();
            if (shown.rect.right() > right_edge && shown.rect.left() <= right_edge)
                shown.rect.setRight(right_edge);
        }
        QStyledItemDelegate::paint(painter, shown, index);
    }
};

} // namespace

CGameListCtrl::CGameListCtrl(QWidget* parent) : QTreeWidget(parent)
{
    // The view does not take ownership of a delegate; the parent given here is what deletes it.
    setItemDelegate(new VisiblePartDelegate(this));
    setTextElideMode(Qt::ElideRight);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setSortingEnabled(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    header()->setSectionsMovable(false);
    // A stretched last section would take up the spare room and override the width given to that
    // column.
    header()->setStretchLastSection(false);
    setColumnCount(0);
    // A divider the user drags: every column's width as it stands is what the list keeps.
    connect(header(), &QHeaderView::sectionResized, this, [this] {
        // Resizes made by the list raise this signal too. Without this test, resize_columns called
        // with m_given_widths would have that vector cleared and refilled while still reading from
        // it, and narrowed widths would replace the given ones.
        if (m_resizing)
            return;
        m_given_widths.clear();
        for (int i = 0; i < columnCount(); ++i)
            m_given_widths.push_back(header()->sectionSize(i));
    });
}

CGameListCtrl::~CGameListCtrl() = default;

void CGameListCtrl::BuildColumns()
{
    const std::vector<ColumnTriple> columns = parse_spec(m_column_spec);
    // Changing the column count can resize sections, and those passing widths must not be recorded
    // as given ones.
    m_resizing = true;
    setColumnCount(static_cast<int>(columns.size()));
    QStringList titles;
    for (const ColumnTriple& column : columns)
        titles.append(gbk::to_qstring(column.title));
    setHeaderLabels(titles);
    m_given_widths.clear();
    for (int i = 0; i < static_cast<int>(columns.size()); ++i) {
        // A negative width in the layout text becomes 0, as a header section cannot be narrower
        // than that.
        m_given_widths.push_back(std::max(0, columns[static_cast<std::size_t>(i)].width));
        headerItem()->setTextAlignment(i, alignment_of(columns[static_cast<std::size_t>(i)].format));
    }
    m_resizing = false;
    resize_columns(m_given_widths);
}

void CGameListCtrl::resize_columns(const std::vector<int>& widths)
{
    m_resizing = true;
    for (int i = 0; i < columnCount(); ++i)
        header()->resizeSection(i, i < static_cast<int>(widths.size()) ? widths[static_cast<std::size_t>(i)]
                                                                       : 0);
    m_resizing = false;
}

// Scales from m_given_widths and not from the widths on show, so repeated calls do not shrink the
// columns further. With given widths 100, 60 and 40, leading 2 and width 80, wanted is 160 and the
// columns become 50, 30 and 20. Division truncates, so the leading columns never add up to more
// than the width. A width of 0 or less restores the given widths.
void CGameListCtrl::FitLeadingColumns(int leading, int width)
{
    const int count = std::min(static_cast<int>(m_given_widths.size()), columnCount());
    long wanted = 0;
    for (int i = 0; i < std::min(leading, count); ++i)
        wanted += m_given_widths[static_cast<std::size_t>(i)];
    if (width <= 0 || wanted <= width) {
        resize_columns(m_given_widths);
        return;
    }
    std::vector<int> narrowed;
    for (int i = 0; i < count; ++i)
        narrowed.push_back(static_cast<int>(m_given_widths[static_cast<std::size_t>(i)] * width / wanted));
    resize_columns(narrowed);
}

int CGameListCtrl::FindColumn(std::string_view name) const
{
    // The index fits the list's own columns only once BuildColumns has run on the current layout
    // text.
    const std::vector<ColumnTriple> columns = parse_spec(m_column_spec);
    const std::string wanted = gbk::to_lower(name);
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (gbk::to_lower(columns[i].title) == wanted)
            return static_cast<int>(i);
    return -1;
}

void CGameListCtrl::AddExtendedStyle(std::uint32_t bits)
{
    // Bits only accumulate, so once kFullRowSelect is in, selection stays by whole rows.
    m_extended_style |= bits;
    if (m_extended_style & kFullRowSelect)
        setSelectionBehavior(QAbstractItemView::SelectRows);
}

int CGameListCtrl::ClearSelection()
{
    // Qt leaves the current item in place here, so FocusedRow can still answer a row after this.
    clearSelection();
    return GetItemCount();
}

int CGameListCtrl::FindItemByData(std::intptr_t data) const
{
    // Rows start with data 0, so a search for 0 finds the first row whose data was never set.
    for (int row = 0; row < GetItemCount(); ++row)
        if (GetItemData(row) == data)
            return row;
    return -1;
}

void CGameListCtrl::show_image(QTreeWidgetItem& item, int image)
{
    // The index is stored even when no picture matches it yet; SetImageList reads it back and
    // shows the icon once the list is long enough.
    item.setData(0, kImageRole, image);
    if (image >= 0 && image < m_images.size())
        item.setIcon(0, QIcon(m_images[image]));
    else
        item.setIcon(0, QIcon());
}

int CGameListCtrl::InsertItem(int row, std::string_view text, int image)
{
    // In a list of 3 rows, -5 inserts at 0 and 99 appends at 3, so the returned index can differ
    // from the one asked for.
    row = std::clamp(row, 0, GetItemCount());
    auto* item = new QTreeWidgetItem;
    item->setText(0, gbk::to_qstring(text));
    item->setData(0, kDataRole, QVariant::fromValue<qint64>(0));
    // Alignment is held per item, so columns rebuilt later do not realign rows that are already in
    // the list.
    for (int column = 0; column < columnCount(); ++column)
        item->setTextAlignment(column, Qt::Alignment(headerItem()->textAlignment(column)));
    show_image(*item, image);
    insertTopLevelItem(row, item);
    return row;
}

bool CGameListCtrl::DeleteItem(int row)
{
    if (row < 0 || row >= GetItemCount())
        return false;
    // Taking the item out hands its ownership to the caller, so it has to be deleted here.
    delete takeTopLevelItem(row);
    return true;
}

void CGameListCtrl::DeleteAllItems()
{
    clear();
}

bool CGameListCtrl::SetItemText(int row, int column, std::string_view text)
{
    QTreeWidgetItem* item = topLevelItem(row);
    // This is where the -1 of FindColumn ends up when a title is missing: nothing is written.
    if (!item || column < 0 || column >= columnCount())
        return false;
    item->setText(column, gbk::to_qstring(text));
    return true;
}

std::string CGameListCtrl::GetItemText(int row, int column) const
{
    const QTreeWidgetItem* item = topLevelItem(row);
    if (!item || column < 0 || column >= columnCount())
        return {};
    return gbk::from_qstring(item->text(column));
}

bool CGameListCtrl::SetItemData(int row, std::intptr_t data)
{
    QTreeWidgetItem* item = topLevelItem(row);
    if (!item)
        return false;
    item->setData(0, kDataRole, QVariant::fromValue<qint64>(data));
    return true;
}

std::intptr_t CGameListCtrl::GetItemData(int row) const
{
    const QTreeWidgetItem* item = topLevelItem(row);
    // A result of 0 can mean a missing row as well as a row whose data is 0.
    return item ? static_cast<std::intptr_t>(item->data(0, kDataRole).toLongLong()) : 0;
}

int CGameListCtrl::GetItemImage(int row) const
{
    const QTreeWidgetItem* item = topLevelItem(row);
    return item ? item->data(0, kImageRole).toInt() : -1;
}

void CGameListCtrl::SetImageList(const QList<QPixmap>& images)
{
    m_images = images;
    if (!images.isEmpty())
        setIconSize(images.front().size());
    // Runs after m_images is replaced, because show_image looks the pictures up there. An empty
    // list removes the icons but keeps the icon size.
    for (int row = 0; row < GetItemCount(); ++row)
        show_image(*topLevelItem(row), GetItemImage(row));
}

int CGameListCtrl::HitTest(const QPoint& viewport_point) const
{
    const QTreeWidgetItem* item = itemAt(viewport_point);
    return item ? indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(item)) : -1;
}

int CGameListCtrl::FocusedRow() const
{
    const QTreeWidgetItem* item = currentItem();
    return item ? indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(item)) : -1;
}

std::vector<int> CGameListCtrl::SelectedRows() const
{
    std::vector<int> rows;
    for (int row = 0; row < GetItemCount(); ++row)
        if (topLevelItem(row)->isSelected())
            rows.push_back(row);
    return rows;
}

} // namespace client
