/*
 * Turns rows of a query into JSON text: jsonRows walks the cursor, jsonRow joins the columns of
 * the row it stands on, and each name and value goes through jsonText.
 */
#include "host/tools/JsonRows.h"

#include "platform/db/Query.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace orvex::host {

QJsonValue jsonValue(const orvex::db::Field& f)
{
    if (f.IsNull())
        return QJsonValue::Null;
    switch (f.DataType()) {
    case orvex::db::FieldType::Integer:
    case orvex::db::FieldType::LargeInt:
        return double(f.AsLargeInt());
    case orvex::db::FieldType::Float:
        return f.AsFloat();
    case orvex::db::FieldType::Boolean:
        return f.AsBoolean();
    default:
        return f.AsString();
    }
}

QByteArray jsonText(const QJsonValue& v)
{
    // A value is written as the only item of an array.
    const QByteArray array = QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact);
    // The number 5 arrives as [5], three bytes, so mid(1, 1) leaves 5.
    return array.mid(1, array.size() - 2);
}

QByteArray jsonRow(const orvex::db::Query& q)
{
    // A QJsonObject would sort the keys and keep one of two columns with the same name; joined
    // text keeps both in place.
    QByteArrayList row;
    const QStringList names = q.FieldNames();
    for (int i = 0; i < names.size(); ++i)
        row << jsonText(names[i]) + ": " + jsonText(jsonValue(q.Fields(i)));
    return "{" + row.join(", ") + "}";
}

QByteArray jsonRows(orvex::db::Query& q)
{
    QByteArrayList out;
    for (q.First(); !q.Eof(); q.Next())
        out << "    " + jsonRow(q);
    return out.isEmpty() ? QByteArray("[]") : "[\n" + out.join(",\n") + "\n  ]";
}

} // namespace orvex::host
