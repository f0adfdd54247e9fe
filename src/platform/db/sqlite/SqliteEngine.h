#pragma once
// The SQLite engine: connections on database files, opened by the engine
// (guarded, with the Oracle runtime registered) or adopted from the host.

#include "platform/db/Engine.h"

#include <QString>

#include <memory>

struct sqlite3;

namespace orvex::db {

class Connection;
class Faults;

extern const Engine SqliteEngine;

namespace sqlite {

// Opens (and creates when missing) the SQLite database at path; ":memory:"
// gives a private in-memory database. Raises DatabaseError on failure.
// faults: calls made to fail on demand (tests).
std::unique_ptr<Connection> Open(const QString& path, std::shared_ptr<Faults> faults = nullptr);
// Opens the existing SQLite database at path for reading and writing,
// never creating one: where there is none (or it cannot be opened) it
// raises "ORA-12154: TNS:could not resolve the connect identifier
// specified", which names nothing of the path.
std::unique_ptr<Connection> OpenExisting(const QString& path, std::shared_ptr<Faults> faults = nullptr);
// Wraps a SQLite connection that someone else opened and prepared (see
// Connection::adopt).
std::unique_ptr<Connection> Adopt(sqlite3* native, std::shared_ptr<Faults> faults = nullptr);
// A second connection to the database file of first, read-only and
// guarded as Open's, that answers as first does: its dialect, the values
// of its session (its pseudo columns and parameterless functions, each
// fixed at the value it has on first now) and the rows of its session
// tables. nullptr when there is no such connection to be had: a database
// in memory, a file that cannot be opened again, a transaction open on
// first, a session that cannot be copied.
std::unique_ptr<Connection> OpenBeside(const Connection& first);
// The connection's SQLite handle; nullptr on another engine and once
// closed.
sqlite3* Handle(const Connection& connection);

} // namespace sqlite

} // namespace orvex::db
