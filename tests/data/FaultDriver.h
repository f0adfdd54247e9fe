/*
 * Prepare, bind and step calls share one counter, checked before forwarding to db::Driver, so
 * raising failAt run by run moves the fault through a sequence. An injected failure returns an
 * SQLite error code without reaching the base driver. Finalising is neither numbered nor failed,
 * so clean-up after a fault still works and is counted.
 */
#pragma once
// An engine driver that fails its n-th fallible call (prepare, bind, step)
// and keeps count of the statements it prepared and finalised.

#include "platform/db/Driver.h"

#include <sqlite3.h>

namespace orvex::test {

class FaultDriver : public db::Driver {
public:
    // 0: never fail. Otherwise the call numbered failAt (from 1) fails.
    int failAt = 0;
    int calls = 0;
    int prepared = 0;
    int finalized = 0;
    // Still false after a run that made fewer than failAt calls.
    bool failed = false;

    void reset(int failOn)
    {
        failAt = failOn;
        calls = prepared = finalized = 0;
        failed = false;
    }
    int open() const { return prepared - finalized; }

    int prepare(sqlite3* db, const char* sql, int bytes, sqlite3_stmt** stmt) override
    {
        // An injected failure leaves *stmt unwritten.
        if (fail())
            return SQLITE_IOERR;
        const int rc = db::Driver::prepare(db, sql, bytes, stmt);
        // SQLite reports OK with a null statement for blank or comment-only SQL; counting it would
        // unbalance open(), since finalize skips null.
        if (rc == SQLITE_OK && *stmt)
            ++prepared;
        return rc;
    }
    int bindNull(sqlite3_stmt* stmt, int slot) override
    {
        return fail() ? SQLITE_NOMEM : db::Driver::bindNull(stmt, slot);
    }
    int bindInt64(sqlite3_stmt* stmt, int slot, std::int64_t v) override
    {
        return fail() ? SQLITE_NOMEM : db::Driver::bindInt64(stmt, slot, v);
    }
    int bindDouble(sqlite3_stmt* stmt, int slot, double v) override
    {
        return fail() ? SQLITE_NOMEM : db::Driver::bindDouble(stmt, slot, v);
    }
    int bindText16(sqlite3_stmt* stmt, int slot, const char16_t* text, int chars) override
    {
        return fail() ? SQLITE_NOMEM : db::Driver::bindText16(stmt, slot, text, chars);
    }
    int step(sqlite3_stmt* stmt) override { return fail() ? SQLITE_IOERR : db::Driver::step(stmt); }
    int finalize(sqlite3_stmt* stmt) override
    {
        if (stmt)
            ++finalized;
        return db::Driver::finalize(stmt);
    }

private:
    bool fail()
    {
        ++calls;
        // Equality makes the fault fire once: with failAt 3, call 3 fails and call 4 is forwarded
        // again.
        if (failAt != 0 && calls == failAt) {
            failed = true;
            return true;
        }
        return false;
    }
};

} // namespace orvex::test
