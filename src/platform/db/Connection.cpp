#include "platform/db/Connection.h"

#include "platform/db/Driver.h"
#include "platform/db/Engine.h"
#include "platform/db/Error.h"
#include "platform/db/PgDriver.h"

#include <sqlite3.h>

#include <cstring>
#include <optional>

namespace orvex::db {

namespace engine {

DatabaseError errorFor(sqlite3* db, int rc, StatementKind kind)
{
    const QString detail = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
    const int extended = db ? sqlite3_extended_errcode(db) : rc;
    // Server errors raised by functions (ours and the host's) travel as they are.
    if (detail.startsWith(QLatin1String("ORA-")))
        return DatabaseError(detail);
    switch (extended) {
    case SQLITE_CONSTRAINT_UNIQUE:
    case SQLITE_CONSTRAINT_PRIMARYKEY:
        return DatabaseError(QStringLiteral("ORA-00001: unique constraint violated (%1)").arg(detail));
    case SQLITE_CONSTRAINT_NOTNULL:
        return DatabaseError(QStringLiteral("ORA-01400: cannot insert NULL (%1)").arg(detail));
    case SQLITE_CONSTRAINT_FOREIGNKEY:
        return DatabaseError(kind == StatementKind::Delete
                                 ? QStringLiteral("ORA-02292: integrity constraint violated - child record found")
                                 : QStringLiteral("ORA-02291: integrity constraint violated - parent key not found"));
    case SQLITE_CONSTRAINT_CHECK:
        return DatabaseError(QStringLiteral("ORA-02290: check constraint violated (%1)").arg(detail));
    default:
        break;
    }
    switch (rc & 0xff) {
    case SQLITE_ERROR:
        if (detail.startsWith(QLatin1String("no such table")) || detail.startsWith(QLatin1String("no such view")))
            return DatabaseError(QStringLiteral("ORA-00942: table or view does not exist"));
        if (detail.startsWith(QLatin1String("no such column"))
            || detail.startsWith(QLatin1String("no such function"))) {
            const QString name = detail.section(QLatin1String(": "), 1).toUpper();
            return DatabaseError(QStringLiteral("ORA-00904: \"%1\": invalid identifier").arg(name));
        }
        if (detail.startsWith(QLatin1String("wrong number of arguments")))
            return DatabaseError(QStringLiteral("ORA-00909: invalid number of arguments (%1)").arg(detail));
        if (detail.contains(QLatin1String("syntax error")) || detail.startsWith(QLatin1String("incomplete input")))
            return DatabaseError(QStringLiteral("ORA-00900: invalid SQL statement (%1)").arg(detail));
        return DatabaseError(QStringLiteral("ORA-00604: error occurred at recursive SQL level 1 (%1)").arg(detail));
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return DatabaseError(QStringLiteral("ORA-00054: resource busy (%1)").arg(detail));
    case SQLITE_CONSTRAINT:
        return DatabaseError(QStringLiteral("ORA-02290: check constraint violated (%1)").arg(detail));
    case SQLITE_NOMEM:
        return DatabaseError(QStringLiteral("ORA-04030: out of process memory (%1)").arg(detail));
    case SQLITE_READONLY:
        return DatabaseError(QStringLiteral("ORA-16000: database open for read-only access (%1)").arg(detail));
    case SQLITE_AUTH:
        return DatabaseError(QStringLiteral("ORA-01031: insufficient privileges (%1)").arg(detail));
    case SQLITE_RANGE:
        return DatabaseError(QStringLiteral("ORA-01036: illegal variable name/number (%1)").arg(detail));
    case SQLITE_MISUSE:
        return DatabaseError(QStringLiteral("ORA-03114: not connected to ORACLE (%1)").arg(detail));
    case SQLITE_CANTOPEN:
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
    case SQLITE_IOERR:
    case SQLITE_FULL:
        return DatabaseError(QStringLiteral("ORA-03113: end-of-file on communication channel (%1)").arg(detail));
    default:
        return DatabaseError(QStringLiteral("ORA-00604: error occurred at recursive SQL level 1 (%1)").arg(detail));
    }
}

sqlite3_stmt* prepareStatement(Driver& driver, sqlite3* db, const TranslatedStatement& ts, StatementKind kind)
{
    const QByteArray sql = ts.sql.toUtf8();
    sqlite3_stmt* stmt = nullptr;
    const int rc = driver.prepare(db, sql.constData(), int(sql.size()), &stmt);
    auto refuse = [&](const DatabaseError& e) -> sqlite3_stmt* {
        if (stmt)
            driver.finalize(stmt);
        throw e;
    };
    if (rc != SQLITE_OK)
        return refuse(errorFor(db, rc, kind));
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
    return stmt;
}

BlockSavepoint::BlockSavepoint(sqlite3* db)
    : m_db(db)
{
    if (db) {
        const int rc = sqlite3_exec(db, "SAVEPOINT orvex_block", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK)
            throw errorFor(db, rc);
        m_open = true;
    }
}

BlockSavepoint::~BlockSavepoint()
{
    if (!m_open)
        return;
    // A COMMIT inside the block has ended the savepoint already: nothing
    // is left to undo then, and these fail quietly.
    sqlite3_exec(m_db, "ROLLBACK TO orvex_block", nullptr, nullptr, nullptr);
    sqlite3_exec(m_db, "RELEASE orvex_block", nullptr, nullptr, nullptr);
}

void BlockSavepoint::release()
{
    if (!m_open)
        return;
    m_open = false;
    const int rc = sqlite3_exec(m_db, "RELEASE orvex_block", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK && sqlite3_get_autocommit(m_db) == 0)
        throw errorFor(m_db, rc);
}

int bindTexts(Driver& driver, sqlite3_stmt* stmt, const TranslatedStatement& ts)
{
    int slot = int(ts.parameterOfSlot.size());
    for (const QString& t : ts.boundTexts) {
        const int rc = driver.bindText16(stmt, ++slot, reinterpret_cast<const char16_t*>(t.utf16()), int(t.size()));
        if (rc != SQLITE_OK)
            return rc;
    }
    return SQLITE_OK;
}

} // namespace engine

namespace {

void check(sqlite3* db, int rc)
{
    if (rc != SQLITE_OK)
        throw engine::errorFor(db, rc);
}

void configure(sqlite3* db)
{
    // No statement may corrupt the database file (writes to the schema
    // table, journal changes and the like).
    check(db, sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr));
    // A double-quoted name is a name, never a text literal.
    check(db, sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr));
    check(db, sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr));
    sqlite3_busy_timeout(db, 5000);
    // LIKE compares case-sensitively, as on the server. Set before the
    // functions: the pragma drops a user like().
    check(db,
          sqlite3_exec(db,
                       "PRAGMA case_sensitive_like = ON;"
                       "PRAGMA foreign_keys = ON;"
                       "CREATE TEMP VIEW IF NOT EXISTS dual AS SELECT 'X' AS DUMMY;",
                       nullptr, nullptr, nullptr));
    engine::registerOracleFunctions(db);
}

} // namespace

