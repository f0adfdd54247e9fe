#include "platform/grid/DBGrid.h"

#include "platform/db/Query.h"
#include "platform/format/Format.h"
#include "platform/forms/Cursor.h"
#include "platform/forms/Dispatch.h"
#include "platform/grid/DataSource.h"
#include "platform/grid/GridSort.h"

#include <QAbstractTableModel>
#include <QCollator>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include <algorithm>
#include <stdexcept>

namespace orvex::grid {

// ------------------------------------------------------------------ the model

// The rows fetched so far, as values and shown texts of every field of the
// query; cached edits of the query are read over them. Rows of the model
// are the grid's rows, in the grid's order; while the grid is sorted they
// map to the query's records through `order`.
class GridModel : public QAbstractTableModel {
public:
    explicit GridModel(TDBGrid* grid)
        : QAbstractTableModel(grid)
        , m_grid(grid)
    {
    }

    struct Row {
        std::vector<db::Value> values;
        QStringList texts;
    };
    std::vector<Row> rows; // in the query's order
    std::vector<int> order; // grid row -> index into rows; empty: the same
    bool exhausted = true;

    // The index into rows (the query's record number less one) of a grid row.
    int Source(int row) const
    {
        return order.empty() || row < 0 || row >= int(order.size()) ? row : order[size_t(row)];
    }
    // The grid row of an index into rows.
    int RowOf(int source) const
    {
        if (order.empty())
            return source;
        const auto at = std::find(order.begin(), order.end(), source);
        return at == order.end() ? -1 : int(at - order.begin());
    }

    // Shows the rows in a new order (empty: the query's), keeping the
    // current row and the selection on their records.
    void SetOrder(std::vector<int> newOrder)
    {
        emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
        const QModelIndexList before = persistentIndexList();
        std::vector<int> sources;
        sources.reserve(size_t(before.size()));
        for (const QModelIndex& i : before)
            sources.push_back(Source(i.row()));
        order = std::move(newOrder);
        QModelIndexList after;
        for (qsizetype k = 0; k < before.size(); ++k)
            after << index(RowOf(sources[size_t(k)]), before[k].column());
        changePersistentIndexList(before, after);
        emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    }

    // The columns may have changed; with rows given, the fetched rows go
    // too (opened: rows to come; closed: none).
    void Refresh(TDBGrid::Rows rowsAfter = TDBGrid::Rows::Keep)
    {
        beginResetModel();
        if (rowsAfter != TDBGrid::Rows::Keep) {
            rows.clear();
            order.clear();
            exhausted = rowsAfter == TDBGrid::Rows::None;
        }
        endResetModel();
    }
    void EditsChanged()
    {
        if (!rows.empty() && columnCount({}) > 0)
            emit dataChanged(index(0, 0), index(int(rows.size()) - 1, columnCount({}) - 1));
    }

