/*
 * Reads one column of the current record and converts it to the type the caller asks for. Each
 * getter looks for a cached edit first and falls back to the raw cell, which comes from the
 * running statement or from a kept row. With no row to read, the getters give null, zero, false or
 * empty, while storing an edit raises. The position, the edits and the rows all live in the shared
 * QueryState; the field itself remembers only its column, its display settings and the type it has
 * settled on.
 */
#include "platform/db/Field.h"

#include "platform/db/DateTime.h"
#include "platform/db/Error.h"
#include "platform/db/QueryState.h"
#include "platform/format/Format.h"

#include <cmath>
#include <optional>

namespace orvex::db {

namespace {

std::optional<double> cellDate(const Cell& c)
{
    return c.kind == CellKind::Text ? DateTimeFromStorageText(c.text, c.bytes) : std::nullopt;
}

QString cellText(const Cell& c) { return QString::fromUtf8(c.text, c.bytes); }

// Meant for cells that are Integer or Float: any other kind falls through to the real member.
double cellNumber(const Cell& c) { return c.kind == CellKind::Integer ? double(c.integer) : c.real; }

bool isNumber(const Cell& c) { return c.kind == CellKind::Integer || c.kind == CellKind::Float; }

[[noreturn]] void notAValue(const QString& text, const QString& field, const char* kind)
{
    throw DatabaseError(
        QStringLiteral("'%1' is not a valid %2 value for field '%3'").arg(text, QLatin1String(kind), field));
}

// Blank text counts as 0. A decimal comma is accepted only when the text has no point, so "1,5"
// gives 1.5 but "1.234,5" raises.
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

// With no edits in the query this costs one test and does not revisit a row. A null result tells
// the getter to read the cell.
inline const Value* Field::cached() const { return m_query->edits.empty() ? nullptr : cachedEdit(); }

const Value* Field::cachedEdit() const
{
    // Edits are found by record number, so there must be a record first; past the end that is the
    // last row, if it can be read again.
    if (!m_query->rowValid && !m_query->revisitLastRow())
        return nullptr;
    return m_query->edits.find(m_query->recNo, m_index);
}

// The current row's value, Null when there is no current row. The
// statement's own row inline, the rest (a kept row, the last row again at
// Eof) out of line.
inline Cell Field::current() const
{
    if (m_query->rowValid && !m_query->onKept)
        return m_query->stmt->cell(m_index);
    return currentElsewhere();
}

Cell Field::currentElsewhere() const
{
    if (!m_query->rowValid && !m_query->revisitLastRow())
        return Cell();
    // Tested after the revisit above, so the flag is read as that call left it.
    if (m_query->onKept)
        return m_query->keptRow().cells[size_t(m_index)];
    return m_query->stmt->cell(m_index);
}

FieldType Field::DataType() const
{
    // A settled type is kept for all later rows. A Null cell leaves it Unknown, so the next call
    // tries again on whatever row is then current.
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
    // An edit decides alone: a cleared one makes the field null even where the stored cell has a
    // value.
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
    // The column type picks the result, but a cell may hold another kind than its column declares.
    // Such cells leave the switch and are converted by their own kind below: 2.5 in an Integer
    // column comes back as a double.
    switch (DataType()) {
    case FieldType::DateTime:
        if (const auto d = cellDate(c))
            return Value::fromDate(*d);
        // Text in a date column that is not in the storage form is handed over unchanged; a number
        // there is taken as a day count.
        if (c.kind == CellKind::Text)
            return Value::fromString(cellText(c));
        return Value::fromDate(cellNumber(c));
    case FieldType::Integer:
        if (c.kind == CellKind::Integer) {
            // The narrow type is used while the value fits: 2147483647 gives an Int32, 2147483648
            // an Int64.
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
    // Latin-1 maps each byte to one character, so the string has as many characters as the blob
    // has bytes.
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
        // Storage-form dates are tried before numbers, so a date column read as a float gives its
        // day count.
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
    // Integers skip the detour through double, which would lose digits above 2^53.
    if (c.kind == CellKind::Integer)
        return c.integer;
    const double d = AsFloat();
    const double r = std::round(d);
    // The limit lies just under 2^63 (about 9.22e18), so the cast below cannot overflow. Rounding
    // is half away from zero: 2.5 gives 3 and -2.5 gives -3.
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
        // Text outside the storage form gets a second try with Value's own parser, whose
        // ValueError is turned into the DatabaseError that callers of a field expect.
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
        // Only the first letter counts, in either case: "yes" is true and "no" is false. Other
        // text must be a number, so "0" is false, "2" is true and "x" raises.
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
    // Off the kept rows the statement still stands on this row and gives the bytes itself.
    if (!m_query->onKept)
        return m_query->stmt->blob(m_index);
    if (c.kind == CellKind::Text || c.kind == CellKind::Blob)
        return m_query->keptRow().bytes[size_t(m_index)];
    // Only numbers get here. AsString calls back into AsBytes for blobs alone, so the two cannot
    // loop.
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
        // Text that does not parse as a date is shown as stored.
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
        // Whole numbers without a mask go through AsString, which prints all their digits instead
        // of passing through a double.
        return AsString();
    case FieldType::DateTime:
        return format::FormatDateTime(m_format, QDateTimeFromDateTime(AsDateTime()), s);
    default:
        return AsString();
    }
}

void Field::SetCachedValue(const Value& v)
{
    // At the end of the result the edit lands on the last row, provided it can be revisited.
    if (!m_query->active || (!m_query->rowValid && !m_query->revisitLastRow()))
        throw DatabaseError(QStringLiteral("No current record"));
    // The edit is stored before the links are told, so a listener that reads the field back finds
    // the new value.
    m_query->edits.set(m_query->recNo, m_index, v);
    m_query->notifyLinks(QueryLink::Event::Edited);
}

bool Field::HasCachedValue() const { return cached() != nullptr; }

} // namespace orvex::db
