// The host's tools on a PostgreSQL database (--db postgresql://...) as on a
// host database file: the same VEN111 fixture in both, each tool run on
// both, the same output.

#include "PgCluster.h"
#include "ToolRun.h"
#include "host/HostFixture.h"
#include "host/db/PgHostSchema.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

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
        pg::createLoginRoles(conn.get());
        pg::createLoginRole(conn.get(), QStringLiteral("ORVEX")); // the tools' default user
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

// A blank user is nobody: refused before anything runs, with the same
// message on both engines (on PostgreSQL it would otherwise log in as the
// URI's user).
TEST_F(ToolsOnBothBackendsTest, ABlankUserIsRefusedOnBothEngines)
{
    const struct {
        const char* program;
        const char* name;
        QStringList args;
    } tools[] = {
        {ORVEX_REPORT_PROGRAM,
         "orvex-report",
         {"VEN111", "--db", "{db}", "--user", "{user}", "--company", "1", "--from", "01/05/2024", "--to", "31/05/2024",
          "--json", "{out}"}},
        {ORVEX_SQL_CONSOLE, "orvex-sql", {"--db", "{db}", "--user", "{user}", "select user from dual"}},
    };
    for (const auto& tool : tools) {
        for (const char* user : {"", " ", "\t"}) {
            QStringList args = tool.args;
            args.replaceInStrings(QStringLiteral("{user}"), QString::fromLatin1(user));
            for (const QString& db : {file.path(), pgDb.uri()}) {
                SCOPED_TRACE(std::string(tool.name) + " --user '" + user + "' " + db.toStdString());
                const ToolRun r = runTool(tool.program, args, db);
                EXPECT_EQ(r.exitCode, 2);
                EXPECT_TRUE(r.err.contains(QLatin1String(tool.name) + QStringLiteral(": --user needs a name\n")))
                    << r.err.toStdString();
                EXPECT_TRUE(r.out.isEmpty() && r.file.isEmpty()) << r.out.toStdString();
            }
        }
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

// A host database with a table missing: every tool says what failed and
// ends, none waits on a window no one sees.
TEST(ToolsOnPostgresTest, ADatabaseWithATableMissingEndsEveryToolPromptly)
{
    orvex::test::PgTestDatabase broken;
    {
        orvex::test::PgConnection conn = broken.connect();
        pg::createHostSchema(conn.get());
        QFile fixture(orvex::test::fixturePath("ven111.sql"));
        ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
        pg::runScript(conn.get(), pg::schemaQualified(QString::fromUtf8(fixture.readAll())));
        orvex::test::pgExec(conn.get(), "SET client_min_messages = warning; DROP TABLE orvex_ven.pedido CASCADE");
    }
    const struct {
        const char* program;
        QStringList args;
    } tools[] = {
        {ORVEX_SQL_CONSOLE, {"--db", "{db}", "select count(*) from ORVEX_VEN.PEDIDO"}},
        {ORVEX_DEMO_INFO, {"--db", "{db}"}},
        {ORVEX_REPORT_PROGRAM,
         {"VEN111", "--db", "{db}", "--user", "GERENTE", "--from", "01/05/2024", "--to", "31/05/2024", "--json",
          "{out}"}},
    };
    for (const auto& t : tools) {
        SCOPED_TRACE(t.program);
        const ToolRun r = runTool(t.program, t.args, broken.uri());
        EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("ORA-00942: table or view does not exist"))) << r.err.toStdString();
        EXPECT_TRUE(r.file.isEmpty());
    }
}

// The backend that works for the application named name, inside a
// transaction running a statement like running (an SQL ILIKE pattern).
qint64 backendOf(PGconn* admin, const QString& name, const char* running = "%")
{
    const std::string sql = "SELECT pid FROM pg_stat_activity WHERE application_name = '" + name.toStdString()
        + "' AND xact_start IS NOT NULL AND query ILIKE '" + running + "'";
    std::unique_ptr<PGresult, decltype(&PQclear)> r(PQexec(admin, sql.c_str()), &PQclear);
    return PQntuples(r.get()) > 0 ? QByteArray(PQgetvalue(r.get(), 0, 0)).toLongLong() : 0;
}

