#pragma once
// Date-times as the system counts them: days since 30/12/1899, the
// fraction being the time of day (0.125 is 3 hours). Local time, no time
// zone arithmetic.

#include <QDateTime>
#include <QString>

#include <optional>

namespace orvex::db {

double DateTimeFromQDateTime(const QDateTime& dt);
QDateTime QDateTimeFromDateTime(double dayCount);

// The one text form in which the engine stores and compares date-times:
// "yyyy-MM-dd hh:mm:ss". Every date written to the database (bound
// parameters, sysdate, host data) uses it, so that text comparison orders
// date-times and a date without time equals a bound of the same day.
// A fraction of a second is cut off, never rounded up.
QString DateTimeToStorageText(double dayCount);
// Reads the storage form; also accepts "yyyy-MM-dd" and "yyyy-MM-ddThh:mm:ss"
// with optional fractional seconds. nullopt when the text is none of them.
std::optional<double> DateTimeFromStorageText(const QString& text);
std::optional<double> DateTimeFromStorageText(const char* utf8, int length);

} // namespace orvex::db
