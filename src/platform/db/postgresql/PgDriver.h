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

#include "platform/db/Driver.h"
#include "platform/db/Field.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

typedef struct pg_conn PGconn;
typedef struct pg_result PGresult;
typedef struct pg_cancel PGcancel;

namespace orvex::db::pg {

class PgStatement;

// A connection someone opened (the host's PGconn), as the engine uses it.
// Never closes it.
class PgDriver : public Driver {
public:
    // Raises for a connection that is not open or not in UTF-8.
    explicit PgDriver(PGconn* conn);
    ~PgDriver() override;
    PgDriver(const PgDriver&) = delete;
    PgDriver& operator=(const PgDriver&) = delete;

    PGconn* native() const { return m_conn; }

    const Engine& engine() const override;
    void* nativeHandle() const override { return m_open ? m_conn : nullptr; }
    // Stops reading rows nobody will read; the connection stays the host's.
    void close() override;
    std::unique_ptr<Statement> prepare(const TranslatedStatement& ts, StatementKind kind) override;
    // Runs statements without parameters and discards their rows.
    void executeScript(const QString& sql) override;
    // In a transaction of its own when none is open, else under a savepoint.
    void beginBlock() override;
    void endBlock(bool keep) override;
    // Asks the server to cancel the running statement (libpq's cancel
    // request, on a connection of its own).
    void interrupt() override;

private:
    friend class PgStatement;
    // Makes the connection free for statement: the statement reading rows
    // (if another) takes the rest of them in.
    void claim(PgStatement* statement);
    void release(PgStatement* statement);
    QByteArray nextName();

    PGconn* m_conn;
    PGcancel* m_cancel = nullptr;
    std::mutex m_cancelLock; // m_open against interrupt() from other threads
    bool m_open = true;
    PgStatement* m_streaming = nullptr;
    std::uint64_t m_names = 0;
    bool m_blockTransaction = false; // the block running began a transaction
};

struct PgColumn {
    QString name;
    FieldType type = FieldType::Unknown;
    CellKind kind = CellKind::Text;
    unsigned oid = 0;
};

class PgStatement : public Statement {
public:
    // Prepares sql (parameters $1..$n) when it first runs.
    PgStatement(std::shared_ptr<PgDriver> driver, const QString& sql);
    ~PgStatement() override;
    PgStatement(const PgStatement&) = delete;
    PgStatement& operator=(const PgStatement&) = delete;

    void bindNull(int slot) override;
    void bindInt64(int slot, std::int64_t v) override;
    void bindDouble(int slot, double v) override; // NaN and infinity are refused
    // Of no type: the server reads it as the context needs.
    void bindText(int slot, const QString& v) override;
    void bindDateTime(int slot, double dayCount) override;

    void execute() override;
    bool next() override;
    std::int64_t rowsAffected() const override { return m_rowsAffected; }
    // Stops reading rows (the rest are not fetched).
    void close();

    int columnCount() const override { return int(m_columns.size()); }
    // PostgreSQL folds names written without quotes to small letters, the
    // server to capitals: a name in small letters only is named in capitals.
    QString columnName(int i) const override;
    FieldType columnType(int i) const override { return m_columns.at(size_t(i)).type; }
    // Numbers and Booleans (1, 0) as numbers, bytea as bytes, the rest
    // (dates among them) as texts.
    Cell cell(int i) const override;
    QByteArray blob(int i) const override; // bytea unescaped

private:
    friend class PgDriver;
    struct Param {
        unsigned oid = 0;
        bool null = true;
        QByteArray text;
    };
    Param& param(int slot);
    void prepare();
    void takeRestIn();
    void finishStream();
    void readColumns(const PGresult* result);

    std::shared_ptr<PgDriver> m_driver;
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

} // namespace orvex::db::pg