TEST(ToolsOnPostgresTest, AReloadKilledMidwayLeavesTheOlderData)
{
    orvex::test::PgTestDatabase target;
    const ToolRun first = runTool(ORVEX_DEMO_DATA, {"--db", "{db}", "--scale", "0.005"}, target.uri());
    ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();
    const QString items = QStringLiteral("select count(*) n from ORVEX_VEN.ITEM_SAIDA_PRODUTO");
    const ToolRun before = runTool(ORVEX_SQL_CONSOLE, {"--db", "{db}", items}, target.uri());
    ASSERT_EQ(before.exitCode, 0) << before.err.toStdString();

    // The reload, killed once it is inside its transaction.
    const QString name = QStringLiteral("orvex_reload_%1").arg(::getpid());
    QProcess reload;
    reload.start(QStringLiteral(ORVEX_DEMO_DATA),
                 {"--db", target.uri() + QStringLiteral("&application_name=") + name, "--scale", "5", "--force"});
    orvex::test::PgConnection admin = target.connect();
    QElapsedTimer clock;
    clock.start();
    while (!backendOf(admin.get(), name) && reload.state() != QProcess::NotRunning && clock.elapsed() < 120000)
        reload.waitForFinished(10);
    ASSERT_EQ(reload.state(), QProcess::Running)
        << "the reload ended before it could be killed: " << reload.readAllStandardError().toStdString();
    reload.kill();
    reload.waitForFinished();
    // The server rolls the reload back once its backend sees the client
    // gone, which may take the rest of a long statement on a busy machine.
    clock.restart();
    while (backendOf(admin.get(), name) && clock.elapsed() < 120000)
        QThread::msleep(20);
    ASSERT_EQ(backendOf(admin.get(), name), 0) << "the killed reload's backend is still at work";

    const ToolRun after = runTool(ORVEX_SQL_CONSOLE, {"--db", "{db}", items}, target.uri());
    EXPECT_EQ(after.exitCode, 0) << after.err.toStdString();
    EXPECT_EQ(after.out.toStdString(), before.out.toStdString());
}

// A statement over its time limit is stopped by the server; a server that
// does not answer at all (its backend stopped) by the tool.
TEST(ToolsOnPostgresTest, AStatementTimeoutStopsALongStatementAndAFrozenServer)
{
    orvex::test::PgTestDatabase db;
    {
        orvex::test::PgConnection conn = db.connect();
        pg::createHostSchema(conn.get());
    }
    const ToolRun slow = runTool(
        ORVEX_SQL_CONSOLE, {"--db", "{db}", "--statement-timeout", "1", "select pg_sleep(60) from dual"}, db.uri());
    EXPECT_EQ(slow.exitCode, 1) << slow.err.toStdString();
    EXPECT_TRUE(slow.err.contains(QStringLiteral("statement timeout"))
                || slow.err.contains(QStringLiteral("gave up waiting for the statement to finish after 1 s")))
        << slow.err.toStdString();

    const QString name = QStringLiteral("orvex_frozen_%1").arg(::getpid());
    QProcess frozen;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ORVEX_WAIT_NOTICE_MS"), QStringLiteral("300"));
    frozen.setProcessEnvironment(env);
    frozen.start(QStringLiteral(ORVEX_SQL_CONSOLE),
                 {"--db", db.uri() + QStringLiteral("&application_name=") + name, "--statement-timeout", "2",
                  "select pg_sleep(5) from dual"});
    orvex::test::PgConnection admin = db.connect();
    qint64 backend = 0;
    QElapsedTimer clock;
    clock.start();
    while (!(backend = backendOf(admin.get(), name, "%pg_sleep%")) && clock.elapsed() < 20000)
        frozen.waitForFinished(5);
    ASSERT_NE(backend, 0);
    ASSERT_EQ(::kill(pid_t(backend), SIGSTOP), 0);
    const bool ended = frozen.waitForFinished(20000);
    ::kill(pid_t(backend), SIGCONT);
    ASSERT_TRUE(ended);
    const QString err = QString::fromUtf8(frozen.readAllStandardError());
    EXPECT_EQ(frozen.exitCode(), 1) << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("orvex-sql: waiting for the statement to finish"))) << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("orvex-sql: gave up waiting for the statement to finish after 2 s")))
        << err.toStdString();
}

} // namespace
