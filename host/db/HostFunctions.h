#pragma once

#include <QString>

#include <memory>
#include <optional>

struct sqlite3;

// The host database's functions and packages, as SQLite functions under
// their flattened names (orvex.pkg_erro.mensagem_erro ->
// orvex__pkg_erro__mensagem_erro), with the state they keep per connection.
namespace orvex::host {

// State of one database session (one connection). Shared by the functions
// registered on that connection; freed when the connection closes and the
// host has let go of it.
class HostSession {
public:
    explicit HostSession(QString user);

    // The session user, upper case like Oracle's USER.
    const QString& user() const { return user_; }

    // The current company (orvex.pkg_orvex.get_empresa); none until set.
    std::optional<double> empresa() const { return empresa_; }
    void setEmpresa(std::optional<double> codigo) { empresa_ = codigo; }

    // Whether orvex.set_nls_parameters and SET ROLE ORVEX_USER have run.
    bool nlsParametersSet() const { return nlsSet_; }
    void markNlsParametersSet() { nlsSet_ = true; }
    bool roleEnabled() const { return roleEnabled_; }
    void markRoleEnabled() { roleEnabled_ = true; }

private:
    QString user_;
    std::optional<double> empresa_;
    bool nlsSet_ = false;
    bool roleEnabled_ = false;
};

// Registers every host function on the connection, bound to a new session
// of that user. The TEMP tables are created apart (createSessionObjects).
// SQLite functions registered (lower case):
//   orvex_user()                                 USER
//   orvex__permissao_empresa(codigo)             1 when the user may see it
//   orvex__pkg_orvex__get_empresa()              current company or null
//   orvex__pkg_orvex__set_empresa(codigo)        sets it
//   orvex__set_nls_parameters()                  session NLS settings
//   orvex_set_role(role, password)               SET ROLE ... IDENTIFIED BY
//   orvex__pkg_erro__mensagem_erro(text)         user message for an error
//   orvex_fis__pkg_inconsistencia_contabil__grava_inconsistencia()
//   orvex_fis__pkg_inconsistencia_contabil__zera_inconsistencia()
std::shared_ptr<HostSession> registerHostFunctions(sqlite3* db, const QString& user);

} // namespace orvex::host
