#include "platform/db/sqlite/SqliteEngine.h"

#include "platform/db/Connection.h"
#include "platform/db/Error.h"
#include "platform/db/sqlite/SqliteDriver.h"
#include "platform/db/sqlite/SqliteEmitter.h"
#include "platform/db/sqlite/SqliteErrors.h"

#include <QRegularExpression>

#include <sqlite3.h>

namespace orvex::db {

namespace sqlite {

namespace {

std::vector<TranslatedStatement> writeStatements(const SqlTree& tree, const Dialect& dialect,
                                                 ParameterNames& parameters)
{
    return SqliteEmitter(tree, dialect, parameters).statements();
}

std::shared_ptr<Driver> adopt(void* native, QString& location)
{
    auto* db = static_cast<sqlite3*>(native);
    if (const char* file = sqlite3_db_filename(db, "main"))
        location = QString::fromUtf8(file);
    return std::make_shared<SqliteDriver>(db, false);
}

enum class OpenMode { Create, Existing, ReadOnly };

std::unique_ptr<Connection> open(const QString& path, OpenMode mode, std::shared_ptr<Faults> faults = nullptr)
{
    const DatabaseError unresolved(QStringLiteral("ORA-12154: TNS:could not resolve the connect identifier specified"));
    if (path.isEmpty())
        throw unresolved;
    const bool create = mode == OpenMode::Create;
    const int flags = mode == OpenMode::ReadOnly ? SQLITE_OPEN_READONLY
        : create                                 ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE
                                                 : SQLITE_OPEN_READWRITE;
    sqlite3* db = nullptr;
    const QByteArray file = path.toUtf8();
    const int rc = sqlite3_open_v2(file.constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        const DatabaseError e = create ? errorFor(db, rc) : unresolved;
        sqlite3_close_v2(db);
        throw e;
    }
    auto driver = std::make_shared<SqliteDriver>(db, true); // closes db if guarding fails
    driver->guard();
    driver->setFaults(std::move(faults));
    return Connection::wrap(std::move(driver), path);
}

// One statement on a handle, finalised on every path; failures raise the
// connection's error.
class RawStatement {
public:
    RawStatement(sqlite3* db, const QByteArray& sql)
        : m_db(db)
    {
        const int rc = sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &m_stmt, nullptr);
        if (rc != SQLITE_OK) {
            sqlite3_finalize(m_stmt);
            throw errorFor(db, rc);
        }
    }
    ~RawStatement() { sqlite3_finalize(m_stmt); }
    RawStatement(const RawStatement&) = delete;
    RawStatement& operator=(const RawStatement&) = delete;

