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
// server's warnings (not its notices) go to stderr. connectTimeout, in
// seconds (0: libpq's default, which waits as long as it takes), bounds the
// wait for a server that does not answer.
// Raises HostDatabaseError naming the database (never its password).
OwnedConnection connect(const QString& uri, int connectTimeout = 0);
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
// with COPY, parents before children; then refreshes the planner's
// statistics. Returns the number of rows copied.
long long copyHostData(sqlite3* from, PGconn* to);

// Runs a script of several statements in one round trip (no parameters).
void runScript(PGconn* conn, const QString& sql);

// Stores the installation's password of role ORVEX_USER (salted and
// hashed; SET ROLE ORVEX_USER IDENTIFIED BY checks against it), passed as
// a bound value.
void setRolePassword(PGconn* conn, const QString& password);

// Prepares a connection as the host does before lending it: the session's
// identity (its private rows) and its user (USER, company rights).
void prepareSession(PGconn* conn, const QString& user);

// A script written with the SQLite host's flattened names in the
// schema-qualified names of PostgreSQL (orvex_fis__empresa ->
// orvex_fis.empresa), for the parts that both engines share (views, the
// user messages, test fixtures).
QString schemaQualified(const QString& sqliteScript);

} // namespace orvex::host::pg
