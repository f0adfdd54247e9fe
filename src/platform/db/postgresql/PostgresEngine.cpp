#include "platform/db/postgresql/PostgresEngine.h"

#include "platform/db/Connection.h"
#include "platform/db/Error.h"
#include "platform/db/postgresql/PgDriver.h"
#include "platform/db/postgresql/PgErrors.h"
#include "platform/db/postgresql/PostgresEmitter.h"

#include <libpq-fe.h>

namespace orvex::db {

namespace pg {

namespace runtime_text {
const char* oracle_runtime(); // OracleRuntime.sql, built in
} // namespace runtime_text

namespace {

std::vector<TranslatedStatement> writeStatements(const SqlTree& tree, const Dialect& dialect,
                                                 ParameterNames& parameters)
{
    return PostgresEmitter(tree, dialect, parameters).statements();
}

std::shared_ptr<Driver> adopt(void* native, QString&)
{
    auto* conn = static_cast<PGconn*>(native);
    auto driver = std::make_shared<PgDriver>(conn);
    CheckOracleRuntime(conn);
    return driver;
}

// The one value of a query's one row.
QByteArray onlyValue(PGconn* conn, const char* sql)
{
    const std::unique_ptr<PGresult, decltype(&PQclear)> r(PQexec(conn, sql), &PQclear);
    if (PQresultStatus(r.get()) != PGRES_TUPLES_OK)
        throw errorFor(conn, r.get());
    return QByteArray(PQgetvalue(r.get(), 0, 0));
}

} // namespace

std::unique_ptr<Connection> Adopt(PGconn* native, std::shared_ptr<Faults> faults)
{
    return Connection::adopt(PostgresEngine, native, std::move(faults));
}

PGconn* Handle(const Connection& connection)
{
    return &connection.engine() == &PostgresEngine ? static_cast<PGconn*>(connection.nativeHandle()) : nullptr;
}

QString OracleRuntimeSql()
{
    return QString::fromUtf8(runtime_text::oracle_runtime())
        + QStringLiteral("\n-- The version the engine checks on connecting.\n"
                         "CREATE FUNCTION orvex.ora_runtime_version() RETURNS integer\n"
                         "LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT %1 $$;\n")
              .arg(OracleRuntimeVersion);
}

void CheckOracleRuntime(PGconn* conn)
{
    // Asked of the catalogue first: calling a function that is not there
    // would fail the session's transaction.
    if (onlyValue(conn, "SELECT to_regprocedure('orvex.ora_runtime_version()') IS NOT NULL") != "t")
        throw DatabaseError(QStringLiteral("The database has no Oracle runtime (orvex.ora_runtime_version): "
                                           "it needs version %1, created with the host database")
                                .arg(OracleRuntimeVersion));
    const QByteArray version = onlyValue(conn, "SELECT orvex.ora_runtime_version()");
    if (version != QByteArray::number(OracleRuntimeVersion))
        throw DatabaseError(QStringLiteral("The database's Oracle runtime is of version %1; this engine needs "
                                           "version %2")
                                .arg(QString::fromUtf8(version))
                                .arg(OracleRuntimeVersion));
}

} // namespace pg

// No second connection beside the host's: it would log in again, with
// credentials that the host keeps and never lends. Statements run in turn.
const Engine PostgresEngine = {"PostgreSQL", 2, &pg::writeStatements, &pg::adopt, nullptr};

} // namespace orvex::db
