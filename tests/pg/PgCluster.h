#pragma once
// A fresh database on the test cluster (ORVEX_PG_CLUSTER names the folder
// of scripts/pg-cluster.sh, whose file admin-uri holds the set-up's
// connection URI), dropped when the object goes; and plain libpq
// connections to it, as the set-up or as a user of the suite. On the pair
// of a primary and its hot standby (scripts/pg-cluster.sh start-pair), the
// database on the primary, the same database on the standby, and the
// poolers in front of the primary.

#include "platform/db/postgresql/PostgresEngine.h"

#include <QFile>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUrlQuery>

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <unistd.h>

namespace orvex::test {

using PgConnection = std::unique_ptr<PGconn, decltype(&PQfinish)>;

// The cluster's set-up URI (its superuser); empty when the tests run
// outside ctest's fixture.
inline QString pgClusterUri()
{
    const QByteArray dir = qgetenv("ORVEX_PG_CLUSTER");
    if (dir.isEmpty())
        return QString();
    QFile file(QString::fromLocal8Bit(dir) + QStringLiteral("/admin-uri"));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("the test cluster has no uri file: did pg_cluster_start run?");
    return QString::fromUtf8(file.readAll()).trimmed();
}

// A URI of the test cluster's folder (its file name: uri, standby-uri,
// session-pool-uri, transaction-pool-uri); empty when there is none.
inline QString pgClusterFile(const char* name)
{
    QFile file(QString::fromLocal8Bit(qgetenv("ORVEX_PG_CLUSTER")) + QLatin1Char('/') + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll()).trimmed();
}

// The host (socket folder) and port that uri names.
inline QString pgHostOf(const QString& uri) { return QUrlQuery(QUrl(uri)).queryItemValue(QStringLiteral("host")); }

// databaseUri (a database of the cluster's primary) on other servers: the
// hosts (socket folders, several for libpq to choose from), a port and the
// target_session_attrs when given.
inline QString pgOnHosts(const QString& databaseUri, const QStringList& hosts, const QString& port = QString(),
                         const QString& sessionAttrs = QString())
{
    QUrl url(databaseUri);
    QUrlQuery query(url);
    query.removeAllQueryItems(QStringLiteral("host"));
    query.addQueryItem(QStringLiteral("host"), hosts.join(QLatin1Char(',')));
    if (!port.isEmpty())
        query.addQueryItem(QStringLiteral("port"), port);
    if (!sessionAttrs.isEmpty())
        query.addQueryItem(QStringLiteral("target_session_attrs"), sessionAttrs);
    url.setQuery(query);
    return url.toString();
}

// A connection to uri; with a user, logged in as that role instead of the
// URI's user.
inline PgConnection pgConnect(const QString& uri, const QString& user = QString())
{
    const QByteArray where = uri.toUtf8(), login = user.toUtf8();
    const char* keywords[] = {"dbname", user.isNull() ? nullptr : "user", nullptr};
    const char* values[] = {where.constData(), login.constData(), nullptr};
    PgConnection conn(PQconnectdbParams(keywords, values, 1), &PQfinish);
    if (PQstatus(conn.get()) != CONNECTION_OK)
        throw std::runtime_error(std::string("cannot connect to the test cluster: ") + PQerrorMessage(conn.get()));
    PQsetClientEncoding(conn.get(), "UTF8");
    return conn;
}

// Runs sql; throws with the server's message unless it succeeds.
inline void pgExec(PGconn* conn, const std::string& sql)
{
    std::unique_ptr<PGresult, decltype(&PQclear)> r(PQexec(conn, sql.c_str()), &PQclear);
    const ExecStatusType s = PQresultStatus(r.get());
    if (s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK)
        throw std::runtime_error(sql + ": " + PQresultErrorMessage(r.get()));
}

class PgTestDatabase {
public:
    PgTestDatabase()
    {
        const QString cluster = pgClusterUri();
        if (cluster.isEmpty())
            throw std::runtime_error("ORVEX_PG_CLUSTER is not set (run through ctest)");
        static std::atomic<int> counter{0};
        m_name = "orvex_t" + std::to_string(::getpid()) + "_" + std::to_string(++counter);
        m_admin = std::make_unique<PgConnection>(pgConnect(cluster));
        pgExec(m_admin->get(), "CREATE DATABASE " + m_name);
        m_uri = cluster;
        m_uri.replace(QStringLiteral(":///postgres?"), QStringLiteral(":///%1?").arg(QString::fromStdString(m_name)));
    }
    ~PgTestDatabase()
    {
        try {
            pgExec(m_admin->get(), "DROP DATABASE " + m_name + " WITH (FORCE)");
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
        }
    }
    PgTestDatabase(const PgTestDatabase&) = delete;
    PgTestDatabase& operator=(const PgTestDatabase&) = delete;

    const QString& uri() const { return m_uri; }
    PgConnection connect() const { return pgConnect(m_uri); }
    // As login role (which must exist).
    PgConnection connectAs(const QString& role) const { return pgConnect(m_uri, role); }

private:
    std::string m_name;
    QString m_uri;
    std::unique_ptr<PgConnection> m_admin;
};

// Waits until the standby of the pair has replayed everything written on
// the primary so far.
inline void pgWaitForStandby()
{
    const PgConnection primary = pgConnect(pgClusterUri());
    std::unique_ptr<PGresult, decltype(&PQclear)> now(PQexec(primary.get(), "SELECT pg_current_wal_lsn()::text"),
                                                      &PQclear);
    if (PQresultStatus(now.get()) != PGRES_TUPLES_OK)
        throw std::runtime_error(std::string("reading the primary's position: ") + PQresultErrorMessage(now.get()));
    const std::string sql =
        std::string("SELECT pg_last_wal_replay_lsn() >= '") + PQgetvalue(now.get(), 0, 0) + "'::pg_lsn";
    const PgConnection standby = pgConnect(pgClusterFile("standby-uri"));
    for (int tries = 0; tries < 2400; ++tries) {
        std::unique_ptr<PGresult, decltype(&PQclear)> done(PQexec(standby.get(), sql.c_str()), &PQclear);
        if (PQresultStatus(done.get()) == PGRES_TUPLES_OK && *PQgetvalue(done.get(), 0, 0) == 't')
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    throw std::runtime_error("the standby did not catch up with the primary in 120 s");
}

// The engine's Oracle runtime (schema orvex, created when missing), which
// its PostgreSQL translation calls (+ and -, trunc, substr, to_char
// without a mask).
inline std::string pgDialectScript()
{
    return "SET client_min_messages = warning;\nCREATE SCHEMA IF NOT EXISTS orvex;\nRESET client_min_messages;\n"
        + orvex::db::pg::OracleRuntimeSql().toStdString();
}

} // namespace orvex::test
