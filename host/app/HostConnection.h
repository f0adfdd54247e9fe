#pragma once
// How the host prepares a connection to its database before lending it to
// the report library: the host functions bound to the session's user, the
// session's private tables (hand-over, filter values, inconsistencies) and
// what the dialect translator must know (schema words, USER, the package
// function called without parentheses).

#include "host/db/HostFunctions.h"
#include "host/db/PgHostSchema.h"
#include "library/Ven111.h"

#include <QByteArray>

#include <QList>
#include <QPair>
#include <QString>

#include <memory>

namespace orvex::db {
class Connection;
class Driver;
class Session;
} // namespace orvex::db

namespace orvex::host {

std::shared_ptr<HostSession> prepareHostConnection(db::Connection& connection, const QString& user);

// Has every connection that a database of session opens by itself (a login
// of the report library's own, from its parameters) prepared as above, the
// database's parameter "USER NAME" being the session user. The session must
// belong to the same copy of the engine as the databases (a host that links
// the library's code in; a loaded library keeps a session of its own).
void installHostConnectionPreparer(db::Session& session);

// Opens an existing host database and prepares it for user (a blank name
// is refused with kUserNeedsAName): where is a file (refused where there
// is none: opening would create an empty database) or a PostgreSQL
// connection URI, postgresql://... (refused when the database holds no
// host schema), where the connection logs in as the user's own login role
// (pg::connect). The host tools open their --db this way.
inline constexpr char kUserNeedsAName[] = "--user needs a name";
struct OpenedHostDatabase {
    pg::OwnedConnection postgres; // on PostgreSQL: the connection, closed last
    std::unique_ptr<db::Connection> connection;
    std::shared_ptr<HostSession> session; // on SQLite: the host functions' state
};
// Time limits in seconds, 0 for none: for the connection to a server (on
// PostgreSQL), and for each statement (the server's statement_timeout).
struct HostTimeouts {
    int connect = 0;
    int statement = 0;
};
OpenedHostDatabase openHostDatabase(const QString& where, const QString& user, const HostTimeouts& timeouts = {});

// A host session as the demo host starts one: the database opened as user,
// the session parameters written for the report library (LANGUAGE, DEFAULT
// COMPANY, SERVER NAME, USER NAME; no password: the connection goes over
// open) and company made the session's current company.
OpenedHostDatabase openHostSession(const QString& where, const QString& user, const QString& language,
                                   const QString& company, const HostTimeouts& timeouts = {});

// An open connection described for the report library's DBSync: the
// native handle and the dialect the connection was prepared with. Valid
// while the connection is open and this object lives.
class LentHandle {
public:
    explicit LentHandle(const db::Connection& connection);
    LentHandle(const LentHandle&) = delete;
    LentHandle& operator=(const LentHandle&) = delete;
    const OrvexDbHandle* get() const { return &m_handle; }

private:
    QByteArray m_dialect;
    OrvexDbHandle m_handle{};
};

// Writes the session parameters for the report library as hand-over rows
// of orvex.orvex_session: NAME "*BDE*" + name, C_VALUE the value, N_VALUE
// the position (1, 2, ...).
void writeHandOver(db::Connection& connection, const QList<QPair<QString, QString>>& parameters);

} // namespace orvex::host
