#pragma once
// The engine's driver for PostgreSQL (libpq): statements prepared on the
// server with typed parameters ($1, $2, ...), rows fetched one at a time
// as they are read (single-row mode: a result is never held whole at
// open), columns with the engine's field types, nulls, and failures as
// DatabaseErrors with the server's ORA-style texts.
//
// One connection runs one statement at a time. When a statement runs
// while another one's rows are still being read, the earlier one first
// takes the rest of its rows in, so that both go on as on SQLite.

#include "platform/db/Error.h"
#include "platform/db/Query.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

typedef struct pg_conn PGconn;
typedef struct pg_result PGresult;

namespace orvex::db::pg {

class PgStatement;

// A connection someone opened (the host's PGconn), as the driver uses it.
// Never closes it.
class PgLink {
public:
    explicit PgLink(PGconn* conn);
    ~PgLink();
    PgLink(const PgLink&) = delete;
    PgLink& operator=(const PgLink&) = delete;

    PGconn* native() const { return m_conn; }
    // Runs statements without parameters and discards their rows (set-up).
    void execute(const QString& sql);

private:
    friend class PgStatement;
    friend class PgBlock;
    // Makes the connection free for statement: the statement reading rows
    // (if another) takes the rest of them in.
    void claim(PgStatement* statement);
    void release(PgStatement* statement);
    QByteArray nextName();

    PGconn* m_conn;
    PgStatement* m_streaming = nullptr;
    std::uint64_t m_names = 0;
};

// Runs the statements of an anonymous block as one, as the server does
// (when active): in a transaction of its own when none is open, else
// under a savepoint; undone when the guard goes without release().
class PgBlock {
public:
    PgBlock(PgLink& link, bool active);
    ~PgBlock();
    PgBlock(const PgBlock&) = delete;
    PgBlock& operator=(const PgBlock&) = delete;
    void release();

private:
    PgLink* m_link = nullptr;
    bool m_ownTransaction = false;
};

struct PgColumn {
    QString name;
    FieldType type = FieldType::Unknown;
    unsigned oid = 0;
};

class PgStatement {
public:
    // Prepares sql (parameters $1..$n) when it first runs.
    PgStatement(PgLink& link, const QString& sql);
    ~PgStatement();
    PgStatement(const PgStatement&) = delete;
    PgStatement& operator=(const PgStatement&) = delete;

    // Parameter slot (1-based) takes a value until the next bind of it.
    void bindNull(int slot);
    void bindInt64(int slot, std::int64_t v);
    void bindDouble(int slot, double v); // NaN and infinity are refused
    void bindText(int slot, const QString& v);
    void bindDateTime(int slot, double dayCount);

    // Runs the statement with the bound values; the rows (if any) are then
    // read with next(). Runs again from the start when called again.
    void execute();
    // Moves to the next row; false after the last one.
    bool next();
    // Stops reading rows (the rest are not fetched).
    void close();

    int columnCount() const { return int(m_columns.size()); }
    const PgColumn& column(int i) const { return m_columns.at(size_t(i)); }
    // Values of the current row.
    bool isNull(int i) const;
    QString text(int i) const;
    std::int64_t int64(int i) const;
    double number(int i) const;
    double dateTime(int i) const; // day count; raises for a text that is no date
    QByteArray bytes(int i) const;
    // Rows inserted, changed or deleted by the last run of a command.
    std::int64_t rowsAffected() const { return m_rowsAffected; }

private:
    friend class PgLink;
    struct Param {
        unsigned oid = 0;
        bool null = true;
        QByteArray text;
    };
    void prepare();
    void takeRestIn();
    void finishStream();
    const char* value(int i) const;
    void readColumns(const PGresult* result);

    PgLink& m_link;
    QByteArray m_sql;
    QByteArray m_name;
    std::vector<unsigned> m_preparedTypes;
    bool m_prepared = false;
    std::vector<Param> m_params;
    std::vector<PgColumn> m_columns;
    // The current row: its own result (single-row mode) or a row of the
    // rows taken in when another statement needed the connection.
    std::unique_ptr<PGresult, void (*)(PGresult*)> m_row;
    std::vector<std::unique_ptr<PGresult, void (*)(PGresult*)>> m_takenIn;
    size_t m_takenInNext = 0;
    bool m_streaming = false;
    std::int64_t m_rowsAffected = 0;
};

// The DatabaseError for a failed result (or, with none, the connection's
// last failure), in the server's ORA-style words.
DatabaseError errorFor(PGconn* conn, const PGresult* result);

} // namespace orvex::db::pg