    // The field index of a column, -1 when unbound.
    int FieldOf(int column) const
    {
        if (column < 0 || column >= m_grid->ColumnCount())
            return -1;
        return m_grid->Columns(column).m_fieldIndex;
    }
    const db::Value* Edited(int source, int field) const
    {
        const db::Query* q = m_grid->DataSet();
        return q && q->Active() ? q->CachedValue(source + 1, field) : nullptr;
    }
    // Text and value of a grid row's cell.
    QString Text(int row, int column) const
    {
        const int f = FieldOf(column);
        const int s = Source(row);
        if (s < 0 || s >= int(rows.size()) || f < 0 || f >= rows[size_t(s)].texts.size())
            return QString();
        if (const db::Value* e = Edited(s, f))
            return e->isClear() ? QString() : e->toString();
        return rows[size_t(s)].texts[f];
    }
    db::Value Value(int row, int column) const { return SourceValue(Source(row), column); }
    // Value of a cell of a record (index into rows).
    db::Value SourceValue(int source, int column) const
    {
        const int f = FieldOf(column);
        if (source < 0 || source >= int(rows.size()) || f < 0 || size_t(f) >= rows[size_t(source)].values.size())
            return db::Value::Null();
        if (const db::Value* e = Edited(source, f))
            return *e;
        return rows[size_t(source)].values[size_t(f)];
    }

    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : int(rows.size()); }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : m_grid->ColumnCount(); }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid())
            return {};
        const TColumn& column = m_grid->Columns(index.column());
        switch (role) {
        case Qt::DisplayRole:
            return column.CheckBox() ? QVariant() : QVariant(Text(index.row(), index.column()));
        case Qt::CheckStateRole:
            if (!column.CheckBox())
                return {};
            return Text(index.row(), index.column()) == column.ValueChecked() ? Qt::Checked : Qt::Unchecked;
        case Qt::TextAlignmentRole: {
            const db::Value v = Value(index.row(), index.column());
            if (column.CheckBox())
                return QVariant(Qt::AlignCenter);
            return QVariant(v.isNumeric() ? (Qt::AlignRight | Qt::AlignVCenter) : (Qt::AlignLeft | Qt::AlignVCenter));
        }
        default:
            return {};
        }
    }

    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        if (!index.isValid() || role != Qt::CheckStateRole)
            return false;
        const TColumn& column = m_grid->Columns(index.column());
        if (!column.CheckBox() || column.ReadOnly())
            return false;
        const bool checked = value.toInt() == Qt::Checked;
        return forms::Dispatch(m_grid, [&] {
            m_grid->SetCellValue(index.row(), index.column(),
                                 db::Value::fromString(checked ? column.ValueChecked() : column.ValueUnchecked()));
        });
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        if (!index.isValid())
            return Qt::NoItemFlags;
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        const TColumn& column = m_grid->Columns(index.column());
        if (column.CheckBox() && !column.ReadOnly())
            f |= Qt::ItemIsUserCheckable;
        return f;
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Vertical) {
            if (role == Qt::DisplayRole)
                return section == m_grid->Row() ? QStringLiteral("\u25B8") : QString();
            return {};
        }
        if (section < 0 || section >= m_grid->ColumnCount())
            return {};
        const TColumn& column = m_grid->Columns(section);
        if (role == Qt::DisplayRole)
            return column.Title();
        if (role == Qt::TextAlignmentRole)
            return QVariant(column.TitleAlignment());
        return {};
    }

    bool canFetchMore(const QModelIndex& parent) const override
    {
        const db::Query* q = m_grid->DataSet();
        return !parent.isValid() && !exhausted && q && q->Active();
    }

    void fetchMore(const QModelIndex& parent) override
    {
        if (canFetchMore(parent))
            forms::Dispatch(m_grid, [&] { Fetch(TDBGrid::FetchBatch); });
    }

    // Reads up to count rows after those fetched, leaving the query on the
    // last one read, then puts it back on the grid's current row.
    void Fetch(int count)
    {
        db::Query* q = m_grid->DataSet();
        if (exhausted || !q || !q->Active())
            return;
        const int n = int(rows.size());
        std::vector<Row> got;
        struct Done {
            GridModel& m;
            std::vector<Row>& got;
            int n;
            ~Done()
            {
                if (got.empty())
                    return;
                m.beginInsertRows({}, n, n + int(got.size()) - 1);
                std::move(got.begin(), got.end(), std::back_inserter(m.rows));
                if (!m.order.empty()) // rows read later join the end
                    for (int r = n; r < int(m.rows.size()); ++r)
                        m.order.push_back(r);
                m.endInsertRows();
            }
        } done{*this, got, n};
        exhausted = true; // until the rows are read
        if (q->IsEmpty())
            return;
        if (q->RecNo() != n + 1 || (n > 0 && q->Eof()))
            q->setRecNo(n + 1);
        if (q->RecNo() != n + 1)
            return;
        const int fields = q->FieldCount();
        for (int i = 0; i < count; ++i) {
            if (i > 0) {
                if (q->Eof())
                    return;
                q->Next();
                if (q->Eof())
                    return;
            }
            Row row;
            row.values.reserve(size_t(fields));
            row.texts.reserve(fields);
            for (int f = 0; f < fields; ++f) {
                const db::Field& field = q->Fields(f);
                row.values.push_back(field.AsValue());
                row.texts << field.DisplayText();
            }
            got.push_back(std::move(row));
        }
        exhausted = q->Eof();
    }
    void FetchAll()
    {
        // Read in bulk, all but the last of the rows the query keeps would
        // be copied for nothing: it keeps none meanwhile.
        db::Query* q = m_grid->DataSet();
        struct Keep {
            db::Query* q;
            int count;
            ~Keep()
            {
                try {
                    if (q)
                        q->SetKeptRows(count);
                } catch (...) {
                    // The current row is not kept: read again when needed.
                }
            }
        } keep{q, q ? q->KeptRows() : 0};
        if (q)
            q->SetKeptRows(0);
        while (canFetchMore({}))
            Fetch(4096);
    }

private:
    TDBGrid* m_grid;
};

// ---------------------------------------------------------------- the footer

