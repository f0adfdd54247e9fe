#pragma once
// The data link between a query and the controls that show it: a grid is
// given a data source, the data source is given the query, and the grid
// follows the query's openings, closings and cached edits through it.

#include "platform/db/Query.h"

#include <QObject>

namespace orvex::grid {

class TDataSource : public QObject, private db::QueryLink {
    Q_OBJECT
public:
    explicit TDataSource(QObject* Owner = nullptr);
    ~TDataSource() override;

    db::Query* DataSet() const { return m_dataSet; }
    // nullptr unlinks.
    void SetDataSet(db::Query* DataSet);

signals:
    // After the query opened (before its AfterOpen event runs).
    void opened();
    // After the query closed, or when it is unlinked or destroyed.
    void closed();
    // After a cached edit of one of its values.
    void edited();

private:
    void queryEvent(db::Query& query, Event event) noexcept override;
    db::Query* m_dataSet = nullptr;
};

} // namespace orvex::grid
