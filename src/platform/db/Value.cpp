#include "platform/db/Value.h"

#include "platform/db/DateTime.h"

#include <cmath>
#include <limits>

namespace orvex::db {

QString VarTypeName(VarType type)
{
    switch (type) {
    case VarType::Empty:
        return QStringLiteral("Empty");
    case VarType::Null:
        return QStringLiteral("Null");
    case VarType::SmallInt:
        return QStringLiteral("SmallInt");
    case VarType::Integer:
        return QStringLiteral("Integer");
    case VarType::Single:
        return QStringLiteral("Single");
    case VarType::Double:
        return QStringLiteral("Double");
    case VarType::Currency:
        return QStringLiteral("Currency");
    case VarType::Date:
        return QStringLiteral("Date");
    case VarType::OleStr:
        return QStringLiteral("OleStr");
    case VarType::Boolean:
        return QStringLiteral("Boolean");
    case VarType::ShortInt:
        return QStringLiteral("ShortInt");
    case VarType::Byte:
        return QStringLiteral("Byte");
    case VarType::Word:
        return QStringLiteral("Word");
    case VarType::LongWord:
        return QStringLiteral("LongWord");
    case VarType::Int64:
        return QStringLiteral("Int64");
    case VarType::String:
        return QStringLiteral("String");
    case VarType::UString:
        // The one name that differs from its enumerator; it shows up in the texts of
        // cannotConvert.
        return QStringLiteral("UnicodeString");
    case VarType::Array:
        return QStringLiteral("Array");
    }
    return QStringLiteral("Unknown");
}

namespace {

[[noreturn]] void cannotConvert(VarType from, const char* to)
{
    throw ValueError(QStringLiteral("Could not convert variant of type (%1) into type (%2)")
                         .arg(VarTypeName(from), QLatin1String(to))
                         .toStdString());
}

} // namespace

// Each integer type is widened to 64 bits with its value kept, so a LongWord of 4294967295 stays
// positive. fromCurrencyScaled expects an amount already multiplied by 10000: 12.5 is passed as
// 125000.
#define ORVEX_VALUE_INT(name, ctype, tag)                                                                              \
    Value Value::name(ctype v)                                                                                         \
    {                                                                                                                  \
        Value r;                                                                                                       \
        r.m_type = VarType::tag;                                                                                       \
        r.m_num.i = std::int64_t(v);                                                                                   \
        return r;                                                                                                      \
    }

ORVEX_VALUE_INT(fromSmallInt, std::int16_t, SmallInt)
ORVEX_VALUE_INT(fromInt32, std::int32_t, Integer)
ORVEX_VALUE_INT(fromShortInt, std::int8_t, ShortInt)
ORVEX_VALUE_INT(fromByte, std::uint8_t, Byte)
ORVEX_VALUE_INT(fromWord, std::uint16_t, Word)
ORVEX_VALUE_INT(fromLongWord, std::uint32_t, LongWord)
ORVEX_VALUE_INT(fromInt64, std::int64_t, Int64)
ORVEX_VALUE_INT(fromCurrencyScaled, std::int64_t, Currency)
#undef ORVEX_VALUE_INT

Value Value::Null()
{
    // Only the tag is set. toString gives an empty text for Null, while the numeric conversions
    // raise.
    Value r;
    r.m_type = VarType::Null;
    return r;
}

Value Value::fromSingle(float v)
{
    Value r;
    r.m_type = VarType::Single;
    // Widening is exact but shows the float's own error: 0.1f prints as 0.100000001490116.
    r.m_num.d = double(v);
    return r;
}

Value Value::fromDouble(double v)
{
    Value r;
    r.m_type = VarType::Double;
    r.m_num.d = v;
    return r;
}

Value Value::fromCurrency(double v)
{
    // The bound keeps v * 10000 within 64 bits, since llround has no defined result beyond them. A
    // NaN would pass the comparison, hence isfinite first.
    if (!std::isfinite(v) || std::fabs(v) > 922337203685477.0)
        throw ValueError("Floating point overflow converting to Currency");
    // Rounds to four decimals, half away from zero: 1.23456 becomes 12346.
    return fromCurrencyScaled(std::llround(v * 10000.0));
}

Value Value::fromDate(double dayCount)
{
    Value r;
    r.m_type = VarType::Date;
    r.m_num.d = dayCount;
    return r;
}

Value Value::fromBool(bool v)
{
    Value r;
    r.m_type = VarType::Boolean;
    r.m_num.i = v ? 1 : 0;
    return r;
}

#define ORVEX_VALUE_TEXT(name, tag)                                                                                    \
    Value Value::name(const QString& v)                                                                                \
    {                                                                                                                  \
        Value r;                                                                                                       \
        r.m_type = VarType::tag;                                                                                       \
        r.m_text = v;                                                                                                  \
        return r;                                                                                                      \
    }
ORVEX_VALUE_TEXT(fromString, String)
ORVEX_VALUE_TEXT(fromUString, UString)
ORVEX_VALUE_TEXT(fromOleStr, OleStr)
#undef ORVEX_VALUE_TEXT

Value Value::fromArray(std::vector<Value> items)
{
    Value r;
    r.m_type = VarType::Array;
    // The items are const, so values that share the array cannot change it under one another.
    r.m_array = std::make_shared<const std::vector<Value>>(std::move(items));
    return r;
}

// Boolean and Currency also live in m_num.i but are left out, because their raw number is not
// their value: true reads as -1 and Currency is scaled.
bool Value::isInteger() const
{
    switch (m_type) {
    case VarType::SmallInt:
    case VarType::Integer:
    case VarType::ShortInt:
    case VarType::Byte:
    case VarType::Word:
    case VarType::LongWord:
    case VarType::Int64:
        return true;
    default:
        return false;
    }
}

bool Value::isNumeric() const
{
    return isInteger() || m_type == VarType::Single || m_type == VarType::Double || m_type == VarType::Currency;
}

bool Value::isText() const
{
    return m_type == VarType::String || m_type == VarType::UString || m_type == VarType::OleStr;
}

double Value::toDouble() const
{
    // Integers beyond 2^53 may lose their last digits here: 9007199254740993 becomes
    // 9007199254740992. toInt64 returns them unchanged.
    if (isInteger() || m_type == VarType::Boolean)
        return m_type == VarType::Boolean ? (m_num.i ? -1.0 : 0.0) : double(m_num.i);
    switch (m_type) {
    case VarType::Empty:
        return 0.0;
    case VarType::Single:
    case VarType::Double:
    case VarType::Date:
        return m_num.d;
    case VarType::Currency:
        return double(m_num.i) / 10000.0;
    case VarType::String:
    case VarType::UString:
    case VarType::OleStr: {
        bool ok = false;
        const double v = m_text.trimmed().toDouble(&ok);
        if (!ok)
            cannotConvert(m_type, "Double");
        return v;
    }
    default:
        // Null and Array end here.
        cannotConvert(m_type, "Double");
    }
}

std::int64_t Value::toInt64() const
{
    if (isInteger())
        return m_num.i;
    if (m_type == VarType::Boolean)
        return m_num.i ? -1 : 0;
    if (m_type == VarType::Empty)
        return 0;
    if (isText()) {
        bool ok = false;
        const qlonglong v = m_text.trimmed().toLongLong(&ok);
        if (ok)
            return v;
    }
    const double d = toDouble();
    // Rounds half away from zero.
    const double r = std::round(d);
    // The limits are -2^63, which still fits, and 2^63, which does not, hence < on one side and >=
    // on the other. The check must precede the cast, which is undefined out of range.
    if (!std::isfinite(r) || r < -9.2233720368547758e18 || r >= 9.2233720368547758e18)
        cannotConvert(m_type, "Int64");
    return std::int64_t(r);
}

int Value::toInt() const
{
    const std::int64_t v = toInt64();
    // Compared in 64 bits before narrowing, so 3000000000 raises instead of wrapping round.
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        cannotConvert(m_type, "Integer");
    return int(v);
}

bool Value::toBool() const
{
    if (m_type == VarType::Empty)
        return false;
    if (isText()) {
        const QString t = m_text.trimmed();
        if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return true;
        if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
            return false;
    }
    if (m_type == VarType::Boolean || isInteger())
        return m_num.i != 0;
    return toDouble() != 0.0;
}

double Value::toDateTime() const
{
    if (m_type == VarType::Date)
        return m_num.d;
    if (isText()) {
        // The storage form is tried first, then the day-first forms, which must match the whole
        // text: "05/03/2024 14:30" fits only the second and means 5 March.
        if (const auto d = DateTimeFromStorageText(m_text.trimmed()))
            return *d;
        const QString t = m_text.trimmed();
        for (const char* fmt : {"dd/MM/yyyy HH:mm:ss", "dd/MM/yyyy HH:mm", "dd/MM/yyyy"}) {
            const QDateTime dt = QDateTime::fromString(t, QLatin1String(fmt));
            if (dt.isValid())
                return DateTimeFromQDateTime(dt);
        }
        cannotConvert(m_type, "Date");
    }
    // Any other type is taken as a day count: Integer 2 is day 2 and Empty is day 0, while Null
    // raises.
    return toDouble();
}

std::int64_t Value::toCurrencyScaled() const
{
    // Returned as stored, because a detour through double could change the last digits of large
    // amounts.
    if (m_type == VarType::Currency)
        return m_num.i;
    // Going through fromCurrency applies its range check and its rounding to four decimals.
    return fromCurrency(toDouble()).m_num.i;
}

const std::vector<Value>& Value::toArray() const
{
    // The function returns a reference, so the empty list must outlive the call. A value without
    // an array gives this list and does not raise.
    static const std::vector<Value> none;
    return m_array ? *m_array : none;
}

namespace {

// The general number form: up to 15 significant digits, no exponent for
// ordinary magnitudes, "." as decimal point.
QString generalNumber(double v)
{
    // Negative zero also compares equal to 0.0, so it prints without a sign.
    if (v == 0.0)
        return QStringLiteral("0");
    // Fifteen digits hide the usual binary residue: 0.1 + 0.2 prints as 0.3.
    QString s = QString::number(v, 'g', 15);
    if (s.contains(QLatin1Char('e'))) {
        const double a = std::fabs(v);
        // The 'g' format turns to an exponent below 0.0001, so 0.00005 arrives as 5e-05 and is
        // written again as 0.000050000000000, then trimmed to 0.00005. Smaller magnitudes, such as
        // 1e-06, keep the exponent.
        if (a >= 1e-5 && a < 1e15) {
            s = QString::number(v, 'f', 15);
            // The test for a point stops the loop once the point itself is gone, so zeros of the
            // whole part are not cut.
            while (s.contains(QLatin1Char('.')) && (s.endsWith(QLatin1Char('0')) || s.endsWith(QLatin1Char('.'))))
                s.chop(1);
        }
    }
    return s;
}

} // namespace

QString Value::toString() const
{
    switch (m_type) {
    case VarType::Empty:
    case VarType::Null:
        return QString();
    case VarType::String:
    case VarType::UString:
    case VarType::OleStr:
        return m_text;
    case VarType::Boolean:
        // toBool reads both words back.
        return m_num.i ? QStringLiteral("True") : QStringLiteral("False");
    case VarType::Single:
    case VarType::Double:
        return generalNumber(m_num.d);
    case VarType::Currency:
        return generalNumber(double(m_num.i) / 10000.0);
    case VarType::Date: {
        const QDateTime dt = QDateTimeFromDateTime(m_num.d);
        // Midnight prints as the date alone. Both forms are among those toDateTime reads, but
        // milliseconds are not written and do not survive the round trip.
        if (dt.time().msecsSinceStartOfDay() == 0)
            return dt.toString(QStringLiteral("dd/MM/yyyy"));
        return dt.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    }
    case VarType::Array: {
        QStringList parts;
        // Items are converted recursively, and a Null item leaves an empty place: 1, Null, 3 gives
        // "1,,3".
        for (const Value& v : toArray())
            parts << v.toString();
        return parts.join(QLatin1Char(','));
    }
    default:
        // Only the integer types are left for this case.
        return QString::number(m_num.i);
    }
}

bool Value::operator==(const Value& other) const
{
    // Nothing is converted for the comparison: Integer 1 differs from Int64 1, and a String
    // differs from a UString of the same text.
    if (m_type != other.m_type)
        return false;
    switch (m_type) {
    case VarType::Empty:
    case VarType::Null:
        // Null equals Null here, unlike in SQL.
        return true;
    case VarType::String:
    case VarType::UString:
    case VarType::OleStr:
        return m_text == other.m_text;
    case VarType::Single:
    case VarType::Double:
    case VarType::Date:
        // Compared exactly, without tolerance, so a NaN is not even equal to itself.
        return m_num.d == other.m_num.d;
    case VarType::Array:
        return toArray() == other.toArray();
    default:
        // Integers, Boolean and Currency compare by the stored number; the scale is the same on
        // both sides because the tags match.
        return m_num.i == other.m_num.i;
    }
}

} // namespace orvex::db
