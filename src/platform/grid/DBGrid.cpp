/*
 * Shows a query's rows in a table view and keeps the query on the grid's current row. When the
 * data source opens or closes, the columns are bound to the fields and the rows are read through
 * GridModel in batches. A change of the current row reaches PositionDataSet, which sets the
 * query's record number; m_syncing holds that back while the grid itself refreshes or moves the
 * current cell. Sorting reorders rows in the model only, so a grid row must go through
 * m_model->Source to find its record.
 */
#include "platform/grid/DBGrid.h"

#include "platform/db/Query.h"
#include "platform/format/Format.h"
#include "platform/forms/Cursor.h"
#include "platform/forms/Dispatch.h"
#include "platform/grid/DataSource.h"
#include "platform/grid/GridDelegate.h"
#include "platform/grid/GridFooter.h"
#include "platform/grid/GridModel.h"
#include "platform/grid/GridSort.h"
#include "platform/grid/RowIndicator.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QResizeEvent>
#include <QScrollBar>

#include <algorithm>
#include <stdexcept>

namespace orvex::grid {

// ---------------------------------------------------------------------- grid

namespace {

// Ctrl+End goes to the last row of the result, not of the rows read so
// far: the rest is read first, under the hourglass, then the view moves.
class LastRowOfTheResult : public QObject {
public:
    // The grid is the parent, so the filter is destroyed with it.
    explicit LastRowOfTheResult(TDBGrid* grid)
        : QObject(grid)
        , m_grid(grid)
    {
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(e);
            if (key->key() == Qt::Key_End && (key->modifiers() & Qt::ControlModifier)) {
                const forms::TWaitCursor wait;
                forms::Dispatch(m_grid, [this] { m_grid->FetchAll(); });
            }
        }
        // The key is passed on, so the view makes the move itself, now with the full result
        // loaded.
        return false;
    }

private:
    TDBGrid* m_grid;
};

} // namespace

TDBGrid::TDBGrid(QWidget* Parent)
    : TControlOf(Parent)
    , m_model(new GridModel(this))
    , m_footer(new GridFooter(this))
{
    // The indicator must be in place before the vertical header settings below, since they apply
    // to whichever header the view holds at that moment.
    setVerticalHeader(new RowIndicator(this));
    setModel(m_model);
    setItemDelegate(new GridDelegate(this));
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setTabKeyNavigation(true);
    setWordWrap(false);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setMouseTracking(true); // titles light up under the mouse
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    verticalHeader()->setFixedWidth(12);
    m_footer->hide();

    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        if (section < 0 || section >= ColumnCount())
            return;
        TColumn* column = m_columns[size_t(section)].get();
        forms::Dispatch(this, [&] {
            // The sort comes before the event, so a title click handler already finds the grid in
            // its new order.
            if (m_sortOnTitleClick)
                TitleSort(section, QGuiApplication::keyboardModifiers());
            forms::Fire(OnTitleClick, *column);
        });
    });
    connect(this, &QAbstractItemView::doubleClicked, this,
            [this] { forms::Dispatch(this, [&] { forms::Fire(OnDblClick, this); }); });
    installEventFilter(new LastRowOfTheResult(this));
}

TDBGrid::~TDBGrid()
{
    // The model asks the columns while it goes.
    setModel(nullptr);
}

void TDBGrid::SetDataSource(TDataSource* DataSource)
{
    // Cuts all connections from the old source, so that its later signals no longer reach this
    // grid.
    if (m_dataSource)
        disconnect(m_dataSource, nullptr, this, nullptr);
    m_dataSource = DataSource;
    if (DataSource) {
        connect(DataSource, &TDataSource::opened, this, &TDBGrid::DataSetOpened);
        connect(DataSource, &TDataSource::closed, this, &TDBGrid::DataSetClosed);
        connect(DataSource, &TDataSource::edited, this, [this] {
            m_model->EditsChanged();
            UpdateFooter();
        });
        connect(DataSource, &QObject::destroyed, this, &TDBGrid::DataSetClosed);
    }
    // The signals tell only of later changes; a query that is already open or closed is taken over
    // here.
    if (DataSet() && DataSet()->Active())
        DataSetOpened();
    else
        DataSetClosed();
}

db::Query* TDBGrid::DataSet() const { return m_dataSource ? m_dataSource->DataSet() : nullptr; }

