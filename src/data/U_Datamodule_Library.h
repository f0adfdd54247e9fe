#pragma once
// The library's one non-visual module: the shared database connection
// Database1 under the alias "Data_Base" (every query of the library runs
// on it), the language dispatcher that the windows' translation components
// follow, and the grid pack's localiser fed from "traducaodevexpress.ini"
// beside the host's executable.

#include "data/Localizer.h"
#include "platform/db/Database.h"
#include "platform/lang/LangDispatcher.h"

#include <QObject>
#include <QString>

#include <memory>

namespace orvex::db {
class Connection;
}

// The alias of the shared connection.
inline constexpr const char* DataBaseAlias = "Data_Base";

class TDataModule_Library : public QObject {
    Q_OBJECT
public:
    // Owner: the library's application object (which then frees the module
    // with itself), or nullptr (the caller frees it). HostFolder is where
    // the translation file is looked for.
    explicit TDataModule_Library(QObject* Owner, const QString& HostFolder = HostExecutableFolder());
    ~TDataModule_Library() override;

    orvex::lang::TLangDispatcher siLangDispatcher_Main;
    // The library's own wrapper of the connection the host lent (DBSync):
    // Database1 runs on it; freed after Database1 lets go of it, and never
    // closes the host's connection.
    std::unique_ptr<orvex::db::Connection> ConexaoHost;
    orvex::db::Database Database1;
    orvex::data::Localizer cxLocalizer;

    // Sets the session's current company.
    void SetEmpresa(double codigo_empresa);

    // The folder of the running program's executable file.
    static QString HostExecutableFolder();

protected:
    void DataModuleCreate(QObject* Sender);
    void Database1AfterConnect(orvex::db::Database& Sender);

private:
    QString m_hostFolder;
};

// The module's instance, created when the library loads and freed by
// LibExit; cleared when the module is freed. (A plain pointer: it is read
// while the library is being unloaded, after other globals are gone.)
extern TDataModule_Library* DataModule_Library;

// The password of role ORVEX_USER from the installation's settings: the
// environment variable ORVEX_ROLE_PASSWORD, else key "roles/ORVEX_USER" of
// the settings file named by ORVEX_HOST_SETTINGS (default
// $XDG_CONFIG_HOME/orvex/host.ini). Raises std::runtime_error when neither holds
// one; the message never contains the password.
QString SenhaPapelOrvexUser();
