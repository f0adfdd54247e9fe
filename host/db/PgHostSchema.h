#pragma once
// The host database on PostgreSQL (host/schema/postgresql/*.sql and the
// engine-neutral parts of host/schema, built into the program): real
// schemas, PL/pgSQL host functions, and per-session views of the hand-over,
// filter-value and inconsistency tables.

#include <QString>
#include <QStringList>

#include <memory>

struct sqlite3;
typedef struct pg_conn PGconn;

namespace orvex::host::pg {

// Whether where names a PostgreSQL database (a libpq connection URI,
// postgresql:// or postgres://) rather than a host database file.
bool isConnectionUri(const QString& where);
// where as it may be shown or logged: a URI without its password.
QString shownName(const QString& where);
// The passwords written in a connection URI (after the user name, and as
// parameter password=), as written and percent-decoded.
QStringList passwordsIn(const QString& uri);
// text with every password of uri in it replaced by "****": for messages
// that may quote the URI (libpq's own, about a URI it cannot read).
QString withoutPasswords(QString text, const QString& uri);

struct Finish {
    void operator()(PGconn* conn) const;
};
using OwnedConnection = std::unique_ptr<PGconn, Finish>;
// Connects to the database at uri with UTF-8 as the client encoding; the
// server's warnings (not its notices) go to stderr. With a user, the
// connection logs in as that user of the suite (loginRole) in place of a
// user the URI names; the password, when the server asks for one, comes
// from the URI, PGPASSWORD, the password file or the service file.
// connectTimeout, in seconds (0: libpq's default, which waits as long as
// it takes), bounds the wait for a server that does not answer.
// Raises HostDatabaseError naming the database (never its password).
OwnedConnection connect(const QString& uri, const QString& user = QString(), int connectTimeout = 0);
// The login role of a user of the suite: his name in lower case, as the
// server folds a name written without quotes (MARCIA logs in as marcia).
QString loginRole(const QString& user);
// Whether the database holds the host schema.
bool holdsHostSchema(PGconn* conn);

// Refuses (HostDatabaseError, naming shownName) a connection whose server
// session other clients may use between its transactions: a pooler in
// transaction or statement pooling mode, where the session's user, company
// and filters would meet other users'. A connection straight to the server
// passes at once; behind a pooler (its process number is not the server's)
// this session marks its server session, a second connection to the same
// host holds a transaction open, and the marks must stay each on their
// own server session. Session pooling passes.
void refuseSharedServerSession(PGconn* conn, const QString& shownName);

// Creates the whole host schema in an empty database, in one transaction
// (the caller's, when one is open); without the indexes when a bulk load
// follows (createIndexes after it).
// Raises HostDatabaseError (with the server's message) on failure.
void createHostSchema(PGconn* conn, bool withIndexes = true);
void createIndexes(PGconn* conn);
// Drops the host's schemas with everything in them.
void dropHostSchema(PGconn* conn);

// Copies the rows of every host table of a SQLite host database (not the
// user messages, which the schema brings) into the PostgreSQL host schema
// with COPY, parents before children; then creates the login roles of the
// users it names (createLoginRoles) and refreshes the planner's
// statistics. Returns the number of rows copied.
long long copyHostData(sqlite3* from, PGconn* to);

// Runs a script of several statements in one round trip (no parameters).
void runScript(PGconn* conn, const QString& sql);

// Stores the installation's password of role ORVEX_USER (salted and
// hashed; SET ROLE ORVEX_USER IDENTIFIED BY checks against it), passed as
// a bound value.
void setRolePassword(PGconn* conn, const QString& password);

// Prepares a connection as the host does before lending it: no current
// company, no private rows. Its user (USER, company rights) is its login.
void prepareSession(PGconn* conn);

// Creates the login role of user (loginRole) when missing, with the rights
// of ORVEX_USER; and one for every user of the suite that the host's tables
// name (ORVEX.USUARIO_EMPRESA, ORVEX_RH.FUNCIONARIO,
// ORVEX_VEN.EQUIPE_VENDA_USUARIO). Set-up: conn may create roles.
void createLoginRole(PGconn* conn, const QString& user);
void createLoginRoles(PGconn* conn);

// A script written with the SQLite host's flattened names in the
// schema-qualified names of PostgreSQL (orvex_fis__empresa ->
// orvex_fis.empresa), for the parts that both engines share (views, the
// user messages, test fixtures).
QString schemaQualified(const QString& sqliteScript);

} // namespace orvex::host::pg
