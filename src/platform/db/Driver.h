#pragma once
// The seam between the engine and SQLite for the calls that can fail:
// preparing, binding, stepping and finalising statements. The default
// driver calls SQLite straight; tests put in one that fails on demand.
// Column reads go to SQLite directly.

#include <cstdint>

struct sqlite3;
struct sqlite3_stmt;

namespace orvex::db {

class Driver {
public:
    virtual ~Driver() = default;
    virtual int prepare(sqlite3* db, const char* sql, int bytes, sqlite3_stmt** stmt);
    virtual int bindNull(sqlite3_stmt* stmt, int slot);
    virtual int bindInt64(sqlite3_stmt* stmt, int slot, std::int64_t v);
    virtual int bindDouble(sqlite3_stmt* stmt, int slot, double v);
    // UTF-16 text, copied by SQLite.
    virtual int bindText16(sqlite3_stmt* stmt, int slot, const char16_t* text, int chars);
    virtual int step(sqlite3_stmt* stmt);
    virtual int reset(sqlite3_stmt* stmt);
    // Always frees the statement; returns the last error of the statement.
    virtual int finalize(sqlite3_stmt* stmt);
};

} // namespace orvex::db
