#pragma once
// Display formatting of field values: the platform's float masks
// ("#,##0.00", "0.00%", "000") and date-time masks ("dd/mm/yyyy hh:nn").

#include <QChar>
#include <QString>

namespace orvex::db {

struct DisplaySettings {
    QChar DecimalSeparator = QChar(',');
    QChar ThousandSeparator = QChar('.');
    QString ShortDateFormat = QStringLiteral("dd/mm/yyyy");
};

// Where fields read the separators from at each use. By default the
// suite's usual Brazilian setting; the application points it at its own
// live settings.
using DisplaySettingsSource = DisplaySettings (*)();
void SetDisplaySettingsSource(DisplaySettingsSource source);
DisplaySettings CurrentDisplaySettings();

// Float masks: "0" digit, "#" optional digit, "." decimal point, ","
// thousands grouping, "%" per cent (multiplies by 100), quoted literal
// text, up to three sections separated by ";" (positive;negative;zero).
// An empty mask writes the number in general form (up to 15 significant
// digits).
QString FormatFloat(const QString& mask, double value, const DisplaySettings& s);
// Date-time masks: d dd ddd dddd m mm mmm mmmm yy yyyy h hh n nn s ss z zzz,
// "/" the date separator, quoted literal text; m after h is minutes. An empty
// mask gives the short date, plus " hh:nn:ss" when the time is not 0.
QString FormatDateTime(const QString& mask, double dayCount, const DisplaySettings& s);

// nonNegative written with exactly `decimals` decimals and "." as the point,
// rounded half away from zero on its 15-significant-digit decimal form
// (2.675 with 2 decimals gives "2.68").
QString FixedDecimal(double nonNegative, int decimals);

} // namespace orvex::db
