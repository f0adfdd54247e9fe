#pragma once
// A read-only data grid over a query, through a data source. Rows are
// fetched as the grid shows them: opening a query of a million rows reads
// one screen. The grid's current row is the query's current record: moving
// in the grid moves the query. The query keeps the last rows it read
// (KeptRows), so moving back over them runs nothing again; further back,
// an engine that reads forward only runs the statement again.
//
// Columns: with none added, the grid makes one per field at every opening
// (title = the field's display label, width fitted to the title and the
// rows of the first screen). Added columns are kept and bound to their
// fields by name at every opening; a column whose field is missing stays
// empty. A column can be hidden, be a check box over a field (ticked /
// unticked values, edited in the query's cache only), carry a footer
// summary, and have its title aligned. Events: double-click on a cell,
// click on a column title, key events of the control, and per-cell
// colours.

#include "platform/db/Value.h"
#include "platform/forms/Controls.h"
#include "platform/grid/Column.h"
#include "platform/grid/DataSource.h"

#include <QColor>
#include <QPointer>
#include <QTableView>

#include <functional>
#include <memory>
#include <vector>

namespace orvex::db {
class Field;
class Query;
} // namespace orvex::db

namespace orvex::grid {

class TDBGrid;
class GridModel;
class GridFooter;

// Colours of one cell, as the grid would draw it; a handler may change them.
struct TCellColors {
    QColor Text;
    QColor Background;
};
using TDrawCellEvent =
    std::function<void(TDBGrid* Sender, int Row, TColumn& Column, bool Selected, TCellColors& Colors)>;
using TTitleClickEvent = std::function<void(TColumn& Column)>;

class TDBGrid : public forms::TControlOf<QTableView> {
    Q_OBJECT
public:
    explicit TDBGrid(QWidget* Parent = nullptr);
    ~TDBGrid() override;

    TDataSource* DataSource() const { return m_dataSource; }
    void SetDataSource(TDataSource* DataSource);
    // The linked query, or nullptr.
    db::Query* DataSet() const;

    // Columns: see the header's comment.
    int ColumnCount() const { return int(m_columns.size()); }
    TColumn& Columns(int Index) const;
    // The column bound to FieldName (without regard to case), or nullptr.
    TColumn* FindColumn(const QString& FieldName) const;
    // Adds a column of the grid's own; from then on columns are kept.
    TColumn& AddColumn(const QString& FieldName = QString());
    // Removes every column; the next opening makes one per field again.
    void ClearColumns();

    // Rows fetched so far.
    int RowCount() const;
    // The current row (0-based; -1 with no rows) and column.
    int Row() const;
    void SetRow(int Row);
    int SelectedIndex() const;
    void SetSelectedIndex(int Column);
    // Fetches every row (the whole result).
    void FetchAll();

    // Sorting by the grid itself, over every row of the result (all are
    // fetched for it); off unless set. On, a click on a column title sorts
    // by that column ascending, the next click on the same title
    // descending, and so on; a click with Ctrl held goes back to the
    // query's order. The title shows the direction. The sort holds over
    // later openings of the query until cleared; the current row stays on
    // its record. Rows of CellText, CellValue, SetCellValue, Row and SetRow
    // are the grid's rows, as shown; the query's record follows the row.
    bool SortOnTitleClick() const { return m_sortOnTitleClick; }
    void SetSortOnTitleClick(bool Sort);
    void SortBy(int Column, Qt::SortOrder Order);
    void ClearSort();
    // The column the rows are sorted by, -1 when in the query's order.
    int SortColumn() const { return m_sortColumn; }
    Qt::SortOrder SortOrder() const { return m_sortOrder; }

    // The shown text and the value of a fetched row's cell, any column
    // (hidden ones too); a cached edit counts.
    QString CellText(int Row, int Column) const;
    db::Value CellValue(int Row, int Column) const;
    // Sets the value of a check-box column's field in the query's cache.
    void SetCellValue(int Row, int Column, const db::Value& Value);

    // Whole rows selected instead of single cells.
    bool RowSelect() const;
    void SetRowSelect(bool RowSelect);
    // Columns share the width of the grid instead of keeping their own.
    bool AutoWidth() const { return m_autoWidth; }
    void SetAutoWidth(bool AutoWidth);
    // Fits every column to its title and the rows of the first screen.
    void ApplyBestFit();
    bool FooterVisible() const;
    void SetFooterVisible(bool Visible);
    // The footer text under a column ("" when it has no summary).
    QString FooterText(int Column) const;

    forms::TNotifyEvent OnDblClick;
    TTitleClickEvent OnTitleClick;
    TDrawCellEvent OnDrawCell;

    // Rows read from the query in one step as the grid scrolls.
    static constexpr int FetchBatch = 64;
    // Rows the query keeps a copy of (the last read), so that moving the
    // current row back over them does not run its statement again.
    static constexpr int KeptRows = 1024;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void updateGeometries() override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    friend class TColumn;
    friend class GridModel;
    friend class GridDelegate;
    void DataSetOpened();
    void DataSetClosed();
    // What happens to the fetched rows when the columns are bound again.
    enum class Rows { Keep, Coming, None };
    void BindColumns(Rows rows = Rows::Keep, bool fitWidths = true);
    void ColumnChanged(TColumn& column);
    void ApplyColumn(TColumn& column);
    void ApplyWidths();
    void UpdateFooter();
    int FittedWidth(const TColumn& column) const;
    static constexpr int MinRowsOnScreen = 20;
    int RowsOnScreen() const;
    int FirstVisibleColumn() const;
    void PositionDataSet();
    void TitleSort(int Column, Qt::KeyboardModifiers Modifiers);
    std::vector<int> SortedOrder() const;

    QPointer<TDataSource> m_dataSource;
    std::vector<std::unique_ptr<TColumn>> m_columns;
    bool m_ownColumns = false;
    bool m_autoWidth = false;
    GridModel* m_model;
    GridFooter* m_footer;
    bool m_syncing = false;
    bool m_sortOnTitleClick = false;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};

} // namespace orvex::grid
