/*
 * Turns a libpq failure into a DatabaseError by matching its SQLSTATE against a chain of tests,
 * the first match winning. The order matters: texts already in ORA- form leave first, and a lost
 * connection is settled before the codes for single statements are looked at. A code without a
 * test of its own ends in a general error that still carries the server's message.
 */
#include "platform/db/postgresql/PgErrors.h"

#include <libpq-fe.h>

namespace orvex::db::pg {

DatabaseError errorFor(PGconn* conn, const PGresult* result)
{
    // Without a result there are no fields to read: the code stays empty and the text comes from
    // the connection, whose messages end in a line break, hence the trim.
    const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    const char* primary = result ? PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    const QString detail = QString::fromUtf8(primary ? primary : PQerrorMessage(conn)).trimmed();
    // Errors the host's functions raise in the server's words pass as they are.
    if (detail.startsWith(QLatin1String("ORA-")))
        return DatabaseError(detail);
    const QString code = QString::fromLatin1(state ? state : "");
    // The quoted name in messages such as: column "x" does not exist.
    const auto quotedName = [&detail] { return detail.section(QLatin1Char('"'), 1, 1).toUpper(); };
    // Tested before the connection class below, since 08P01 also begins with 08 and would be
    // reported as a lost connection. It arises when fewer slots were bound than the statement has.
    if (code == QLatin1String("08P01") || detail.startsWith(QLatin1String("bind message supplies")))
        return DatabaseError(QStringLiteral("ORA-01008: not all variables bound (%1)").arg(detail));
    // Failures that libpq itself reports carry no SQLSTATE, so an empty code is read as a broken
    // connection. A bad connection status outweighs whatever code came with it.
    if (code.isEmpty() || code.startsWith(QLatin1String("08")) || PQstatus(conn) != CONNECTION_OK)
        return DatabaseError(QStringLiteral("ORA-03113: end-of-file on communication channel (%1)").arg(detail));
    if (code == QLatin1String("23505"))
        return DatabaseError(QStringLiteral("ORA-00001: unique constraint violated (%1)").arg(detail));
    if (code == QLatin1String("23502"))
        return DatabaseError(QStringLiteral("ORA-01400: cannot insert NULL (%1)").arg(detail));
    // One code covers both directions, so the message decides: "update or delete" means a parent
    // row still has children, anything else a child row without its parent.
    if (code == QLatin1String("23503"))
        return DatabaseError(detail.startsWith(QLatin1String("update or delete"))
                                 ? QStringLiteral("ORA-02292: integrity constraint violated - child record found")
                                 : QStringLiteral("ORA-02291: integrity constraint violated - parent key not found"));
    if (code == QLatin1String("23514"))
        return DatabaseError(QStringLiteral("ORA-02290: check constraint violated (%1)").arg(detail));
    if (code == QLatin1String("42P01"))
        return DatabaseError(QStringLiteral("ORA-00942: table or view does not exist"));
    // For column "x" does not exist, quotedName() takes the part between the first two quotes and
    // gives X.
    if (code == QLatin1String("42703"))
        return DatabaseError(QStringLiteral("ORA-00904: \"%1\": invalid identifier").arg(quotedName()));
    if (code == QLatin1String("42883")) {
        // function f(integer) does not exist
        const QString name = detail.section(QLatin1Char(' '), 1, 1).section(QLatin1Char('('), 0, 0).toUpper();
        return DatabaseError(QStringLiteral("ORA-00904: \"%1\": invalid identifier").arg(name));
    }
    if (code == QLatin1String("42601"))
        return DatabaseError(QStringLiteral("ORA-00900: invalid SQL statement (%1)").arg(detail));
    // Also reached through bindText(): its values are untyped, so a text such as abc compared with
    // an integer column fails on the server with this code.
    if (code == QLatin1String("22P02"))
        return DatabaseError(QStringLiteral("ORA-01722: invalid number (%1)").arg(detail));
    if (code == QLatin1String("22007") || code == QLatin1String("22008")) // to_date of a text that is no date
        return DatabaseError(QStringLiteral("ORA-01861: literal does not match format string (%1)").arg(detail));
    if (code == QLatin1String("22012"))
        return DatabaseError(QStringLiteral("ORA-01476: divisor is equal to zero"));
    if (code == QLatin1String("22001"))
        return DatabaseError(QStringLiteral("ORA-12899: value too large for column (%1)").arg(detail));
    if (code == QLatin1String("55P03") || code == QLatin1String("40P01") || code == QLatin1String("40001"))
        return DatabaseError(QStringLiteral("ORA-00054: resource busy (%1)").arg(detail));
    // What a statement stopped by PgDriver::interrupt() ends with; it becomes a cancel rather than
    // an ORA- text.
    if (code == QLatin1String("57014"))
        return DatabaseError::cancel();
    if (code == QLatin1String("42501"))
        return DatabaseError(QStringLiteral("ORA-01031: insufficient privileges (%1)").arg(detail));
    // Matches the whole class of exhausted resources, so a full disk or too many connections gives
    // this text as well.
    if (code.startsWith(QLatin1String("53")))
        return DatabaseError(QStringLiteral("ORA-04030: out of process memory (%1)").arg(detail));
    if (code == QLatin1String("25006"))
        return DatabaseError(QStringLiteral("ORA-16000: database open for read-only access (%1)").arg(detail));
    return DatabaseError(QStringLiteral("ORA-00604: error occurred at recursive SQL level 1 (%1)").arg(detail));
}

} // namespace orvex::db::pg
