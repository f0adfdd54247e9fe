#pragma once
// The installation's own settings, which the suite keeps out of code and
// out of the database: the environment first, then the settings file named
// by ORVEX_HOST_SETTINGS (default ~/.config/orvex/host.ini, INI format).

#include <QString>

#include <optional>

namespace orvex::settings {

// The settings file: ORVEX_HOST_SETTINGS, else orvex/host.ini in the user's
// configuration folder.
QString InstallationSettingsPath();

// The password of role ORVEX_USER: the environment variable
// ORVEX_ROLE_PASSWORD, else key ORVEX_USER under [roles] of the settings
// file. Empty values count as unset: nullopt when neither holds one.
std::optional<QString> RolePassword();

} // namespace orvex::settings
