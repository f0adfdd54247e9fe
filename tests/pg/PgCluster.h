#pragma once
// A fresh database on the test cluster (ORVEX_PG_CLUSTER names the folder
// of scripts/pg-cluster.sh, whose file uri holds the connection URI),
// dropped when the object goes; and plain libpq connections to it.

#include <QFile>
#include <QString>

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace orvex::test {

using PgConnection = std::unique_ptr<PGconn, decltype(&PQfinish)>;

// The cluster's URI; empty when the tests run outside ctest's fixture.
inline QString pgClusterUri()
{
    const QByteArray dir = qgetenv("ORVEX_PG_CLUSTER");
    if (dir.isEmpty())
        return QString();
    QFile file(QString::fromLocal8Bit(dir) + QStringLiteral("/uri"));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("the test cluster has no uri file: did pg_cluster_start run?");
    return QString::fromUtf8(file.readAll()).trimmed();
}

inline PgConnection pgConnect(const QString& uri)
{
    PgConnection conn(PQconnectdb(uri.toUtf8().constData()), &PQfinish);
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

private:
    std::string m_name;
    QString m_uri;
    std::unique_ptr<PgConnection> m_admin;
};

// The host's Oracle-dialect functions (schema orvex, created when missing),
// which the engine's PostgreSQL translation calls (+ and -, trunc, substr,
// to_char without a mask).
inline std::string pgDialectScript()
{
    const QString path =
        QString::fromLocal8Bit(qgetenv("ORVEX_SOURCE_DIR")) + QStringLiteral("/host/schema/postgresql/15_dialect.sql");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString() + " (ORVEX_SOURCE_DIR)");
    return "SET client_min_messages = warning;\nCREATE SCHEMA IF NOT EXISTS orvex;\nRESET client_min_messages;\n"
        + file.readAll().toStdString();
}

} // namespace orvex::test