TColumn& TDBGrid::Columns(int Index) const
{
    if (Index < 0 || Index >= ColumnCount())
        throw std::out_of_range("Grid index out of range");
    return *m_columns[size_t(Index)];
}

TColumn* TDBGrid::FindColumn(const QString& FieldName) const
{
    for (const auto& c : m_columns)
        if (c->m_fieldName.compare(FieldName, Qt::CaseInsensitive) == 0)
            return c.get();
    return nullptr;
}

TColumn& TDBGrid::AddColumn(const QString& FieldName)
{
    // The first column added by hand drops the columns made from the fields; later ones are
    // appended to those added before.
    if (!m_ownColumns)
        m_columns.clear(); // those made from the fields
    m_ownColumns = true;
    // ColumnCount() is read before the column goes in, so it equals the new column's position: 0
    // for the first, 1 for the second.
    m_columns.push_back(std::unique_ptr<TColumn>(new TColumn(this, ColumnCount())));
    m_columns.back()->m_fieldName = FieldName;
    BindColumns();
    return *m_columns.back();
}

void TDBGrid::ClearColumns()
{
    // The sort is held as a column index, which would point at nothing, or at another column, once
    // the columns are replaced.
    ClearSort();
    m_ownColumns = false;
    m_columns.clear();
    BindColumns();
}

// Brings columns, model and view into line with the query. Without columns of its own, the grid
// makes one for each field of an open query. The current row is noted before the model is
// refreshed and set again afterwards if it still exists, with m_syncing on so that the query is
// not moved meanwhile.
void TDBGrid::BindColumns(Rows rows, bool fitWidths)
{
    const db::Query* q = DataSet();
    const bool open = q && q->Active();
    const int row = Row();
    if (!m_ownColumns) {
        m_columns.clear();
        if (open) {
            for (int f = 0; f < q->FieldCount(); ++f) {
                m_columns.push_back(std::unique_ptr<TColumn>(new TColumn(this, f)));
                m_columns.back()->m_fieldName = q->Fields(f).FieldName();
            }
        }
    }
    for (const auto& c : m_columns) {
        // A column whose name the query does not have gets -1 and stays in the grid without a
        // field.
        const db::Field* f = open && !c->m_fieldName.isEmpty() ? q->FindField(c->m_fieldName) : nullptr;
        c->m_fieldIndex = f ? f->Index() : -1;
    }
    m_syncing = true;
    m_model->Refresh(rows);
    for (const auto& c : m_columns)
        ApplyColumn(*c);
    if (row >= 0 && row < RowCount())
        setCurrentIndex(m_model->index(row, std::max(0, SelectedIndex())));
    m_syncing = false;
    if (fitWidths)
        ApplyWidths();
    UpdateFooter();
}

void TDBGrid::ColumnChanged(TColumn& column)
{
    ApplyColumn(column);
    // The current cell must not stay in a hidden column, so it moves to the first visible one in
    // the same row.
    if (!column.m_visible && currentIndex().isValid() && currentIndex().column() == column.m_index) {
        m_syncing = true; // the row stays
        setCurrentIndex(m_model->index(currentIndex().row(), FirstVisibleColumn()));
        m_syncing = false;
    }
    emit m_model->headerDataChanged(Qt::Horizontal, column.m_index, column.m_index);
    UpdateFooter();
}

void TDBGrid::ApplyColumn(TColumn& column)
{
    horizontalHeader()->setSectionHidden(column.m_index, !column.m_visible);
    // With automatic widths the header shares out the space, so a stored width is not applied
    // here.
    if (column.m_width >= 0 && !m_autoWidth)
        setColumnWidth(column.m_index, column.m_width);
}

// Takes the larger of the title's width plus 16 and the widest text among the first screen of rows
// plus 10, then limits it to 20 to 400. A title of 40 and a widest text of 120 give 56 and 130, so
// 130. The column's minimum raises both limits: at 500 the result is exactly 500, and the lower
// limit never exceeds the upper one, as std::clamp requires.
int TDBGrid::FittedWidth(const TColumn& column) const
{
    QFont titleFont = horizontalHeader()->font();
    int w = QFontMetrics(titleFont).horizontalAdvance(column.Title()) + 16;
    // A tick column shows a box, so no cell text is measured.
    if (column.CheckBox())
        w = std::max(w, 24);
    else {
        const QFontMetrics fm(font());
        const int rows = std::min(RowCount(), RowsOnScreen());
        for (int r = 0; r < rows; ++r)
            w = std::max(w, fm.horizontalAdvance(m_model->Text(r, column.m_index)) + 10);
    }
    return std::clamp(w, std::max(column.m_minWidth, 20), std::max(column.m_minWidth, 400));
}

