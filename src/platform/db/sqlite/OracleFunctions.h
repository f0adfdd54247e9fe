#pragma once
// The engine's Oracle runtime on SQLite: the server functions every SQLite
// connection the engine opens carries (OracleFunctions.cpp), which the
// SQLite emitter calls by name.

struct sqlite3;

namespace orvex::db::sqlite {

// upper, lower, substr, trim, decode, to_char, to_number, to_date, trunc,
// orvex_concat, orvex_add, orvex_sub, orvex_number_text, orvex_sysdate.
// Raises DatabaseError.
void registerOracleFunctions(sqlite3* db);

} // namespace orvex::db::sqlite
