#pragma once
// One open engine connection (SQLite) and what the host tells the Oracle
// dialect translator about its database. The host program and the report
// library each carry their own copy of this code: the host lends the
// library the native handle (with its dialect as text, see dialectText),
// and the library wraps it in a Connection of its own with adopt().

#include "platform/db/Translator.h"

#include <QHash>
#include <QString>

#include <memory>

struct sqlite3;
typedef struct pg_conn PGconn;

namespace orvex::db {

class Driver;
namespace pg {
class PgLink;
}

class Connection {
public:
    // Opens (and creates when missing) the SQLite database at path; ":memory:"
    // gives a private in-memory database. Raises DatabaseError on failure.
    static std::unique_ptr<Connection> open(const QString& path);
    // As open(), running every engine call through driver (tests).
    static std::unique_ptr<Connection> open(const QString& path, std::shared_ptr<Driver> driver);
    // Opens the existing SQLite database at path for reading and writing,
    // never creating one: where there is none (or it cannot be opened) it
    // raises "ORA-12154: TNS:could not resolve the connect identifier
    // specified", which names nothing of the path.
    static std::unique_ptr<Connection> openExisting(const QString& path, std::shared_ptr<Driver> driver = nullptr);
    // Wraps a SQLite connection that someone else opened and prepared (the
    // host's): nothing is registered on it (what it registered would point
    // into this copy of the code), and close() or destruction lets go of the
    // handle without closing it.
    static std::unique_ptr<Connection> adopt(sqlite3* native, std::shared_ptr<Driver> driver = nullptr);
    // The same for a PostgreSQL connection (libpq): statements are
    // translated for PostgreSQL and run through the libpq driver.
    static std::unique_ptr<Connection> adopt(PGconn* native);
    ~Connection();

    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // The engine connection; nullptr once closed (and on PostgreSQL).
    sqlite3* native() const { return m_db; }
    // The PostgreSQL connection; nullptr on SQLite and once closed.
    pg::PgLink* postgres() const { return m_pg.get(); }
    const std::shared_ptr<pg::PgLink>& sharedPostgres() const { return m_pg; }
    bool isOpen() const { return m_db != nullptr || m_pg != nullptr; }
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
    const Dialect& dialect() const { return m_dialect; }
    // The dialect as text, one entry per line: "schema NAME", "pseudocolumn
    // WORD FUNCTION", "parameterless DOTTED.NAME"; registerDialect reads it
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
    // Runs SQLite's own text as it stands (any number of statements, schema
    // changes included), for the host's schema set-up and test fixtures:
    // a trusted path, never for text that comes from outside.
    void executeScript(const QString& sqliteScript);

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
        explicit TrustedSetUp(Connection& connection)
            : m_connection(connection)
        {
            ++m_connection.m_trusted;
        }
        ~TrustedSetUp() { --m_connection.m_trusted; }
        TrustedSetUp(const TrustedSetUp&) = delete;
        TrustedSetUp& operator=(const TrustedSetUp&) = delete;

    private:
        Connection& m_connection;
    };

    Driver& driver() const { return *m_driver; }
    const std::shared_ptr<Driver>& sharedDriver() const { return m_driver; }
    // Expires when the connection closes or is destroyed: a query that
    // outlives its connection reports "not connected" instead of crashing.
    std::weak_ptr<void> liveness() const { return m_alive; }

private:
    Connection(sqlite3* db, QString path, std::shared_ptr<Driver> driver, bool owned);
    static std::unique_ptr<Connection> open(const QString& path, std::shared_ptr<Driver> driver, bool create);

    sqlite3* m_db = nullptr;
    std::shared_ptr<pg::PgLink> m_pg;
    // False for an adopted handle: closed by whoever opened it.
    bool m_owned = true;
    QString m_path;
    std::shared_ptr<Driver> m_driver;
    Dialect m_dialect;
    QHash<QString, Translation> m_translations;
    std::shared_ptr<int> m_alive;
    int m_trusted = 0; // TrustedSetUp scopes alive
    static int authorize(void* self, int action, const char*, const char*, const char*, const char*);
};

} // namespace orvex::db