// Rows that the grid shows at its present height: at least a screen of a
// usual lookup before it was ever laid out, never more than one fetch.
int TDBGrid::RowsOnScreen() const
{
    // At least 1, because the height is divided by it.
    const int rowHeight = std::max(1, verticalHeader()->defaultSectionSize());
    // The added 1 counts a row that is only partly in view: a height of 410 with rows of 20 gives
    // 21 before the limits apply.
    return std::min(FetchBatch, std::max(MinRowsOnScreen, height() / rowHeight + 1));
}

void TDBGrid::ApplyWidths()
{
    // A tick column given a width keeps it when the others share the grid.
    const auto keepsItsWidth = [](const TColumn& c) { return c.m_checkBox && c.m_width >= 0; };
    if (m_autoWidth) {
        horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
        for (const auto& c : m_columns) {
            if (c->m_minWidth > 0)
                horizontalHeader()->setMinimumSectionSize(
                    std::min(horizontalHeader()->minimumSectionSize(), c->m_minWidth));
            // A fixed section is left out of the stretching, so the other columns share what
            // remains.
            if (keepsItsWidth(*c)) {
                horizontalHeader()->setSectionResizeMode(c->m_index, QHeaderView::Fixed);
                horizontalHeader()->resizeSection(c->m_index, c->m_width);
            }
        }
        return;
    }
    // Ends the stretched and fixed modes that automatic widths may have left on the sections.
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // A fitted width is applied but not stored: m_width stays negative, so the column is fitted
    // afresh at the next opening.
    for (const auto& c : m_columns)
        setColumnWidth(c->m_index, c->m_width >= 0 ? c->m_width : FittedWidth(*c));
}

// Unlike ApplyWidths, this stores the fitted width in the column, so a column that is kept has the
// same width at the next opening. Automatic widths are switched off first, as they would override
// it.
void TDBGrid::ApplyBestFit()
{
    m_autoWidth = false;
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    for (const auto& c : m_columns) {
        // A tick column given a width keeps it.
        if (!(c->m_checkBox && c->m_width >= 0))
            c->m_width = FittedWidth(*c);
        setColumnWidth(c->m_index, c->m_width);
    }
}

void TDBGrid::SetAutoWidth(bool AutoWidth)
{
    m_autoWidth = AutoWidth;
    ApplyWidths();
}

void TDBGrid::DataSetOpened()
{
    // Only raises the number of rows the query keeps; a larger number set on the query stays.
    if (db::Query* q = DataSet())
        q->SetKeptRows(std::max(q->KeptRows(), KeptRows));
    // Widths are fitted once the first rows are in.
    BindColumns(Rows::Coming, false);
    // The first screen comes at once, so that the rows are there for the
    // code that runs right after the opening; the view asks for more. A
    // sorted grid sorts every row of the new result.
    m_syncing = true;
    const bool ok = forms::Dispatch(this, [&] {
        m_model->Fetch(FetchBatch);
        if (m_sortColumn >= 0) {
            m_model->FetchAll();
            m_model->SetOrder(SortedOrder());
        }
    });
    // The first row becomes current while m_syncing is still on, so currentChanged does not move
    // the query. That is done once below, after the flag is off, and only if Dispatch returned
    // true.
    if (RowCount() > 0)
        setCurrentIndex(m_model->index(0, FirstVisibleColumn()));
    m_syncing = false;
    if (ok)
        PositionDataSet();
    ApplyWidths();
}

void TDBGrid::DataSetClosed()
{
    // Columns made from the fields go away with the closed query, because BindColumns clears them
    // and makes no new ones. The grid's own columns stay and only lose their field below.
    if (!m_ownColumns) {
        BindColumns(Rows::None);
        return;
    }
    m_syncing = true;
    m_model->Refresh(Rows::None);
    m_syncing = false;
    for (const auto& c : m_columns)
        c->m_fieldIndex = -1;
    UpdateFooter();
}

