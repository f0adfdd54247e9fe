#pragma once
// Inside the engine only: copies of the last rows a query's statement gave
// (Query::SetKeptRows), so that moving back over them does not run the
// statement again. The rows kept run without a gap, record after record.

#include "platform/db/Driver.h"

#include <QByteArray>

#include <deque>
#include <vector>

namespace orvex::db {

class KeptRows {
public:
    // A row read before: its cells, their texts and bytes owned here.
    struct Row {
        std::vector<Cell> cells;
        std::vector<QByteArray> bytes; // a column's text or bytes
    };

    // How many rows to keep at most (0: none).
    int limit() const { return m_limit; }
    void setLimit(int count) { m_limit = count; }
    bool empty() const { return m_rows.empty(); }
    bool contains(int record) const { return record >= m_first && record < m_first + int(m_rows.size()); }
    const Row& row(int record) const { return m_rows[size_t(record - m_first)]; }
    // Rows are asked for and record comes right after the last one kept
    // (or none are kept yet).
    bool follows(int record) const { return m_limit > 0 && record == m_first + int(m_rows.size()); }
    // A copy of the statement's current row, as record (see follows).
    // Raises what reading the row raises; nothing is kept then.
    void keep(Statement& statement, int record);
    // Rows over the limit go, oldest first, but never record current.
    void trim(int current) noexcept;
    void clear() noexcept;

private:
    int m_limit = 0;
    std::deque<Row> m_rows;
    int m_first = 0; // record of m_rows.front()
};

} // namespace orvex::db
