#pragma once
// Process-wide number and date formatting, as the suite's usual Brazilian
// setting: comma for decimals, point for thousands, "dd/mm/yyyy" dates.

#include <QChar>
#include <QString>

namespace orvex::forms {

struct TFormatSettings {
    QChar DecimalSeparator = QChar(',');
    QChar ThousandSeparator = QChar('.');
    QString ShortDateFormat = QStringLiteral("dd/mm/yyyy");
};

// The live settings; read them at each use, never cache them.
TFormatSettings& FormatSettings();

} // namespace orvex::forms
