#include "platform/forms/Fonts.h"

#include <QFont>

#include <utility>

namespace orvex::forms {

namespace {
// Arial and Times New Roman have metric-compatible stand-ins; the two
// Windows interface fonts take Liberation Sans, about as wide as they are.
constexpr std::pair<const char*, const char*> Substitutes[] = {
    {"Arial", "Liberation Sans"},       {"Helvetica", "Liberation Sans"},     {"Times New Roman", "Liberation Serif"},
    {"Courier New", "Liberation Mono"}, {"MS Sans Serif", "Liberation Sans"}, {"Tahoma", "Liberation Sans"},
};
} // namespace

QString SubstituteFamily(const QString& name)
{
    for (const auto& [from, to] : Substitutes)
        if (name.compare(QLatin1String(from), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(to);
    return name;
}

void InstallFontSubstitutions()
{
    for (const auto& [from, to] : Substitutes)
        QFont::insertSubstitution(QString::fromLatin1(from), QString::fromLatin1(to));
}

} // namespace orvex::forms
