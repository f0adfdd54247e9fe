/*
 * Turns a failed SQLite call into a DatabaseError worded as an Oracle server would word it. The
 * connection's message and extended code are read first, and a message that already starts with
 * "ORA-" is passed on unchanged. The extended code then separates the constraint failures, and the
 * low byte of rc settles what is left, with the message text deciding between the causes of a
 * plain SQLITE_ERROR. The error is returned, not thrown, so the caller can still close or finalise
 * its handle before raising it.
 */
#include "platform/db/sqlite/SqliteErrors.h"

#include <sqlite3.h>

namespace orvex::db::sqlite {

// Call it before anything else runs on db: SQLite keeps only the latest message and code per
// connection, so another call in between would replace them. kind matters for foreign key failures
// only.
DatabaseError errorFor(sqlite3* db, int rc, StatementKind kind)
{
    // Without a connection only the generic text for rc is available, and rc itself stands in for
    // the extended code.
    const QString detail = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
    const int extended = db ? sqlite3_extended_errcode(db) : rc;
    // Server errors raised by functions (ours and the host's) travel as they are.
    if (detail.startsWith(QLatin1String("ORA-")))
        return DatabaseError(detail);
    // The extended code is needed here because the primary one is the same for all of these:
    // SQLITE_CONSTRAINT_UNIQUE is 2067, and 2067 & 0xff is 19, plain SQLITE_CONSTRAINT.
    switch (extended) {
    case SQLITE_CONSTRAINT_UNIQUE:
    case SQLITE_CONSTRAINT_PRIMARYKEY:
        return DatabaseError(QStringLiteral("ORA-00001: unique constraint violated (%1)").arg(detail));
    case SQLITE_CONSTRAINT_NOTNULL:
        return DatabaseError(QStringLiteral("ORA-01400: cannot insert NULL (%1)").arg(detail));
    case SQLITE_CONSTRAINT_FOREIGNKEY:
        // SQLite reports both directions of a broken foreign key with one code, so the kind of
        // statement chooses the text; the default kind, Other, gives "parent key not found".
        return DatabaseError(kind == StatementKind::Delete
                                 ? QStringLiteral("ORA-02292: integrity constraint violated - child record found")
                                 : QStringLiteral("ORA-02291: integrity constraint violated - parent key not found"));
    case SQLITE_CONSTRAINT_CHECK:
        return DatabaseError(QStringLiteral("ORA-02290: check constraint violated (%1)").arg(detail));
    default:
        break;
    }
    // The mask reduces an extended rc to its primary code, so this switch works whichever form the
    // caller passes.
    switch (rc & 0xff) {
    case SQLITE_ERROR:
        if (detail.startsWith(QLatin1String("no such table")) || detail.startsWith(QLatin1String("no such view")))
            return DatabaseError(QStringLiteral("ORA-00942: table or view does not exist"));
        if (detail.startsWith(QLatin1String("no such column"))
            || detail.startsWith(QLatin1String("no such function"))) {
            // Keeps what follows the first ": ", so "no such column: t.total" gives T.TOTAL
            // between the quotes.
            const QString name = detail.section(QLatin1String(": "), 1).toUpper();
            return DatabaseError(QStringLiteral("ORA-00904: \"%1\": invalid identifier").arg(name));
        }
        if (detail.startsWith(QLatin1String("wrong number of arguments")))
            return DatabaseError(QStringLiteral("ORA-00909: invalid number of arguments (%1)").arg(detail));
        if (detail.contains(QLatin1String("syntax error")) || detail.startsWith(QLatin1String("incomplete input")))
            return DatabaseError(QStringLiteral("ORA-00900: invalid SQL statement (%1)").arg(detail));
        return DatabaseError(QStringLiteral("ORA-00604: error occurred at recursive SQL level 1 (%1)").arg(detail));
    case SQLITE_INTERRUPT:
        return DatabaseError::cancel();
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return DatabaseError(QStringLiteral("ORA-00054: resource busy (%1)").arg(detail));
    // Reached by the constraint failures that the first switch does not list, such as one raised
    // by a trigger whose text has no "ORA-" prefix.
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

} // namespace orvex::db::sqlite
