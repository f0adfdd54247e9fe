// The host's tools on a PostgreSQL database (--db postgresql://...) as on a
// host database file: the same VEN111 fixture in both, each tool run on
// both, the same output.

#include "PgCluster.h"
#include "ToolRun.h"
#include "host/HostFixture.h"
#include "host/db/PgHostSchema.h"

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace pg = orvex::host::pg;
using orvex::test::runTool;
using orvex::test::sortedLines;
using orvex::test::ToolRun;

namespace {

class ToolsOnBothBackendsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        orvex::test::PgConnection conn = pgDb.connect();
        pg::createHostSchema(conn.get());
        QFile fixture(orvex::test::fixturePath("ven111.sql"));
        ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
        pg::runScript(conn.get(), pg::schemaQualified(QString::fromUtf8(fixture.readAll())));
    }

    orvex::test::HostFile file{"ven111.sql"};
    orvex::test::PgTestDatabase pgDb;
};

TEST_F(ToolsOnBothBackendsTest, EachToolGivesTheSameOutputOnAFileAndOnAUri)
{
    const struct {
        const char* program;
        QStringList args;
        int exitCode;
    } cases[] = {
        {ORVEX_SQL_CONSOLE,
         {"--db", "{db}", "--user", "vendedor", "--company", "105",
          "select user usuario, ORVEX.PKG_ORVEX.GET_EMPRESA empresa, nvl(null, 'x') || null texto from dual"},
         0},
        {ORVEX_SQL_CONSOLE,
         {"--db", "{db}", "--param", "ini=01/05/2024", "--param", "fim=2024-05-31", "--param", "nada=",
          "select pd.codigo_representante rep, count(*) pedidos from ORVEX_VEN.PEDIDO pd"
          " where pd.data_faturamento between :ini and :fim and nvl(:nada, 'x') = 'x'"
          " group by pd.codigo_representante order by 1"},
         0},
        {ORVEX_SQL_CONSOLE,
         {"--db", "{db}",
          "insert into ORVEX.CLAUSULA_IN (chave, numero) select 7, codigo_empresa from "
          "ORVEX_FIS.EMPRESA"},
         0},
        {ORVEX_SQL_CONSOLE, {"--db", "{db}", "select * from ORVEX.NAO_EXISTE"}, 1},
        {ORVEX_DEMO_INFO, {"--db", "{db}", "--console", "orvex-sql"}, 0},
        {ORVEX_REPORT_PROGRAM,
         {"VEN111", "--db", "{db}", "--user", "GERENTE", "--from", "01/04/2024", "--to", "31/05/2024", "--json",
          "{out}"},
         0},
        {ORVEX_REPORT_PROGRAM,
         {"VEN111", "--db", "{db}", "--user", "GERENTE", "--teams", "7", "--agent", "40", "--from", "01/05/2024",
          "--to", "31/05/2024", "--json", "{out}"},
         0},
        // A company the user may not see: the window's message.
        {ORVEX_REPORT_PROGRAM,
         {"VEN111", "--db", "{db}", "--user", "VENDEDOR", "--company", "2", "--from", "01/05/2024", "--to",
          "31/05/2024", "--json", "{out}"},
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        const ToolRun onFile = runTool(c.program, c.args, file.path());
        const ToolRun onUri = runTool(c.program, c.args, pgDb.uri());
        EXPECT_EQ(onFile.exitCode, c.exitCode) << onFile.err.toStdString();
        EXPECT_EQ(onUri.exitCode, c.exitCode) << onUri.err.toStdString();
        EXPECT_EQ(onUri.out.toStdString(), onFile.out.toStdString());
        // The written rows as a set: the report's ORDER BYs leave ties in
        // no set order.
        EXPECT_EQ(sortedLines(onUri.file), sortedLines(onFile.file));
        // The same message; an error's own text after its ORA code is the
        // server's.
        EXPECT_EQ(onUri.err.section(u':', 0, 0).toStdString(), onFile.err.section(u':', 0, 0).toStdString());
        EXPECT_FALSE(onFile.out.isEmpty() && onFile.file.isEmpty() && onFile.err.isEmpty()) << "the case shows nothing";
    }
}

// A database without the host schema, or one that is not there, is refused
// before anything runs, the URI shown without its password (written either
// way a URI can hold one).
TEST(ToolsOnPostgresTest, ADatabaseWithoutTheHostSchemaIsRefusedWithoutShowingThePassword)
{
    orvex::test::PgTestDatabase empty;
    QString inUserInfo = empty.uri();
    inUserInfo.replace(QStringLiteral("postgresql:///"), QStringLiteral("postgresql://orvex:segredo@/"));
    QString missing = empty.uri() + QStringLiteral("&password=segredo");
    missing.replace(QRegularExpression(QStringLiteral("^postgresql:///\\w+")),
                    QStringLiteral("postgresql:///no_such_database"));
    const struct {
        QString uri;
        const char* message;
    } databases[] = {
        {empty.uri() + QStringLiteral("&password=segredo"), "no host database in postgresql:"},
        {inUserInfo, "no host database in postgresql:"},
        {missing, "cannot connect to postgresql:///no_such_database"},
    };
    const struct {
        const char* program;
        QStringList args;
    } tools[] = {
        {ORVEX_SQL_CONSOLE, {"--db", "{db}", "select 1 from dual"}},
        {ORVEX_DEMO_INFO, {"--db", "{db}"}},
        {ORVEX_REPORT_PROGRAM,
         {"VEN111", "--db", "{db}", "--from", "01/05/2024", "--to", "31/05/2024", "--json", "{out}"}},
        {ORVEX_HOST_PROGRAM, {"--db", "{db}"}},
    };
    for (const auto& d : databases)
        for (const auto& t : tools) {
            SCOPED_TRACE(std::string(t.program) + " " + d.uri.toStdString());
            const ToolRun r = runTool(t.program, t.args, d.uri);
            EXPECT_EQ(r.exitCode, 1);
            EXPECT_TRUE(r.err.contains(QLatin1String(d.message))) << r.err.toStdString();
            EXPECT_FALSE(r.err.contains(QStringLiteral("segredo"))) << r.err.toStdString();
            EXPECT_TRUE(r.file.isEmpty());
        }
}

// orvex-demo-data --db loads an empty database, refuses one that holds the
// host schema, and replaces it with --force; the other tools read what it
// loaded.
TEST(ToolsOnPostgresTest, DemoDataLoadsOnceAndReplacesOnlyWithForce)
{
    orvex::test::PgTestDatabase target;
    const struct {
        QStringList args;
        int exitCode;
        const char* says; // on stdout, or on stderr for a failure
    } steps[] = {
        {{"--db", "{db}", "--scale", "0.005"}, 0, "PostgreSQL database: 4 companies"},
        {{"--db", "{db}", "--scale", "0.005"}, 1, "already holds the host schema (--force replaces it)"},
        {{"--db", "{db}", "--scale", "0.005", "--seed", "2", "--force"}, 0, "PostgreSQL database: 4 companies"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.args.join(u' ').toStdString());
        const ToolRun r = runTool(ORVEX_DEMO_DATA, step.args, target.uri());
        EXPECT_EQ(r.exitCode, step.exitCode) << r.err.toStdString();
        EXPECT_TRUE((step.exitCode == 0 ? r.out : r.err).contains(QLatin1String(step.says)))
            << r.out.toStdString() << r.err.toStdString();
    }
    const ToolRun count =
        runTool(ORVEX_SQL_CONSOLE, {"--db", "{db}", "select count(*) n from ORVEX_FIS.EMPRESA"}, target.uri());
    EXPECT_EQ(count.out.toStdString(), "N\n4\n") << count.err.toStdString();
}

} // namespace
