#pragma once
// How report components turn values into text: number formats such as
// "#,0.00;-#,0.00" with the process's decimal and thousands separators
// (orvex::format::ProcessSettings), dates in the short date format.

#include <QDateTime>
#include <QString>
#include <QVariant>

namespace orvex::report {

// Formats value with a number mask ("0" digit, "#" optional digit, "."
// decimal point, "," thousands grouping, quoted or plain literal text, up to
// three sections positive;negative;zero), as the database fields format
// them (orvex::format::FormatFloat). Rounds half away from zero on the
// value's decimal form (15 significant digits), so 1234.565 gives
// "1.234,57" with Brazilian separators.
QString FormatNumber(const QString& mask, double value);

// A field value as text: numbers through mask (or in general form without
// one), date-times in the short date format (plus the time when it is not
// midnight), texts as they are. Null gives "".
QString DisplayText(const QVariant& value, const QString& mask);

// The print date and time as the report engine shows them.
QString PrintDateText(const QDateTime& when);
QString PrintTimeText(const QDateTime& when);
QString PrintDateTimeText(const QDateTime& when);

} // namespace orvex::report
