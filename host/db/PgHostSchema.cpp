/*
 * Sets up and fills the host database on PostgreSQL through libpq. connect() opens a connection,
 * refuseSharedServerSession() rejects one whose server session a pooler shares, and
 * createHostSchema() builds the objects, partly from PostgreSQL scripts and partly from the SQLite
 * ones with their names rewritten by schemaQualified(). copyHostData() then moves the rows of a
 * SQLite host database over, so it needs that schema in place. Failures are thrown as
 * HostDatabaseError, and connection errors go through shownName() and withoutPasswords() first.
 */
#include "host/db/PgHostSchema.h"

#include "host/db/HostSchema.h"
#include "platform/db/postgresql/PostgresEngine.h"

#include <QByteArray>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

#include <QStringList>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <poll.h>

namespace orvex::host {

namespace schema_text {
const char* pg_tables();
const char* pg_indexes();
const char* pg_session();
const char* pg_functions();
const char* pg_roles();
} // namespace schema_text

namespace pg {

namespace {

using Result = std::unique_ptr<PGresult, decltype(&PQclear)>;

// Takes ownership of raw and clears it on both paths. A null result means that libpq could not
// produce one, and then the connection holds the message. COPY's opening status is not accepted
// here, so copyHostData checks that one itself.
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

bool isConnectionUri(const QString& where)
{
    return where.startsWith(QLatin1String("postgresql://")) || where.startsWith(QLatin1String("postgres://"));
}

QStringList passwordsIn(const QString& uri)
{
    QStringList found;
    if (!isConnectionUri(uri))
        return found;
    const qsizetype start = uri.indexOf(QLatin1String("://")) + 3;
    // The authority runs to the first '/' or '?' after the scheme, or to the end of the text when
    // there is neither.
    qsizetype end = uri.size();
    for (QChar stop : {QLatin1Char('/'), QLatin1Char('?')})
        if (const qsizetype at = uri.indexOf(stop, start); at >= 0)
            end = std::min(end, at);
    const QString authority = uri.mid(start, end - start);
    // The last '@' separates the host, so an unescaped one stays in the password: "ana:a@b@srv"
    // gives "a@b". The first ':' ends the user name in the same way.
    if (const qsizetype at = authority.lastIndexOf(QLatin1Char('@')); at >= 0) {
        const QString userPart = authority.left(at);
        if (const qsizetype colon = userPart.indexOf(QLatin1Char(':')); colon >= 0)
            found << userPart.mid(colon + 1);
    }
    if (const qsizetype query = uri.indexOf(QLatin1Char('?'), start); query >= 0)
        for (const QString& item : uri.mid(query + 1).split(QLatin1Char('&')))
            if (item.startsWith(QLatin1String("password=")))
                found << item.mid(9);
    // n is fixed before the loop because the list grows inside it; the decoded forms appended here
    // are not decoded a second time.
    for (qsizetype i = 0, n = found.size(); i < n; ++i)
        if (const QString decoded = QUrl::fromPercentEncoding(found[i].toUtf8()); decoded != found[i])
            found << decoded;
    // An empty entry, as from "ana:@srv", must go: replacing an empty string in withoutPasswords
    // would put the asterisks between all the characters.
    found.removeAll(QString());
    return found;
}

QString withoutPasswords(QString text, const QString& uri)
{
    // Replaces the password wherever it occurs, so a password that is also an ordinary word of the
    // message hides that word too.
    for (const QString& password : passwordsIn(uri))
        text.replace(password, QStringLiteral("****"));
    return text;
}

QString shownName(const QString& where)
{
    if (!isConnectionUri(where))
        return where;
    QUrl url(where);
    if (!url.isValid())
        return QStringLiteral("postgresql://..."); // shows nothing that may be secret
    url.setPassword(QString());
    QUrlQuery query(url);
    if (query.hasQueryItem(QStringLiteral("password"))) {
        query.removeAllQueryItems(QStringLiteral("password"));
        url.setQuery(query);
    }
    return url.toString(QUrl::PrettyDecoded);
}

void Finish::operator()(PGconn* conn) const { PQfinish(conn); }

namespace {

// The server's warnings go to stderr as libpq writes them; its notices
// (such as a long column name shortened to 63 bytes) are not the tools'
// output.
void warningsOnly(void*, const PGresult* message)
{
    // The plain severity field is translated into the server's language, which would defeat the
    // comparisons. A message without this field is printed.
    const char* severity = PQresultErrorField(message, PG_DIAG_SEVERITY_NONLOCALIZED);
    if (severity
        && (!std::strcmp(severity, "NOTICE") || !std::strcmp(severity, "INFO") || !std::strcmp(severity, "LOG")
            || !std::strncmp(severity, "DEBUG", 5)))
        return;
    std::fputs(PQresultErrorMessage(message), stderr);
}

} // namespace

// "MARCIA" becomes "marcia", the form PostgreSQL gives to an unquoted name.
QString loginRole(const QString& user) { return user.trimmed().toLower(); }

OwnedConnection connect(const QString& uri, const QString& user, int connectTimeout)
{
    // A timeout written in the URI wins over the one given here; a user
    // given here wins over the URI's (later keywords take the place of what
    // the URI, read as dbname, says).
    const QByteArray text = uri.toUtf8(), login = loginRole(user).toUtf8();
    const QByteArray timeout = QByteArray::number(connectTimeout);
    // A null value makes libpq pass over its keyword, so a timeout of 0 or a null user leaves what
    // the URI says. The arrays hold only pointers: text, login and timeout must outlive the call.
    const char* keywords[] = {"connect_timeout", "dbname", "user", nullptr};
    const char* values[] = {connectTimeout > 0 ? timeout.constData() : nullptr, text.constData(),
                            user.isNull() ? nullptr : login.constData(), nullptr};
    // The final 1 lets libpq expand a dbname that is a connection URI; with 0 the whole URI would
    // be taken for a database name.
    OwnedConnection conn(PQconnectdbParams(keywords, values, 1));
    if (!conn)
        throw HostDatabaseError("out of memory connecting to the host database");
    // A failed attempt still returns a connection object, which holds the reason. libpq's text may
    // repeat parts of the URI, hence the masking.
    if (PQstatus(conn.get()) != CONNECTION_OK)
        throw HostDatabaseError(
            "cannot connect to " + shownName(uri).toStdString() + ": "
            + withoutPasswords(QString::fromUtf8(PQerrorMessage(conn.get())).trimmed(), uri).toStdString());
    // The code here sends its texts as UTF-8 and reads the answers as UTF-8, whatever encoding the
    // database itself has.
    if (PQsetClientEncoding(conn.get(), "UTF8") != 0)
        throw HostDatabaseError("cannot use UTF-8 on " + shownName(uri).toStdString());
    PQsetNoticeReceiver(conn.get(), &warningsOnly, nullptr);
    return conn;
}

// Goes by the schema name orvex alone; whether the objects inside are complete is not looked at.
bool holdsHostSchema(PGconn* conn)
{
    const Result present(PQexec(conn, "SELECT 1 FROM pg_namespace WHERE nspname = 'orvex'"), &PQclear);
    if (PQresultStatus(present.get()) != PGRES_TUPLES_OK)
        throw HostDatabaseError(std::string("reading the host schema: ") + PQresultErrorMessage(present.get()));
    return PQntuples(present.get()) > 0;
}

namespace {

// The one row of sql's answer as texts (a NULL as an empty text).
QStringList onlyRow(PGconn* conn, const char* sql, const char* what, const QByteArray& parameter = QByteArray())
{
    // Used only when parameter is not null; otherwise the parameter count passed is 0 and the
    // array is not read.
    const char* values[] = {parameter.constData()};
    const Result result(PQexecParams(conn, sql, parameter.isNull() ? 0 : 1, nullptr, values, nullptr, nullptr, 0),
                        &PQclear);
    // Exactly one row is required, so callers can index the returned list by the columns they
    // selected.
    if (PQresultStatus(result.get()) != PGRES_TUPLES_OK || PQntuples(result.get()) != 1)
        throw HostDatabaseError(std::string(what) + ": "
                                + (result ? PQresultErrorMessage(result.get()) : PQerrorMessage(conn)));
    QStringList row;
    for (int i = 0; i < PQnfields(result.get()); ++i)
        row << QString::fromUtf8(PQgetvalue(result.get(), 0, i));
    return row;
}

// A second connection to the server that conn talks to (its host and port,
// whichever of its URI's hosts that is), or none when it cannot be made.
OwnedConnection secondConnection(PGconn* conn)
{
    const std::unique_ptr<PQconninfoOption, decltype(&PQconninfoFree)> options(PQconninfo(conn), &PQconninfoFree);
    if (!options)
        return {};
    std::vector<const char*> keywords;
    std::vector<const char*> values;
    // Repeats the options of the live connection, with a few replaced. Host and port are those
    // actually reached, since a URI may list several; the wanted server kind is dropped because
    // that choice has been made; and the timeout is set to 5 seconds, so that this extra
    // connection cannot hold up the check for long.
    for (const PQconninfoOption* o = options.get(); o->keyword; ++o) {
        const char* value = o->val;
        if (!std::strcmp(o->keyword, "host"))
            value = PQhost(conn);
        else if (!std::strcmp(o->keyword, "hostaddr"))
            value = value ? PQhostaddr(conn) : nullptr;
        else if (!std::strcmp(o->keyword, "port"))
            value = PQport(conn);
        else if (!std::strcmp(o->keyword, "target_session_attrs"))
            value = nullptr;
        else if (!std::strcmp(o->keyword, "connect_timeout"))
            value = "5";
        if (value && *value) {
            keywords.push_back(o->keyword);
            values.push_back(value);
        }
    }
    keywords.push_back(nullptr);
    values.push_back(nullptr);
    // The options are already separate, so dbname is not expanded here. The value pointers belong
    // to options and conn, both alive during the call.
    OwnedConnection second(PQconnectdbParams(keywords.data(), values.data(), 0));
    if (!second || PQstatus(second.get()) != CONNECTION_OK)
        return {};
    return second;
}

// The row of the last answer to sql on conn that holds one, or nothing when
// no answer comes within milliseconds (a pooler waiting for a free server).
std::optional<QStringList> rowWithin(PGconn* conn, const char* sql, int milliseconds)
{
    // Sent without waiting, because PQexec would block for as long as a pooler keeps the client
    // queued.
    if (!PQsendQuery(conn, sql))
        return std::nullopt;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (PQisBusy(conn)) {
        // Worked out anew in each round, so that an interrupted poll or an answer arriving in
        // pieces does not extend the limit. The steady clock keeps changes of the system time out
        // of it.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        pollfd socket{PQsocket(conn), POLLIN, 0};
        const int ready = left > 0 ? ::poll(&socket, 1, int(left)) : 0;
        if (ready < 0 && errno == EINTR)
            continue;
        // Time run out, a failed poll and a broken connection all end the same way: no answer.
        if (ready <= 0 || !PQconsumeInput(conn))
            return std::nullopt;
    }
    QStringList row;
    // Each statement of the text has its own result: BEGIN brings no row and the SELECT after it
    // brings one. Reading goes on until null, when libpq has finished the query. If no result held
    // a single row, the list stays empty.
    while (PGresult* raw = PQgetResult(conn)) {
        const Result result(raw, &PQclear);
        if (PQresultStatus(raw) == PGRES_TUPLES_OK && PQntuples(raw) == 1) {
            row.clear();
            for (int i = 0; i < PQnfields(raw); ++i)
                row << QString::fromUtf8(PQgetvalue(raw, 0, i));
        }
    }
    return row;
}

} // namespace

// Looks for a pooler in steps: the process number first, then a random mark set in the server
// session, then a second connection that should not see that mark, and last the first connection,
// which still should. Passing leaves the mark set in the session.
void refuseSharedServerSession(PGconn* conn, const QString& shownName)
{
    const char* const what = "checking the connection's server session";
    const auto refuse = [&shownName] {
        throw HostDatabaseError(
            "the connection to " + shownName.toStdString()
            + " goes through a pooler that hands its server session to other clients between transactions"
              " (transaction or statement pooling), where this session's user, company and filters would mix with"
              " theirs: use session pooling (pool_mode = session) or connect to the server itself");
    };
    const QStringList server = onlyRow(conn, "SELECT pg_backend_pid()", what);
    // PQbackendPID is the number given at connection time. When the process that answers queries
    // has the same one, the remaining steps are skipped.
    if (server.at(0).toInt() == PQbackendPID(conn))
        return; // the server's own process: no pooler in between
    // Two 64-bit random numbers in hex, at most 32 characters, so two clients will not choose the
    // same mark by chance.
    QByteArray mark;
    for (int i = 0; i < 2; ++i)
        mark += QByteArray::number(quint64(QRandomGenerator::system()->generate64()), 16);
    // The mark of a client before this one that was not reset: its
    // session settings would be this session's too.
    const QStringList marked =
        onlyRow(conn,
                "SELECT earlier.mark, set_config('orvex.conexao', $1, false), pg_backend_pid()"
                "  FROM (SELECT coalesce(current_setting('orvex.conexao', true), '') AS mark OFFSET 0) AS earlier",
                what, mark);
    if (!marked.at(0).isEmpty())
        refuse();
    // While this connection is idle, a pooler that shares server sessions
    // hands its server session (the one last used first) to the second
    // connection; this one then gets another.
    const OwnedConnection second = secondConnection(conn);
    if (second) {
        // The transaction is left open on purpose: it holds the second connection's server session
        // until the function returns, so that a pooler cannot give the same one back to conn for
        // the question below.
        const std::optional<QStringList> seen = rowWithin(
            second.get(), "BEGIN; SELECT coalesce(current_setting('orvex.conexao', true), ''), pg_backend_pid()", 2000);
        // Either sign is enough: our mark, or the process number that answered when the mark was
        // set. Without a second connection, or without its answer within two seconds, the decision
        // rests on the last question.
        if (seen && seen->size() == 2 && (seen->at(0) == QString::fromLatin1(mark) || seen->at(1) == marked.at(2)))
            refuse();
    }
    // A server session that belongs to conn still has the mark and the same process number. A
    // change in either means that another session answered.
    const QStringList again =
        onlyRow(conn, "SELECT coalesce(current_setting('orvex.conexao', true), ''), pg_backend_pid()", what);
    if (again.at(0) != QString::fromLatin1(mark) || again.at(1) != marked.at(2))
        refuse();
}

// Statements sent without a BEGIN of their own form one implicit transaction, so an error also
// undoes those before it in the same text.
void runScript(PGconn* conn, const QString& sql)
{
    if (!conn || PQstatus(conn) != CONNECTION_OK)
        throw HostDatabaseError("the host database is not connected");
    // PQexec runs every statement of the text; it stops at the first error.
    checkResult(conn, PQexec(conn, sql.toUtf8().constData()), "host script");
}

QString schemaQualified(const QString& sqliteScript)
{
    // Only the first double underscore after the schema name becomes a dot: orvex_fin__cca_data
    // gives orvex_fin.cca_data, and orvex__pkg_erro__mensagem_erro gives
    // orvex.pkg_erro__mensagem_erro. A single underscore, as in orvex_user, does not match.
    static const QRegularExpression flattened(QStringLiteral("\\b(orvex(?:_fis|_ven|_fin|_mat|_rh)?)__(\\w+)"),
                                              QRegularExpression::CaseInsensitiveOption);
    QString out = sqliteScript;
    return out.replace(flattened, QStringLiteral("\\1.\\2"));
}

void createHostSchema(PGconn* conn, bool withIndexes)
{
    // Inside a caller's transaction the schema joins it.
    const bool own = PQtransactionStatus(conn) == PQTRANS_IDLE;
    // One text, so that BEGIN and COMMIT enclose all of it. The statements of grava_inconsistencia
    // are the SQLite ones, wrapped in a function whose name is what schemaQualified makes of the
    // SQLite name; the $grava$ quoting lets them keep their own quotes. SQLite's planner
    // statistics are not part of it, as copyHostData runs ANALYZE after the load.
    const QString script =
        QString::fromLatin1(own ? "BEGIN;\n" : "") + QString::fromUtf8(schema_text::pg_tables())
        + orvex::db::pg::OracleRuntimeSql() + (withIndexes ? QString::fromUtf8(schema_text::pg_indexes()) : QString())
        + schemaQualified(QString::fromUtf8(schemaSql(SchemaPart::Views)))
        + schemaQualified(QString::fromUtf8(schemaSql(SchemaPart::Messages)))
        + QString::fromUtf8(schema_text::pg_session()) + QString::fromUtf8(schema_text::pg_functions())
        + QStringLiteral(
            "\nCREATE FUNCTION orvex_fis.pkg_inconsistencia_contabil__grava_inconsistencia() RETURNS void\n"
            "LANGUAGE plpgsql AS $grava$\nBEGIN\n")
        + schemaQualified(QString::fromUtf8(gravaInconsistenciaSql())) + QStringLiteral("\nEND\n$grava$;\n")
        + QString::fromUtf8(schema_text::pg_roles()) + QString::fromLatin1(own ? "\nCOMMIT;\n" : "\n");
    try {
        runScript(conn, script);
    } catch (...) {
        // Ends the aborted transaction, so that the connection can be used again. A caller's
        // transaction is left for the caller to end.
        if (own)
            PQclear(PQexec(conn, "ROLLBACK"));
        throw;
    }
}

// Completes a schema that was created with withIndexes false, so that a bulk load need not
// maintain the indexes row by row.
void createIndexes(PGconn* conn) { runScript(conn, QString::fromUtf8(schema_text::pg_indexes())); }

void dropHostSchema(PGconn* conn)
{
    // CASCADE takes everything in the six schemas, data included. Login roles belong to the server
    // and not to a schema, so they stay.
    runScript(
        conn,
        QStringLiteral("DROP SCHEMA IF EXISTS orvex, orvex_fis, orvex_ven, orvex_fin, orvex_mat, orvex_rh CASCADE"));
}

namespace {

// One value in COPY's text form.
void appendCopyValue(QByteArray& out, sqlite3_stmt* row, int i)
{
    // The type is read before the value, because reading a number as text may convert it and
    // change the type reported.
    switch (sqlite3_column_type(row, i)) {
    case SQLITE_NULL:
        out += "\\N";
        return;
    case SQLITE_BLOB: {
        // The pointer is fetched before the size, and the bytes are not copied until toHex(). The
        // bytes 0A FF are written as \\x0aff, which COPY reads as \x0aff.
        const auto* data = static_cast<const char*>(sqlite3_column_blob(row, i));
        out += "\\\\x"; // bytea's hex form, its backslash escaped for COPY
        out += QByteArray::fromRawData(data, sqlite3_column_bytes(row, i)).toHex();
        return;
    }
    default:
        break;
    }
    // Numbers arrive here as text too. The length is asked for after the text, so that it is that
    // of the UTF-8 form.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(row, i));
    const int length = sqlite3_column_bytes(row, i);
    // A raw tab or line break would end the column or the row. Doubling the backslash also keeps a
    // text that reads \N apart from the mark for NULL.
    for (int k = 0; k < length; ++k) {
        switch (text[k]) {
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += text[k];
        }
    }
}

void putCopyData(PGconn* conn, QByteArray& buffer)
{
    // Cleared only after libpq has accepted the bytes, so that the caller can fill the same buffer
    // again.
    if (PQputCopyData(conn, buffer.constData(), int(buffer.size())) != 1)
        throw HostDatabaseError(std::string("COPY: ") + PQerrorMessage(conn));
    buffer.clear();
}

} // namespace

// Returns the number of rows copied. It opens no transaction of its own: a caller that wants all
// or nothing starts one before the call.
long long copyHostData(sqlite3* from, PGconn* to)
{
    // The host tables in the order they were created: parents first.
    QStringList tables;
    {
        // The message table is left out because createHostSchema has already filled it on the
        // PostgreSQL side.
        sqlite3_stmt* raw = nullptr;
        check(from,
              sqlite3_prepare_v2(from,
                                 "SELECT name FROM main.sqlite_master WHERE type = 'table'"
                                 " AND name LIKE 'orvex%' AND name <> 'orvex__mensagem_erro' ORDER BY rowid",
                                 -1, &raw, nullptr),
              "listing the host tables");
        const std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> list(raw, &sqlite3_finalize);
        while (sqlite3_step(raw) == SQLITE_ROW)
            tables << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(raw, 0)));
    }
    // The foreign keys are checked once per key after the load, not once
    // per row with a lock on the parent row as COPY would: each is taken
    // off and put back as it was, validated in one pass over the table.
    QStringList keysBack;
    {
        // Both statements are built in one query while the keys still exist, as
        // pg_get_constraintdef cannot describe a key that has been dropped.
        const Result keys(PQexec(to,
                                 "SELECT format('ALTER TABLE %s DROP CONSTRAINT %I', conrelid::regclass, conname),"
                                 " format('ALTER TABLE %s ADD CONSTRAINT %I %s', conrelid::regclass, conname,"
                                 " pg_get_constraintdef(oid))"
                                 " FROM pg_constraint WHERE contype = 'f' AND connamespace::regnamespace::text"
                                 " IN ('orvex', 'orvex_fis', 'orvex_ven', 'orvex_fin', 'orvex_mat', 'orvex_rh')"
                                 " ORDER BY oid"),
                          &PQclear);
        if (PQresultStatus(keys.get()) != PGRES_TUPLES_OK)
            throw HostDatabaseError(std::string("reading the foreign keys: ") + PQresultErrorMessage(keys.get()));
        QStringList drops;
        for (int i = 0; i < PQntuples(keys.get()); ++i) {
            drops << QString::fromUtf8(PQgetvalue(keys.get(), i, 0));
            keysBack << QString::fromUtf8(PQgetvalue(keys.get(), i, 1));
        }
        if (!drops.isEmpty())
            runScript(to, drops.join(QStringLiteral(";\n")));
    }
    long long rows = 0;
    for (const QString& table : tables) {
        sqlite3_stmt* raw = nullptr;
        check(
            from,
            sqlite3_prepare_v2(from, ("SELECT * FROM main.\"" + table + "\"").toUtf8().constData(), -1, &raw, nullptr),
            "reading a host table");
        const std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> read(raw, &sqlite3_finalize);
        // The columns are named in the COPY, so the two databases may hold them in a different
        // order.
        QStringList columns;
        for (int i = 0; i < sqlite3_column_count(raw); ++i)
            columns << QString::fromUtf8(sqlite3_column_name(raw, i));
        const QString copy =
            QStringLiteral("COPY %1 (%2) FROM STDIN").arg(schemaQualified(table), columns.join(QStringLiteral(", ")));
        {
            const std::unique_ptr<PGresult, decltype(&PQclear)> r(PQexec(to, copy.toUtf8().constData()), &PQclear);
            if (PQresultStatus(r.get()) != PGRES_COPY_IN)
                throw HostDatabaseError(copy.toStdString() + ": " + PQresultErrorMessage(r.get()));
        }
        QByteArray buffer;
        // Kept outside the loop, because its last value tells a finished table from a failed read.
        int rc;
        while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
            for (int i = 0; i < columns.size(); ++i) {
                if (i)
                    buffer += '\t';
                appendCopyValue(buffer, raw, i);
            }
            buffer += '\n';
            ++rows;
            // Sends the buffer once it passes 1 MiB, so memory stays near that size plus one row,
            // however large the table is.
            if (buffer.size() > (1 << 20))
                putCopyData(to, buffer);
        }
        if (!buffer.isEmpty())
            putCopyData(to, buffer);
        // An error text instead of null makes the server fail the COPY, so a table that was read
        // only in part is not stored. checkResult then throws with that failure.
        if (PQputCopyEnd(to, rc == SQLITE_DONE ? nullptr : "the SQLite source failed") != 1)
            throw HostDatabaseError(std::string("COPY: ") + PQerrorMessage(to));
        checkResult(to, PQgetResult(to), "COPY");
        // libpq takes no new command until the results have been read to the final null.
        while (PGresult* rest = PQgetResult(to))
            PQclear(rest);
        check(from, rc, "reading a host table");
    }
    // Adding a key back checks the rows already loaded, so a row without its parent makes the copy
    // fail here.
    if (!keysBack.isEmpty())
        runScript(to, keysBack.join(QStringLiteral(";\n")));
    // Comes after the data, since the user names are read from the copied tables.
    createLoginRoles(to);
    runScript(to, QStringLiteral("ANALYZE"));
    return rows;
}