int TDBGrid::RowCount() const { return int(m_model->rows.size()); }

int TDBGrid::Row() const
{
    const QModelIndex i = currentIndex();
    return i.isValid() ? i.row() : -1;
}

void TDBGrid::SetRow(int Row)
{
    // Reads on in batches until the row exists or the result ends. With batches of 100, asking for
    // row 250 of an empty grid takes three. A row beyond the end leaves the current row alone,
    // though everything has then been read.
    while (Row >= RowCount() && m_model->canFetchMore({}))
        m_model->Fetch(FetchBatch);
    if (Row < 0 || Row >= RowCount())
        return;
    setCurrentIndex(m_model->index(Row, std::max(0, SelectedIndex())));
    PositionDataSet(); // also when the row stays and the query moved
}

// Gives 0 when no column is visible, so callers get an index and not a sign of failure.
int TDBGrid::FirstVisibleColumn() const
{
    for (const auto& c : m_columns)
        if (c->m_visible)
            return c->m_index;
    return 0;
}

// Gives 0 also when there is no current cell; only Row() tells that case apart, with -1.
int TDBGrid::SelectedIndex() const
{
    const QModelIndex i = currentIndex();
    return i.isValid() ? i.column() : 0;
}

void TDBGrid::SetSelectedIndex(int Column)
{
    if (Column < 0 || Column >= ColumnCount())
        return;
    if (Row() >= 0)
        setCurrentIndex(m_model->index(Row(), Column));
}

void TDBGrid::FetchAll()
{
    m_model->FetchAll();
    // Puts the query back on the current row in case the reading moved it.
    PositionDataSet();
}

void TDBGrid::SetSortOnTitleClick(bool Sort)
{
    m_sortOnTitleClick = Sort;
    if (!Sort)
        ClearSort();
}

void TDBGrid::SortBy(int Column, Qt::SortOrder Order)
{
    if (Column < 0 || Column >= ColumnCount())
        throw std::out_of_range("Grid index out of range");
    // Set before the rows are ordered, because SortedOrder reads both members. They also stay in
    // force after this call: DataSetOpened sorts the next result by them.
    m_sortColumn = Column;
    m_sortOrder = Order;
    // The title shows an arrow up for ascending, down for descending; Qt's
    // header draws its arrows the other way round for a sort order.
    horizontalHeader()->setSortIndicator(Column,
                                         Order == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder);
    horizontalHeader()->setSortIndicatorShown(true);
    forms::TWaitCursor wait; // the rest of the result is read
    FetchAll();
    m_model->SetOrder(SortedOrder());
    // After reordering, the current grid row may stand for another record, so the query is set
    // again.
    PositionDataSet();
}

void TDBGrid::ClearSort()
{
    m_sortColumn = -1;
    horizontalHeader()->setSortIndicatorShown(false);
    // An empty order stands for the result's own order; if it is empty already, neither the model
    // nor the query needs touching.
    if (!m_model->order.empty()) {
        m_model->SetOrder({});
        PositionDataSet();
    }
}

// Repeated clicks on one title alternate: ascending, descending, ascending. Another title starts
// with ascending, and Ctrl on any title removes the sort.
void TDBGrid::TitleSort(int Column, Qt::KeyboardModifiers Modifiers)
{
    if (Modifiers & Qt::ControlModifier)
        ClearSort();
    else if (Column == m_sortColumn && m_sortOrder == Qt::AscendingOrder)
        SortBy(Column, Qt::DescendingOrder);
    else
        SortBy(Column, Qt::AscendingOrder);
}

// Covers only the rows loaded so far, so both callers read the whole result first. m_sortColumn
// must be a valid column here.
std::vector<int> TDBGrid::SortedOrder() const
{
    std::vector<db::Value> values;
    values.reserve(m_model->rows.size());
    for (int r = 0; r < int(m_model->rows.size()); ++r)
        values.push_back(m_model->SourceValue(r, m_sortColumn));
    const QCollator collator(locale());
    return SortedRows(values, m_sortOrder, collator);
}

QString TDBGrid::CellText(int Row, int Column) const { return m_model->Text(Row, Column); }

db::Value TDBGrid::CellValue(int Row, int Column) const { return m_model->Value(Row, Column); }

