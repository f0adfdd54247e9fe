#pragma once
// The pair of a primary and its hot standby that ctest starts
// (scripts/pg-cluster.sh start-pair), with the poolers in front of the
// primary: a database with the VEN111 fixture on the primary, seen on the
// standby once replayed; and the reports the tests run on each.

#include "PgCluster.h"
#include "host/HostFixture.h"
#include "host/db/PgHostSchema.h"

#include <QFile>
#include <QStringList>
#include <QUrl>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace orvex::test {

class PgPairTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(pgClusterFile("standby-uri").isEmpty()) << "no standby: run through ctest (the pg_pair fixture)";
        PgConnection conn = pgDb.connect();
        host::pg::createHostSchema(conn.get());
        QFile fixture(fixturePath("ven111.sql"));
        ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
        host::pg::runScript(conn.get(), host::pg::schemaQualified(QString::fromUtf8(fixture.readAll())));
        host::pg::createLoginRoles(conn.get()); // each user logs in as himself
        host::pg::createLoginRole(conn.get(), QStringLiteral("ORVEX")); // the tools' default user
        pgWaitForStandby();
    }

    QString primaryHost() const { return pgHostOf(pgDb.uri()); }
    QString standbyHost() const { return pgHostOf(pgClusterFile("standby-uri")); }
    QString standby() const { return pgOnHosts(pgDb.uri(), {standbyHost()}); }
    // The test database through one of the poolers in front of the primary.
    QString pooled(const char* file) const
    {
        const QString pool = pgClusterFile(file);
        return pgOnHosts(pgDb.uri(), {pgHostOf(pool)}, QUrlQuery(QUrl(pool)).queryItemValue(QStringLiteral("port")));
    }

    PgTestDatabase pgDb;
};

// orvex-report runs of the fixture, with and without a team filter.
inline const QStringList kVen111Runs[] = {
    {"VEN111", "--db", "{db}", "--user", "GERENTE", "--from", "01/04/2024", "--to", "31/05/2024", "--json", "{out}"},
    {"VEN111", "--db", "{db}", "--user", "GERENTE", "--teams", "7", "--from", "01/05/2024", "--to", "31/05/2024",
     "--json", "{out}"},
    {"VEN111", "--db", "{db}", "--user", "GERENTE", "--teams", "12", "--agent", "25", "--from", "01/04/2024", "--to",
     "31/05/2024", "--json", "{out}"},
    {"VEN111", "--db", "{db}", "--user", "VENDEDOR", "--from", "01/05/2024", "--to", "31/05/2024", "--json", "{out}"},
};

} // namespace orvex::test