void setRolePassword(PGconn* conn, const QString& password)
{
    // Sent as a parameter, so the password needs no quoting and does not appear in the statement's
    // text.
    const QByteArray secret = password.toUtf8();
    const char* values[] = {secret.constData()};
    checkResult(conn,
                PQexecParams(conn, "SELECT orvex.definir_senha_papel('ORVEX_USER', $1)", 1, nullptr, values, nullptr,
                             nullptr, 0),
                "storing the role's password");
}

void prepareSession(PGconn* conn)
{
    // Calls a function of the host schema, so the schema must have been created.
    checkResult(conn, PQexec(conn, "SELECT orvex.iniciar_sessao()"), "preparing the session");
    // The server's parallel workers are allowed: the amounts are numeric,
    // and their sums come out the same in whatever order the workers hand
    // the rows over.
}

void createLoginRole(PGconn* conn, const QString& user)
{
    // The name is passed on as given; unlike in connect(), loginRole() is not applied here.
    const QByteArray name = user.toUtf8();
    const char* values[] = {name.constData()};
    checkResult(conn, PQexecParams(conn, "SELECT orvex.criar_usuario($1)", 1, nullptr, values, nullptr, nullptr, 0),
                "creating the user's login role");
}

void createLoginRoles(PGconn* conn)
{
    // UNION removes duplicates, so a name found in several tables is passed once. The last
    // condition drops blank names, and NULL ones too, because a comparison with NULL is not true.
    runScript(conn,
              QStringLiteral("SELECT orvex.criar_usuario(username) FROM (SELECT username FROM orvex.usuario_empresa"
                             " UNION SELECT username FROM orvex_rh.funcionario"
                             " UNION SELECT username FROM orvex_ven.equipe_venda_usuario) AS usuarios"
                             " WHERE btrim(username) <> ''"));
}

} // namespace pg
} // namespace orvex::host