// Writes through the query: moves it to the cell's record, sets the cached value, then returns it
// to the current row. Row is a grid row, so Source translates it first; in an unsorted grid, row 4
// is record 5. The row must already be loaded, as nothing more is read here.
void TDBGrid::SetCellValue(int Row, int Column, const db::Value& Value)
{
    db::Query* q = DataSet();
    if (!q || !q->Active() || Row < 0 || Row >= RowCount())
        throw std::out_of_range("Grid index out of range");
    // Checked before the query is moved, so a column without a field leaves the query where it
    // was.
    const int f = m_model->FieldOf(Column);
    if (f < 0)
        throw std::invalid_argument("The grid column has no field");
    q->setRecNo(m_model->Source(Row) + 1);
    q->Fields(f).SetCachedValue(Value);
    PositionDataSet();
}

bool TDBGrid::RowSelect() const { return selectionBehavior() == QAbstractItemView::SelectRows; }

void TDBGrid::SetRowSelect(bool RowSelect)
{
    setSelectionBehavior(RowSelect ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
}

bool TDBGrid::FooterVisible() const { return !m_footer->isHidden(); }

void TDBGrid::SetFooterVisible(bool Visible)
{
    m_footer->setVisible(Visible);
    UpdateFooter();
    // The margin kept for the footer depends on whether it is hidden, so the layout has to be
    // worked out again.
    updateGeometries();
}

QString TDBGrid::FooterText(int Column) const
{
    return Column >= 0 && Column < m_footer->texts.size() ? m_footer->texts[Column] : QString();
}

void TDBGrid::UpdateFooter()
{
    QStringList texts;
    db::Query* q = DataSet();
    for (const auto& c : m_columns) {
        // A column without a count, or with no open query, still adds an empty text, so that
        // positions in the list match column indexes.
        QString text;
        if (c->m_footerKind == TSummaryKind::Count && q && q->Active()) {
            forms::Dispatch(this, [&] {
                text = format::FormatFloat(c->m_footerFormat, double(q->RecordCount()), format::ProcessSettings());
            });
        }
        texts << text;
    }
    m_footer->texts = texts;
    m_footer->update();
}

void TDBGrid::updateGeometries()
{
    const int h = m_footer->isHidden() ? 0 : fontMetrics().height() + 6;
    setViewportMargins(verticalHeader()->isHidden() ? 0 : verticalHeader()->width(),
                       horizontalHeader()->isHidden() ? 0 : horizontalHeader()->height(), 0, h);
    QTableView::updateGeometries();
    if (h > 0) {
        const QRect vg = viewport()->geometry();
        // QRect::bottom() is the last pixel row inside the rectangle: a viewport from 20 with
        // height 100 ends at 119, and the footer starts at 120. It reaches left by the width of
        // the vertical header.
        m_footer->setGeometry(vg.left() - verticalHeader()->width(), vg.bottom() + 1,
                              vg.width() + verticalHeader()->width(), h);
    }
}

void TDBGrid::resizeEvent(QResizeEvent* event)
{
    QTableView::resizeEvent(event);
    updateGeometries();
}

void TDBGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    // Moving sideways within a row changes neither the row header nor the query's record, so only
    // a new row is handled.
    if (current.row() != previous.row()) {
        emit m_model->headerDataChanged(Qt::Vertical, 0, std::max(0, RowCount() - 1));
        PositionDataSet();
    }
}

// The query follows the grid's current row.
void TDBGrid::PositionDataSet()
{
    db::Query* q = DataSet();
    const int row = Row();
    // Does nothing while the grid or the query is being moved from here, which is why callers that
    // set m_syncing position the query themselves once they have cleared it.
    if (m_syncing || !q || !q->Active() || row < 0)
        return;
    // Record numbers start at 1, source rows at 0.
    const int recNo = m_model->Source(row) + 1;
    // A query already on the record is left alone, unless it reports its end while the row is not
    // the last one loaded. With 50 rows, record 20 at Eof is set again, but record 50 at Eof
    // stays.
    if (q->RecNo() == recNo && !(q->Eof() && recNo < RowCount()))
        return;
    // Keeps a change of the current row during the move from starting a second one.
    m_syncing = true;
    forms::Dispatch(this, [&] { q->setRecNo(recNo); });
    m_syncing = false;
}

} // namespace orvex::grid
