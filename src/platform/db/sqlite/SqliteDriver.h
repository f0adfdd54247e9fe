#pragma once
// The engine's driver for SQLite: statements compiled whole (never in
// part) with the engine's own slots only, values read through the row's
// sqlite3_value (one engine call per field read), blocks under a
// savepoint. A connection this code opened is guarded (see
// Connection::TrustedSetUp).

#include "platform/db/Driver.h"

#include <mutex>

struct sqlite3;

namespace orvex::db::sqlite {

class SqliteDriver : public Driver {
public:
    // owned: close() closes the handle; else it stays open for its owner.
    SqliteDriver(sqlite3* db, bool owned);
    ~SqliteDriver() override;

    // Guards db: defensive mode, no double-quoted texts, LIKE
    // case-sensitive, foreign keys, dual, the engine's server functions and
    // an authorizer that lets statements read and write rows, call
    // functions and use transactions and savepoints, nothing else (unless
    // trusted). Raises; the caller closes db then.
    void guard();

    sqlite3* handle() const { return m_db; }

    const Engine& engine() const override;
    void* nativeHandle() const override { return m_db; }
    void close() override;
    std::unique_ptr<Statement> prepare(const TranslatedStatement& ts, StatementKind kind) override;
    void executeScript(const QString& script) override;
    void beginBlock() override;
    void endBlock(bool keep) override;
    void trust(bool on) override { m_trusted += on ? 1 : -1; }
    // sqlite3_interrupt: the running statement stops at its next step of
    // work.
    void interrupt() override;

private:
    friend class SqliteStatement;
    static int authorize(void* self, int action, const char*, const char*, const char*, const char*);

    sqlite3* m_db;
    std::mutex m_interruptLock; // m_db against interrupt() from other threads
    bool m_owned;
    bool m_guarded = false;
    bool m_inBlock = false;
    int m_trusted = 0;
};

} // namespace orvex::db::sqlite
