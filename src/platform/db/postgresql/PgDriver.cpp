/*
 * Runs prepared statements over one libpq connection and hands their rows out one at a time. A
 * statement keeps its bound parameters as text with a type number, prepares itself on the server
 * in execute(), and is then read through next(), cell() and blob(). The driver's m_streaming names
 * the statement whose rows are still arriving; before another command goes out, claim() has that
 * statement store the rest of its rows, since libpq takes a new command only once the previous
 * one's results are read. Failures leave as DatabaseErrors, built by errorFor() or with a fixed
 * text.
 */
#include "platform/db/postgresql/PgDriver.h"

#include "platform/db/DateTime.h"
#include "platform/db/postgresql/PgErrors.h"
#include "platform/db/postgresql/PostgresEngine.h"

#include <libpq-fe.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <utility>

namespace orvex::db::pg {

namespace {

// Type numbers of the server's built-in types (pg_type.oid).
enum Oid : unsigned {
    BoolOid = 16,
    ByteaOid = 17,
    NameOid = 19,
    Int8Oid = 20,
    Int2Oid = 21,
    Int4Oid = 23,
    TextOid = 25,
    Float4Oid = 700,
    Float8Oid = 701,
    BpcharOid = 1042,
    VarcharOid = 1043,
    DateOid = 1082,
    TimestampOid = 1114,
    TimestampTzOid = 1184,
    NumericOid = 1700,
};

// Decides how cell() parses the text a column arrives in, separately from fieldTypeOf(): a Boolean
// is an Integer cell in a Boolean field, a date a Text cell in a DateTime field. Numeric is read
// as a double, so digits beyond a double's precision are rounded off.
CellKind cellKindOf(unsigned oid)
{
    switch (oid) {
    case BoolOid:
    case Int2Oid:
    case Int4Oid:
    case Int8Oid:
        return CellKind::Integer;
    case Float4Oid:
    case Float8Oid:
    case NumericOid:
        return CellKind::Float;
    case ByteaOid:
        return CellKind::Blob;
    default:
        return CellKind::Text;
    }
}

FieldType fieldTypeOf(unsigned oid)
{
    switch (oid) {
    case Int2Oid:
    case Int4Oid:
        return FieldType::Integer;
    case Int8Oid:
        return FieldType::LargeInt;
    case Float4Oid:
    case Float8Oid:
    case NumericOid:
        return FieldType::Float;
    case DateOid:
    case TimestampOid:
    case TimestampTzOid:
        return FieldType::DateTime;
    case BoolOid:
        return FieldType::Boolean;
    case ByteaOid:
        return FieldType::Blob;
    default:
        return FieldType::String;
    }
}

using Result = std::unique_ptr<PGresult, void (*)(PGresult*)>;

Result own(PGresult* r) { return Result(r, &PQclear); }

// Reads and frees what is left of the running command's results.
void drain(PGconn* conn)
{
    // libpq counts a command as finished only when PQgetResult returns null, so the loop runs to
    // that null even though the results are of no use.
    while (PGresult* r = PQgetResult(conn))
        PQclear(r);
}

// A null result counts as failed, so a caller reading to the end of a stream has to test for null
// itself. Copy states and an empty query count as failures too.
bool failed(const PGresult* r)
{
    const ExecStatusType s = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
    return s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK && s != PGRES_SINGLE_TUPLE;
}

// Raised both for a driver that was closed (m_open false) and for a connection libpq reports as
// broken.
const DatabaseError notConnected(QStringLiteral("ORA-03114: not connected to ORACLE"));

// What an injected fault raises: a broken connection, or memory for a bind.
DatabaseError injectedFault(Faults::Call call)
{
    return call == Faults::Call::Bind
        ? DatabaseError(QStringLiteral("ORA-04030: out of process memory (injected fault)"))
        : DatabaseError(QStringLiteral("ORA-03113: end-of-file on communication channel (injected fault)"));
}

} // namespace

// ---------------------------------------------------------------- PgDriver

const Engine& PgDriver::engine() const { return PostgresEngine; }

PgDriver::PgDriver(PGconn* conn)
    : m_conn(conn)
{
    if (!conn || PQstatus(conn) != CONNECTION_OK)
        throw notConnected;
    // SQL and bound texts are sent as UTF-8 and column names read back as UTF-8, so another client
    // encoding would misread letters outside ASCII. m_cancel is made after both checks, so a throw
    // here leaves nothing to free.
    if (QByteArray(pg_encoding_to_char(PQclientEncoding(conn))) != "UTF8")
        throw DatabaseError(QStringLiteral("ORA-12705: the connection's client encoding must be UTF8"));
    // Made here, on the connection's own thread: interrupt() only sends it.
    m_cancel = PQgetCancel(conn);
}

PgDriver::~PgDriver()
{
    if (m_streaming)
        m_streaming->finishStream();
    PQfreeCancel(m_cancel);
}

void PgDriver::close()
{
    if (m_streaming)
        m_streaming->close();
    const std::lock_guard lock(m_cancelLock);
    m_open = false;
}

void PgDriver::interrupt()
{
    // Held across PQcancel: close() waits for a request under way, and no request leaves once
    // close() has returned.
    const std::lock_guard lock(m_cancelLock);
    if (!m_open || !m_cancel)
        return;
    // A request the server gets while idle is dropped.
    char error[256];
    PQcancel(m_cancel, error, int(sizeof error));
}

void PgDriver::claim(PgStatement* statement)
{
    if (PQstatus(m_conn) != CONNECTION_OK)
        throw notConnected;
    if (!m_streaming)
        return;
    PgStatement* other = m_streaming;
    // Cleared before the call, so the release() that either branch ends in finds nothing left to
    // change.
    m_streaming = nullptr;
    if (other == statement)
        other->close(); // runs again: the rest of its rows are not wanted
    else
        other->takeRestIn();
}

// Acts only for the statement that holds the connection; a statement finishing without it must not
// clear another one's claim.
void PgDriver::release(PgStatement* statement)
{
    if (m_streaming == statement)
        m_streaming = nullptr;
}

QByteArray PgDriver::nextName() { return "orvex_s" + QByteArray::number(++m_names); }

std::unique_ptr<Statement> PgDriver::prepare(const TranslatedStatement& ts, StatementKind)
{
    if (!m_open)
        throw notConnected;
    if (injected(Faults::Call::Prepare))
        throw injectedFault(Faults::Call::Prepare);
    return std::make_unique<PgStatement>(std::static_pointer_cast<PgDriver>(shared_from_this()), ts.sql);
}

void PgDriver::executeScript(const QString& sql)
{
    if (!m_open)
        throw notConnected;
    // PQexec throws away results not yet read, so without this a statement in mid-read would lose
    // its remaining rows.
    claim(nullptr);
    const Result r = own(PQexec(m_conn, sql.toUtf8().constData()));
    if (failed(r.get()))
        throw errorFor(m_conn, r.get());
}

void PgDriver::beginBlock()
{
    if (!m_open)
        throw notConnected;
    // Has to come before the status is asked: while rows are arriving libpq reports an active
    // command, not an idle connection, and a SAVEPOINT would be sent with no transaction open.
    claim(nullptr);
    m_blockTransaction = PQtransactionStatus(m_conn) == PQTRANS_IDLE;
    executeScript(m_blockTransaction ? QStringLiteral("BEGIN") : QStringLiteral("SAVEPOINT orvex_block"));
}

void PgDriver::endBlock(bool keep)
{
    if (keep) {
        // A failure here reaches the caller, since work meant to be kept was not: a deferred
        // constraint, for one, is checked only at COMMIT.
        executeScript(m_blockTransaction ? QStringLiteral("COMMIT") : QStringLiteral("RELEASE orvex_block"));
        return;
    }
    try {
        // ROLLBACK TO undoes the work but leaves the savepoint standing, so RELEASE follows to
        // remove it.
        executeScript(m_blockTransaction ? QStringLiteral("ROLLBACK")
                                         : QStringLiteral("ROLLBACK TO orvex_block; RELEASE orvex_block"));
    } catch (...) {
        // A COMMIT inside the block has ended it already: nothing to undo.
    }
}

// ------------------------------------------------------------- PgStatement

PgStatement::PgStatement(std::shared_ptr<PgDriver> driver, const QString& sql)
    : m_driver(std::move(driver))
    , m_sql(sql.toUtf8())
    , m_row(nullptr, &PQclear)
{
    if (Faults* f = m_driver->faults())
        f->statementMade();
}

PgStatement::~PgStatement()
{
    try {
        close();
        if (m_prepared && PQstatus(m_driver->m_conn) == CONNECTION_OK) {
            // Another statement may be reading rows; it takes them in before DEALLOCATE uses the
            // connection.
            m_driver->claim(this);
            PQclear(PQexec(m_driver->m_conn, ("DEALLOCATE " + m_name).constData()));
        }
    } catch (...) {
        // The connection is gone; so is the prepared statement.
    }
    if (Faults* f = m_driver->faults())
        f->statementFreed();
}

PgStatement::Param& PgStatement::param(int slot)
{
    if (slot < 1)
        throw DatabaseError(QStringLiteral("ORA-01036: illegal variable name/number"));
    if (m_driver->injected(Faults::Call::Bind))
        throw injectedFault(Faults::Call::Bind);
    // Slots may be bound in any order: binding slot 3 first makes three entries, and slots 1 and 2
    // go as untyped NULLs until bound. Slots above the highest one bound are not sent at all,
    // which the server refuses and errorFor() turns into ORA-01008.
    if (m_params.size() < size_t(slot))
        m_params.resize(size_t(slot));
    return m_params[size_t(slot - 1)];
}

// A NULL has type number 0, as a text has, so a slot that alternates between text and NULL keeps
// its prepared statement; one that goes from integer to NULL is prepared again.
void PgStatement::bindNull(int slot) { param(slot) = Param{}; }

void PgStatement::bindInt64(int slot, std::int64_t v)
{
    // The host's keys and codes are integer columns: a whole number that
    // fits goes as an integer too, so that "col = decode(:p, 0, col, :p)"
    // stays a comparison of the column with itself (the planner reads it
    // as "col is not null" and keeps its estimates) instead of one with
    // the column widened to bigint, which it guesses at 1 row in 200.
    const bool fits = v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max();
    // 5 goes as Int4Oid and 3000000000 as Int8Oid; moving between the two changes the type list,
    // so prepare() prepares again.
    param(slot) = Param{fits ? Int4Oid : Int8Oid, false, QByteArray::number(qlonglong(v))};
}

void PgStatement::bindDouble(int slot, double v)
{
    if (!std::isfinite(v))
        throw DatabaseError(QStringLiteral("ORA-01722: invalid number (NaN or infinity cannot be bound)"));
    // Seventeen significant digits are enough to read back the same double: 0.1 goes as
    // 0.10000000000000001.
    param(slot) = Param{Float8Oid, false, QByteArray::number(v, 'g', 17)};
}

void PgStatement::bindText(int slot, const QString& v)
{
    // Of no type: the server reads it as the context needs (a number, a
    // date), and refuses it as Oracle does when it is none.
    param(slot) = Param{0, false, v.toUtf8()};
}

void PgStatement::bindDateTime(int slot, double dayCount)
{
    if (!std::isfinite(dayCount))
        throw DatabaseError(QStringLiteral("ORA-01841: (full) year must be between -4713 and +9999"));
    param(slot) = Param{TimestampOid, false, DateTimeToStorageText(dayCount).toUtf8()};
}

void PgStatement::prepare()
{
    std::vector<unsigned> types;
    for (const Param& p : m_params)
        types.push_back(p.oid);
    // Parameter types are fixed when the server prepares, so the statement is reused only while
    // each slot keeps its type; new values alone cost nothing.
    if (m_prepared && types == m_preparedTypes)
        return;
    PGconn* conn = m_driver->m_conn;
    if (m_prepared) {
        PQclear(PQexec(conn, ("DEALLOCATE " + m_name).constData()));
        // Reset before the new attempt: if PQprepare fails, the destructor must not deallocate a
        // name that was never made.
        m_prepared = false;
    }
    m_name = m_driver->nextName();
    const Result r = own(PQprepare(conn, m_name.constData(), m_sql.constData(), int(types.size()),
                                   reinterpret_cast<const unsigned*>(types.data())));
    if (failed(r.get()))
        throw errorFor(conn, r.get());
    m_prepared = true;
    m_preparedTypes = std::move(types);
}

void PgStatement::readColumns(const PGresult* result)
{
    m_columns.clear();
    for (int i = 0; i < PQnfields(result); ++i) {
        const unsigned oid = PQftype(result, i);
        m_columns.push_back(PgColumn{QString::fromUtf8(PQfname(result, i)), fieldTypeOf(oid), cellKindOf(oid), oid});
    }
}

void PgStatement::execute()
{
    if (!m_driver->m_open)
        throw notConnected;
    m_driver->claim(this);
    m_row.reset();
    m_takenIn.clear();
    m_takenInNext = 0;
    m_rowsAffected = 0;
    if (m_driver->injected(Faults::Call::Execute))
        throw injectedFault(Faults::Call::Execute);
    prepare();
    PGconn* conn = m_driver->m_conn;
    std::vector<const char*> values;
    // The pointers borrow from m_params, which stays unchanged until the send below. NULL is a
    // null pointer; an empty text goes as a text of length 0.
    for (const Param& p : m_params)
        values.push_back(p.null ? nullptr : p.text.constData());
    if (!PQsendQueryPrepared(conn, m_name.constData(), int(values.size()), values.data(), nullptr, nullptr, 0))
        throw errorFor(conn, nullptr);
    // libpq accepts this only between the send and the first PQgetResult; otherwise the whole
    // result would be gathered in memory.
    PQsetSingleRowMode(conn);
    // Set before the first result is read, so that finishStream() drains the connection on the
    // failure path too.
    m_streaming = true;
    m_driver->m_streaming = this;
    // The first result tells rows from a command.
    Result first = own(PQgetResult(conn));
    if (failed(first.get())) {
        // Built before finishStream(), because reading further results can replace the
        // connection's message and the result is what carries the error code.
        const DatabaseError e = errorFor(conn, first.get());
        finishStream();
        throw e;
    }
    // A query without rows still describes its columns here, while a command gives none, so
    // columnCount() is right after execute() in both cases.
    readColumns(first.get());
    if (PQresultStatus(first.get()) == PGRES_SINGLE_TUPLE) {
        m_takenIn.push_back(std::move(first)); // read by the first next()
        return;
    }
    const char* affected = PQcmdTuples(first.get());
    m_rowsAffected = affected && *affected ? QByteArray(affected).toLongLong() : 0;
    finishStream();
}

bool PgStatement::next()
{
    m_row.reset();
    if (m_driver->injected(Faults::Call::Fetch)) {
        close();
        throw injectedFault(Faults::Call::Fetch);
    }
    // Stored rows come before arriving ones, which keeps the order. With five rows and two read,
    // another statement's execute() makes takeRestIn() store rows 3 to 5; the next three calls
    // return those, and the one after finds m_streaming false and ends.
    if (m_takenInNext < m_takenIn.size()) {
        m_row = std::move(m_takenIn[m_takenInNext++]);
        if (m_takenInNext == m_takenIn.size()) {
            m_takenIn.clear();
            m_takenInNext = 0;
        }
        if (failed(m_row.get())) { // the failure met while taking rows in
            const DatabaseError e = errorFor(m_driver->m_conn, m_row.get());
            m_row.reset();
            throw e;
        }
        return true;
    }
    if (!m_streaming)
        return false;
    PGconn* conn = m_driver->m_conn;
    Result r = own(PQgetResult(conn));
    if (r && PQresultStatus(r.get()) == PGRES_SINGLE_TUPLE) {
        m_row = std::move(r);
        return true;
    }
    // The end of the rows, or a failure while reading them.
    std::optional<DatabaseError> error;
    // failed() is true for null as well, so the second test keeps a plain end of the stream from
    // being raised as an error.
    if (failed(r.get()) && r)
        error = errorFor(conn, r.get());
    else if (r)
        m_rowsAffected = QByteArray(PQcmdTuples(r.get())).toLongLong();
    finishStream();
    if (error)
        throw *error;
    return false;
}

void PgStatement::takeRestIn()
{
    PGconn* conn = m_driver->m_conn;
    while (m_streaming) {
        Result r = own(PQgetResult(conn));
        if (!r) {
            // Null marks the end of the command. The closing result that follows the last row
            // matches no branch and is simply freed.
            m_streaming = false;
        } else if (PQresultStatus(r.get()) == PGRES_SINGLE_TUPLE) {
            m_takenIn.push_back(std::move(r));
        } else if (failed(r.get())) {
            // Kept as the last "row": next() raises it when it gets there.
            m_takenIn.push_back(std::move(r));
        }
    }
    m_driver->release(this);
}

// Reads to the end without asking the server to stop; close() sends a cancel first. The error a
// cancel produces is freed in drain() and is not raised.
void PgStatement::finishStream()
{
    if (m_streaming)
        drain(m_driver->m_conn);
    m_streaming = false;
    m_driver->release(this);
}

void PgStatement::close()
{
    m_row.reset();
    m_takenIn.clear();
    m_takenInNext = 0;
    if (m_streaming) {
        // Rows nobody will read are not fetched: the server stops sending.
        // (A cancel that arrives when the server is already idle is dropped.)
        if (PGcancel* cancel = PQgetCancel(m_driver->m_conn)) {
            char error[256];
            PQcancel(cancel, error, int(sizeof error));
            PQfreeCancel(cancel);
        }
    }
    finishStream();
}

QString PgStatement::columnName(int i) const
{
    const QString& name = m_columns.at(size_t(i)).name;
    // codigo is reported as CODIGO, while a quoted name such as Total keeps its letters.
    return name == name.toLower() ? name.toUpper() : name;
}

Cell PgStatement::cell(int i) const
{
    const PGresult* row = m_row.get();
    if (!row)
        throw DatabaseError(QStringLiteral("ORA-01002: fetch out of sequence"));
    if (i < 0 || i >= int(m_columns.size()))
        throw DatabaseError(QStringLiteral("ORA-01007: variable not in select list"));
    Cell c;
    // Returned before a kind or value is set; blob() relies on this to tell a null from empty
    // bytes.
    if (PQgetisnull(row, 0, i))
        return c;
    const char* v = PQgetvalue(row, 0, i);
    const int bytes = PQgetlength(row, 0, i);
    const PgColumn& column = m_columns[size_t(i)];
    c.kind = column.kind;
    switch (column.kind) {
    case CellKind::Integer:
        if (column.oid == BoolOid) {
            c.integer = *v == 't' ? 1 : 0;
        } else if (std::from_chars(v, v + bytes, c.integer).ec != std::errc()) {
            throw DatabaseError(QStringLiteral("ORA-01722: invalid number"));
        }
        break;
    case CellKind::Float:
        // A numeric too large for a double is out of range for from_chars and raises as well.
        if (std::from_chars(v, v + bytes, c.real).ec != std::errc())
            throw DatabaseError(QStringLiteral("ORA-01722: invalid number"));
        break;
    case CellKind::Text:
        c.text = v;
        c.bytes = bytes;
        break;
    // A bytea cell gets only its kind; the bytes are read through blob().
    default:
        break;
    }
    return c;
}

QByteArray PgStatement::blob(int i) const
{
    // Called first for its checks: no current row or a column out of range raises there, before
    // the row is touched.
    const Cell c = cell(i);
    if (c.kind == CellKind::Null)
        return QByteArray();
    const char* v = PQgetvalue(m_row.get(), 0, i);
    if (c.kind != CellKind::Blob)
        return QByteArray(v, PQgetlength(m_row.get(), 0, i));
    size_t length = 0;
    unsigned char* raw = PQunescapeBytea(reinterpret_cast<const unsigned char*>(v), &length);
    if (!raw)
        throw DatabaseError(QStringLiteral("ORA-04030: out of process memory"));
    // Copied before PQfreemem, as the buffer belongs to libpq. The text \x4142 gives the two bytes
    // AB.
    QByteArray out(reinterpret_cast<const char*>(raw), qsizetype(length));
    PQfreemem(raw);
    return out;
}

} // namespace orvex::db::pg
