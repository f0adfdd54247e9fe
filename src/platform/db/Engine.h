#pragma once
// Inside the engine only: SQLite error texts in the server's words and the
// server functions every connection carries.

#include "platform/db/Error.h"

struct sqlite3;
struct sqlite3_stmt;

namespace orvex::db {
class Driver;
struct TranslatedStatement;
} // namespace orvex::db

namespace orvex::db::engine {

enum class StatementKind { Other, Delete };

// The DatabaseError for SQLite result code rc on db (its message read from
// db when db is not null).
DatabaseError errorFor(sqlite3* db, int rc, StatementKind kind = StatementKind::Other);

// Binds the statement's bound texts to their slots (after its parameters'
// slots); returns the first failing SQLite result code, or SQLITE_OK.
int bindTexts(Driver& driver, sqlite3_stmt* stmt, const TranslatedStatement& ts);

// upper, lower, substr, trim, decode, to_char, to_number, to_date, trunc,
// orvex_concat, orvex_sysdate; case-sensitive LIKE.
void registerOracleFunctions(sqlite3* db);

} // namespace orvex::db::engine
