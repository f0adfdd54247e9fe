#pragma once
// Inside the engine only: SQLite error texts in the server's words and the
// server functions every SQLite connection carries.

#include "platform/db/Driver.h"
#include "platform/db/Error.h"

struct sqlite3;

namespace orvex::db::engine {

// The DatabaseError for SQLite result code rc on db (its message read from
// db when db is not null).
DatabaseError errorFor(sqlite3* db, int rc, StatementKind kind = StatementKind::Other);

// upper, lower, substr, trim, decode, to_char, to_number, to_date, trunc,
// orvex_concat, orvex_sysdate; case-sensitive LIKE.
void registerOracleFunctions(sqlite3* db);

} // namespace orvex::db::engine
