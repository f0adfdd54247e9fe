#include "platform/db/sqlite/SqliteDriver.h"

#include "platform/db/DateTime.h"
#include "platform/db/Field.h"
#include "platform/db/sqlite/OracleFunctions.h"
#include "platform/db/sqlite/SqliteEngine.h"
#include "platform/db/sqlite/SqliteErrors.h"

#define SQLITE_ENABLE_COLUMN_METADATA 1
#include <sqlite3.h>

#include <cstring>

namespace orvex::db::sqlite {

namespace {

void check(sqlite3* db, int rc)
{
    if (rc != SQLITE_OK)
        throw errorFor(db, rc);
}

FieldType declaredType(const char* decl)
{
    if (!decl)
        return FieldType::Unknown;
    const QByteArray t = QByteArray(decl).toUpper();
    if (t.contains("DATE") || t.contains("TIME"))
        return FieldType::DateTime;
    if (t.contains("BOOL"))
        return FieldType::Boolean;
    if (t.contains("BIGINT") || t.contains("INT64"))
        return FieldType::LargeInt;
    if (t.contains("INT"))
        return FieldType::Integer;
    if (t.contains("CHAR") || t.contains("CLOB") || t.contains("TEXT"))
        return FieldType::String;
    if (t.contains("BLOB") || t.contains("RAW") || t.contains("BINARY"))
        return FieldType::Blob;
    // NUMBER, NUMERIC, DECIMAL, REAL, FLOAT, DOUBLE: the server's numbers
    // read as floating point.
    return FieldType::Float;
}

} // namespace

// The connection is used from one thread at a time.
class SqliteStatement final : public Statement {
public:
    SqliteStatement(std::shared_ptr<SqliteDriver> driver, sqlite3_stmt* stmt, StatementKind kind)
        : m_driver(std::move(driver))
        , m_stmt(stmt)
        , m_kind(kind)
    {
        if (Faults* f = m_driver->faults())
            f->statementMade();
    }
    ~SqliteStatement() override
    {
        sqlite3_finalize(m_stmt);
        if (Faults* f = m_driver->faults())
            f->statementFreed();
    }
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    void bindNull(int slot) override { bound(bindFails() ? SQLITE_NOMEM : sqlite3_bind_null(m_stmt, slot)); }
    void bindInt64(int slot, std::int64_t v) override
    {
        bound(bindFails() ? SQLITE_NOMEM : sqlite3_bind_int64(m_stmt, slot, v));
    }
    void bindDouble(int slot, double v) override
    {
        bound(bindFails() ? SQLITE_NOMEM : sqlite3_bind_double(m_stmt, slot, v));
    }
    void bindText(int slot, const QString& v) override
    {
        bound(bindFails() ? SQLITE_NOMEM
                          : sqlite3_bind_text16(m_stmt, slot, v.utf16(), int(v.size() * 2), SQLITE_TRANSIENT));
    }
    // In the one text form dates are stored and compared in.
    void bindDateTime(int slot, double dayCount) override { bindText(slot, DateTimeToStorageText(dayCount)); }

    void execute() override
    {
        m_rowsAffected = 0;
        if (!m_stepped)
            return;
        m_stepped = m_done = false;
        // Reset reports the error of a failed last step again: the
        // statement cannot go back to its start then.
        const int rc = m_driver->injected(Faults::Call::Execute) ? SQLITE_IOERR : sqlite3_reset(m_stmt);
        if (rc != SQLITE_OK)
            throw errorFor(db(), rc, m_kind);
    }
    bool next() override
    {
        if (m_done)
            return false;
        m_stepped = true;
        const int rc = m_driver->injected(Faults::Call::Fetch) ? SQLITE_IOERR : sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW)
            return true;
        m_done = true;
        if (rc != SQLITE_DONE)
            throw errorFor(db(), rc, m_kind);
        m_rowsAffected = sqlite3_changes(db());
        return false;
    }
    std::int64_t rowsAffected() const override { return m_rowsAffected; }

