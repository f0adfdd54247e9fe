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

// Prepares one translated statement on db through driver, or raises: the
// engine's error for SQLite's refusal, "ORA-00911: invalid character" when
// SQLite would compile only part of the text (its own ";" or quoting that
// the dialect does not know), "ORA-01008: not all variables bound" for a
// placeholder that is not one of the statement's own slots (?1 .. ?n).
// The caller owns the statement.
sqlite3_stmt* prepareStatement(Driver& driver, sqlite3* db, const TranslatedStatement& ts,
                               StatementKind kind = StatementKind::Other);

// Binds the statement's bound texts to their slots (after its parameters'
// slots); returns the first failing SQLite result code, or SQLITE_OK.
int bindTexts(Driver& driver, sqlite3_stmt* stmt, const TranslatedStatement& ts);

// Runs the statements of an anonymous block as one, as the server does: a
// savepoint before them, released when all succeeded, rolled back to (and
// released) when one failed and the guard goes without release().
class BlockSavepoint {
public:
    explicit BlockSavepoint(sqlite3* db);
    ~BlockSavepoint();
    BlockSavepoint(const BlockSavepoint&) = delete;
    BlockSavepoint& operator=(const BlockSavepoint&) = delete;
    void release();

private:
    sqlite3* m_db;
    bool m_open = false;
};

// upper, lower, substr, trim, decode, to_char, to_number, to_date, trunc,
// orvex_concat, orvex_sysdate; case-sensitive LIKE.
void registerOracleFunctions(sqlite3* db);

} // namespace orvex::db::engine