class GridFooter : public QWidget {
public:
    explicit GridFooter(TDBGrid* grid)
        : QWidget(grid)
        , m_grid(grid)
    {
    }
    QStringList texts; // per column

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), palette().button());
        p.setPen(palette().mid().color());
        p.drawLine(0, 0, width(), 0);
        p.setPen(palette().buttonText().color());
        const QHeaderView* h = m_grid->horizontalHeader();
        const int x0 = m_grid->viewport()->x() - x();
        for (int c = 0; c < texts.size() && c < m_grid->ColumnCount(); ++c) {
            if (texts[c].isEmpty() || h->isSectionHidden(c))
                continue;
            const QRect r(x0 + h->sectionViewportPosition(c) + 3, 1, h->sectionSize(c) - 6, height() - 1);
            p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, texts[c]);
        }
    }

private:
    TDBGrid* m_grid;
};

// ------------------------------------------------------------ row indicator

// The row indicator column: its width is fixed, so the view need not ask
// every row's header for its size each time its geometry is updated.
class RowIndicator : public QHeaderView {
public:
    explicit RowIndicator(QWidget* parent)
        : QHeaderView(Qt::Vertical, parent)
    {
    }
    QSize sizeHint() const override { return {minimumWidth(), defaultSectionSize()}; }
};

// --------------------------------------------------------------- cell colours

class GridDelegate : public QStyledItemDelegate {
public:
    explicit GridDelegate(TDBGrid* grid)
        : QStyledItemDelegate(grid)
        , m_grid(grid)
    {
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if (!m_grid->OnDrawCell || !index.isValid())
            return;
        const bool selected = option->state & QStyle::State_Selected;
        TCellColors colors;
        colors.Text = option->palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
        colors.Background =
            selected ? option->palette.color(QPalette::Highlight) : option->palette.color(QPalette::Base);
        // A handler's fault shows as the error it is, the cell as the grid
        // would draw it.
        forms::Dispatch(m_grid, [&] {
            forms::Fire(m_grid->OnDrawCell, m_grid, index.row(), m_grid->Columns(index.column()), selected, colors);
        });
        option->palette.setColor(QPalette::Text, colors.Text);
        option->palette.setColor(QPalette::HighlightedText, colors.Text);
        option->palette.setColor(QPalette::Highlight, colors.Background);
        option->backgroundBrush = colors.Background;
    }

    // A tick box sits in the middle of its cell; a click anywhere in the
    // cell, or Space, turns it.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (!index.isValid() || !m_grid->Columns(index.column()).CheckBox()) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem o(option);
        initStyleOption(&o, index);
        QStyle* style = m_grid->style();
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &o, painter, m_grid);
        QStyleOptionViewItem box(o);
        const int w = style->pixelMetric(QStyle::PM_IndicatorWidth, &o, m_grid);
        const int h = style->pixelMetric(QStyle::PM_IndicatorHeight, &o, m_grid);
        box.rect = QRect(o.rect.center().x() - w / 2, o.rect.center().y() - h / 2, w, h);
        box.state = o.state & ~(QStyle::State_On | QStyle::State_Off);
        box.state |= index.data(Qt::CheckStateRole).toInt() == Qt::Checked ? QStyle::State_On : QStyle::State_Off;
        style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &box, painter, m_grid);
    }

    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override
    {
        if (!index.isValid() || !(model->flags(index) & Qt::ItemIsUserCheckable))
            return QStyledItemDelegate::editorEvent(event, model, option, index);
        bool turn = false;
        if (event->type() == QEvent::MouseButtonRelease) {
            const auto* e = static_cast<QMouseEvent*>(event);
            turn = e->button() == Qt::LeftButton && option.rect.contains(e->position().toPoint());
        } else if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            turn = key == Qt::Key_Space || key == Qt::Key_Select;
        } else if (event->type() == QEvent::MouseButtonPress) {
            return false;
        }
        if (!turn)
            return false;
        const bool checked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
        return model->setData(index, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
    }

private:
    TDBGrid* m_grid;
};

// ------------------------------------------------------------------- columns

db::Field* TColumn::Field() const
{
    const db::Query* q = m_grid->DataSet();
    if (!q || !q->Active() || m_fieldIndex < 0 || m_fieldIndex >= q->FieldCount())
        return nullptr;
    return &q->Fields(m_fieldIndex);
}

QString TColumn::Title() const
{
    if (m_titleSet)
        return m_title;
    if (const db::Field* f = Field())
        return f->DisplayLabel();
    return m_fieldName;
}

void TColumn::SetFieldName(const QString& FieldName)
{
    m_fieldName = FieldName;
    m_grid->BindColumns();
}

void TColumn::SetTitle(const QString& Title)
{
    m_title = Title;
    m_titleSet = true;
    changed();
}

void TColumn::SetTitleAlignment(Qt::Alignment Alignment)
{
    m_titleAlignment = Alignment;
    changed();
}

int TColumn::Width() const { return m_grid->columnWidth(m_index); }