    int columnCount() const override { return sqlite3_column_count(m_stmt); }
    QString columnName(int i) const override
    {
        const char* name = sqlite3_column_name(m_stmt, i);
        const QString out = name ? QString::fromUtf8(name) : QString();
        // A table column selected without an alias is named as the server
        // names it: in capitals.
        if (const char* origin = sqlite3_column_origin_name(m_stmt, i);
            origin && name && std::strcmp(origin, name) == 0)
            return out.toUpper();
        return out;
    }
    FieldType columnType(int i) const override { return declaredType(sqlite3_column_decltype(m_stmt, i)); }
    // Through the row's sqlite3_value: one locked engine call per read, the
    // value's own accessors after it.
    Cell cell(int i) const override
    {
        sqlite3_value* v = sqlite3_column_value(m_stmt, i);
        Cell c;
        switch (sqlite3_value_type(v)) {
        case SQLITE_INTEGER:
            c.kind = CellKind::Integer;
            c.integer = sqlite3_value_int64(v);
            break;
        case SQLITE_FLOAT:
            c.kind = CellKind::Float;
            c.real = sqlite3_value_double(v);
            break;
        case SQLITE_TEXT:
            c.kind = CellKind::Text;
            c.text = reinterpret_cast<const char*>(sqlite3_value_text(v));
            c.bytes = sqlite3_value_bytes(v);
            break;
        case SQLITE_BLOB:
            c.kind = CellKind::Blob;
            break;
        default:
            break;
        }
        return c;
    }
    QByteArray blob(int i) const override
    {
        const void* p = sqlite3_column_blob(m_stmt, i);
        return QByteArray(static_cast<const char*>(p), sqlite3_column_bytes(m_stmt, i));
    }

private:
    sqlite3* db() const { return sqlite3_db_handle(m_stmt); }
    bool bindFails() const { return m_driver->injected(Faults::Call::Bind); }
    void bound(int rc) const
    {
        if (rc != SQLITE_OK)
            throw errorFor(db(), rc);
    }

    std::shared_ptr<SqliteDriver> m_driver; // keeps the handle's owner alive
    sqlite3_stmt* m_stmt;
    StatementKind m_kind;
    bool m_stepped = false;
    bool m_done = false;
    std::int64_t m_rowsAffected = 0;
};

SqliteDriver::SqliteDriver(sqlite3* db, bool owned)
    : m_db(db)
    , m_owned(owned)
{
}

SqliteDriver::~SqliteDriver() { close(); }

void SqliteDriver::guard()
{
    // No statement may corrupt the database file (writes to the schema
    // table, journal changes and the like).
    check(m_db, sqlite3_db_config(m_db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr));
    // A double-quoted name is a name, never a text literal.
    check(m_db, sqlite3_db_config(m_db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr));
    check(m_db, sqlite3_db_config(m_db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr));
    sqlite3_busy_timeout(m_db, 5000);
    // LIKE compares case-sensitively, as on the server. Set before the
    // functions: the pragma drops a user like().
    check(m_db,
          sqlite3_exec(m_db,
                       "PRAGMA case_sensitive_like = ON;"
                       "PRAGMA foreign_keys = ON;"
                       "CREATE TEMP VIEW IF NOT EXISTS dual AS SELECT 'X' AS DUMMY;",
                       nullptr, nullptr, nullptr));
    registerOracleFunctions(m_db);
    sqlite3_set_authorizer(m_db, &SqliteDriver::authorize, this);
    m_guarded = true;
}

int SqliteDriver::authorize(void* self, int action, const char*, const char*, const char*, const char*)
{
    if (static_cast<const SqliteDriver*>(self)->m_trusted > 0)
        return SQLITE_OK;
    switch (action) {
    case SQLITE_SELECT:
    case SQLITE_READ:
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE:
    case SQLITE_FUNCTION:
    case SQLITE_TRANSACTION:
    case SQLITE_SAVEPOINT:
    case SQLITE_RECURSIVE:
        return SQLITE_OK;
    default:
        return SQLITE_DENY;
    }
}

const Engine& SqliteDriver::engine() const { return SqliteEngine; }

