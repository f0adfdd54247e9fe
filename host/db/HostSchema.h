#pragma once

#include <stdexcept>
#include <string>

struct sqlite3;

// The host database's objects (host/schema/*.sql), built into the program.
namespace orvex::host {

// A failure of the host database itself (a script or statement that SQLite
// refused); what() carries SQLite's message.
class HostDatabaseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class SchemaPart {
    Tables, // 10_tables.sql
    Indexes, // 20_indexes.sql: apart, so that a bulk load can add them last
    Statistics, // 25_statistics.sql: the planner statistics the host keeps, after the indexes
    Views, // 30_views.sql
    Messages, // 40_messages.sql: the user messages of orvex.pkg_erro
};

// The SQL text of one part.
const char* schemaSql(SchemaPart part);

// The statements of orvex_fis.pkg_inconsistencia_contabil.
// grava_inconsistencia (host/schema/grava_inconsistencia.sql), in the
// flattened names.
const char* gravaInconsistenciaSql();

// Creates one part in the database.
void createSchemaPart(sqlite3* db, SchemaPart part);

// Creates every part, in order, in an empty database, in one transaction.
void createHostSchema(sqlite3* db);

// Creates the objects private to one connection (TEMP tables: the hand-over
// table, the filter-value table and the accounting inconsistencies).
void createSessionObjects(sqlite3* db);

// Keeps the planner from driving the VEN111 statements from the code
// tables: when ANALYZE has run, the statistics of the small tables that the
// orders only look up (companies, sales regions, price tables, products,
// commission kinds) are dropped, so that the planner takes them for large
// tables reached by key, as it does before any ANALYZE. Statistics of the
// large tables stay. Does nothing on a database without statistics or one
// that cannot be written.
void trimPlannerStatistics(sqlite3* db);

// Writes the planner statistics the host keeps (SchemaPart::Statistics)
// into a database written without them, and loads them into the
// connection. Does nothing when they are there (or ANALYZE wrote its own)
// or the database cannot be written.
void installPlannerStatistics(sqlite3* db);

// Runs a script of several statements; throws HostDatabaseError.
void execScript(sqlite3* db, const char* sql);

// Throws HostDatabaseError with the connection's message when rc is not ok.
void check(sqlite3* db, int rc, const char* what);

} // namespace orvex::host