void TColumn::SetWidth(int Width)
{
    m_width = std::max(Width, m_minWidth);
    changed();
}

void TColumn::SetMinWidth(int Width)
{
    m_minWidth = Width;
    if (m_width >= 0 && m_width < Width)
        m_width = Width;
    changed();
}

void TColumn::SetVisible(bool Visible)
{
    m_visible = Visible;
    changed();
}

void TColumn::SetCheckBox(bool CheckBox, const QString& ValueChecked, const QString& ValueUnchecked)
{
    m_checkBox = CheckBox;
    m_valueChecked = ValueChecked;
    m_valueUnchecked = ValueUnchecked;
    changed();
}

void TColumn::SetReadOnly(bool ReadOnly)
{
    m_readOnly = ReadOnly;
    changed();
}

void TColumn::SetFooter(TSummaryKind Kind, const QString& Format)
{
    m_footerKind = Kind;
    m_footerFormat = Format;
    changed();
}

void TColumn::changed() { m_grid->ColumnChanged(*this); }

// ---------------------------------------------------------------------- grid

namespace {

// Ctrl+End goes to the last row of the result, not of the rows read so
// far: the rest is read first, under the hourglass, then the view moves.
class LastRowOfTheResult : public QObject {
public:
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
    if (!m_ownColumns)
        m_columns.clear(); // those made from the fields
    m_ownColumns = true;
    m_columns.push_back(std::unique_ptr<TColumn>(new TColumn(this, ColumnCount())));
    m_columns.back()->m_fieldName = FieldName;
    BindColumns();
    return *m_columns.back();
}

void TDBGrid::ClearColumns()
{
    ClearSort();
    m_ownColumns = false;
    m_columns.clear();
    BindColumns();
}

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
    if (column.m_width >= 0 && !m_autoWidth)
        setColumnWidth(column.m_index, column.m_width);
}

int TDBGrid::FittedWidth(const TColumn& column) const
{
    QFont titleFont = horizontalHeader()->font();
    int w = QFontMetrics(titleFont).horizontalAdvance(column.Title()) + 16;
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
    const int rowHeight = std::max(1, verticalHeader()->defaultSectionSize());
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
            if (keepsItsWidth(*c)) {
                horizontalHeader()->setSectionResizeMode(c->m_index, QHeaderView::Fixed);
                horizontalHeader()->resizeSection(c->m_index, c->m_width);
            }
        }
        return;
    }
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    for (const auto& c : m_columns)
        setColumnWidth(c->m_index, c->m_width >= 0 ? c->m_width : FittedWidth(*c));
}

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
    if (RowCount() > 0)
        setCurrentIndex(m_model->index(0, FirstVisibleColumn()));
    m_syncing = false;
    if (ok)
        PositionDataSet();
    ApplyWidths();
}

void TDBGrid::DataSetClosed()
{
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
    while (Row >= RowCount() && m_model->canFetchMore({}))
        m_model->Fetch(FetchBatch);
    if (Row < 0 || Row >= RowCount())
        return;
    setCurrentIndex(m_model->index(Row, std::max(0, SelectedIndex())));
    PositionDataSet(); // also when the row stays and the query moved
}

int TDBGrid::FirstVisibleColumn() const
{
    for (const auto& c : m_columns)
        if (c->m_visible)
            return c->m_index;
    return 0;
}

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
    PositionDataSet();
}

void TDBGrid::ClearSort()
{
    m_sortColumn = -1;
    horizontalHeader()->setSortIndicatorShown(false);
    if (!m_model->order.empty()) {
        m_model->SetOrder({});
        PositionDataSet();
    }
}

void TDBGrid::TitleSort(int Column, Qt::KeyboardModifiers Modifiers)
{
    if (Modifiers & Qt::ControlModifier)
        ClearSort();
    else if (Column == m_sortColumn && m_sortOrder == Qt::AscendingOrder)
        SortBy(Column, Qt::DescendingOrder);
    else
        SortBy(Column, Qt::AscendingOrder);
}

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

void TDBGrid::SetCellValue(int Row, int Column, const db::Value& Value)
{
    db::Query* q = DataSet();
    if (!q || !q->Active() || Row < 0 || Row >= RowCount())
        throw std::out_of_range("Grid index out of range");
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
    if (m_syncing || !q || !q->Active() || row < 0)
        return;
    const int recNo = m_model->Source(row) + 1;
    if (q->RecNo() == recNo && !(q->Eof() && recNo < RowCount()))
        return;
    m_syncing = true;
    forms::Dispatch(this, [&] { q->setRecNo(recNo); });
    m_syncing = false;
}

} // namespace orvex::grid
