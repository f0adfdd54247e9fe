#include "platform/db/Query.h"

#include "platform/db/Connection.h"
#include "platform/db/Database.h"
#include "platform/db/DateTime.h"
#include "platform/db/Driver.h"
#include "platform/db/Error.h"
#include "platform/db/Tokenizer.h"
#include "platform/db/Translator.h"
#include "platform/format/Format.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace orvex::db {

namespace {

StatementKind kindOf(const QString& sql)
{
    return sql.trimmed().startsWith(QLatin1String("DELETE"), Qt::CaseInsensitive) ? StatementKind::Delete
                                                                                  : StatementKind::Other;
}

std::optional<double> cellDate(const Cell& c)
{
    return c.kind == CellKind::Text ? DateTimeFromStorageText(c.text, c.bytes) : std::nullopt;
}

QString cellText(const Cell& c) { return QString::fromUtf8(c.text, c.bytes); }

double cellNumber(const Cell& c) { return c.kind == CellKind::Integer ? double(c.integer) : c.real; }

bool isNumber(const Cell& c) { return c.kind == CellKind::Integer || c.kind == CellKind::Float; }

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

inline const Value* Field::cached() const { return m_query->m_edits.isEmpty() ? nullptr : cachedEdit(); }

const Value* Field::cachedEdit() const
{
    if (!m_query->m_rowValid && !m_query->revisitLastRow())
        return nullptr;
    const auto it = m_query->m_edits.constFind((std::int64_t(m_query->m_recNo) << 16) | m_index);
    return it == m_query->m_edits.constEnd() ? nullptr : &*it;
}

// The current row's value, Null when there is no current row. The
// statement's own row inline, the rest (a kept row, the last row again at
// Eof) out of line.
inline Cell Field::current() const
{
    if (m_query->m_rowValid && !m_query->m_onKept)
        return m_query->m_stmt->cell(m_index);
    return currentElsewhere();
}

Cell Field::currentElsewhere() const
{
    if (!m_query->m_rowValid && !m_query->revisitLastRow())
        return Cell();
    if (m_query->m_onKept)
        return m_query->keptRow().cells[size_t(m_index)];
    return m_query->m_stmt->cell(m_index);
}

FieldType Field::DataType() const
{
    if (m_type != FieldType::Unknown)
        return m_type;
    const Cell c = current();
    switch (c.kind) {
    case CellKind::Integer:
    case CellKind::Float:
        m_type = FieldType::Float;
        break;
    case CellKind::Text:
        m_type = cellDate(c) ? FieldType::DateTime : FieldType::String;
        break;
    case CellKind::Blob:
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
    return current().kind == CellKind::Null;
}

Value Field::AsValue() const
{
    if (const Value* c = cached())
        return *c;
    const Cell c = current();
    if (c.kind == CellKind::Null)
        return Value::Null();
    switch (DataType()) {
    case FieldType::DateTime:
        if (const auto d = cellDate(c))
            return Value::fromDate(*d);
        if (c.kind == CellKind::Text)
            return Value::fromString(cellText(c));
        return Value::fromDate(cellNumber(c));
    case FieldType::Integer:
        if (c.kind == CellKind::Integer) {
            if (c.integer >= INT32_MIN && c.integer <= INT32_MAX)
                return Value::fromInt32(int(c.integer));
            return Value::fromInt64(c.integer);
        }
        break;
    case FieldType::LargeInt:
        if (c.kind == CellKind::Integer)
            return Value::fromInt64(c.integer);
        break;
    case FieldType::Boolean:
        if (c.kind == CellKind::Integer)
            return Value::fromBool(c.integer != 0);
        break;
    default:
        break;
    }
    if (isNumber(c))
        return Value::fromDouble(cellNumber(c));
    if (c.kind == CellKind::Blob)
        return Value::fromString(QString::fromLatin1(AsBytes()));
    return Value::fromString(cellText(c));
}

double Field::AsFloat() const
{
    if (const Value* c = cached())
        return c->isClear() ? 0.0 : c->toDouble();
    const Cell c = current();
    switch (c.kind) {
    case CellKind::Null:
        return 0.0;
    case CellKind::Integer:
        return double(c.integer);
    case CellKind::Float:
        return c.real;
    case CellKind::Blob:
        return textToFloat(QString::fromLatin1(AsBytes()), m_name);
    default:
        if (const auto d = cellDate(c))
            return *d;
        return textToFloat(cellText(c), m_name);
    }
}

std::int64_t Field::AsLargeInt() const
{
    if (const Value* c = cached())
        return c->isClear() ? 0 : c->toInt64();
    const Cell c = current();
    if (c.kind == CellKind::Null)
        return 0;
    if (c.kind == CellKind::Integer)
        return c.integer;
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
    const Cell c = current();
    if (c.kind == CellKind::Null)
        return 0.0;
    if (c.kind == CellKind::Text) {
        if (const auto d = cellDate(c))
            return *d;
        const QString t = cellText(c);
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
    const Cell c = current();
    if (c.kind == CellKind::Null)
        return false;
    if (c.kind == CellKind::Text) {
        const QString t = cellText(c).trimmed();
        if (t.isEmpty())
            return false;
        const QChar first = t[0].toUpper();
        if (first == u'T' || first == u'Y' || first == u'S')
            return true;
        if (first == u'F' || first == u'N')
            return false;
        return textToFloat(t, m_name) != 0.0;
    }
    return AsFloat() != 0.0;
}

QByteArray Field::AsBytes() const
{
    if (const Value* c = cached())
        return c->toString().toUtf8();
    const Cell c = current();
    if (c.kind == CellKind::Null)
        return QByteArray();
    if (!m_query->m_onKept)
        return m_query->m_stmt->blob(m_index);
    if (c.kind == CellKind::Text || c.kind == CellKind::Blob)
        return m_query->keptRow().bytes[size_t(m_index)];
    return AsString().toUtf8();
}

QString Field::AsString() const
{
    if (const Value* c = cached())
        return c->toString();
    const Cell c = current();
    switch (c.kind) {
    case CellKind::Null:
        return QString();
    case CellKind::Integer:
        if (DataType() == FieldType::Boolean)
            return c.integer ? QStringLiteral("True") : QStringLiteral("False");
        return QString::number(c.integer);
    case CellKind::Float:
        return format::FormatFloat(QString(), c.real, format::ProcessSettings());
    case CellKind::Blob:
        return QString::fromLatin1(AsBytes());
    default:
        if (DataType() == FieldType::DateTime) {
            if (const auto d = cellDate(c))
                return format::FormatDateTime(QString(), QDateTimeFromDateTime(*d), format::ProcessSettings());
        }
        return cellText(c);
    }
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

std::unique_ptr<Statement> Query::prepareAndBind(Connection& conn, int statementIndex)
{
    const TranslatedStatement& ts = m_translation->statements[size_t(statementIndex)];
    auto stmt = conn.driver().prepare(ts, kindOf(ts.sql));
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

void Query::releaseStatement() noexcept
{
    clearKept();
    m_stmt.reset();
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
    const int n = m_stmt->columnCount();
    std::vector<std::unique_ptr<Field>> next;
    next.reserve(size_t(n));
    m_fieldIndex.clear();
    m_recentNames.fill(RecentName{});
    for (int i = 0; i < n; ++i) {
        const QString name = m_stmt->columnName(i);
        const FieldType declared = m_stmt->columnType(i);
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
    try {
        m_stmt = prepareAndBind(conn, 0);
        m_stmt->execute();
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
    m_rowsAffected = 0;
    BlockGuard block(conn.driver(), tr->block);
    for (size_t i = 0; i < tr->statements.size(); ++i) {
        const auto stmt = prepareAndBind(conn, int(i));
        stmt->execute();
        while (stmt->next()) {
        }
        m_rowsAffected += int(stmt->rowsAffected());
    }
    block.release();
}

void Query::Close()
{
    if (!m_active && !m_stmt)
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
    m_readToEnd = false;
    bool row = false;
    try {
        row = m_stmt->next();
    } catch (...) {
        m_rowValid = false;
        m_eof = true;
        throw;
    }
    m_rowValid = row;
    if (row) {
        ++m_recNo;
        if (m_keepRows > 0 || !m_kept.empty())
            keepRow();
    } else {
        m_eof = true;
        m_readToEnd = true;
    }
}

void Query::restart()
{
    toStatement();
    clearKept();
    checkAlive();
    try {
        m_stmt->execute();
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
}

// Stepping past the last row leaves no row in the statement, while the
// platform keeps the last record current at Eof. The first read of a field
// there runs the statement again up to that row.
bool Query::revisitLastRow()
{
    if (!m_active || !m_stmt || !m_eof || m_recNo < 0 || m_rowValid)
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
    else if (m_keepRows > 0 && m_recNo < 0 && m_readToEnd)
        m_bof = true; // no rows, and nothing to run again to learn it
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
        const int n = m_stmt->columnCount();
        row.cells.reserve(size_t(n));
        row.bytes.resize(size_t(n)); // never grows again: the cells point into it
        for (int i = 0; i < n; ++i) {
            Cell c = m_stmt->cell(i);
            if (c.kind == CellKind::Text) {
                row.bytes[size_t(i)] = QByteArray(c.text, c.bytes);
                c.text = row.bytes[size_t(i)].constData();
            } else if (c.kind == CellKind::Blob) {
                row.bytes[size_t(i)] = m_stmt->blob(i);
            }
            row.cells.push_back(c);
        }
    } catch (...) {
        m_kept.pop_back();
        throw;
    }
    trimKept();
}

void Query::clearKept() noexcept
{
    m_kept.clear();
    m_keptFirst = 0;
    m_onKept = false;
}

const Query::KeptRow& Query::keptRow() const { return m_kept[size_t(m_recNo - m_keptFirst)]; }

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
    struct Restore {
        Query& q;
        std::shared_ptr<const Translation> keep;
        ~Restore() { q.m_translation = keep; }
    } restore{*this, m_translation};
    m_translation = counting;
    const auto stmt = prepareAndBind(*m_conn, 0);
    stmt->execute();
    if (!stmt->next())
        throw DatabaseError(QStringLiteral("ORA-01403: no data found"));
    const Cell c = stmt->cell(0);
    m_recordCount = int(c.kind == CellKind::Integer ? c.integer : std::int64_t(c.real));
    return m_recordCount;
}

int Query::KnownRecordCount() const
{
    if (!m_active)
        return -1;
    if (m_recordCount >= 0)
        return m_recordCount;
    // At the end the statement's row is the last one.
    return m_readToEnd ? (m_onKept ? m_stmtRecNo : m_recNo) + 1 : -1;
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
