#pragma once
// A database engine the library works on, as the rest of the engine sees
// it: how the dialect's tree is written for it and how a connection the
// host opened is taken over. Each engine is a module of its own
// (platform/db/sqlite, platform/db/postgresql) that defines one Engine;
// Engines.cpp lists them (docs/dialect.md).

#include <QString>

#include <memory>
#include <vector>

namespace orvex::db {

class Connection;
class Driver;
class ParameterNames;
class SqlTree;
struct Dialect;
struct TranslatedStatement;

struct Engine {
    // Its name in messages ("SQLite", "PostgreSQL").
    const char* name;
    // Its number in a host's description of a connection (the report
    // library's OrvexDbHandle::driver): 1 SQLite, 2 PostgreSQL.
    unsigned handleKind;
    // The statements of a tree whose Oracle meaning is marked
    // (OracleRewrite.h), written in the engine's SQL.
    std::vector<TranslatedStatement> (*emitStatements)(const SqlTree& tree, const Dialect& dialect,
                                                       ParameterNames& parameters);
    // A driver on an open connection that the host prepared (the engine's
    // own handle: sqlite3*, PGconn*); the connection stays the host's.
    // Sets location to where the database is (a file), when the engine
    // tells. Raises DatabaseError for a connection it cannot use.
    std::shared_ptr<Driver> (*adopt)(void* native, QString& location);
    // A second connection beside an open one (Connection::openBeside);
    // null where the engine opens none.
    std::unique_ptr<Connection> (*openBeside)(const Connection& first);
};

// The engine with that number in a host's description, or nullptr.
const Engine* FindEngine(unsigned handleKind);

} // namespace orvex::db