void SqliteDriver::close()
{
    if (!m_db)
        return;
    // Statements still alive keep the engine connection open until they
    // are finalised (close_v2). An adopted handle stays open for its owner.
    sqlite3* db = m_db;
    {
        const std::lock_guard lock(m_interruptLock);
        m_db = nullptr;
    }
    if (m_owned) {
        if (m_guarded)
            sqlite3_set_authorizer(db, nullptr, nullptr);
        sqlite3_close_v2(db);
    }
}

void SqliteDriver::interrupt()
{
    const std::lock_guard lock(m_interruptLock);
    if (m_db)
        sqlite3_interrupt(m_db);
}

std::unique_ptr<Statement> SqliteDriver::prepare(const TranslatedStatement& ts, StatementKind kind)
{
    if (!m_db)
        throw DatabaseError(QStringLiteral("ORA-03114: not connected to ORACLE"));
    const QByteArray sql = ts.sql.toUtf8();
    sqlite3_stmt* stmt = nullptr;
    const int rc = injected(Faults::Call::Prepare)
        ? SQLITE_IOERR
        : sqlite3_prepare_v3(m_db, sql.constData(), int(sql.size()), 0, &stmt, nullptr);
    auto refuse = [&](const DatabaseError& e) -> std::unique_ptr<Statement> {
        sqlite3_finalize(stmt);
        throw e;
    };
    if (rc != SQLITE_OK)
        return refuse(errorFor(m_db, rc, kind));
    if (!stmt)
        return refuse(DatabaseError(QStringLiteral("ORA-00900: invalid SQL statement")));
    // SQLite keeps the text it compiled: all of it, or the statement
    // would run in part.
    const char* compiled = sqlite3_sql(stmt);
    if (!compiled || qsizetype(std::strlen(compiled)) != sql.size())
        return refuse(DatabaseError(QStringLiteral("ORA-00911: invalid character")));
    const int ownSlots = int(ts.parameterOfSlot.size() + size_t(ts.boundTexts.size()));
    // Our slots are the "?" in order (?1 .. ?n): any other placeholder raises the
    // count (SQLite numbers its named ones after the highest).
    const int count = sqlite3_bind_parameter_count(stmt);
    if (count != ownSlots) {
        const char* name = count > ownSlots ? sqlite3_bind_parameter_name(stmt, count) : nullptr;
        return refuse(DatabaseError(QStringLiteral("ORA-01008: not all variables bound (%1)")
                                        .arg(name ? QString::fromUtf8(name) : QStringLiteral("?%1").arg(count))));
    }
    return std::make_unique<SqliteStatement>(std::static_pointer_cast<SqliteDriver>(shared_from_this()), stmt, kind);
}

void SqliteDriver::executeScript(const QString& script)
{
    if (!m_db)
        throw DatabaseError(QStringLiteral("ORA-03114: not connected to ORACLE"));
    const QByteArray sql = script.toUtf8();
    trust(true);
    char* message = nullptr;
    const int rc = sqlite3_exec(m_db, sql.constData(), nullptr, nullptr, &message);
    trust(false);
    sqlite3_free(message); // the connection's error message says the same
    check(m_db, rc);
}

void SqliteDriver::beginBlock()
{
    if (!m_db)
        throw DatabaseError(QStringLiteral("ORA-03114: not connected to ORACLE"));
    check(m_db, sqlite3_exec(m_db, "SAVEPOINT orvex_block", nullptr, nullptr, nullptr));
}

void SqliteDriver::endBlock(bool keep)
{
    if (!m_db)
        return;
    if (keep) {
        const int rc = sqlite3_exec(m_db, "RELEASE orvex_block", nullptr, nullptr, nullptr);
        // A COMMIT inside the block has ended the savepoint already.
        if (rc != SQLITE_OK && sqlite3_get_autocommit(m_db) == 0)
            throw errorFor(m_db, rc);
        return;
    }
    // Nothing is left to undo after a COMMIT inside the block: these fail
    // quietly then.
    sqlite3_exec(m_db, "ROLLBACK TO orvex_block", nullptr, nullptr, nullptr);
    sqlite3_exec(m_db, "RELEASE orvex_block", nullptr, nullptr, nullptr);
}

} // namespace orvex::db::sqlite
