/*
 * Makes databases findable by name through a session and ties each to one connection and the
 * queries open on it. The session holds plain pointers: a database enters itself when it gets a
 * name and leaves in its destructor, so the session must outlive it. m_conn is the connection in
 * use; m_own is set as well when Open made it, and is empty when the connection is on loan.
 * Closing tells the queries first, while the connection object is still there.
 */
#include "platform/db/Database.h"

#include "platform/db/Connection.h"
#include "platform/db/Error.h"
#include "platform/db/Query.h"
#include "platform/db/sqlite/SqliteEngine.h"

#include <algorithm>

namespace orvex::db {

// ------------------------------------------------------------------ Session

Session& Session::Default()
{
    // Built on first use. A static Database that defaults to this session finishes its
    // construction later, and is therefore destroyed before it.
    static Session session;
    return session;
}

Database* Session::findDatabase(const QString& alias) const
{
    if (alias.isEmpty())
        return nullptr;
    for (Database* db : m_databases)
        if (db->DatabaseName().compare(alias, Qt::CaseInsensitive) == 0)
            return db;
    return nullptr;
}

QStringList Session::aliases() const
{
    QStringList out;
    for (Database* db : m_databases)
        out << db->DatabaseName();
    return out;
}

void Session::add(Database* db)
{
    if (db->DatabaseName().isEmpty())
        return;
    if (Database* other = findDatabase(db->DatabaseName()); other && other != db)
        throw DatabaseError(QStringLiteral("Duplicate database name '%1'").arg(db->DatabaseName()));
    if (std::find(m_databases.begin(), m_databases.end(), db) == m_databases.end())
        m_databases.push_back(db);
}

void Session::remove(Database* db)
{
    m_databases.erase(std::remove(m_databases.begin(), m_databases.end(), db), m_databases.end());
}

// ----------------------------------------------------------------- Database

Database::Database(const QString& alias, Session& session)
    : m_session(session)
{
    setDatabaseName(alias);
}

Database::~Database()
{
    Close();
    m_session.remove(this);
}

void Database::setDatabaseName(const QString& alias)
{
    // Compared exactly, so a change of case alone goes on to the rename; the lookup below then
    // finds this database itself, which is allowed.
    if (alias == m_alias)
        return;
    if (Connected())
        throw DatabaseError(QStringLiteral("Cannot change the name of a connected database"));
    if (Database* other = m_session.findDatabase(alias); other && other != this)
        throw DatabaseError(QStringLiteral("Duplicate database name '%1'").arg(alias));
    // Comes after both checks, so a refused name leaves the old registration in place. With an
    // empty new name, add() leaves the database unlisted.
    m_session.remove(this);
    m_alias = alias;
    m_session.add(this);
}

void Database::setParams(const QStringList& lines) { m_params = lines; }

QString Database::paramValue(const QString& name) const
{
    for (const QString& line : m_params) {
        // The first line with the name wins, split at its first '=': "A=b=c" gives "b=c". Spaces
        // around the value are kept.
        const int eq = int(line.indexOf(QLatin1Char('=')));
        const QString key = eq < 0 ? line : line.left(eq);
        if (key.trimmed().compare(name.trimmed(), Qt::CaseInsensitive) == 0)
            return eq < 0 ? QString() : line.mid(eq + 1);
    }
    return QString();
}

void Database::setParamValue(const QString& name, const QString& value)
{
    const QString line = name + QLatin1Char('=') + value;
    for (QString& l : m_params) {
        const int eq = int(l.indexOf(QLatin1Char('=')));
        if ((eq < 0 ? l : l.left(eq)).trimmed().compare(name.trimmed(), Qt::CaseInsensitive) == 0) {
            // The line keeps its place in the list. A later line of the same name stays, but
            // paramValue stops before it.
            l = line;
            return;
        }
    }
    m_params << line;
}

bool Database::Connected() const { return m_conn != nullptr && m_conn->isOpen(); }

void Database::Open()
{
    if (Connected())
        return;
    if (m_conn && !m_own) // the host closed the connection it lent us
        throw DatabaseError(QStringLiteral("ORA-03114: not connected to ORACLE"));
    // An own connection that was closed through its handle: its queries are told and it is freed
    // before a new one is made.
    if (m_conn)
        Close();
    const QString server = paramValue(QLatin1String(ServerNameParam)).trimmed();
    if (server.isEmpty())
        throw DatabaseError(QStringLiteral("ORA-12154: TNS:could not resolve the connect identifier specified"));
    // The server name is a SQLite database file; one that names no
    // database is an error, never a new one.
    m_own = sqlite::OpenExisting(server);
    m_conn = m_own.get();
    // A copy: the preparer may replace itself.
    if (const Session::ConnectionPreparer prepare = m_session.connectionPreparer()) {
        try {
            prepare(*m_conn, *this);
        } catch (...) {
            Close(); // a half-prepared connection is not left open
            throw;
        }
    }
    if (AfterConnect)
        AfterConnect(*this);
}

void Database::CloseDataSets()
{
    // Closing may run handlers that touch the list: work on a copy.
    const std::vector<Query*> open = m_dataSets;
    for (Query* q : open)
        q->databaseClosing();
    m_dataSets.clear();
}

void Database::Close()
{
    CloseDataSets();
    // Cleared first, so Connected() is already false while the own connection is being destroyed.
    m_conn = nullptr;
    m_own.reset();
}

void Database::SetHandle(Connection* conn)
{
    if (conn == m_conn && !m_own)
        return;
    Close();
    m_conn = conn;
}

void Database::attach(Query* q)
{
    // A query is listed once however often it attaches, so closing calls it once and DataSetCount
    // counts it once.
    if (std::find(m_dataSets.begin(), m_dataSets.end(), q) == m_dataSets.end())
        m_dataSets.push_back(q);
}

void Database::detach(Query* q)
{
    m_dataSets.erase(std::remove(m_dataSets.begin(), m_dataSets.end(), q), m_dataSets.end());
}

} // namespace orvex::db
