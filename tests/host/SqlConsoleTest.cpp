// The host's tools run as programs: the SQL console orvex-sql on the
// fixture database, and the argument checks of every tool.

#include "HostFixture.h"
#include "support/ProgramRun.h"

#include <QProcess>

#include <gtest/gtest.h>

using orvex::test::HostFile;

namespace {

using orvex::test::ProgramRun;

// Runs the console to its end and returns its exit status with standard output and standard error
// kept apart, so the tests can say which stream a text belongs in.
ProgramRun console(const QStringList& args)
{
    return orvex::test::runProgram(QStringLiteral(ORVEX_SQL_CONSOLE), args, 60000);
}

class SqlConsoleTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture object per test, so each test gets its own freshly created
    // host.db in its own temporary folder.
    HostFile file{"ven111.sql"};
};

TEST_F(SqlConsoleTest, HeaderAndTabSeparatedRowsWithBoundParameters)
{
    // The nome value holds a real tab character, and the user is given in lower case while the
    // rows show VENDEDOR.
    const ProgramRun r = console({"--db", file.path(), "--user", "vendedor", "--company", "105", "--param",
                                  "ini=31/05/2024", "--param", "nome=Bárbara\tGonçalves",
                                  "select pd.sequencial_pedido pedido, pd.usuario_digitacao, :nome texto, user usuario,"
                                  " ORVEX.PKG_ORVEX.GET_EMPRESA empresa, pd.id_equipe_venda"
                                  " from ORVEX_VEN.PEDIDO pd where pd.data_faturamento = :ini order by 1"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Here \t is a real tab between fields and \\t is a backslash and a t: a tab inside a value is
    // printed escaped, so a row keeps its six fields. The order by 1 fixes order 3 before 5.
    EXPECT_EQ(r.out,
              QStringLiteral("PEDIDO\tUSUARIO_DIGITACAO\tTEXTO\tUSUARIO\tEMPRESA\tID_EQUIPE_VENDA\n"
                             "3\tGERENTE\tBárbara\\tGonçalves\tVENDEDOR\t105\t2\n"
                             "5\tVENDEDOR\tBárbara\\tGonçalves\tVENDEDOR\t105\t1\n"));
}

TEST_F(SqlConsoleTest, NullsAreEmptyFields)
{
    const ProgramRun r = console(
        {"--db", file.path(), "select codigo_empresa, logotipo from ORVEX_FIS.EMPRESA where codigo_empresa = 1"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The tab stays before the line end although nothing follows it, so a null last column still
    // counts as a field.
    EXPECT_EQ(r.out, QStringLiteral("CODIGO_EMPRESA\tLOGOTIPO\n1\t\n"));
}

TEST_F(SqlConsoleTest, ExplainPrintsTheTranslatedText)
{
    // The parameter :e gets no value on purpose. Explaining needs none, while running a statement
    // with an unbound parameter fails, as the :x case further down shows.
    const ProgramRun r = console(
        {"--db", file.path(), "--explain", "select razao_social from ORVEX_FIS.EMPRESA where codigo_empresa = :e"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("orvex_fis__empresa"))) << r.out.toStdString();
    // A run would print the column name as its header line, so the upper-case name followed by a
    // line end would give it away.
    EXPECT_FALSE(r.out.contains(QStringLiteral("RAZAO_SOCIAL\n"))) << "the statement ran";
}

TEST_F(SqlConsoleTest, ExplainNeverShowsARolePassword)
{
    // The quoted and the bare password are written differently in the statement, so both forms are
    // tried.
    for (const char* statement :
         {"SET ROLE ORVEX_USER IDENTIFIED BY \"Carne2024\"", "set role orvex_user identified by Carne2024"}) {
        const ProgramRun r = console({"--db", file.path(), "--explain", statement});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        // Proves that a translation was printed; otherwise empty output would pass the password
        // check below.
        EXPECT_TRUE(r.out.contains(QStringLiteral("orvex_set_role"))) << r.out.toStdString();
        // The search ignores case because a bare word may be folded to upper case on its way
        // through the translation.
        EXPECT_FALSE((r.out + r.err).contains(QStringLiteral("Carne2024"), Qt::CaseInsensitive)) << r.out.toStdString();
    }
}

TEST_F(SqlConsoleTest, FailuresGoToStandardErrorWithStatus1)
{
    struct Case {
        QStringList args;
        const char* error;
    };
    // In order: an unknown table, a syntax error, a parameter without a value and a database path
    // that does not exist. The third checks just the ORA- prefix, not a particular number.
    const Case cases[] = {
        {{"--db", file.path(), "select * from ORVEX_VEN.NADA"}, "ORA-00942"},
        {{"--db", file.path(), "select from"}, "ORA-00900"},
        {{"--db", file.path(), "select :x from dual"}, "ORA-"},
        {{"--db", file.path() + QStringLiteral(".missing"), "select 1 from dual"}, "no host database"},
    };
    for (const Case& c : cases) {
        const ProgramRun r = console(c.args);
        EXPECT_EQ(r.exitCode, 1) << c.args.last().toStdString();
        EXPECT_TRUE(r.err.contains(QLatin1String(c.error))) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    }
    // SQLite creates a missing file when it is opened with default flags, so a mistyped path could
    // otherwise leave an empty database behind.
    EXPECT_FALSE(QFile::exists(file.path() + QStringLiteral(".missing"))) << "a missing database was created";
}

// Every tool refuses what it does not know, with its usage and status 2,
// before it touches a file.
TEST(HostToolArguments, UnknownOptionsAndMissingValuesAreRefused)
{
    // The table below keeps references to these strings, so they must live as long as it does.
    const QString info = QStringLiteral(ORVEX_DEMO_INFO);
    const QString data = QStringLiteral(ORVEX_DEMO_DATA);
    const QString sql = QStringLiteral(ORVEX_SQL_CONSOLE);
    const struct {
        const QString& program;
        QStringList args;
        const char* message;
    } cases[] = {
        {info, {"--verbose"}, "unknown option --verbose"},
        {info, {"--db"}, "--db needs a value"},
        {info, {"--db", ""}, "--db needs a value"},
        {info, {"--console"}, "--console needs a value"},
        {info, {"demo.db"}, "unknown option demo.db"},
        {data, {"--out"}, "--out needs a file name"},
        {data, {"--out", "x.db", "--size", "2"}, "unknown argument: --size"},
        {sql, {"--db"}, "--db needs a value"},
        {sql, {"--verbose", "select 1 from dual"}, "unknown option --verbose"},
    };
    for (const auto& c : cases) {
        const ProgramRun r = orvex::test::runProgram(c.program, c.args);
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        // Status 2 marks a wrong command line, apart from the status 1 of a run that failed.
        EXPECT_EQ(r.exitCode, 2) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.message))) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("usage:"))) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    }
}

} // namespace
