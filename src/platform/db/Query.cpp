#include "platform/db/Query.h"

#include "platform/db/Connection.h"
#include "platform/db/Database.h"
#include "platform/db/DateTime.h"
#include "platform/db/Driver.h"
#include "platform/db/Engine.h"
#include "platform/db/Error.h"
#include "platform/db/PgDriver.h"
#include "platform/db/SqlFunctions.h"
#include "platform/db/Tokenizer.h"
#include "platform/db/Translator.h"
#include "platform/format/Format.h"

#define SQLITE_ENABLE_COLUMN_METADATA 1
#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <optional>

namespace orvex::db {

namespace {

// Frees a statement on every path unless released.
class StatementGuard {
public:
    StatementGuard(Driver& driver, sqlite3_stmt* stmt)
        : m_driver(driver)
        , m_stmt(stmt)
    {
    }
    ~StatementGuard()
    {
        if (m_stmt)
            m_driver.finalize(m_stmt);
    }
    StatementGuard(const StatementGuard&) = delete;
    StatementGuard& operator=(const StatementGuard&) = delete;
    sqlite3_stmt* get() const { return m_stmt; }
    sqlite3_stmt* release()
    {
        sqlite3_stmt* s = m_stmt;
        m_stmt = nullptr;
        return s;
    }

private:
    Driver& m_driver;
    sqlite3_stmt* m_stmt;
};

engine::StatementKind kindOf(const QString& sql)
{
    return sql.trimmed().startsWith(QLatin1String("DELETE"), Qt::CaseInsensitive) ? engine::StatementKind::Delete
                                                                                  : engine::StatementKind::Other;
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

// Column values are read through the row's sqlite3_value: one engine call
// per field read instead of one for the kind and one for the content.
// The connection is used from one thread only, which that needs.

std::optional<double> valueDate(sqlite3_value* v)
{
    const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
    return p ? DateTimeFromStorageText(p, sqlite3_value_bytes(v)) : std::nullopt;
}

[[noreturn]] void notAValue(const QString& text, const QString& field, const char* kind)
{
    throw DatabaseError(
        QStringLiteral("'%1' is not a valid %2 value for field '%3'").arg(text, QLatin1String(kind), field));
}

double textToFloat(const QString& text, const QString& field)
{
    QString t = text.trimmed();
    if (t.isEmpty())
        return 0.0;
    bool ok = false;
    double v = t.toDouble(&ok);
    if (!ok && !t.contains(QLatin1Char('.')))
        v = QString(t).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    if (!ok)
        notAValue(text, field, "floating point");
    return v;
}

} // namespace

// ------------------------------------------------------------------ SqlLines

void SqlLines::changed()
{
    if (m_owner) {
        m_owner->Close();
        m_owner->m_paramsValid = false;
    }
}

void SqlLines::Add(const QString& line)
{
    changed();
    m_lines << line;
}

void SqlLines::Insert(int index, const QString& line)
{
    if (index < 0 || index > m_lines.size())
        throw DatabaseError(QStringLiteral("List index out of bounds (%1)").arg(index));
    changed();
    m_lines.insert(index, line);
}

void SqlLines::Delete(int index)
{
    if (index < 0 || index >= m_lines.size())
        throw DatabaseError(QStringLiteral("List index out of bounds (%1)").arg(index));
    changed();
    m_lines.removeAt(index);
}

void SqlLines::Clear()
{
    changed();
    m_lines.clear();
}

const QString& SqlLines::operator[](int index) const
{
    if (index < 0 || index >= m_lines.size())
        throw DatabaseError(QStringLiteral("List index out of bounds (%1)").arg(index));
    return m_lines[index];
}

void SqlLines::setLine(int index, const QString& line)
{
    if (index < 0 || index >= m_lines.size())
        throw DatabaseError(QStringLiteral("List index out of bounds (%1)").arg(index));
    changed();
    m_lines[index] = line;
}

int SqlLines::IndexOf(const QString& line) const
{
    for (int i = 0; i < m_lines.size(); ++i)
        if (m_lines[i].compare(line, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QString SqlLines::Text() const
{
    QString out;
    for (const QString& l : m_lines) {
        out += l;
        out += QLatin1Char('\n');
    }
    return out;
}

void SqlLines::setText(const QString& text)
{
    changed();
    m_lines.clear();
    QString t = text;
    t.remove(QLatin1Char('\r'));
    if (t.endsWith(QLatin1Char('\n')))
        t.chop(1);
    if (!text.isEmpty())
        m_lines = t.split(QLatin1Char('\n'));
}

// --------------------------------------------------------------------- Param

void Param::setAsFloat(double v)
{
    m_type = ParamType::Float;
    m_value = Value::fromDouble(v);
}

void Param::setAsInteger(int v)
{
    m_type = ParamType::Integer;
    m_value = Value::fromInt32(v);
}

void Param::setAsLargeInt(std::int64_t v)
{
    m_type = ParamType::Integer;
    m_value = Value::fromInt64(v);
}

void Param::setAsString(const QString& v)
{
    m_type = ParamType::String;
    m_value = Value::fromString(v);
}

void Param::setAsDateTime(double dayCount)
{
    m_type = ParamType::DateTime;
    m_value = Value::fromDate(dayCount);
}

void Param::setAsDate(double dayCount)
{
    m_type = ParamType::Date;
    m_value = Value::fromDate(dayCount >= 0 ? std::floor(dayCount) : std::ceil(dayCount));
}

void Param::setAsBoolean(bool v)
{
    m_type = ParamType::Boolean;
    m_value = Value::fromBool(v);
}

void Param::setValue(const Value& v)
{
    if (v.type() == VarType::Array)
        throw DatabaseError(
            QStringLiteral("ORA-01484: arrays can only be bound to PL/SQL statements (%1)").arg(m_name));
    m_type = ParamType::Value;
    m_value = v;
}

void Param::Clear()
{
    m_type = ParamType::Value;
    m_value = Value::Null();
}

// ----------------------------------------------------------------- ParamList

Param& ParamList::operator[](int index)
{
    if (index < 0 || index >= Count())
        throw DatabaseError(QStringLiteral("List index out of bounds (%1)").arg(index));
    return *m_items[size_t(index)];
}

const Param& ParamList::operator[](int index) const
{
    if (index < 0 || index >= Count())
        throw DatabaseError(QStringLiteral("List index out of bounds (%1)").arg(index));
    return *m_items[size_t(index)];
}

Param* ParamList::FindParam(const QString& name) const
{
    const auto it = m_index.constFind(name.toLower());
    return it == m_index.constEnd() ? nullptr : m_items[size_t(*it)].get();
}

Param& ParamList::ParamByName(const QString& name) const
{
    if (Param* p = FindParam(name))
        return *p;
    throw DatabaseError(QStringLiteral("ORA-01036: illegal variable name/number: %1").arg(name));
}

// --------------------------------------------------------------------- Field

const Value* Field::cached() const
{
    if (m_query->m_edits.isEmpty() || (!m_query->m_rowValid && !m_query->revisitLastRow()))
        return nullptr;
    const auto it = m_query->m_edits.constFind((std::int64_t(m_query->m_recNo) << 16) | m_index);
    return it == m_query->m_edits.constEnd() ? nullptr : &*it;
}

// The current row's value, nullptr when there is no current row.
sqlite3_value* Field::current() const
{
    if (!m_query->m_rowValid && !m_query->revisitLastRow())
        return nullptr;
    if (m_query->m_onKept)
        return m_query->m_kept[size_t(m_query->m_recNo - m_query->m_keptFirst)].values[size_t(m_index)];
    return sqlite3_column_value(m_query->m_stmt, m_index);
}

Value Field::pgValue() const
{
    if (!m_query->m_rowValid && !m_query->revisitLastRow())
        return Value::Null();
    if (m_query->m_onKept)
        return m_query->m_kept[size_t(m_query->m_recNo - m_query->m_keptFirst)].pgValues[size_t(m_index)];
    const pg::PgStatement& s = *m_query->m_pgStmt;
    if (s.isNull(m_index))
        return Value::Null();
    switch (s.column(m_index).type) {
    case FieldType::Integer: {
        const std::int64_t n = s.int64(m_index);
        return n >= INT32_MIN && n <= INT32_MAX ? Value::fromInt32(int(n)) : Value::fromInt64(n);
    }
    case FieldType::LargeInt:
        return Value::fromInt64(s.int64(m_index));
    case FieldType::Float:
        return Value::fromDouble(s.number(m_index));
    case FieldType::DateTime:
        return Value::fromDate(s.dateTime(m_index));
    case FieldType::Boolean:
        return Value::fromBool(s.number(m_index) != 0);
    case FieldType::Blob:
        return Value::fromString(QString::fromLatin1(s.bytes(m_index)));
    default:
        return Value::fromString(s.text(m_index));
    }
}

int Field::storageClass() const
{
    sqlite3_value* v = current();
    return v ? sqlite3_value_type(v) : SQLITE_NULL;
}

FieldType Field::DataType() const
{
    if (m_type != FieldType::Unknown || m_query->m_pgStmt)
        return m_type;
    sqlite3_value* v = current();
    switch (v ? sqlite3_value_type(v) : SQLITE_NULL) {
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        m_type = FieldType::Float;
        break;
    case SQLITE_TEXT:
        m_type = valueDate(v) ? FieldType::DateTime : FieldType::String;
        break;
    case SQLITE_BLOB:
        m_type = FieldType::Blob;
        break;
    default:
        break;
    }
    return m_type;
}

bool Field::IsNull() const
{
    if (const Value* c = cached())
        return c->isClear();
    if (m_query->m_pgStmt)
        return pgValue().isClear();
    return storageClass() == SQLITE_NULL;
}

Value Field::AsValue() const
{
    if (const Value* c = cached())
        return *c;
    if (m_query->m_pgStmt)
        return pgValue();
    sqlite3_value* v = current();
    const int sc = v ? sqlite3_value_type(v) : SQLITE_NULL;
    if (sc == SQLITE_NULL)
        return Value::Null();
    switch (DataType()) {
    case FieldType::DateTime:
        if (const auto d = valueDate(v))
            return Value::fromDate(*d);
        if (sc == SQLITE_TEXT)
            return Value::fromString(ArgText(v));
        return Value::fromDate(sqlite3_value_double(v));
    case FieldType::Integer:
        if (sc == SQLITE_INTEGER) {
            const auto n = sqlite3_value_int64(v);
            if (n >= INT32_MIN && n <= INT32_MAX)
                return Value::fromInt32(int(n));
            return Value::fromInt64(n);
        }
        break;
    case FieldType::LargeInt:
        if (sc == SQLITE_INTEGER)
            return Value::fromInt64(sqlite3_value_int64(v));
        break;
    case FieldType::Boolean:
        if (sc == SQLITE_INTEGER)
            return Value::fromBool(sqlite3_value_int64(v) != 0);
        break;
    case FieldType::Blob:
        if (sc == SQLITE_BLOB)
            return Value::fromString(QString::fromLatin1(AsBytes()));
        break;
    default:
        break;
    }
    if (sc == SQLITE_INTEGER || sc == SQLITE_FLOAT)
        return Value::fromDouble(sqlite3_value_double(v));
    if (sc == SQLITE_BLOB)
        return Value::fromString(QString::fromLatin1(AsBytes()));
    return Value::fromString(ArgText(v));
}

double Field::AsFloat() const
{
    if (const Value* c = cached())
        return c->isClear() ? 0.0 : c->toDouble();
    if (m_query->m_pgStmt) {
        const Value v = pgValue();
        if (v.isClear())
            return 0.0;
        if (v.type() == VarType::Date)
            return v.toDateTime();
        if (v.isNumeric() || v.type() == VarType::Boolean)
            return v.toDouble();
        return textToFloat(v.toString(), m_name);
    }
    sqlite3_value* v = current();
    const int sc = v ? sqlite3_value_type(v) : SQLITE_NULL;
    switch (sc) {
    case SQLITE_NULL:
        return 0.0;
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        return sqlite3_value_double(v);
    default:
        if (const auto d = valueDate(v))
            return *d;
        return textToFloat(ArgText(v), m_name);
    }
}

std::int64_t Field::AsLargeInt() const
{
    if (const Value* c = cached())
        return c->isClear() ? 0 : c->toInt64();
    if (m_query->m_pgStmt) {
        const Value v = pgValue();
        if (v.isClear())
            return 0;
        if (v.isInteger())
            return v.toInt64();
    } else {
        sqlite3_value* v = current();
        const int sc = v ? sqlite3_value_type(v) : SQLITE_NULL;
        if (sc == SQLITE_NULL)
            return 0;
        if (sc == SQLITE_INTEGER)
            return sqlite3_value_int64(v);
    }
    const double d = AsFloat();
    const double r = std::round(d);
    if (!std::isfinite(r) || std::fabs(r) >= 9.2e18)
        notAValue(AsString(), m_name, "integer");
    return std::int64_t(r);
}

int Field::AsInteger() const
{
    const std::int64_t v = AsLargeInt();
    if (v < INT32_MIN || v > INT32_MAX)
        notAValue(QString::number(v), m_name, "integer");
    return int(v);
}

double Field::AsDateTime() const
{
    if (const Value* c = cached())
        return c->isClear() ? 0.0 : c->toDateTime();
    if (m_query->m_pgStmt) {
        const Value v = pgValue();
        if (v.isText()) {
            try {
                return v.toDateTime();
            } catch (const ValueError&) {
                notAValue(v.toString(), m_name, "date and time");
            }
        }
        return AsFloat();
    }
    sqlite3_value* v = current();
    const int sc = v ? sqlite3_value_type(v) : SQLITE_NULL;
    if (sc == SQLITE_NULL)
        return 0.0;
    if (sc == SQLITE_TEXT) {
        if (const auto d = valueDate(v))
            return *d;
        const QString t = ArgText(v);
        try {
            return Value::fromString(t).toDateTime();
        } catch (const ValueError&) {
            notAValue(t, m_name, "date and time");
        }
    }
    return AsFloat();
}

bool Field::AsBoolean() const
{
    if (const Value* c = cached())
        return !c->isClear() && c->toBool();
    const Value pv = m_query->m_pgStmt ? pgValue() : Value::Null();
    sqlite3_value* v = m_query->m_pgStmt ? nullptr : current();
    if (m_query->m_pgStmt ? pv.isClear() : (!v || sqlite3_value_type(v) == SQLITE_NULL))
        return false;
    if (m_query->m_pgStmt ? pv.isText() : sqlite3_value_type(v) == SQLITE_TEXT) {
        const QString t = (m_query->m_pgStmt ? pv.toString() : ArgText(v)).trimmed();
        if (t.isEmpty())
            return false;
        const QChar c = t[0].toUpper();
        if (c == u'T' || c == u'Y' || c == u'S')
            return true;
        if (c == u'F' || c == u'N')
            return false;
        return textToFloat(t, m_name) != 0.0;
    }
    return m_query->m_pgStmt ? pv.toDouble() != 0.0 : sqlite3_value_double(v) != 0.0;
}

QByteArray Field::AsBytes() const
{
    if (const Value* c = cached())
        return c->toString().toUtf8();
    if (m_query->m_pgStmt) {
        if (!m_query->m_rowValid && !m_query->revisitLastRow())
            return QByteArray();
        if (!m_query->m_onKept)
            return m_query->m_pgStmt->bytes(m_index);
        const Value v = pgValue();
        return v.isClear() ? QByteArray() : m_type == FieldType::Blob ? v.toString().toLatin1() : v.toString().toUtf8();
    }
    sqlite3_value* v = current();
    if (!v || sqlite3_value_type(v) == SQLITE_NULL)
        return QByteArray();
    const void* p = sqlite3_value_blob(v);
    return QByteArray(static_cast<const char*>(p), sqlite3_value_bytes(v));
}

QString Field::AsString() const
{
    if (const Value* c = cached())
        return c->toString();
    if (m_query->m_pgStmt) {
        const Value v = pgValue();
        if (v.isClear())
            return QString();
        if (v.type() == VarType::Date)
            return format::FormatDateTime(QString(), QDateTimeFromDateTime(v.toDateTime()), format::ProcessSettings());
        if (v.type() == VarType::Boolean)
            return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        if (v.isInteger())
            return QString::number(v.toInt64());
        if (v.isNumeric())
            return format::FormatFloat(QString(), v.toDouble(), format::ProcessSettings());
        return v.toString();
    }
    sqlite3_value* v = current();
    const int sc = v ? sqlite3_value_type(v) : SQLITE_NULL;
    if (sc == SQLITE_NULL)
        return QString();
    const FieldType type = DataType();
    if (type == FieldType::DateTime) {
        if (const auto d = valueDate(v))
            return format::FormatDateTime(QString(), QDateTimeFromDateTime(*d), format::ProcessSettings());
    }
    if (type == FieldType::Boolean && sc == SQLITE_INTEGER)
        return sqlite3_value_int64(v) ? QStringLiteral("True") : QStringLiteral("False");
    if (sc == SQLITE_INTEGER)
        return QString::number(sqlite3_value_int64(v));
    if (sc == SQLITE_FLOAT)
        return format::FormatFloat(QString(), sqlite3_value_double(v), format::ProcessSettings());
    if (sc == SQLITE_BLOB)
        return QString::fromLatin1(AsBytes());
    return ArgText(v);
}

QString Field::DisplayText() const
{
    if (IsNull())
        return QString();
    const FieldType type = DataType();
    const format::Settings& s = format::ProcessSettings();
    switch (type) {
    case FieldType::Float:
    case FieldType::Integer:
    case FieldType::LargeInt:
        if (!m_format.isEmpty())
            return format::FormatFloat(m_format, AsFloat(), s);
        if (type == FieldType::Float)
            return format::FormatFloat(QString(), AsFloat(), s);
        return AsString();
    case FieldType::DateTime:
        return format::FormatDateTime(m_format, QDateTimeFromDateTime(AsDateTime()), s);
    default:
        return AsString();
    }
}

void Field::SetCachedValue(const Value& v)
{
    if (!m_query->m_active || (!m_query->m_rowValid && !m_query->revisitLastRow()))
        throw DatabaseError(QStringLiteral("No current record"));
    m_query->m_edits.insert((std::int64_t(m_query->m_recNo) << 16) | m_index, v);
    m_query->notifyLinks(QueryLink::Event::Edited);
}

bool Field::HasCachedValue() const { return cached() != nullptr; }

// --------------------------------------------------------------------- Query

Query::Query(const QString& databaseName)
    : m_alias(databaseName)
{
    m_sql.m_owner = this;
}

Query::~Query()
{
    notifyLinks(QueryLink::Event::Destroyed);
    releaseStatement();
    if (m_db)
        m_db->detach(this);
}

void Query::setDatabaseName(const QString& alias)
{
    Close();
    m_alias = alias;
}

ParamList& Query::Params()
{
    syncParams();
    return m_params;
}

Param& Query::ParamByName(const QString& name)
{
    syncParams();
    return m_params.ParamByName(name);
}

// The parameters follow the statement text: names in order of first
// appearance; a name kept from the previous text keeps its value. Made
// again only when the text changed (SqlLines says so).
void Query::syncParams()
{
    if (m_paramsValid)
        return;
    const QString text = m_sql.Text();
    ParamList next;
    try {
        for (const Token& t : Tokenize(text)) {
            if (t.kind != TokenKind::Parameter)
                continue;
            const QString name = ParameterName(text, t).toString();
            const QString key = name.toLower();
            if (next.m_index.contains(key))
                continue;
            auto p = std::unique_ptr<Param>(new Param(name));
            if (const Param* old = m_params.FindParam(name)) {
                p->m_type = old->m_type;
                p->m_value = old->m_value;
            }
            next.m_index.insert(key, int(next.m_items.size()));
            next.m_items.push_back(std::move(p));
        }
    } catch (const DatabaseError&) {
        // An unreadable text has no parameters; Open reports the error.
        next = ParamList();
    }
    m_params = std::move(next);
    m_paramsValid = true;
}

Connection& Query::connection()
{
    Database* db = Session::Default().findDatabase(m_alias);
    if (!db)
        throw DatabaseError(QStringLiteral("Unknown database alias '%1'").arg(m_alias));
    if (!db->Connected())
        db->Open();
    Connection* conn = db->Handle();
    if (!conn || !conn->isOpen())
        throw DatabaseError(QStringLiteral("ORA-03114: not connected to ORACLE"));
    return *conn;
}

const Value& Query::slotValue(const TranslatedStatement& ts, size_t slot)
{
    const QString& name = m_translation->parameters[ts.parameterOfSlot[slot]];
    const Param* p = m_params.FindParam(name);
    if (!p || !p->Bound())
        throw DatabaseError(QStringLiteral("ORA-01008: not all variables bound: %1").arg(name));
    const Value& v = p->m_value;
    // NaN and infinity are no value of the server's: refused, never
    // stored as NULL or as a number the engine makes up.
    if ((v.isNumeric() || v.type() == VarType::Date) && !v.isClear() && !std::isfinite(v.toDouble()))
        throw DatabaseError(
            QStringLiteral("ORA-01722: invalid number (%1 = %2)").arg(name, QString::number(v.toDouble())));
    return v;
}

// Whole numbers go as integers, so that they compare with text and
// integer columns as the server's numbers do.
static bool wholeNumber(double d) { return d == std::trunc(d) && std::fabs(d) < 9007199254740992.0; }

std::unique_ptr<pg::PgStatement> Query::prepareAndBindPg(Connection& conn, int statementIndex)
{
    const TranslatedStatement& ts = m_translation->statements[size_t(statementIndex)];
    auto stmt = std::make_unique<pg::PgStatement>(*conn.postgres(), ts.sql);
    syncParams();
    int k = 0;
    for (size_t slot = 0; slot < ts.parameterOfSlot.size(); ++slot) {
        const Value& v = slotValue(ts, slot);
        ++k;
        if (v.isClear()) {
            stmt->bindNull(k);
        } else if (v.type() == VarType::Date) {
            stmt->bindDateTime(k, v.toDateTime());
        } else if (v.type() == VarType::Boolean) {
            stmt->bindInt64(k, v.toBool() ? 1 : 0);
        } else if (v.isInteger()) {
            stmt->bindInt64(k, v.toInt64());
        } else if (v.isNumeric()) {
            const double d = v.toDouble();
            if (wholeNumber(d))
                stmt->bindInt64(k, std::int64_t(d));
            else
                stmt->bindDouble(k, d);
        } else {
            const QString t = v.toString();
            // The server's empty text is NULL.
            if (t.isEmpty())
                stmt->bindNull(k);
            else
                stmt->bindText(k, t);
        }
    }
    for (const QString& t : ts.boundTexts)
        stmt->bindText(++k, t);
    return stmt;
}

sqlite3_stmt* Query::prepareAndBind(Connection& conn, int statementIndex)
{
    const TranslatedStatement& ts = m_translation->statements[size_t(statementIndex)];
    Driver& driver = conn.driver();
    sqlite3_stmt* raw = engine::prepareStatement(driver, conn.native(), ts, kindOf(ts.sql));
    StatementGuard guard(driver, raw);
    syncParams();
    for (size_t slot = 0; slot < ts.parameterOfSlot.size(); ++slot) {
        const int k = int(slot) + 1;
        const Value& v = slotValue(ts, slot);
        int brc = SQLITE_OK;
        if (v.isClear()) {
            brc = driver.bindNull(raw, k);
        } else if (v.type() == VarType::Date) {
            const QString t = DateTimeToStorageText(v.toDateTime());
            brc = driver.bindText16(raw, k, reinterpret_cast<const char16_t*>(t.utf16()), int(t.size()));
        } else if (v.type() == VarType::Boolean) {
            brc = driver.bindInt64(raw, k, v.toBool() ? 1 : 0);
        } else if (v.isInteger()) {
            brc = driver.bindInt64(raw, k, v.toInt64());
        } else if (v.isNumeric()) {
            const double d = v.toDouble();
            if (wholeNumber(d))
                brc = driver.bindInt64(raw, k, std::int64_t(d));
            else
                brc = driver.bindDouble(raw, k, d);
        } else {
            const QString t = v.toString();
            // The server's empty text is NULL.
            brc = t.isEmpty() ? driver.bindNull(raw, k)
                              : driver.bindText16(raw, k, reinterpret_cast<const char16_t*>(t.utf16()), int(t.size()));
        }
        if (brc != SQLITE_OK)
            throw engine::errorFor(conn.native(), brc);
    }
    if (const int brc = engine::bindTexts(driver, raw, ts); brc != SQLITE_OK)
        throw engine::errorFor(conn.native(), brc);
    return guard.release();
}

void Query::releaseStatement() noexcept
{
    clearKept();
    if (m_stmt && m_driver)
        m_driver->finalize(m_stmt);
    m_stmt = nullptr;
    m_pgStmt.reset();
    m_pgLink.reset();
    m_rowValid = false;
}

void Query::checkAlive() const
{
    if (m_alive.expired() || !m_conn || !m_conn->isOpen())
        throw DatabaseError(QStringLiteral("ORA-03114: not connected to ORACLE"));
}

void Query::checkActive(const char* what) const
{
    if (!m_active)
        throw DatabaseError(
            QStringLiteral("Cannot perform this operation on a closed dataset (%1)").arg(QLatin1String(what)));
}

void Query::buildFields()
{
    const int n = m_pgStmt ? m_pgStmt->columnCount() : sqlite3_column_count(m_stmt);
    std::vector<std::unique_ptr<Field>> next;
    next.reserve(size_t(n));
    m_fieldIndex.clear();
    m_recentNames.fill(RecentName{});
    for (int i = 0; i < n; ++i) {
        QString name;
        FieldType declared = FieldType::Unknown;
        if (m_pgStmt) {
            // PostgreSQL folds names written without quotes to small
            // letters, the server (and SQLite here) to capitals: a name in
            // small letters only is named in capitals.
            name = m_pgStmt->column(i).name;
            if (name == name.toLower())
                name = name.toUpper();
            declared = m_pgStmt->column(i).type;
        } else {
            const char* rawName = sqlite3_column_name(m_stmt, i);
            name = rawName ? QString::fromUtf8(rawName) : QString();
            // A table column selected without an alias is named as the server
            // names it: in capitals.
            if (const char* origin = sqlite3_column_origin_name(m_stmt, i);
                origin && rawName && std::strcmp(origin, rawName) == 0)
                name = name.toUpper();
            declared = declaredType(sqlite3_column_decltype(m_stmt, i));
        }
        std::unique_ptr<Field> field;
        // Fields of the previous opening keep their label and format.
        for (auto& old : m_fields) {
            if (old && old->m_name.compare(name, Qt::CaseInsensitive) == 0) {
                field = std::move(old);
                break;
            }
        }
        if (field) {
            field->m_index = i;
            field->m_name = name;
            field->m_type = declared;
        } else {
            field = std::unique_ptr<Field>(new Field(this, i, name, declared));
        }
        // Report code spells names as the result does or in lower case.
        for (const QString& key : {name, name.toLower()})
            if (!m_fieldIndex.contains(key))
                m_fieldIndex.insert(key, i);
        next.push_back(std::move(field));
    }
    m_fields = std::move(next);
}

void Query::Open()
{
    if (m_active)
        return;
    Connection& conn = connection();
    const auto tr = conn.translate(m_sql.Text());
    if (!tr->returnsRows || tr->statements.size() != 1)
        throw DatabaseError(QStringLiteral("The statement returns no rows: run it with ExecSQL"));
    m_translation = tr;
    m_conn = &conn;
    m_alive = conn.liveness();
    m_driver = conn.sharedDriver();
    try {
        if (conn.postgres()) {
            m_pgLink = conn.sharedPostgres();
            m_pgStmt = prepareAndBindPg(conn, 0);
            m_pgStmt->execute();
        } else {
            m_stmt = prepareAndBind(conn, 0);
        }
        buildFields();
        m_edits.clear();
        clearKept();
        m_recNo = -1;
        m_recordCount = -1;
        m_bof = true;
        m_eof = false;
        m_active = true;
        stepRow();
    } catch (...) {
        m_active = false;
        releaseStatement();
        throw;
    }
    m_db = Session::Default().findDatabase(m_alias);
    if (m_db)
        m_db->attach(this);
    notifyLinks(QueryLink::Event::Opened);
    if (AfterOpen)
        AfterOpen(*this);
}

void Query::ExecSQL()
{
    Close();
    Connection& conn = connection();
    const auto tr = conn.translate(m_sql.Text());
    m_translation = tr;
    // Not kept once run: it may carry a bound secret.
    struct Forget {
        std::shared_ptr<const Translation>& translation;
        ~Forget() { translation.reset(); }
    } forget{m_translation};
    m_driver = conn.sharedDriver();
    m_rowsAffected = 0;
    if (conn.postgres()) {
        pg::PgBlock block(*conn.postgres(), tr->block);
        for (size_t i = 0; i < tr->statements.size(); ++i) {
            const auto stmt = prepareAndBindPg(conn, int(i));
            stmt->execute();
            stmt->close();
            m_rowsAffected += int(stmt->rowsAffected());
        }
        block.release();
        return;
    }
    std::optional<engine::BlockSavepoint> block;
    if (tr->block)
        block.emplace(conn.native());
    for (size_t i = 0; i < tr->statements.size(); ++i) {
        StatementGuard stmt(conn.driver(), prepareAndBind(conn, int(i)));
        int rc;
        do
            rc = conn.driver().step(stmt.get());
        while (rc == SQLITE_ROW);
        if (rc != SQLITE_DONE)
            throw engine::errorFor(conn.native(), rc, kindOf(tr->statements[i].sql));
        m_rowsAffected += sqlite3_changes(conn.native());
    }
    if (block)
        block->release();
}

void Query::Close()
{
    if (!m_active && !m_stmt && !m_pgStmt)
        return;
    releaseStatement();
    m_active = false;
    m_eof = m_bof = true;
    m_recNo = -1;
    m_recordCount = -1;
    m_edits.clear();
    if (m_db)
        m_db->detach(this);
    m_db = nullptr;
    m_conn = nullptr;
    notifyLinks(QueryLink::Event::Closed);
}

void Query::CancelUpdates()
{
    m_edits.clear();
    notifyLinks(QueryLink::Event::Edited);
}

const Value* Query::CachedValue(int recNo, int field) const
{
    if (m_edits.isEmpty())
        return nullptr;
    const auto it = m_edits.constFind((std::int64_t(recNo - 1) << 16) | field);
    return it == m_edits.constEnd() ? nullptr : &*it;
}

void Query::AttachLink(QueryLink* link)
{
    if (link && std::find(m_links.begin(), m_links.end(), link) == m_links.end())
        m_links.push_back(link);
}

void Query::DetachLink(QueryLink* link) { std::erase(m_links, link); }

void Query::notifyLinks(QueryLink::Event event) noexcept
{
    // A link may detach itself while it is told.
    const auto links = m_links;
    for (QueryLink* link : links)
        if (std::find(m_links.begin(), m_links.end(), link) != m_links.end())
            link->queryEvent(*this, event);
}

void Query::databaseClosing() noexcept
{
    m_db = nullptr; // the database empties its list itself
    Close();
}

void Query::stepRow()
{
    checkAlive();
    if (m_pgStmt) {
        try {
            m_rowValid = m_pgStmt->next();
        } catch (...) {
            m_rowValid = false;
            m_eof = true;
            throw;
        }
        if (m_rowValid) {
            ++m_recNo;
            keepRow();
        } else {
            m_eof = true;
        }
        return;
    }
    const int rc = m_driver->step(m_stmt);
    if (rc == SQLITE_ROW) {
        ++m_recNo;
        m_rowValid = true;
        keepRow();
        return;
    }
    m_rowValid = false;
    m_eof = true;
    if (rc != SQLITE_DONE)
        throw engine::errorFor(m_conn->native(), rc);
}

void Query::restart()
{
    toStatement();
    clearKept();
    checkAlive();
    if (m_pgStmt) {
        try {
            m_pgStmt->execute();
        } catch (...) {
            m_rowValid = false;
            m_eof = true;
            throw;
        }
        m_recNo = -1;
        m_rowValid = false;
        m_bof = true;
        m_eof = false;
        stepRow();
        return;
    }
    // Reset reports the error of a failed last step again; either way the
    // query cannot go back to its start.
    const int rc = m_driver->reset(m_stmt);
    if (rc != SQLITE_OK) {
        m_rowValid = false;
        m_eof = true;
        throw engine::errorFor(m_conn->native(), rc);
    }
    m_recNo = -1;
    m_rowValid = false;
    m_bof = true;
    m_eof = false;
    stepRow();
}

// Stepping past the last row leaves no row in the statement, while the
// platform keeps the last record current at Eof. The first read of a field
// there runs the statement again up to that row.
bool Query::revisitLastRow()
{
    if (!m_active || (!m_stmt && !m_pgStmt) || !m_eof || m_recNo < 0 || m_rowValid)
        return m_rowValid;
    if (isKept(m_recNo)) {
        toKept(m_recNo);
        m_eof = true;
        return true;
    }
    const int last = m_recNo;
    restart();
    while (m_rowValid && m_recNo < last)
        stepRow();
    m_eof = true;
    m_bof = m_recNo == 0 && m_rowValid;
    return m_rowValid;
}

void Query::First()
{
    checkActive("First");
    if (m_rowValid && m_recNo == 0) {
        m_bof = true;
        m_eof = false;
        return;
    }
    if (isKept(0))
        toKept(0);
    else
        restart();
}

void Query::Next()
{
    checkActive("Next");
    if (m_eof)
        return;
    if (m_onKept) {
        // Kept rows run up to the statement's row (included once the
        // statement is past its end).
        const int next = m_recNo + 1;
        if (m_stmtEof ? next <= m_stmtRecNo : next < m_stmtRecNo)
            toKept(next);
        else if (!m_stmtEof)
            toStatement();
        else
            m_eof = true; // the last record stays current
        m_bof = false;
        return;
    }
    stepRow();
    if (m_rowValid)
        m_bof = false;
}

void Query::setRecNo(int recNo)
{
    checkActive("RecNo");
    if (recNo < 1)
        recNo = 1;
    const int target = recNo - 1;
    if (m_rowValid && target == m_recNo)
        return;
    if (isKept(target)) {
        const int row = m_onKept ? m_stmtRecNo : m_recNo;
        if ((m_onKept ? m_stmtEof : m_eof) ? target <= row : target < row) {
            toKept(target);
            return;
        }
    }
    toStatement();
    if (m_rowValid && target == m_recNo && !m_eof) {
        m_bof = target == 0;
        return;
    }
    if (!m_rowValid && m_eof && target > m_recNo) {
        // Past the end: the last record stays current.
        revisitLastRow();
        m_bof = m_rowValid && m_recNo == 0;
        return;
    }
    if (!m_rowValid || target < m_recNo)
        restart();
    while (m_rowValid && m_recNo < target)
        stepRow();
    if (!m_rowValid) // past the end: the last record stays current
        revisitLastRow();
    m_bof = m_rowValid && m_recNo == 0;
}

void Query::Prior()
{
    checkActive("Prior");
    if (m_recNo <= 0) {
        m_bof = true;
        return;
    }
    setRecNo(m_recNo); // the record before the current one (1-based m_recNo)
    m_eof = false;
}

void Query::Last()
{
    checkActive("Last");
    toStatement();
    while (!m_eof)
        stepRow();
    revisitLastRow();
}

void Query::SetKeptRows(int count)
{
    m_keepRows = std::max(0, count);
    trimKept();
    // Kept from the row the statement stands on.
    if (m_kept.empty() && m_keepRows > 0 && m_active && m_rowValid && !m_onKept) {
        m_keptFirst = m_recNo;
        keepRow();
    }
}

// Rows over the count go, oldest first, but never the current one.
void Query::trimKept() noexcept
{
    while (int(m_kept.size()) > m_keepRows && !(m_onKept && m_keptFirst == m_recNo)) {
        for (sqlite3_value* v : m_kept.front().values)
            sqlite3_value_free(v);
        m_kept.pop_front();
        ++m_keptFirst;
    }
}

// After a step onto a new row: its copy joins the kept rows, the oldest
// going once there are more than asked for.
void Query::keepRow()
{
    // Kept rows always run up to the statement's row: none while none are
    // asked for, and after a gap they start again from this one.
    if (m_keepRows <= 0 || m_recNo != m_keptFirst + int(m_kept.size())) {
        clearKept();
        if (m_keepRows <= 0)
            return;
        m_keptFirst = m_recNo;
    }
    KeptRow& row = m_kept.emplace_back();
    try {
        if (m_pgStmt) {
            row.pgValues.reserve(m_fields.size());
            for (const auto& f : m_fields)
                row.pgValues.push_back(f->pgValue());
        } else {
            const int n = sqlite3_column_count(m_stmt);
            row.values.reserve(size_t(n));
            for (int i = 0; i < n; ++i) {
                sqlite3_value* v = sqlite3_value_dup(sqlite3_column_value(m_stmt, i));
                if (!v)
                    throw std::bad_alloc();
                row.values.push_back(v);
            }
        }
    } catch (...) {
        for (sqlite3_value* v : row.values)
            sqlite3_value_free(v);
        m_kept.pop_back();
        throw;
    }
    trimKept();
}

void Query::clearKept() noexcept
{
    for (const KeptRow& row : m_kept)
        for (sqlite3_value* v : row.values)
            sqlite3_value_free(v);
    m_kept.clear();
    m_keptFirst = 0;
    m_onKept = false;
}

bool Query::isKept(int record) const { return record >= m_keptFirst && record < m_keptFirst + int(m_kept.size()); }

// The cursor onto a kept row behind the statement's, which stays where it is.
void Query::toKept(int record)
{
    if (!m_onKept) {
        m_stmtRecNo = m_recNo;
        m_stmtRowValid = m_rowValid;
        m_stmtEof = m_eof;
        m_onKept = true;
    }
    m_recNo = record;
    m_rowValid = true;
    m_eof = false;
    m_bof = record == 0;
}

// The cursor back onto the statement's own row.
void Query::toStatement()
{
    if (!m_onKept)
        return;
    m_onKept = false;
    m_recNo = m_stmtRecNo;
    m_rowValid = m_stmtRowValid;
    m_eof = m_stmtEof;
    m_bof = m_rowValid && m_recNo == 0;
}

int Query::RecordCount()
{
    checkActive("RecordCount");
    if (m_recordCount >= 0)
        return m_recordCount;
    checkAlive();
    const TranslatedStatement& ts = m_translation->statements.front();
    auto counting = std::make_shared<Translation>();
    counting->parameters = m_translation->parameters;
    counting->returnsRows = true;
    TranslatedStatement count = ts;
    count.sql = QStringLiteral("SELECT count(*) FROM (") + ts.sql + QStringLiteral("\n) AS orvex_counted");
    counting->statements.push_back(std::move(count));
    const auto keep = m_translation;
    m_translation = counting;
    if (m_pgStmt) {
        struct Restore {
            Query& q;
            std::shared_ptr<const Translation> keep;
            ~Restore() { q.m_translation = keep; }
        } restore{*this, keep};
        const auto stmt = prepareAndBindPg(*m_conn, 0);
        stmt->execute();
        if (!stmt->next())
            throw DatabaseError(QStringLiteral("ORA-01403: no data found"));
        m_recordCount = int(stmt->int64(0));
        return m_recordCount;
    }
    sqlite3_stmt* raw = nullptr;
    try {
        raw = prepareAndBind(*m_conn, 0);
    } catch (...) {
        m_translation = keep;
        throw;
    }
    m_translation = keep;
    StatementGuard guard(*m_driver, raw);
    const int rc = m_driver->step(raw);
    if (rc != SQLITE_ROW)
        throw engine::errorFor(m_conn->native(), rc);
    m_recordCount = int(sqlite3_column_int64(raw, 0));
    return m_recordCount;
}

Field& Query::Fields(int index) const
{
    if (index < 0 || index >= FieldCount())
        throw DatabaseError(QStringLiteral("Field index out of range (%1)").arg(index));
    return *m_fields[size_t(index)];
}

Field* Query::FindField(const QString& name) const
{
    // Texts sit at least 2 bytes apart; a prime count of places spreads them.
    RecentName& recent = m_recentNames[(quintptr(name.constData()) >> 1) % m_recentNames.size()];
    if (recent.index >= 0 && recent.name.constData() == name.constData() && recent.name.size() == name.size())
        return m_fields[size_t(recent.index)].get();
    // Exact spelling first (no allocation), then without regard to case.
    int index = -1;
    const auto it = m_fieldIndex.constFind(name);
    if (it != m_fieldIndex.constEnd()) {
        index = *it;
    } else {
        for (const auto& f : m_fields) {
            if (f->m_name.compare(name, Qt::CaseInsensitive) == 0) {
                index = f->m_index;
                break;
            }
        }
    }
    if (index < 0)
        return nullptr;
    if (!name.isNull())
        recent = RecentName{name, index};
    return m_fields[size_t(index)].get();
}

Field& Query::FieldByName(const QString& name) const
{
    if (Field* f = FindField(name))
        return *f;
    throw DatabaseError(QStringLiteral("Field '%1' not found").arg(name));
}

QStringList Query::FieldNames() const
{
    QStringList out;
    for (const auto& f : m_fields)
        out << f->FieldName();
    return out;
}

QString Query::translatedText() { return connection().translate(m_sql.Text())->text(); }

} // namespace orvex::db
