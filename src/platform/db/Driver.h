#pragma once
// The seam between the engine (Connection, Query) and a database engine:
// one Driver per open connection, one Statement per prepared statement.
// Each engine module (sqlite/, postgresql/) has one. Every failure comes out
// as a DatabaseError in the server's ORA-style words; a statement keeps its
// driver alive and is freed with its object, on every path.

#include "platform/db/Error.h"
#include "platform/db/Translator.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>

namespace orvex::db {

struct Engine;
enum class FieldType;

// A DELETE reports a foreign key failure as "child record found".
enum class StatementKind { Other, Delete };

// How a value of the current row is held: the storage classes numbers,
// texts (dates among them, in their storage form) and bytes.
enum class CellKind : unsigned char { Null, Integer, Float, Text, Blob };

// One value of the current row, valid until the statement moves on.
struct Cell {
    CellKind kind = CellKind::Null;
    int bytes = 0; // Text: the length of text
    union {
        std::int64_t integer;
        double real;
        const char* text; // Text: UTF-8, bytes long
    };
    Cell()
        : integer(0)
    {
    }
};

// A test seam: asked before every call that can fail; true makes the call
// fail as the engine would (out of memory for a bind, a broken connection
// for the others). Told when a statement is made and freed.
class Faults {
public:
    enum class Call { Prepare, Bind, Execute, Fetch };
    virtual ~Faults() = default;
    virtual bool fail(Call call) = 0;
    virtual void statementMade() { }
    virtual void statementFreed() { }
};

class Statement {
public:
    virtual ~Statement() = default;

    // Parameter slot (1-based) takes a value until the next bind of it.
    virtual void bindNull(int slot) = 0;
    virtual void bindInt64(int slot, std::int64_t v) = 0;
    virtual void bindDouble(int slot, double v) = 0;
    virtual void bindText(int slot, const QString& v) = 0;
    virtual void bindDateTime(int slot, double dayCount) = 0;

    // Runs the statement with the bound values, from its start when it ran
    // before; the rows (if any) are then read with next().
    virtual void execute() = 0;
    // Moves to the next row; false after the last one.
    virtual bool next() = 0;
    // Rows inserted, changed or deleted by the last run of a command.
    virtual std::int64_t rowsAffected() const = 0;

    virtual int columnCount() const = 0;
    // The column's name as the server shows it: a name the statement does
    // not spell (a bare column) in capitals.
    virtual QString columnName(int i) const = 0;
    // Unknown when only the values can tell (computed columns on SQLite).
    virtual FieldType columnType(int i) const = 0;
    // Values of the current row.
    virtual Cell cell(int i) const = 0;
    virtual QByteArray blob(int i) const = 0;
};

class Driver : public std::enable_shared_from_this<Driver> {
public:
    virtual ~Driver() = default;

    // The engine: the SQL the statements are written in.
    virtual const Engine& engine() const = 0;
    // The engine's own handle (sqlite3*, PGconn*); nullptr once closed.
    virtual void* nativeHandle() const = 0;
    // Lets go of the connection (closing it when this driver opened it).
    // Statements still alive are freed later without harm.
    virtual void close() = 0;

    // Prepares one translated statement (its own slots and bound texts).
    virtual std::unique_ptr<Statement> prepare(const TranslatedStatement& ts,
                                               StatementKind kind = StatementKind::Other) = 0;
    // Runs the engine's own script text as it stands (trusted set-up only).
    virtual void executeScript(const QString& script) = 0;

    // The statements of an anonymous block run as one: after beginBlock(),
    // endBlock(true) keeps their work, endBlock(false) undoes it (and never
    // raises). See BlockGuard.
    virtual void beginBlock() = 0;
    virtual void endBlock(bool keep) = 0;

    // Set-up code that the connection's guard lets through (see
    // Connection::TrustedSetUp).
    virtual void trust(bool on) { (void)on; }

    // Stops the statement running on this connection; safe to call from
    // any thread while another one runs it, and after close() (then it
    // does nothing). The statement fails with DatabaseError::Cancelled
    // ("ORA-01013: user requested cancel of current operation"). Nothing
    // happens when no statement runs; on SQLite a statement left open with
    // rows unread counts as running until it is closed or read to its end.
    virtual void interrupt() = 0;

    void setFaults(std::shared_ptr<Faults> faults) { m_faults = std::move(faults); }

protected:
    bool injected(Faults::Call call) const { return m_faults && m_faults->fail(call); }
    Faults* faults() const { return m_faults.get(); }

private:
    std::shared_ptr<Faults> m_faults;
};

// Runs a block's statements as one when active: undone when the guard goes
// without release().
class BlockGuard {
public:
    BlockGuard(Driver& driver, bool active)
        : m_driver(active ? &driver : nullptr)
    {
        if (m_driver)
            m_driver->beginBlock();
    }
    ~BlockGuard()
    {
        if (m_driver)
            m_driver->endBlock(false);
    }
    BlockGuard(const BlockGuard&) = delete;
    BlockGuard& operator=(const BlockGuard&) = delete;
    void release()
    {
        if (Driver* d = m_driver) {
            m_driver = nullptr;
            d->endBlock(true);
        }
    }

private:
    Driver* m_driver;
};

} // namespace orvex::db
