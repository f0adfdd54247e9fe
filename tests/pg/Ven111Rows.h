#pragma once
// The rows of the library's two VEN111 statements on one session, as both
// engines and both servers of a pair can be compared on.

#include "platform/db/DateTime.h"
#include "platform/db/Query.h"
#include "reports/ComissoesSql.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <string>

namespace orvex::test {

// One value as both engines can be compared on: numbers by value.
inline QString normalizedValue(const char* text, bool isNull)
{
    if (isNull)
        return QStringLiteral("<null>");
    const QString s = QString::fromUtf8(text);
    bool number = false;
    const double d = s.toDouble(&number);
    return number ? QString::number(d, 'g', 12) : s;
}

// Every row of an engine query from the current one on, fields as in
// normalizedValue() (numbers to digits significant digits).
inline QStringList engineRows(db::Query& q, int digits = 12)
{
    QStringList rows;
    for (; !q.Eof(); q.Next()) {
        QStringList fields;
        for (int i = 0; i < q.FieldCount(); ++i) {
            const db::Field& f = q.Fields(i);
            const db::FieldType type = f.DataType();
            // Numbers by value: AsString shows the process's separators.
            const bool number =
                type == db::FieldType::Float || type == db::FieldType::Integer || type == db::FieldType::LargeInt;
            fields << (f.IsNull()   ? QStringLiteral("<null>")
                           : number ? QString::number(f.AsFloat(), 'g', digits)
                                    : normalizedValue(f.AsString().toUtf8().constData(), false));
        }
        rows << fields.join(QLatin1Char('|'));
    }
    return rows;
}

struct Ven111Filters {
    int agente = 0;
    QDate inicio, fim;
    bool filtrarEquipe = false; // the teams under key 10 of the session
};

// The rows of VEN111's "detail" or "summary" statement (the library's own
// texts, through the engine) for company 1 on the session of alias, sorted:
// both ORDER BYs leave ties (two rates of one agent and table; equal
// amounts received) in no set order.
inline QStringList ven111Rows(const QString& alias, const char* statement, const Ven111Filters& f, int digits = 12)
{
    db::Query q(alias);
    for (const QString& line :
         std::string(statement) == "detail" ? reports::ComissoesRelatorioSql() : reports::ComissoesResumoSql())
        q.SQL().Add(line);
    q.ParamByName(QStringLiteral("codigo_empresa")).setAsFloat(1);
    q.ParamByName(QStringLiteral("codigo_representante")).setAsFloat(f.agente);
    q.ParamByName(QStringLiteral("data_inicial"))
        .setAsDate(db::DateTimeFromQDateTime(QDateTime(f.inicio, QTime(0, 0))));
    q.ParamByName(QStringLiteral("data_final")).setAsDate(db::DateTimeFromQDateTime(QDateTime(f.fim, QTime(0, 0))));
    q.ParamByName(QStringLiteral("filtrar_equipe")).setAsInteger(f.filtrarEquipe ? 1 : 0);
    q.Open();
    QStringList rows = engineRows(q, digits);
    rows.sort();
    return rows;
}

} // namespace orvex::test
