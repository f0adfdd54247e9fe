#include "host/db/PgHostSchema.h"

#include "host/db/HostSchema.h"

#include <QByteArray>
#include <QRegularExpression>

#include <libpq-fe.h>

#include <memory>
#include <string>

namespace orvex::host {

namespace schema_text {
const char* pg_tables();
const char* pg_indexes();
const char* pg_session();
const char* pg_functions();
} // namespace schema_text

namespace pg {

namespace {

using Result = std::unique_ptr<PGresult, decltype(&PQclear)>;

void checkResult(PGconn* conn, PGresult* raw, const char* what)
{
    const Result result(raw, &PQclear);
    const ExecStatusType status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK)
        return;
    const char* message = result ? PQresultErrorMessage(result.get()) : PQerrorMessage(conn);
    throw HostDatabaseError(std::string(what) + ": " + (message && *message ? message : PQerrorMessage(conn)));
}

} // namespace

void runScript(PGconn* conn, const QString& sql)
{
    if (!conn || PQstatus(conn) != CONNECTION_OK)
        throw HostDatabaseError("the host database is not connected");
    // PQexec runs every statement of the text; it stops at the first error.
    checkResult(conn, PQexec(conn, sql.toUtf8().constData()), "host script");
}

QString schemaQualified(const QString& sqliteScript)
{
    static const QRegularExpression flattened(
        QStringLiteral("\\b(orvex(?:_fis|_ven|_fin|_mat|_rh)?)__(\\w+)"), QRegularExpression::CaseInsensitiveOption);
    QString out = sqliteScript;
    return out.replace(flattened, QStringLiteral("\\1.\\2"));
}

void createHostSchema(PGconn* conn)
{
    const QString script = QStringLiteral("BEGIN;\n") + QString::fromUtf8(schema_text::pg_tables())
        + QString::fromUtf8(schema_text::pg_indexes()) + schemaQualified(QString::fromUtf8(schemaSql(SchemaPart::Views)))
        + schemaQualified(QString::fromUtf8(schemaSql(SchemaPart::Messages)))
        + QString::fromUtf8(schema_text::pg_session()) + QString::fromUtf8(schema_text::pg_functions())
        + QStringLiteral("\nCREATE FUNCTION orvex_fis.pkg_inconsistencia_contabil__grava_inconsistencia() RETURNS void\n"
                         "LANGUAGE plpgsql AS $grava$\nBEGIN\n")
        + schemaQualified(QString::fromUtf8(gravaInconsistenciaSql())) + QStringLiteral("\nEND\n$grava$;\nCOMMIT;\n");
    try {
        runScript(conn, script);
    } catch (...) {
        PQclear(PQexec(conn, "ROLLBACK"));
        throw;
    }
}

void prepareSession(PGconn* conn, const QString& user)
{
    const QByteArray name = user.toUtf8();
    const char* values[] = {name.constData()};
    checkResult(conn, PQexecParams(conn, "SELECT orvex.iniciar_sessao($1)", 1, nullptr, values, nullptr, nullptr, 0),
        "preparing the session");
}

} // namespace pg
} // namespace orvex::host