std::unique_ptr<Connection> Connection::open(const QString& path) { return open(path, std::make_shared<Driver>()); }

std::unique_ptr<Connection> Connection::open(const QString& path, std::shared_ptr<Driver> driver)
{
    return open(path, std::move(driver), true);
}

std::unique_ptr<Connection> Connection::openExisting(const QString& path, std::shared_ptr<Driver> driver)
{
    return open(path, std::move(driver), false);
}

std::unique_ptr<Connection> Connection::open(const QString& path, std::shared_ptr<Driver> driver, bool create)
{
    const DatabaseError unresolved(QStringLiteral("ORA-12154: TNS:could not resolve the connect identifier specified"));
    if (path.isEmpty())
        throw unresolved;
    sqlite3* db = nullptr;
    const QByteArray file = path.toUtf8();
    const int rc =
        sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0), nullptr);
    if (rc != SQLITE_OK) {
        const DatabaseError e = create ? engine::errorFor(db, rc) : unresolved;
        sqlite3_close_v2(db);
        throw e;
    }
    try {
        configure(db);
    } catch (...) {
        sqlite3_close_v2(db);
        throw;
    }
    auto connection = std::unique_ptr<Connection>(
        new Connection(db, path, driver ? std::move(driver) : std::make_shared<Driver>(), true));
    sqlite3_set_authorizer(db, &Connection::authorize, connection.get());
    return connection;
}