    sqlite3_stmt* get() const { return m_stmt; }
    bool step()
    {
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW)
            return true;
        if (rc != SQLITE_DONE)
            throw errorFor(m_db, rc);
        sqlite3_reset(m_stmt);
        return false;
    }

private:
    sqlite3* m_db;
    sqlite3_stmt* m_stmt = nullptr;
};

// A host's object as the emitter names it (ORVEX.CLAUSULA_IN ->
// orvex__clausula_in), for splicing into a statement: plain names only.
QByteArray objectName(const QString& dotted)
{
    static const QRegularExpression plain(QStringLiteral("^[a-z_][a-z0-9_]*$"));
    const QString name = QString(dotted).replace(QLatin1Char('.'), QStringLiteral("__")).toLower();
    if (!plain.match(name).hasMatch())
        throw DatabaseError(QStringLiteral("Not a plain name: %1").arg(dotted));
    return name.toUtf8();
}

void constantValue(sqlite3_context* ctx, int, sqlite3_value**)
{
    sqlite3_result_value(ctx, static_cast<sqlite3_value*>(sqlite3_user_data(ctx)));
}

// The value of function() in the session of from, as a function of that
// name on to that always gives it.
void copySessionValue(sqlite3* from, sqlite3* to, const QByteArray& function)
{
    RawStatement read(from, "SELECT " + function + "()");
    if (!read.step())
        throw DatabaseError(QStringLiteral("ORA-01403: no data found"));
    sqlite3_value* value = sqlite3_value_dup(sqlite3_column_value(read.get(), 0));
    if (!value)
        throw errorFor(to, SQLITE_NOMEM);
    // On failure SQLite frees the value itself.
    const int rc = sqlite3_create_function_v2(to, function.constData(), 0, SQLITE_UTF8 | SQLITE_DETERMINISTIC, value,
                                              &constantValue, nullptr, nullptr,
                                              [](void* p) { sqlite3_value_free(static_cast<sqlite3_value*>(p)); });
    if (rc != SQLITE_OK)
        throw errorFor(to, rc);
}

// The session table of from (TEMP), its indexes and its rows (with their
// rowids), made again on to. Nothing when from has no such table.
void copySessionTable(sqlite3* from, Connection& to, const QByteArray& table)
{
    QStringList definitions;
    {
        RawStatement schema(from,
                            "SELECT type, sql FROM temp.sqlite_master WHERE tbl_name = ?1 AND sql IS NOT NULL"
                            " ORDER BY type <> 'table', rowid");
        sqlite3_bind_text(schema.get(), 1, table.constData(), int(table.size()), SQLITE_STATIC);
        while (schema.step()) {
            const auto text = [&](int i) {
                return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(schema.get(), i)));
            };
            // Kept as "CREATE TABLE name (...)": made TEMP here as there.
            const QString sql = text(1);
            definitions << (text(0) == QLatin1String("table") ? QStringLiteral("CREATE TEMP ") + sql.mid(7) : sql);
        }
    }
    if (definitions.isEmpty())
        return;
    to.executeScript(definitions.join(QStringLiteral(";\n")));

    RawStatement rows(from, "SELECT rowid, * FROM temp.\"" + table + "\" ORDER BY rowid");
    const int columns = sqlite3_column_count(rows.get());
    QByteArray insert = "INSERT INTO temp.\"" + table + "\" (rowid";
    for (int i = 1; i < columns; ++i)
        insert += QByteArray(", \"") + sqlite3_column_name(rows.get(), i) + '"';
    insert += ") VALUES (?" + QByteArray(",?").repeated(columns - 1) + ")";
    RawStatement write(Handle(to), insert);
    while (rows.step()) {
        for (int i = 0; i < columns; ++i)
            sqlite3_bind_value(write.get(), i + 1, sqlite3_column_value(rows.get(), i));
        write.step();
    }
}

} // namespace

std::unique_ptr<Connection> Open(const QString& path, std::shared_ptr<Faults> faults)
{
    return open(path, OpenMode::Create, std::move(faults));
}

std::unique_ptr<Connection> OpenExisting(const QString& path, std::shared_ptr<Faults> faults)
{
    return open(path, OpenMode::Existing, std::move(faults));
}

std::unique_ptr<Connection> Adopt(sqlite3* native, std::shared_ptr<Faults> faults)
{
    return Connection::adopt(SqliteEngine, native, std::move(faults));
}

sqlite3* Handle(const Connection& connection)
{
    return &connection.engine() == &SqliteEngine ? static_cast<sqlite3*>(connection.nativeHandle()) : nullptr;
}

std::unique_ptr<Connection> OpenBeside(const Connection& first)
{
    sqlite3* from = Handle(first);
    // A database in memory (or a temporary one) has no file to open again;
    // rows written in a transaction still open would not be seen there.
    const char* file = from ? sqlite3_db_filename(from, "main") : nullptr;
    if (!file || !*file || !sqlite3_get_autocommit(from))
        return nullptr;
    try {
        auto beside = open(QString::fromUtf8(file), OpenMode::ReadOnly);
        sqlite3* to = Handle(*beside);
        beside->registerDialect(first.dialectText());
        // Reads through the same window onto the file.
        sqlite3_int64 mapped = -1;
        if (sqlite3_file_control(from, "main", SQLITE_FCNTL_MMAP_SIZE, &mapped) == SQLITE_OK && mapped > 0)
            beside->executeScript(QStringLiteral("PRAGMA mmap_size = %1").arg(mapped));
        // The session: its values (the user, the company...) and the rows
        // of its own tables.
        const Dialect& dialect = first.dialect();
        for (const QString& function : dialect.pseudoColumns)
            copySessionValue(from, to, objectName(function));
        for (const QString& name : dialect.parameterless)
            copySessionValue(from, to, objectName(name));
        for (const QString& name : dialect.sessionObjects)
            copySessionTable(from, *beside, objectName(name));
        return beside;
    } catch (const DatabaseError&) {
        return nullptr;
    }
}

} // namespace sqlite

const Engine SqliteEngine = {"SQLite", 1, &sqlite::writeStatements, &sqlite::adopt, &sqlite::OpenBeside};

} // namespace orvex::db
