#pragma once
// One column of an open query's result, read on the current record: typed
// values, display label and format, cached edits.

#include "platform/db/Driver.h"
#include "platform/db/Value.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace orvex::db {

class QueryState;

enum class FieldType { Unknown, String, Integer, LargeInt, Float, DateTime, Boolean, Blob };

class Field {
public:
    const QString& FieldName() const { return m_name; }
    int Index() const { return m_index; }
    // From the column's declared type, or from its first non-null value for
    // computed columns (numbers are Float, as the server's NUMBER).
    FieldType DataType() const;
    bool IsNull() const;
    QString AsString() const;
    int AsInteger() const;
    std::int64_t AsLargeInt() const;
    double AsFloat() const;
    double AsDateTime() const;
    bool AsBoolean() const;
    QByteArray AsBytes() const;
    // Typed: Null, Double, Int64, Date, UString, Boolean, or the bytes as
    // String.
    Value AsValue() const;

    QString DisplayLabel() const { return m_label.isEmpty() ? m_name : m_label; }
    void setDisplayLabel(const QString& label) { m_label = label; }
    const QString& DisplayFormat() const { return m_format; }
    void setDisplayFormat(const QString& mask) { m_format = mask; }
    // The value as shown: DisplayFormat applied to numbers and date-times.
    QString DisplayText() const;

    // Cached edit of the current record's value (the query's cache only,
    // never the database). Raises DatabaseError when there is no current
    // record.
    void SetCachedValue(const Value& v);
    bool HasCachedValue() const;

private:
    friend class Query;
    Field(QueryState* q, int index, QString name, FieldType declared)
        : m_query(q)
        , m_index(index)
        , m_name(std::move(name))
        , m_type(declared)
    {
    }
    // Both inline in the engine: every field read passes here.
    const Value* cached() const;
    const Value* cachedEdit() const;
    Cell current() const;
    Cell currentElsewhere() const;
    QueryState* m_query;
    int m_index;
    QString m_name;
    mutable FieldType m_type;
    QString m_label;
    QString m_format;
};

} // namespace orvex::db
