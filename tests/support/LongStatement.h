#pragma once
// A statement that runs far longer than any test waits, whether counted or
// read row by row: a cross join of nine ten-row tables (10^9 rows).

#include <QString>

namespace orvex::test {

inline QString LongStatement(const QString& columns)
{
    QString ten;
    for (int i = 0; i < 10; ++i)
        ten += (i ? QStringLiteral(" union all ") : QString()) + QStringLiteral("select %1 n from dual").arg(i);
    QString from;
    for (int i = 0; i < 9; ++i)
        from += (i ? QStringLiteral(", ") : QString()) + QStringLiteral("(%1) t%2").arg(ten).arg(i);
    return QStringLiteral("select %1 from %2").arg(columns, from);
}

} // namespace orvex::test
