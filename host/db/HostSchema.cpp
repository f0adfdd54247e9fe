/*
 * Runs the SQL scripts built into the program on a SQLite host database. schemaSql chooses a text
 * and execScript runs it, turning a failure into a HostDatabaseError; createHostSchema does so for
 * the whole schema in one transaction. The two planner statistics functions work differently: they
 * look first whether there is anything to do and ignore a failed write, so that a read-only
 * database can still be used.
 */
#include "host/db/HostSchema.h"

#include <sqlite3.h>

namespace orvex::host {

namespace schema_text {
const char* tables();
const char* indexes();
const char* statistics();
const char* views();
const char* messages();
const char* session();
const char* grava_inconsistencia();
} // namespace schema_text

const char* schemaSql(SchemaPart part)
{
    switch (part) {
    case SchemaPart::Tables:
        return schema_text::tables();
    case SchemaPart::Indexes:
        return schema_text::indexes();
    case SchemaPart::Statistics:
        return schema_text::statistics();
    case SchemaPart::Views:
        return schema_text::views();
    case SchemaPart::Messages:
        return schema_text::messages();
    }
    // Reached by a value outside the enumeration.
    throw HostDatabaseError("unknown schema part");
}

const char* gravaInconsistenciaSql() { return schema_text::grava_inconsistencia(); }

void check(sqlite3* db, int rc, const char* what)
{
    // Row and done count as success, so the result of sqlite3_step can be checked here as well.
    if (rc == SQLITE_OK || rc == SQLITE_ROW || rc == SQLITE_DONE)
        return;
    throw HostDatabaseError(std::string(what) + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)));
}

void execScript(sqlite3* db, const char* sql)
{
    char* message = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        // Copied before SQLite's buffer is freed on the next line.
        std::string text = message ? message : sqlite3_errstr(rc);
        sqlite3_free(message);
        throw HostDatabaseError(text);
    }
}

void createSchemaPart(sqlite3* db, SchemaPart part) { execScript(db, schemaSql(part)); }

void createHostSchema(sqlite3* db)
{
    // Stands outside the try: if the connection is already in a transaction, BEGIN fails and the
    // caller's transaction is not rolled back.
    execScript(db, "BEGIN");
    try {
        for (auto part :
             {SchemaPart::Tables, SchemaPart::Indexes, SchemaPart::Statistics, SchemaPart::Views, SchemaPart::Messages})
            createSchemaPart(db, part);
        execScript(db, "COMMIT");
    } catch (...) {
        // Its result is ignored, so that the error that broke the script is the one thrown.
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

void createSessionObjects(sqlite3* db) { execScript(db, schema_text::session()); }

void trimPlannerStatistics(sqlite3* db)
{
    // With their statistics SQLite 3.40 crosses these tables first and reads
    // the month's orders once per combination: minutes instead of a second.
    static const char* const codeTables =
        "('orvex_fis__empresa','orvex_fin__regiao_venda','orvex_ven__tabela_preco','orvex_ven__produto',"
        "'orvex_fin__especie_comissao')";
    sqlite3_stmt* stmt = nullptr;
    const std::string probe = std::string("SELECT 1 FROM main.sqlite_stat1 WHERE tbl IN ") + codeTables + " LIMIT 1";
    if (sqlite3_prepare_v2(db, probe.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
        sqlite3_finalize(stmt); // no statistics at all
        return;
    }
    const bool present = sqlite3_step(stmt) == SQLITE_ROW;
    sqlite3_finalize(stmt);
    if (!present)
        return;
    // The deletion alone would not reach the planner, which uses the statistics loaded into the
    // connection; ANALYZE on the schema table makes it load them again.
    const std::string trim =
        std::string("DELETE FROM main.sqlite_stat1 WHERE tbl IN ") + codeTables + "; ANALYZE main.sqlite_schema;";
    // A database opened read-only keeps its statistics.
    sqlite3_exec(db, trim.c_str(), nullptr, nullptr, nullptr);
}

void installPlannerStatistics(sqlite3* db)
{
    // The script writes all its rows at once: one of them tells.
    sqlite3_stmt* stmt = nullptr;
    // The step runs only if the prepare succeeded, and it fails when there is no statistics table,
    // which counts as not present.
    const bool present =
        sqlite3_prepare_v2(db, "SELECT 1 FROM main.sqlite_stat1 WHERE idx = 'orvex_fin__cca_data'", -1, &stmt, nullptr)
            == SQLITE_OK
        && sqlite3_step(stmt) == SQLITE_ROW;
    sqlite3_finalize(stmt);
    if (present)
        return;
    // A database opened read-only, or one another connection is writing,
    // keeps its plans.
    sqlite3_exec(db, schema_text::statistics(), nullptr, nullptr, nullptr);
}

} // namespace orvex::host