int Connection::authorize(void* self, int action, const char*, const char*, const char*, const char*)
{
    if (static_cast<const Connection*>(self)->m_trusted > 0)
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

std::unique_ptr<Connection> Connection::adopt(sqlite3* native, std::shared_ptr<Driver> driver)
{
    if (!native)
        throw DatabaseError(QStringLiteral("ORA-03114: not connected to ORACLE"));
    const char* file = sqlite3_db_filename(native, "main");
    return std::unique_ptr<Connection>(new Connection(native, file ? QString::fromUtf8(file) : QString(),
                                                      driver ? std::move(driver) : std::make_shared<Driver>(), false));
}

std::unique_ptr<Connection> Connection::adopt(PGconn* native)
{
    if (!native)
        throw DatabaseError(QStringLiteral("ORA-03114: not connected to ORACLE"));
    auto link = std::make_shared<pg::PgLink>(native);
    std::unique_ptr<Connection> conn(new Connection(nullptr, QString(), std::make_shared<Driver>(), false));
    conn->m_pg = std::move(link);
    return conn;
}

Connection::Connection(sqlite3* db, QString path, std::shared_ptr<Driver> driver, bool owned)
    : m_db(db)
    , m_owned(owned)
    , m_path(std::move(path))
    , m_driver(std::move(driver))
    , m_alive(std::make_shared<int>(0))
{
}

Connection::~Connection() { close(); }

void Connection::close()
{
    if (m_pg) {
        m_pg.reset();
        m_alive.reset();
        m_translations.clear();
        return;
    }
    if (!m_db)
        return;
    // Statements still open elsewhere keep the engine connection alive until
    // they are finalised (close_v2); this object is done with it now. An
    // adopted handle stays open for its owner.
    if (m_owned) {
        sqlite3_set_authorizer(m_db, nullptr, nullptr); // it points at this object
        sqlite3_close_v2(m_db);
    }
    m_db = nullptr;
    m_alive.reset();
    m_translations.clear();
}

void Connection::registerSchema(const QString& schema)
{
    m_dialect.schemas.insert(schema.trimmed().toLower());
    m_translations.clear();
}

void Connection::registerPseudoColumn(const QString& word, const QString& sqliteFunction)
{
    m_dialect.pseudoColumns.insert(word.trimmed().toLower(), sqliteFunction.trimmed());
    m_translations.clear();
}

void Connection::registerParameterless(const QString& dottedName)
{
    m_dialect.parameterless.insert(dottedName.trimmed().toLower());
    m_translations.clear();
}

QString Connection::dialectText() const
{
    QStringList lines;
    for (const QString& schema : m_dialect.schemas)
        lines << QStringLiteral("schema ") + schema;
    for (auto it = m_dialect.pseudoColumns.cbegin(); it != m_dialect.pseudoColumns.cend(); ++it)
        lines << QStringLiteral("pseudocolumn %1 %2").arg(it.key(), it.value());
    for (const QString& name : m_dialect.parameterless)
        lines << QStringLiteral("parameterless ") + name;
    lines.sort(); // one text for one dialect
    return lines.join(QLatin1Char('\n'));
}

void Connection::registerDialect(const QString& text)
{
    // Read whole before anything is registered: a bad line changes nothing.
    Dialect next = m_dialect;
    for (const QString& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList words = line.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const QString kind = words.value(0).toLower();
        if (kind == QLatin1String("schema") && words.size() == 2)
            next.schemas.insert(words[1].toLower());
        else if (kind == QLatin1String("pseudocolumn") && words.size() == 3)
            next.pseudoColumns.insert(words[1].toLower(), words[2]);
        else if (kind == QLatin1String("parameterless") && words.size() == 2)
            next.parameterless.insert(words[1].toLower());
        else if (!words.isEmpty())
            throw DatabaseError(QStringLiteral("Unknown dialect entry \"%1\"").arg(line.trimmed()));
    }
    m_dialect = std::move(next);
    m_translations.clear();
}

std::shared_ptr<const Translation> Connection::translate(const QString& oracleText)
{
    const auto it = m_translations.constFind(oracleText);
    if (it != m_translations.constEnd())
        return std::make_shared<const Translation>(*it);
    Translation tr = TranslateOracle(oracleText, m_dialect, m_pg ? SqlOutput::PostgreSQL : SqlOutput::SQLite);
    // A text with a secret in it (SET ROLE ... IDENTIFIED BY) is not kept.
    if (tr.carriesBoundTexts())
        return std::make_shared<const Translation>(std::move(tr));
    // Searches and sorts make new texts all the time: keep the cache small.
    if (m_translations.size() >= 256)
        m_translations.clear();
    m_translations.insert(oracleText, tr);
    return std::make_shared<const Translation>(std::move(tr));
}

void Connection::execute(const QString& oracleText)
{
    if (!isOpen())
        throw DatabaseError(QStringLiteral("ORA-03114: not connected to ORACLE"));
    const auto tr = translate(oracleText);
    if (!tr->parameters.isEmpty())
        throw DatabaseError(QStringLiteral("ORA-01008: not all variables bound: %1").arg(tr->parameters.first()));
    if (m_pg) {
        pg::PgBlock block(*m_pg, tr->block);
        for (const TranslatedStatement& st : tr->statements) {
            pg::PgStatement stmt(*m_pg, st.sql);
            int slot = 0;
            for (const QString& t : st.boundTexts)
                stmt.bindText(++slot, t);
            stmt.execute();
            stmt.close();
        }
        block.release();
        return;
    }
    std::optional<engine::BlockSavepoint> block;
    if (tr->block)
        block.emplace(m_db);
    for (const TranslatedStatement& st : tr->statements) {
        sqlite3_stmt* stmt = engine::prepareStatement(*m_driver, m_db, st);
        int rc = engine::bindTexts(*m_driver, stmt, st);
        if (rc != SQLITE_OK) {
            const DatabaseError e = engine::errorFor(m_db, rc);
            m_driver->finalize(stmt);
            throw e;
        }
        do
            rc = m_driver->step(stmt);
        while (rc == SQLITE_ROW);
        if (rc != SQLITE_DONE) {
            const DatabaseError e = engine::errorFor(m_db, rc);
            m_driver->finalize(stmt);
            throw e;
        }
        m_driver->finalize(stmt);
    }
    if (block)
        block->release();
}

void Connection::executeScript(const QString& sqliteScript)
{
    if (m_pg) {
        m_pg->execute(sqliteScript);
        return;
    }
    if (!m_db)
        throw DatabaseError(QStringLiteral("ORA-03114: not connected to ORACLE"));
    const QByteArray sql = sqliteScript.toUtf8();
    TrustedSetUp trusted(*this);
    char* message = nullptr;
    const int rc = sqlite3_exec(m_db, sql.constData(), nullptr, nullptr, &message);
    sqlite3_free(message); // the connection's error message says the same
    if (rc != SQLITE_OK)
        throw engine::errorFor(m_db, rc);
}

} // namespace orvex::db
