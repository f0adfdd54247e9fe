/*
 * Finds the host settings file and the role password, an environment variable going before the
 * stored value in both.
 */
#include "platform/settings/Installation.h"

#include <QSettings>
#include <QStandardPaths>

namespace orvex::settings {

QString InstallationSettingsPath()
{
    // Set but empty counts as unset.
    const QString path = qEnvironmentVariable("ORVEX_HOST_SETTINGS");
    if (!path.isEmpty())
        return path;
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/orvex/host.ini");
}

std::optional<QString> RolePassword()
{
    const QString fromEnvironment = qEnvironmentVariable("ORVEX_ROLE_PASSWORD");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    // A missing file or key reads as an empty string, so it ends as nullopt, just as an empty
    // password does.
    const QSettings file(InstallationSettingsPath(), QSettings::IniFormat);
    const QString fromFile = file.value(QStringLiteral("roles/ORVEX_USER")).toString();
    if (!fromFile.isEmpty())
        return fromFile;
    return std::nullopt;
}

} // namespace orvex::settings
