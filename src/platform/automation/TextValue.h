#pragma once
// Reading a cell's text the way a spreadsheet application reads what a
// user types, under the user's regional settings: a number (decimal
// separator of the settings, no thousands grouping, optional sign and
// exponent), else a date in the short date format's order (day, month and
// year of one or two digits, year of two or four; an optional time
// "hh:nn[:ss]"), else text.

#include "platform/format/Format.h"

#include <QString>

#include <optional>

namespace orvex::automation {

// The decimal separator and the short date format are read.
using RegionalSettings = orvex::format::Settings;

std::optional<double> NumberFromText(const QString& text, const RegionalSettings& settings);
// Days since 30/12/1899, the fraction being the time of day.
std::optional<double> DateTimeFromText(const QString& text, const RegionalSettings& settings);

} // namespace orvex::automation
