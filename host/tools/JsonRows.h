#pragma once
// Rows of an open query as JSON text: each column under the engine's name
// for it, in the query's column order, numbers as JSON numbers.

#include <QByteArray>
#include <QJsonValue>

namespace orvex::db {
class Field;
class Query;
} // namespace orvex::db

namespace orvex::host {

QJsonValue jsonValue(const orvex::db::Field& f);
// A JSON value as text.
QByteArray jsonText(const QJsonValue& v);
// The current row as a JSON object on one line.
QByteArray jsonRow(const orvex::db::Query& q);
// Every row from the first on, as an array of objects one a line,
// indented for a member of a top-level object.
QByteArray jsonRows(orvex::db::Query& q);

} // namespace orvex::host
