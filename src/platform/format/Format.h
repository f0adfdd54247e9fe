#pragma once
// Number and date texts of the whole process: the decimal and thousands
// separators and the short date format, rounding half away from zero on a
// number's decimal form, thousands grouping, and the float and date-time
// masks ("#,##0.00", "0.00%", "dd/mm/yyyy hh:nn"). The database fields'
// display texts, the numeric edit and the report formats all use it.

#include <QChar>
#include <QDateTime>
#include <QString>

namespace orvex::format {

struct Settings {
    QChar DecimalSeparator = QChar(',');
    QChar ThousandSeparator = QChar('.');
    QString ShortDateFormat = QStringLiteral("dd/mm/yyyy");
};

// The process's live settings, the suite's usual Brazilian setting until
// someone changes them; read them at each use, never cache them.
Settings& ProcessSettings();

// nonNegative rounded half away from zero to `decimals` places on its
// decimal form of `precision` significant digits: the integer digits (at
// least "0") and exactly `decimals` fraction digits. NaN reads as 0,
// infinity as the largest finite number.
struct DecimalDigits {
    QString integer;
    QString fraction;
    bool isZero() const;
};
DecimalDigits RoundDecimal(long double nonNegative, int decimals, int precision);

// nonNegative with exactly `decimals` decimals and "." as the point,
// rounded on its 15-significant-digit form (2.675 with 2 decimals gives
// "2.68").
QString FixedDecimal(double nonNegative, int decimals);

// digits with separator between groups of three, counted from the right.
QString GroupThousands(const QString& digits, QChar separator);

// value with exactly `decimals` decimals after the decimal separator,
// rounded on its decimal form of `precision` significant digits, thousands
// separators when grouped, "-" in front when the shown number is not zero.
QString FormatFixed(long double value, int decimals, bool grouped, const Settings& s, int precision);

// Float masks: "0" digit, "#" optional digit, "." decimal point, ","
// thousands grouping, "%" per cent (multiplies by 100), quoted literal
// text, up to three sections separated by ";" (positive;negative;zero).
// An empty mask writes the number in general form (up to 15 significant
// digits).
QString FormatFloat(const QString& mask, double value, const Settings& s);

// Date-time masks: d dd ddd dddd m mm mmm mmmm yy yyyy h hh n nn s ss z zzz,
// "/" the date separator, quoted literal text; m after h is minutes. An empty
// mask gives the short date, plus " hh:nn:ss" when the time is not 0.
QString FormatDateTime(const QString& mask, const QDateTime& when, const Settings& s);

} // namespace orvex::format
