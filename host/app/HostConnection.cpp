/*
 * Opens the host's database, a SQLite file or a PostgreSQL server, and brings the connection to
 * the state the report library expects. openHostSession checks the company, calls
 * openHostDatabase, writes the hand-over rows and then sets the company. openHostDatabase picks
 * the engine from the form of the location and confirms that the host's tables are there before
 * preparing anything. Both engines end in registerHostDialect, which has to run before
 * Oracle-style text such as the SET_EMPRESA block is executed. LentHandle then describes the
 * finished connection to the library without owning it.
 */
#include "host/app/HostConnection.h"

#include "host/db/HostSchema.h"
#include "platform/db/Connection.h"
#include "platform/db/Database.h"
#include "platform/db/Driver.h"
#include "platform/db/postgresql/PostgresEngine.h"
#include "platform/db/sqlite/SqliteEngine.h"

#include <QFileInfo>

#include <sqlite3.h>

#include <stdexcept>

namespace orvex::host {

namespace {

// What the translator must know of the host's database. USER is a host
// function: orvex_user() on SQLite, orvex.usuario() on PostgreSQL.
void registerHostDialect(db::Connection& connection)
{
    // On SQLite the schema is part of the table's own name: holdsHostSchema looks for
    // orvex_fis__empresa and writeHandOver fills orvex__orvex_session.
    for (const char* schema : {"ORVEX", "ORVEX_FIS", "ORVEX_VEN", "ORVEX_FIN", "ORVEX_MAT", "ORVEX_RH"})
        connection.registerSchema(QString::fromLatin1(schema));
    // Engines are told apart by address, each being a single shared object; whatever is not
    // PostgresEngine gets the SQLite name.
    connection.registerPseudoColumn(QStringLiteral("USER"),
                                    &connection.engine() == &db::PostgresEngine ? QStringLiteral("orvex__usuario")
                                                                                : QStringLiteral("orvex_user"));
    connection.registerParameterless(QStringLiteral("ORVEX.PKG_ORVEX.GET_EMPRESA"));
    for (const char* object : {"ORVEX.ORVEX_SESSION", "ORVEX.CLAUSULA_IN", "ORVEX_FIS.INCONSISTENCIA_CONTABILIZACAO"})
        connection.registerSessionObject(QString::fromLatin1(object));
}

// Whether a file holds the host's tables (an empty file, another
// program's database or a file that is no database does not).
bool holdsHostSchema(const QString& file)
{
    // Both start as null because a failed step leaves the later ones unrun, and finalize and close
    // accept null.
    sqlite3* native = nullptr;
    sqlite3_stmt* stmt = nullptr;
    // SQLite reads the file only when it first needs it, so a file that is no database usually
    // opens well and fails at the prepare. Opening read-only keeps this probe from creating or
    // changing anything.
    const bool found = sqlite3_open_v2(file.toUtf8().constData(), &native, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK
        && sqlite3_prepare_v2(native,
                              "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'orvex_fis__empresa'", -1,
                              &stmt, nullptr)
            == SQLITE_OK
        && sqlite3_step(stmt) == SQLITE_ROW;
    // The statement goes first: sqlite3_close refuses to close a connection that still has one.
    sqlite3_finalize(stmt);
    sqlite3_close(native);
    return found;
}

OpenedHostDatabase openPostgres(const QString& uri, const QString& user, const HostTimeouts& timeouts)
{
    // Owns the server connection from the next line on, so an exception from a later step closes
    // it.
    OpenedHostDatabase opened;
    opened.postgres = pg::connect(uri, user, timeouts.connect); // the user's own login
    // Set before the schema check so that the limit covers the check as well. The server counts in
    // milliseconds: 30 becomes 30000. The 64-bit product keeps large limits from overflowing an
    // int.
    if (timeouts.statement > 0)
        pg::runScript(opened.postgres.get(),
                      QStringLiteral("SET statement_timeout = %1").arg(qint64(timeouts.statement) * 1000));
    if (!pg::holdsHostSchema(opened.postgres.get()))
        throw HostDatabaseError("no host database in " + pg::shownName(uri).toStdString()
                                + " (write one with orvex-demo-data --db URI)");
    pg::refuseSharedServerSession(opened.postgres.get(), pg::shownName(uri));
    pg::prepareSession(opened.postgres.get());
    // The adopted connection works on the same native handle, which opened.postgres goes on
    // owning; that is why the struct declares postgres first and destroys it last.
    opened.connection = orvex::db::pg::Adopt(opened.postgres.get());
    registerHostDialect(*opened.connection);
    return opened;
}

} // namespace

std::shared_ptr<HostSession> prepareHostConnection(db::Connection& connection, const QString& user)
{
    sqlite3* native = orvex::db::sqlite::Handle(connection);
    {
        // The host's own tables and statistics (ANALYZE reloads them).
        db::Connection::TrustedSetUp trusted(connection);
        createSessionObjects(native);
        trimPlannerStatistics(native);
        installPlannerStatistics(native);
    }
    auto session = registerHostFunctions(native, user);
    registerHostDialect(connection);
    return session;
}

void installHostConnectionPreparer(db::Session& session)
{
    session.setConnectionPreparer([](db::Connection& connection, const db::Database& database) {
        // The session lives as long as the functions registered with it.
        prepareHostConnection(connection, database.paramValue(QStringLiteral("USER NAME")));
    });
}

OpenedHostDatabase openHostDatabase(const QString& where, const QString& user, const HostTimeouts& timeouts)
{
    // A blank name is nobody: on PostgreSQL libpq would log in as its
    // default user instead.
    if (user.trimmed().isEmpty())
        throw std::invalid_argument(kUserNeedsAName);
    // Tested before the file checks, as a URI would otherwise be refused as a missing file.
    if (pg::isConnectionUri(where))
        return openPostgres(where, user, timeouts);
    if (!QFileInfo(where).isFile())
        throw std::runtime_error("no host database at " + where.toStdString());
    if (!holdsHostSchema(where))
        throw HostDatabaseError("no host database in " + where.toStdString()
                                + " (write one with orvex-demo-data --out FILE)");
    // The limits in timeouts are not used from here on; they apply to a server only.
    OpenedHostDatabase opened;
    opened.connection = orvex::db::sqlite::Open(where);
    opened.session = prepareHostConnection(*opened.connection, user);
    return opened;
}

// The handle's dialect points into m_dialect, so the bytes are stored first and must live as long
// as the handle. A copied object would still point into the original's bytes, hence no copying.
LentHandle::LentHandle(const db::Connection& connection)
    : m_dialect(connection.dialectText().toUtf8())
{
    m_handle.size = sizeof(OrvexDbHandle);
    m_handle.version = ORVEX_DB_HANDLE_VERSION;
    m_handle.driver = connection.engine().handleKind; // ORVEX_DB_SQLITE, ORVEX_DB_POSTGRESQL
    m_handle.native = connection.nativeHandle();
    m_handle.dialect = m_dialect.constData();
}

OpenedHostDatabase openHostSession(const QString& where, const QString& user, const QString& language,
                                   const QString& company, const HostTimeouts& timeouts)
{
    bool numeric = false;
    const double code = company.toDouble(&numeric);
    if (!numeric)
        throw std::invalid_argument("the company is not a number: " + company.toStdString());
    OpenedHostDatabase host = openHostDatabase(where, user, timeouts);
    writeHandOver(*host.connection,
                  {{QStringLiteral("LANGUAGE"), language},
                   {QStringLiteral("DEFAULT COMPANY"), company},
                   {QStringLiteral("SERVER NAME"),
                    pg::isConnectionUri(where) ? pg::shownName(where) : QFileInfo(where).absoluteFilePath()},
                   {QStringLiteral("USER NAME"), user.toUpper()}});
    // 17 significant digits carry a double over exactly, and whole numbers stay short: 12 is
    // written as 12.
    host.connection->execute(QStringLiteral("BEGIN ORVEX.PKG_ORVEX.SET_EMPRESA(%1); END;").arg(code, 0, 'g', 17));
    return host;
}

void writeHandOver(db::Connection& connection, const QList<QPair<QString, QString>>& parameters)
{
    // The two engines need different ways in: PostgreSQL goes through a server function, SQLite
    // through a plain INSERT into its session table.
    if (&connection.engine() == &db::PostgresEngine) {
        db::TranslatedStatement text; // no write: the rows are the session's own setting
        text.sql = QStringLiteral("SELECT FROM orvex.inserir_linhas_sessao('orvex.orvex_session',"
                                  " jsonb_build_array(jsonb_build_object('name', $1::text, 'c_value', $2::text,"
                                  " 'n_value', $3::numeric)))");
        const auto insert = connection.driver().prepare(text);
        int order = 0;
        for (const auto& [name, value] : parameters) {
            insert->bindText(1, QStringLiteral("*BDE*") + name);
            insert->bindText(2, value);
            insert->bindInt64(3, ++order);
            insert->execute();
            // Reads the result to its end before the same statement is bound and executed for the
            // next parameter.
            while (insert->next()) {
            }
        }
        return;
    }
    sqlite3* native = orvex::db::sqlite::Handle(connection);
    sqlite3_stmt* stmt = nullptr;
    check(native,
          sqlite3_prepare_v2(native, "INSERT INTO orvex__orvex_session (name, c_value, n_value) VALUES (?, ?, ?)", -1,
                             &stmt, nullptr),
          "preparing the hand-over rows");
    // Finalizes the statement on each way out of the function, including an exception raised
    // inside the loop.
    struct Finalize {
        sqlite3_stmt* s;
        ~Finalize() { sqlite3_finalize(s); }
    } finalize{stmt};
    int order = 0;
    for (const auto& [name, value] : parameters) {
        // LANGUAGE, for example, is stored as "*BDE*LANGUAGE"; as the first parameter it gets
        // n_value 1.
        const QByteArray n = (QStringLiteral("*BDE*") + name).toUtf8();
        const QByteArray v = value.toUtf8();
        sqlite3_bind_text(stmt, 1, n.constData(), int(n.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(stmt, 2, v.constData(), int(v.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(stmt, 3, ++order);
        // An INSERT that succeeds returns no row, so SQLITE_DONE is the only good result.
        const int rc = sqlite3_step(stmt);
        if (rc != SQLITE_DONE)
            check(native, rc, "writing a hand-over row");
        // SQLite refuses new bindings on a statement that has been stepped until it is reset.
        sqlite3_reset(stmt);
    }
}

} // namespace orvex::host
