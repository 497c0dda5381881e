#pragma once
// CGameListCtrl: the client's report list. Its columns come from a column layout text, triples
// "title|width|format|" (width in pixels, format 0 left, 1 right, 2 centred; the last '|' may be
// left out; fields beyond the last whole triple are ignored; at most kMaxFields fields are read),
// and cells are found by column title. Rows carry an integer (the user id) and an image index
// into the list's images; a cell written to a column that does not exist (-1) is ignored. The
// header is the standard one: nothing sorts the list; the user may drag its dividers, and the widths
// the user gives stand in for the layout text's from then on (until the columns are built again). A
// text wider than its cell, or a cell that the list's right edge cuts, ends in "…" where it stops.
// GUI thread only.

#include <QList>
#include <QPixmap>
#include <QTreeWidget>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace client {

class CGameListCtrl : public QTreeWidget
{
    Q_OBJECT
public:
    static constexpr int kMaxFields = 1024;
    static constexpr std::uint32_t kFullRowSelect = 0x20; // the list-view extended style bit

    explicit CGameListCtrl(QWidget* parent = nullptr);
    ~CGameListCtrl() override;

    void SetColumnSpec(std::string_view text) { m_column_spec = std::string(text); }
    const std::string& ColumnSpec() const { return m_column_spec; }
    // Deletes every column and inserts one per whole triple of the layout text.
    void BuildColumns();
    // The columns at their given widths (the layout text's, or the user's once a divider has been
    // dragged), or, when the first `leading` of those are wider together than `width`, every column
    // narrowed in the same proportion so that those fit.
    void FitLeadingColumns(int leading, int width);
    // The first column of the layout text whose title equals `name` without regard to ASCII
    // case; -1 when none does. It reads the layout text, not the list.
    int FindColumn(std::string_view name) const;
    void AddExtendedStyle(std::uint32_t bits);
    std::uint32_t ExtendedStyle() const { return m_extended_style; }
    // Unselects every row; returns the row count.
    int ClearSelection();
    // The first row whose item data equals `data`, else -1.
    int FindItemByData(std::intptr_t data) const;

    // Rows, as the report list offers them. Texts are GBK.
    int GetItemCount() const { return topLevelItemCount(); }
    // Inserts a row before `row` (clamped to the count); image -1 for none. Returns its index.
    int InsertItem(int row, std::string_view text, int image);
    bool DeleteItem(int row);
    void DeleteAllItems();
    bool SetItemText(int row, int column, std::string_view text);
    std::string GetItemText(int row, int column) const;
    bool SetItemData(int row, std::intptr_t data);
    std::intptr_t GetItemData(int row) const;
    int GetItemImage(int row) const;
    // The pictures that rows' image indexes name, drawn at their size.
    void SetImageList(const QList<QPixmap>& images);
    const QList<QPixmap>& ImageList() const { return m_images; }
    // The row under a point of the viewport, -1 on empty space.
    int HitTest(const QPoint& viewport_point) const;
    // The row with the focus (the current row), -1 when none.
    int FocusedRow() const;
    // The rows selected, in row order.
    std::vector<int> SelectedRows() const;

private:
    void show_image(QTreeWidgetItem& item, int image);
    // Every column at its width in `widths` (0 for those past its end).
    void resize_columns(const std::vector<int>& widths);

    std::string m_column_spec;
    std::vector<int> m_given_widths; // what the columns return to when the list has room
    bool m_resizing { false };       // the list sets its columns' widths itself
    std::uint32_t m_extended_style { 0 };
    QList<QPixmap> m_images;
};

} // namespace client
