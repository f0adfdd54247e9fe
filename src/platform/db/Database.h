#pragma once
// A database under an alias, as the platform's database component: a
// parameter list of NAME=VALUE lines, logging in by itself from those
// parameters (then running AfterConnect), or adopting a host's open
// connection and releasing it without closing it. The Session keeps the
// aliases.

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace orvex::db {

class Connection;
class Database;
class Query;

class Session {
public:
    // The process's session (one per copy of this library).
    static Session& Default();

    // The database registered under alias (case-insensitive), or nullptr.
    Database* findDatabase(const QString& alias) const;
    QStringList aliases() const;

    // Called by Database; an alias is registered once.
    void add(Database* db);
    void remove(Database* db);

    // Prepares each connection that a database of this session opens by
    // itself (Database::Open), right after it opens and before AfterConnect:
    // the host's functions, session tables and dialect words. Not called
    // for a connection adopted with SetHandle. An empty function removes it.
    using ConnectionPreparer = std::function<void(Connection&, const Database&)>;
    void setConnectionPreparer(ConnectionPreparer preparer) { m_preparer = std::move(preparer); }
    const ConnectionPreparer& connectionPreparer() const { return m_preparer; }

private:
    std::vector<Database*> m_databases;
    ConnectionPreparer m_preparer;
};

class Database {
public:
    // Parameters read by Open(): "SERVER NAME" is the path of an existing
    // SQLite file.
    static constexpr const char* ServerNameParam = "SERVER NAME";

    explicit Database(const QString& alias = QString(), Session& session = Session::Default());
    ~Database(); // closes (an adopted connection is only released)

    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    QString DatabaseName() const { return m_alias; }
    // Re-registers under the new alias; raises DatabaseError when another
    // database holds it or while connected.
    void setDatabaseName(const QString& alias);

    const QStringList& Params() const { return m_params; }
    void setParams(const QStringList& lines);
    // The value of parameter name (case-insensitive), empty when absent.
    QString paramValue(const QString& name) const;
    void setParamValue(const QString& name, const QString& value);

    bool Connected() const;
    // Logs in from the parameters, has the session's connection preparer
    // prepare the connection, and runs AfterConnect. Does nothing when
    // connected. When the preparer raises, the connection is closed again;
    // when AfterConnect raises, it stays open; either way the error
    // propagates.
    void Open();
    // Closes every open query on it; closes an own connection, releases an
    // adopted one.
    void Close();
    void CloseDataSets();
    int DataSetCount() const { return int(m_dataSets.size()); }

    Connection* Handle() const { return m_conn; }
    // Adopts an open connection (no login, no AfterConnect); nullptr releases
    // the current one without closing it. Closes the open queries first.
    void SetHandle(Connection* conn);

    // Runs after a login of its own (not after SetHandle).
    std::function<void(Database&)> AfterConnect;

    // Called by Query.
    void attach(Query* q);
    void detach(Query* q);

private:
    Session& m_session;
    QString m_alias;
    QStringList m_params;
    Connection* m_conn = nullptr;
    std::unique_ptr<Connection> m_own;
    std::vector<Query*> m_dataSets;
};

} // namespace orvex::db
