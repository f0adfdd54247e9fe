#pragma once
// One named parameter of a query (":name"): its type and value.

#include "platform/db/Value.h"

#include <QString>

#include <cstdint>

namespace orvex::db {

enum class ParamType { Unknown, Float, Integer, String, Date, DateTime, Boolean, Value };

class Param {
public:
    const QString& Name() const { return m_name; }
    void setAsFloat(double v);
    void setAsInteger(int v);
    void setAsLargeInt(std::int64_t v);
    void setAsString(const QString& v);
    void setAsDateTime(double dayCount);
    void setAsDate(double dayCount); // the time of day is dropped
    void setAsBoolean(bool v);
    void setValue(const Value& v);
    // Binds Null.
    void Clear();

    // Set by a setter or Clear().
    bool Bound() const { return m_type != ParamType::Unknown; }
    bool IsNull() const { return m_value.isClear(); }
    ParamType DataType() const { return m_type; }
    const Value& AsValue() const { return m_value; }

private:
    friend class Query;
    explicit Param(QString name)
        : m_name(std::move(name))
    {
    }
    QString m_name;
    ParamType m_type = ParamType::Unknown;
    Value m_value;
};

} // namespace orvex::db
