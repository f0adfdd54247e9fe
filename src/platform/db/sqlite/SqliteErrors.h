#pragma once
// SQLite's failures in the server's words (ORA-style texts).

#include "platform/db/Driver.h"
#include "platform/db/Error.h"

struct sqlite3;

namespace orvex::db::sqlite {

// The DatabaseError for SQLite result code rc on db (its message read from
// db when db is not null).
DatabaseError errorFor(sqlite3* db, int rc, StatementKind kind = StatementKind::Other);

} // namespace orvex::db::sqlite
