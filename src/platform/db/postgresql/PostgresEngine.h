#pragma once
// The PostgreSQL engine: connections the host opened (libpq, client
// encoding UTF8) on a database that holds the engine's Oracle runtime.

#include "platform/db/Engine.h"

#include <QString>

#include <memory>

typedef struct pg_conn PGconn;

namespace orvex::db {

class Connection;
class Faults;

extern const Engine PostgresEngine;

namespace pg {

// Wraps a PostgreSQL connection that someone else opened and prepared (see
// Connection::adopt): statements are translated for PostgreSQL. Raises
// DatabaseError for a connection that is not open, not in UTF-8 or on a
// database without the Oracle runtime of OracleRuntimeVersion.
std::unique_ptr<Connection> Adopt(PGconn* native, std::shared_ptr<Faults> faults = nullptr);
// The connection's libpq handle; nullptr on another engine and once
// closed.
PGconn* Handle(const Connection& connection);

// The Oracle runtime: the functions in schema orvex that the PostgreSQL
// emitter calls by name (orvex.ora_add, orvex.ora_text, ...), and
// orvex.ora_runtime_version() giving this version. Changing a function
// the emitter relies on makes a new version.
constexpr int OracleRuntimeVersion = 1;
// The script that creates the runtime in a database whose schema orvex
// exists (once: it creates, never replaces); the host's schema set-up
// runs it.
QString OracleRuntimeSql();
// Raises DatabaseError when conn's database has no runtime, or one of
// another version. Reads only: the session's transaction goes on.
void CheckOracleRuntime(PGconn* conn);

} // namespace pg

} // namespace orvex::db
