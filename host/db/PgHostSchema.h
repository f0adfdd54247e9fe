#pragma once
// The host database on PostgreSQL (host/schema/postgresql/*.sql and the
// engine-neutral parts of host/schema, built into the program): real
// schemas, PL/pgSQL host functions, and per-session views of the hand-over,
// filter-value and inconsistency tables.

#include <QString>

typedef struct pg_conn PGconn;

namespace orvex::host::pg {

// Creates the whole host schema in an empty database, in one transaction.
// Raises HostDatabaseError (with the server's message) on failure.
void createHostSchema(PGconn* conn);

// Runs a script of several statements in one round trip (no parameters).
void runScript(PGconn* conn, const QString& sql);

// Prepares a connection as the host does before lending it: the session's
// identity (its private rows) and its user (USER, company rights).
void prepareSession(PGconn* conn, const QString& user);

// A script written with the SQLite host's flattened names in the
// schema-qualified names of PostgreSQL (orvex_fis__empresa ->
// orvex_fis.empresa), for the parts that both engines share (views, the
// user messages, test fixtures).
QString schemaQualified(const QString& sqliteScript);

} // namespace orvex::host::pg
