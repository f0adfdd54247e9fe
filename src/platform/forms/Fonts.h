#pragma once
// The installed families that stand in for the suite's Windows fonts.

#include <QString>

namespace orvex::forms {

// The installed family for a font name (Arial -> Liberation Sans, Times New
// Roman -> Liberation Serif, MS Sans Serif and Tahoma -> Liberation Sans, ...); other names
// are returned unchanged.
QString SubstituteFamily(const QString& name);

// Makes Qt draw windows' fonts with the same stand-ins.
void InstallFontSubstitutions();

} // namespace orvex::forms
