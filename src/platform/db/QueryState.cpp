/*
 * Moves a cursor over the rows of a statement that is read forwards, and lets it go back onto
 * copies of recent rows. stepRow advances the statement; restart, and through it revisitLastRow,
 * gets back to an earlier row by running the statement again from its start. While onKept is set,
 * recNo, rowValid, eof and bof describe a kept copy and the stmt-prefixed fields hold the
 * statement's own place, so toStatement has to come before any step.
 */
#include "platform/db/QueryState.h"

#include "platform/db/Connection.h"
#include "platform/db/Error.h"
#include "platform/db/Query.h"

#include <algorithm>

namespace orvex::db {

// ----------------------------------------------------------------- KeptRows

void KeptRows::keep(Statement& statement, int record)
{
    if (m_rows.empty())
        m_first = record;
    Row& row = m_rows.emplace_back();
    try {
        const int n = statement.columnCount();
        row.cells.reserve(size_t(n));
        row.bytes.resize(size_t(n)); // never grows again: the cells point into it
        for (int i = 0; i < n; ++i) {
            Cell c = statement.cell(i);
            if (c.kind == CellKind::Text) {
                // The text is copied and the cell pointed at the copy, so the kept row does not
                // depend on the statement's buffer once it moves on.
                row.bytes[size_t(i)] = QByteArray(c.text, c.bytes);
                c.text = row.bytes[size_t(i)].constData();
            } else if (c.kind == CellKind::Blob) {
                row.bytes[size_t(i)] = statement.blob(i);
            }
            row.cells.push_back(c);
        }
    } catch (...) {
        // A half-filled row must go, because rows are numbered by their distance from m_first.
        m_rows.pop_back();
        throw;
    }
}

void KeptRows::trim(int current) noexcept
{
    // With a limit of 3 and records 4 to 7 kept, record 4 goes and m_first becomes 5; if the
    // cursor stands on record 4, nothing is dropped, even over the limit.
    while (int(m_rows.size()) > m_limit && m_first != current) {
        m_rows.pop_front();
        ++m_first;
    }
}

void KeptRows::clear() noexcept
{
    m_rows.clear();
    m_first = 0;
}

// --------------------------------------------------------------- QueryState

void QueryState::releaseStatement() noexcept
{
    clearKept();
    stmt.reset();
    rowValid = false;
}

void QueryState::checkAlive() const
{
    if (alive.expired() || !conn || !conn->isOpen())
        throw DatabaseError(QStringLiteral("ORA-03114: not connected to ORACLE"));
}

void QueryState::notifyLinks(QueryLink::Event event) noexcept
{
    // A link may detach itself while it is told.
    const auto told = links;
    for (QueryLink* link : told)
        if (std::find(links.begin(), links.end(), link) != links.end())
            link->queryEvent(owner, event);
}

void QueryState::stepRow()
{
    checkAlive();
    readToEnd = false;
    bool row = false;
    try {
        row = stmt->next();
    } catch (...) {
        rowValid = false;
        eof = true;
        throw;
    }
    rowValid = row;
    if (row) {
        ++recNo;
        if (kept.limit() > 0 || !kept.empty())
            keepRow();
    } else {
        // recNo is not advanced here: after five rows it stays 4, the record that revisitLastRow
        // goes back to.
        eof = true;
        readToEnd = true;
    }
}

void QueryState::restart()
{
    toStatement();
    clearKept();
    checkAlive();
    try {
        stmt->execute();
    } catch (...) {
        rowValid = false;
        eof = true;
        throw;
    }
    recNo = -1;
    rowValid = false;
    bof = true;
    eof = false;
    stepRow();
}

// The first read of a field at Eof runs the statement again up to the last
// row (or finds it kept).
bool QueryState::revisitLastRow()
{
    if (!active || !stmt || !eof || recNo < 0 || rowValid)
        return rowValid;
    if (kept.contains(recNo)) {
        toKept(recNo);
        eof = true;
        return true;
    }
    const int last = recNo;
    restart();
    // For recNo 4, restart lands on record 0 and four steps follow; fewer if the new run returns
    // fewer rows.
    while (rowValid && recNo < last)
        stepRow();
    eof = true;
    bof = recNo == 0 && rowValid;
    return rowValid;
}

void QueryState::keepRow()
{
    // Kept rows always run up to the statement's row: none while none are
    // asked for, and after a gap they start again from this one.
    if (!kept.follows(recNo)) {
        clearKept();
        if (kept.limit() <= 0)
            return;
    }
    kept.keep(*stmt, recNo);
    trimKept();
}

void QueryState::clearKept() noexcept
{
    kept.clear();
    onKept = false;
}

void QueryState::toKept(int record)
{
    // Only the first move off the statement saves its place; saving again between two kept rows
    // would overwrite it with a kept position.
    if (!onKept) {
        stmtRecNo = recNo;
        stmtRowValid = rowValid;
        stmtEof = eof;
        onKept = true;
    }
    recNo = record;
    rowValid = true;
    eof = false;
    bof = record == 0;
}

void QueryState::toStatement()
{
    if (!onKept)
        return;
    onKept = false;
    recNo = stmtRecNo;
    rowValid = stmtRowValid;
    eof = stmtEof;
    bof = rowValid && recNo == 0;
}

} // namespace orvex::db
