#pragma once
// One open engine connection (through its Driver, see Engine.h) and what
// the host tells the Oracle dialect translator about its database. The
// host program and the report library each carry their own copy of this
// code: the host lends the library the native handle (with its dialect as
// text, see dialectText), and the library wraps it in a Connection of its
// own with adopt(). Each engine module opens and adopts its own handles
// (sqlite/SqliteEngine.h, postgresql/PostgresEngine.h).

#include "platform/db/Translator.h"

#include <QHash>
#include <QString>

#include <functional>
#include <memory>

namespace orvex::db {

class Driver;
class Faults;
struct Engine;

class Connection {
public:
    // Wraps a connection that the host opened and prepared, of engine
    // (its own handle: sqlite3*, PGconn*): nothing is registered on it (what
    // it registered would point into this copy of the code), and close() or
    // destruction lets go of the handle without closing it. Raises
    // DatabaseError for a handle the engine cannot use.
    static std::unique_ptr<Connection> adopt(const Engine& engine, void* native,
                                             std::shared_ptr<Faults> faults = nullptr);
    // A connection on driver (for the engine modules); path: where the
    // database is, when the engine tells.
    static std::unique_ptr<Connection> wrap(std::shared_ptr<Driver> driver, QString path);
    ~Connection();

    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // A second connection to the same database, read-only, for statements
    // run beside this connection's on another thread: it answers as this
    // one does (dialect, the session's values and its session tables'
    // rows as they are now). nullptr where none is to be had (the engine
    // opens none, the database is in memory, ...): the statements run in
    // turn on this connection then. The caller closes it. A stop of this
    // connection (interrupter) stops its statements too.
    std::unique_ptr<Connection> openBeside() const;
    // The driver's own handle (sqlite3*, PGconn*); nullptr once closed.
    void* nativeHandle() const;
    // The engine, whose SQL the statements are translated to.
    const Engine& engine() const { return *m_engine; }
    bool isOpen() const { return m_driver != nullptr; }
    const QString& path() const { return m_path; }
    // Closes the engine connection; every later statement raises
    // "ORA-03114: not connected to ORACLE". Statements still prepared on it
    // are finalised first.
    void close();

    // What the translator needs to know about the host's database (see
    // Translator.h). Registering clears the translations made so far.
    void registerSchema(const QString& schema);
    void registerPseudoColumn(const QString& word, const QString& sqliteFunction);
    void registerParameterless(const QString& dottedName);
    void registerSessionObject(const QString& dottedName);
    const Dialect& dialect() const { return m_dialect; }
    // The dialect as text, one entry per line: "schema NAME", "pseudocolumn
    // WORD FUNCTION", "parameterless DOTTED.NAME", "sessionobject SCHEMA.TABLE"; registerDialect reads it
    // back (raising DatabaseError for a line it does not know).
    QString dialectText() const;
    void registerDialect(const QString& text);

    // The translation of an Oracle-dialect statement text, made once per
    // text and connection; the caller gets its own copy. Raises
    // DatabaseError for a text it cannot read.
    std::shared_ptr<const Translation> translate(const QString& oracleText);
    // Empties the cache of translations.
    void clearTranslations() { m_translations.clear(); }

    // Runs a statement text without parameters (all its pieces); rows are
    // discarded. For set-up code; queries use Query.
    void execute(const QString& oracleText);
    // Runs the engine's own text as it stands (any number of statements,
    // schema changes included), for the host's schema set-up and test
    // fixtures: a trusted path, never for text that comes from outside.
    void executeScript(const QString& script);

    // A connection this code opened is guarded: SQLite's defensive mode,
    // and an authorizer that lets statements read and write rows, call
    // functions and use transactions and savepoints, nothing else (no
    // schema changes, PRAGMA, ATTACH): what the Oracle dialect translates
    // to. A refused statement raises "ORA-01031: insufficient privileges".
    // While a TrustedSetUp lives, the guard lets everything through: for
    // the host's own set-up code (schema, session tables), never around
    // statements that come from outside.
    class TrustedSetUp {
    public:
        explicit TrustedSetUp(Connection& connection);
        ~TrustedSetUp();
        TrustedSetUp(const TrustedSetUp&) = delete;
        TrustedSetUp& operator=(const TrustedSetUp&) = delete;

    private:
        std::shared_ptr<Driver> m_driver;
    };

    // The connection's driver; raises "not connected" once closed.
    Driver& driver() const;
    // Stops the statement running on this connection (Driver::interrupt)
    // and those running on the connections opened beside it, from any
    // thread; it may outlive the connection (then it does nothing). Take
    // it while no other thread opens or closes the connection.
    std::function<void()> interrupter() const;
    // Expires when the connection closes or is destroyed: a query that
    // outlives its connection reports "not connected" instead of crashing.
    std::weak_ptr<void> liveness() const { return m_alive; }

private:
    Connection(std::shared_ptr<Driver> driver, QString path);
    std::shared_ptr<Driver> m_driver; // null once closed
    const Engine* m_engine;
    QString m_path;
    Dialect m_dialect;
    QHash<QString, Translation> m_translations;
    std::shared_ptr<int> m_alive;
    // The drivers of the connections opened beside this one.
    struct Beside;
    std::shared_ptr<Beside> m_beside;
};

} // namespace orvex::db
