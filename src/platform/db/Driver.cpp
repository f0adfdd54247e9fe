/*
 * Forwards each call to the matching SQLite C function and hands its result code back unchanged,
 * which leaves the checking to the caller.
 */
#include "platform/db/Driver.h"

#include <sqlite3.h>

namespace orvex::db {

int Driver::prepare(sqlite3* db, const char* sql, int bytes, sqlite3_stmt** stmt)
{
    return sqlite3_prepare_v3(db, sql, bytes, 0, stmt, nullptr);
}

int Driver::bindNull(sqlite3_stmt* stmt, int slot) { return sqlite3_bind_null(stmt, slot); }

int Driver::bindInt64(sqlite3_stmt* stmt, int slot, std::int64_t v) { return sqlite3_bind_int64(stmt, slot, v); }

int Driver::bindDouble(sqlite3_stmt* stmt, int slot, double v) { return sqlite3_bind_double(stmt, slot, v); }

int Driver::bindText16(sqlite3_stmt* stmt, int slot, const char16_t* text, int chars)
{
    // SQLite wants the length in bytes, two for each UTF-16 unit. SQLITE_TRANSIENT makes it copy
    // the text, so the caller's buffer may go once this returns.
    return sqlite3_bind_text16(stmt, slot, text, chars * 2, SQLITE_TRANSIENT);
}

int Driver::step(sqlite3_stmt* stmt) { return sqlite3_step(stmt); }

int Driver::reset(sqlite3_stmt* stmt) { return sqlite3_reset(stmt); }

int Driver::finalize(sqlite3_stmt* stmt) { return sqlite3_finalize(stmt); }

} // namespace orvex::db
