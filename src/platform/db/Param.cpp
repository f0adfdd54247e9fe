/*
 * Sets a parameter's type and value together, so that the two agree; any of these calls, Clear()
 * included, makes the parameter count as bound.
 */
#include "platform/db/Param.h"

#include "platform/db/Error.h"

namespace orvex::db {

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
    // Rounds toward zero: 2.75 becomes 2 and -1.25 becomes -1, where floor alone would give -2,
    // another day.
    m_value = Value::fromDate(dayCount >= 0 ? std::floor(dayCount) : std::ceil(dayCount));
}

void Param::setAsBoolean(bool v)
{
    m_type = ParamType::Boolean;
    m_value = Value::fromBool(v);
}

void Param::setValue(const Value& v)
{
    // Checked before anything is stored, so a refused array leaves the earlier value in place.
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

} // namespace orvex::db
