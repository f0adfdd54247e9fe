#pragma once
// Inside the grid only: the grid's model over its query (GridModel).
#include "platform/db/Query.h"
#include "platform/forms/Dispatch.h"
#include "platform/grid/DBGrid.h"

#include <QAbstractTableModel>
#include <QStringList>

#include <algorithm>
#include <vector>

namespace orvex::grid {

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

} // namespace orvex::grid
