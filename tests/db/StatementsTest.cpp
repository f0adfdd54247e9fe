// Every statement text the library sends, run unchanged on a tiny host
// database, with the rows it must give.

#include "MiniHost.h"

#include "platform/db/DateTime.h"
#include "platform/db/Error.h"
#include "platform/db/Query.h"
#include "reports/ComissoesSql.h"

#include <QDateTime>
#include <gtest/gtest.h>

#include <sqlite3.h>

using namespace orvex::db;
using namespace orvex::db::test;

namespace {

// Runs statement texts through Query against a MiniHostSession, once on SQLite and once on
// PostgreSQL, and compares what comes back with fixed results. Statements that only read stand in
// the kSelects table and share one test body, which writes the scratch rows a case asks for, binds
// its parameters and compares its rows. Statements that change something have a test each in
// StatementsExec. Both fixtures take their helpers from OnBothEngines, whose start must have set
// up the host before a query runs: the queries name "Data_Base" and are not handed the host
// object.
const char* const kEquipesLookup =
    "/*PRG #347*/ select e.codigo_equipe_venda \"Código\", e.Descricao \"Descricao\" from ORVEX_VEN.EQUIPE_VENDA e, "
    "ORVEX_VEN.EQUIPE_VENDA_USUARIO eu where e.id_equipe_venda = eu.id_equipe_venda and eu.username = user "
    "order by to_char(e.codigo_equipe_venda,'FM00000')";

// The last condition reads the scratch rows of key 10, so the lookup is empty until a team code
// has been written there. The subquery EU gives the teams of the session user: with
// VISUALIZA_PEDIDO_EQUIPE = 1 the agents of the team are shown, with 0 only an agent whose
// ID_ENTIDADE is the user's own. DISTINCT keeps an agent who is reached through several teams from
// appearing several times.
const char* const kAgentesLookup =
    "SELECT DISTINCT R.CODIGO_REPRESENTANTE \"Código\", R.NOME_FANTASIA \"Nome Fantasia\", R.RAZAO_SOCIAL \"Razão "
    "Social\" "
    "FROM ORVEX_VEN.V_ENTIDADE E, ORVEX_FIN.REPRESENTANTE R, ORVEX_VEN.EQUIPE_VENDA_MEMBRO EVM, ORVEX_VEN.EQUIPE_VENDA "
    "EV, "
    "(SELECT DISTINCT EVU.ID_EQUIPE_VENDA, EVU.USERNAME, EVU.VISUALIZA_PEDIDO_EQUIPE, F.ID_ENTIDADE "
    "FROM ORVEX_VEN.EQUIPE_VENDA_USUARIO EVU, ORVEX_RH.FUNCIONARIO F "
    "WHERE F.USERNAME = EVU.USERNAME AND F.USERNAME = TRIM(USER)) EU "
    "WHERE E.ID_ENTIDADE = R.ID_ENTIDADE AND R.CODIGO_REPRESENTANTE = EVM.CODIGO_REPRESENTANTE "
    "AND EVM.ID_EQUIPE_VENDA = EV.ID_EQUIPE_VENDA AND EV.ID_EQUIPE_VENDA  = EU.ID_EQUIPE_VENDA "
    "AND ((EU.VISUALIZA_PEDIDO_EQUIPE = 1) OR (EU.VISUALIZA_PEDIDO_EQUIPE = 0 AND R.ID_ENTIDADE = EU.ID_ENTIDADE))"
    "   AND EV.CODIGO_EQUIPE_VENDA in (select c.caracter from orvex.clausula_in c where c.chave = 10) ";

// An order is found on either of two grounds: its agent is a member of one of the user's teams, or
// the order itself carries one of those teams. Because the teams are tested with EXISTS and not
// joined, an order that meets both grounds still gives one row. SELECT DISTINCT allows sorting
// only by selected expressions, so SEQUENCIAL_PEDIDO has to stay in the select list.
const char* const kAgenteValidacao =
    "/*PRG #344*/ SELECT DISTINCT P.CODIGO_REPRESENTANTE \"Agente\", R.RAZAO_SOCIAL \"Descrição\", "
    "P.NUMERO_ROMANEIO \"Romaneio\", P.SEQUENCIAL_PEDIDO \"Pedido\" FROM ORVEX_VEN.PEDIDO P, ORVEX_FIN.REPRESENTANTE R "
    "WHERE P.CODIGO_REPRESENTANTE = R.CODIGO_REPRESENTANTE AND P.CODIGO_REPRESENTANTE = :codigo_representante "
    "AND P.CODIGO_EMPRESA = :codigo_empresa AND (EXISTS (SELECT 1 FROM ORVEX_VEN.EQUIPE_VENDA EV, "
    "ORVEX_VEN.EQUIPE_VENDA_MEMBRO EVM, ORVEX_VEN.EQUIPE_VENDA_USUARIO EVU WHERE EV.ID_EQUIPE_VENDA = "
    "EVM.ID_EQUIPE_VENDA "
    "AND EVM.CODIGO_REPRESENTANTE = P.CODIGO_REPRESENTANTE AND EVU.ID_EQUIPE_VENDA = EV.ID_EQUIPE_VENDA "
    "AND EVU.USERNAME = USER) OR EXISTS (SELECT 1 FROM ORVEX_VEN.EQUIPE_VENDA_USUARIO EVU2 "
    "WHERE EVU2.ID_EQUIPE_VENDA = P.ID_EQUIPE_VENDA AND EVU2.USERNAME = USER)) ORDER BY P.SEQUENCIAL_PEDIDO DESC";

// The lookup dialog's wrapping of a caller's statement.
QStringList Wrapped(const QString& inner, const QString& where = QString(), const QString& orderBy = QString())
{
    // The caller's statement is put between the parentheses unchanged, with its own comments and
    // ORDER BY, so the engines must accept both inside a subquery.
    QStringList lines{QStringLiteral("SELECT * FROM ("), inner, QStringLiteral(")"),
                      QStringLiteral("/* Clausula WHERE */")};
    // A clause is passed complete with its keyword, such as "WHERE ..."; an empty one adds no
    // line. Without clauses the result has five lines, with both of them seven.
    if (!where.isEmpty())
        lines << where;
    // The marker comments are sent even when no clause follows, so a statement may end in a
    // comment.
    lines << QStringLiteral("/* Clausula ORDER BY */");
    if (!orderBy.isEmpty())
        lines << orderBy;
    return lines;
}

// Midnight at the start of the day, in the unit of DateTime values, where 1 is one day.
double Day(int y, int m, int d) { return DateTimeFromQDateTime(QDateTime(QDate(y, m, d), QTime(0, 0))); }

// A value for one named parameter, the name without its colon. Values are set by name, so the
// order of a list of bindings has no meaning.
struct Binding {
    QString name;
    Value value;
};

// One entry of kSelects, handed to the Statements test as its parameter. Empty rows are an
// expectation too: the statement must run and give nothing.
struct SelectCase {
    const char* what;
    // Added to the query line by line, as a caller of the library would do it.
    QStringList sql;
    std::vector<Binding> params;
    std::vector<const char*> scratchTeams; // rows of key 10 written first
    // One string per row, its fields joined by "|". The lists are compared in order, so a
    // statement that gives several rows needs an ORDER BY to have a fixed result.
    QStringList rows;
};

// gtest finds this overload by argument-dependent lookup, so it has to stay in the namespace of
// SelectCase. Without it, the parameter of a failed test would be printed as raw bytes.
void PrintTo(const SelectCase& c, std::ostream* os) { *os << c.what; }

std::vector<Binding> ReportParams(double empresa, double agente, int filtrar)
{
    // Agent 0 stands for no restriction: the cases get the same rows with 0 as with 25, and none
    // with 26. With filtrar = 1 the result depends on the scratch rows as well: team 10 keeps both
    // rows, team 9 leaves none. Both dates are midnights, so data_final is the beginning of 31
    // March and not its end.
    return {{QStringLiteral("codigo_empresa"), Value::fromDouble(empresa)},
            {QStringLiteral("codigo_representante"), Value::fromDouble(agente)},
            {QStringLiteral("data_inicial"), Value::fromDate(Day(2024, 3, 1))},
            {QStringLiteral("data_final"), Value::fromDate(Day(2024, 3, 31))},
            {QStringLiteral("filtrar_equipe"), Value::fromInt32(filtrar)}};
}

// The report's two statements as the library sends them.
const QString kRelatorio = orvex::reports::ComissoesRelatorioSql().join(QLatin1Char('\n'));
// The lines become one string with line breaks, which a case then adds to the query as a single
// entry.
const QString kResumo = orvex::reports::ComissoesResumoSql().join(QLatin1Char('\n'));

// Numbers are expected with a decimal comma, on both engines. The eighth to fifteenth fields of
// these rows are the first eight of the summary rows below, so a change to the host's data has to
// be carried into both lists.
const QStringList kRelatorioRows{
    QStringLiteral("10|10|Equipe Norte|25|25 João Pé Ltda|3|7|10|2|30,5|20|2|30,5|15|0,45|2"),
    QStringLiteral("10|10|Equipe Norte|25|25 João Pé Ltda|3|8|11|4|12,25|24,5|0|0|0|0|2")};
// The last field is the rate in percent: 0,45 on 15 received is 100 * 0.45 / 15 = 3. In the second
// row nothing was received, and the rate must come out as 0 instead of failing on a division by
// zero.
const QStringList kResumoRows{QStringLiteral("10|2|30,5|20|2|30,5|15|0,45|3"),
                              QStringLiteral("11|4|12,25|24,5|0|0|0|0|0")};

// The entries copy kRelatorio, kResumo and the row lists, which are filled at program start in the
// order of their definitions, so those must stay above. In the company list, razao_social in ORDER
// BY means the alias and not the column: "( 01) ..." sorts before "(###) ..." because a blank
// comes before "#", although by the bare names the second company would be first.
const SelectCase kSelects[] = {
    {"session hand-over rows, '*' taken literally and case kept by LIKE",
     {QStringLiteral("select * from orvex.orvex_session where name like '*BDE*%' order by n_value")},
     {},
     {},
     {QStringLiteral("*BDE*SERVER NAME|x.db|1"), QStringLiteral("*BDE*LANGUAGE|2|2")}},
    {"company name by bound code",
     {QStringLiteral("select RAZAO_SOCIAL NOME from ORVEX_FIS.EMPRESA WHERE Codigo_Empresa=:empresa")},
     {{QStringLiteral("empresa"), Value::fromDouble(1)}},
     {},
     {QStringLiteral("Frigorífico Ávila")}},
    {"company list: code in two digits with the sign blank, ### when it does not fit",
     {QStringLiteral("select emp.codigo_empresa,"),
      QStringLiteral("       '('||to_char(emp.codigo_empresa,'09')||') '||emp.razao_social razao_social,"),
      QStringLiteral("       emp.cidade ||' - ' ||emp.uf cidade"),
      QStringLiteral("  from ORVEX_FIS.EMPRESA emp, ORVEX_VEN.PARAMETROS p"),
      QStringLiteral(" where p.codigo_empresa = emp.codigo_empresa"),
      QStringLiteral("   and orvex.permissao_empresa(emp.codigo_empresa) = 1"),
      QStringLiteral(" order by razao_social")},
     {},
     {},
     {QStringLiteral("1|( 01) Frigorífico Ávila|Chapecó - SC"), QStringLiteral("150|(###) Carnes Áurea|Lages - SC")}},
    {"team lookup through the lookup dialog's wrapper",
     Wrapped(QString::fromUtf8(kEquipesLookup)),
     {},
     {},
     {QStringLiteral("10|Equipe Norte")}},
    {"team lookup searched with Upper(...) LIKE",
     Wrapped(QString::fromUtf8(kEquipesLookup), QStringLiteral("WHERE Upper(\"Descricao\") LIKE '%NORTE' "),
             QStringLiteral("ORDER BY \"Código\"")),
     {},
     {},
     {QStringLiteral("10|Equipe Norte")}},
    {"LIKE is case-sensitive",
     Wrapped(QString::fromUtf8(kEquipesLookup), QStringLiteral("WHERE \"Descricao\" LIKE '%norte' ")),
     {},
     {},
     {}},
    {"agent lookup with TRIM(USER), scratch teams and an accented search",
     Wrapped(QString::fromUtf8(kAgentesLookup), QStringLiteral("WHERE Upper(\"Nome Fantasia\") LIKE '%JOÃO%' ")),
     {},
     {"10"},
     {QStringLiteral("25|João Pé|João Pé Ltda")}},
    {"agent lookup leaves out teams not in the scratch rows",
     Wrapped(QString::fromUtf8(kAgentesLookup)),
     {},
     {"9"},
     {}},
    {"agent validation, newest order first",
     {QString::fromUtf8(kAgenteValidacao)},
     {{QStringLiteral("codigo_representante"), Value::fromDouble(25)},
      {QStringLiteral("codigo_empresa"), Value::fromDouble(1)}},
     {},
     {QStringLiteral("25|João Pé Ltda|4002|101"), QStringLiteral("25|João Pé Ltda|4001|100")}},
    {"commission detail: invoicing and settlement meet; an order invoiced on the end date counts",
     {kRelatorio},
     ReportParams(1, 0, 0),
     {},
     kRelatorioRows},
    {"commission detail for agent 25 with the team filter on team 10",
     {kRelatorio},
     ReportParams(1, 25, 1),
     {"10"},
     kRelatorioRows},
    {"commission detail with the team filter on another team", {kRelatorio}, ReportParams(1, 0, 1), {"9"}, {}},
    {"commission detail for another agent", {kRelatorio}, ReportParams(1, 26, 0), {}, {}},
    {"commission summary: largest received first, rate 0 when nothing was received",
     {kResumo},
     ReportParams(1, 0, 0),
     {},
     kResumoRows},
};

// On each engine: the SQLite host and the same host on PostgreSQL.
class OnBothEngines {
protected:
    // Must be called from SetUp. GTEST_SKIP returns from this function only; it is gtest that
    // leaves out the test body after a skip in SetUp. Called from a body, the test would go on
    // with host still null.
    void start(Backend backend)
    {
        if (!BackendAvailable(backend))
            GTEST_SKIP() << "no PostgreSQL test cluster (ctest's pg_cluster fixture)";
        // gtest builds a new fixture object for each test, so a session is not shared between
        // tests and ends with its fixture.
        host = std::make_unique<MiniHostSession>(backend);
    }
    // Adds one team code under key 10, the key kAgentesLookup reads. Calls add up: two of them
    // leave two rows. The row count is checked here so that a failed write is not mistaken for a
    // lookup that finds nothing.
    void writeScratch(const char* team)
    {
        Query q(QStringLiteral("Data_Base"));
        q.SQL().Add(QStringLiteral("INSERT INTO ORVEX.CLAUSULA_IN ( CHAVE , "));
        q.SQL().Add(QStringLiteral("CARACTER ) "));
        q.SQL().Add(QStringLiteral("VALUES ( :CHAVE , :DADOS )"));
        q.ParamByName(QStringLiteral("CHAVE")).setAsInteger(10);
        q.ParamByName(QStringLiteral("DADOS")).setAsString(QString::fromUtf8(team));
        q.ExecSQL();
        EXPECT_EQ(q.RowsAffected(), 1);
    }
    // Opens a fresh Query for the text and returns its rows as strings. As it is a query of its
    // own, a test can use it to see what another query has left in the session.
    QStringList run(const QStringList& sql, const std::vector<Binding>& params = {})
    {
        Query q(QStringLiteral("Data_Base"));
        for (const QString& line : sql)
            q.SQL().Add(line);
        // The text is complete before parameters are asked for, since their names stand in it.
        for (const Binding& b : params)
            q.ParamByName(b.name).setValue(b.value);
        q.Open();
        return ReadRows(q);
    }
    // Null until start has succeeded, and still null in a skipped test.
    std::unique_ptr<MiniHostSession> host;
};

// One read-only statement on one engine. OnBothEngines is a plain second base and not a gtest
// fixture, so that fixtures with different parameter types can share its helpers.
class Statements : public ::testing::TestWithParam<std::tuple<Backend, SelectCase>>, public OnBothEngines {
protected:
    void SetUp() override { start(std::get<0>(GetParam())); }
};

// Tests that change the session or its tables, with the engine as their only parameter.
class StatementsExec : public ::testing::TestWithParam<Backend>, public OnBothEngines {
protected:
    void SetUp() override { start(GetParam()); }
    // What the host's functions were last given: the SQLite host keeps it
    // in MiniHostState, the PostgreSQL one in the session's settings.
    QString hostRole() { return host->pg ? host->pg->setting("mini.papel") : host->state.role; }
    // A setting that holds no number counts as 0, because toInt gives 0 for such text.
    int nlsCalls() { return host->pg ? host->pg->setting("mini.nls").toInt() : host->state.nlsCalls; }
};

TEST_P(Statements, GiveTheirRows)
{
    const SelectCase& c = std::get<1>(GetParam());
    // Written before the statement runs, because the lookups and the team filter read these rows
    // while they execute.
    for (const char* team : c.scratchTeams)
        writeScratch(team);
    EXPECT_EQ(run(c.sql, c.params), c.rows) << c.what << "\n" << c.sql.join("\n").toStdString();
}

// Shared by both suites, so that an engine added here reaches the table cases and the single tests
// alike.
const auto kEngines = ::testing::Values(Backend::SQLite, Backend::PostgreSQL);

// Pairs each engine with each entry of kSelects: 2 engines and 14 entries make 28 tests.
INSTANTIATE_TEST_SUITE_P(Library, Statements, ::testing::Combine(kEngines, ::testing::ValuesIn(kSelects)));

// LIKE has to respect case in a DELETE as in a query: the two *BDE* rows go, while
// "*bde*minusculo" stays.
TEST_P(StatementsExec, HandOverRowsAreConsumedByDeleteWithoutFrom)
{
    Query q(QStringLiteral("Data_Base"));
    q.SQL().Add(QStringLiteral("delete orvex.orvex_session where name like '*BDE*%'"));
    q.ExecSQL();
    EXPECT_EQ(q.RowsAffected(), 2);
    EXPECT_EQ(run({QStringLiteral("select name from orvex.orvex_session order by name")}),
              (QStringList{QStringLiteral("*bde*minusculo"), QStringLiteral("OUTRO")}));
}

TEST_P(StatementsExec, AfterConnectStatementsReachTheHostFunctions)
{
    // The same Query object is used for the whole sequence, which also shows that it can be given
    // a new text after it has run.
    Query q(QStringLiteral("Data_Base"));
    q.SQL().Add(QStringLiteral("SET ROLE ORVEX_USER IDENTIFIED BY segredo"));
    q.ExecSQL();
    // Compared in capitals, so the case in which an engine keeps the role name does not matter.
    EXPECT_EQ(hostRole().toUpper(), QStringLiteral("ORVEX_USER"));
    // The password reaches the host function bound, never in a text.
    const QString shown = q.translatedText();
    EXPECT_TRUE(shown.contains(QStringLiteral("set_role"))) << shown.toStdString();
    EXPECT_FALSE(shown.contains(QStringLiteral("segredo"))) << shown.toStdString();
    q.ExecSQL(); // run again: nothing of the first run was kept that could go stale
    EXPECT_EQ(hostRole().toUpper(), QStringLiteral("ORVEX_USER"));
    // Add appends to the lines already there, so the previous statement has to be removed first.
    q.SQL().Clear();
    q.SQL().Add(QStringLiteral("BEGIN ORVEX.SET_NLS_PARAMETERS; END;"));
    q.ExecSQL();
    // Exactly one call: preparing or translating the block must not run the function a second
    // time.
    EXPECT_EQ(nlsCalls(), 1);
    q.SQL().Clear();
    q.SQL().Add(QStringLiteral("BEGIN ORVEX.PKG_ORVEX.SET_EMPRESA(:empresa); END;"));
    q.ParamByName(QStringLiteral("empresa")).setAsFloat(150);
    q.ExecSQL();
    // The company was set through q and is read through another Query inside run, so it belongs to
    // the session and not to the query that set it. The value bound as a float comes back as
    // "150", without decimals.
    EXPECT_EQ(run({QStringLiteral("select ORVEX.PKG_ORVEX.Get_Empresa EMPRESA from dual")}),
              QStringList{QStringLiteral("150")});

    q.SQL().Clear();
    q.SQL().Add(QStringLiteral("SET ROLE ORVEX_USER IDENTIFIED BY errada"));
    // Asked before ExecSQL, so the password must already be absent from the translation and not
    // merely removed after a run.
    EXPECT_FALSE(q.translatedText().contains(QStringLiteral("errada")));
    try {
        q.ExecSQL();
        // Reached only if ExecSQL did not throw; FAIL then ends the test at once.
        FAIL() << "a wrong role password must fail";
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("ORA-01979: missing or invalid password for role"));
    }
}

TEST_P(StatementsExec, CompanyLogoOfTheSessionCompany)
{
    // The company is set by a separate query first, because the SELECT below takes no parameter
    // and relies on GET_EMPRESA, written without parentheses, to pick the row.
    Query empresa(QStringLiteral("Data_Base"));
    empresa.SQL().Add(QStringLiteral("BEGIN ORVEX.PKG_ORVEX.SET_EMPRESA(:empresa); END;"));
    empresa.ParamByName(QStringLiteral("empresa")).setAsFloat(1);
    empresa.ExecSQL();
    Query q(QStringLiteral("Data_Base"));
    q.SQL().Add(QStringLiteral("SELECT LOGOTIPO FROM ORVEX_FIS.EMPRESA"));
    q.SQL().Add(QStringLiteral(" WHERE CODIGO_EMPRESA = ORVEX.PKG_ORVEX.GET_EMPRESA"));
    q.Open();
    // ASSERT stops the test here, since the field checks below mean nothing without a row.
    ASSERT_FALSE(q.Eof());
    EXPECT_EQ(q.FieldByName(QStringLiteral("logotipo")).DataType(), FieldType::Blob);
    // The length is given because the value ends in a zero byte: built from the literal alone, the
    // QByteArray would stop after "BM", and a value cut at the zero would pass.
    EXPECT_EQ(q.FieldByName(QStringLiteral("logotipo")).AsBytes(), QByteArray("BM\0", 3));
}

TEST_P(StatementsExec, PseudoColumnsSelectedAsTheyStandKeepTheServersNames)
{
    Query q(QStringLiteral("Data_Base"));
    q.SQL().Add(QStringLiteral("select user, sysdate, user u from dual"));
    q.Open();
    // The first column gets the name USER although the engine runs a function in its place, and
    // the third keeps its own alias U. The lookup as "user" just below shows that FieldByName
    // ignores case.
    EXPECT_EQ(q.FieldNames(), (QStringList{QStringLiteral("USER"), QStringLiteral("SYSDATE"), QStringLiteral("U")}));
    EXPECT_EQ(q.FieldByName(QStringLiteral("user")).AsString(), QStringLiteral("ANA"));
    EXPECT_EQ(q.FieldByName(QStringLiteral("SYSDATE")).DataType(), FieldType::DateTime);
}

TEST_P(StatementsExec, ServerClockIsADateTime)
{
    Query q(QStringLiteral("Data_Base"));
    q.SQL().Add(QStringLiteral("SELECT SYSDATE Data FROM DUAL"));
    q.Open();
    Field& f = q.FieldByName(QStringLiteral("Data"));
    EXPECT_EQ(f.DataType(), FieldType::DateTime);
    const double now = DateTimeFromQDateTime(QDateTime::currentDateTime());
    // Two seconds, written as a fraction of a day of 86400 seconds. The local time is taken after
    // Open, so the tolerance has to cover the running of the query as well as a difference between
    // the clocks.
    EXPECT_NEAR(f.AsDateTime(), now, 2.0 / 86400);
}

TEST_P(StatementsExec, ScratchRowsAreWrittenAndClearedByKey)
{
    writeScratch("10");
    writeScratch("9");
    Query q(QStringLiteral("Data_Base"));
    q.SQL().Add(QStringLiteral("DELETE ORVEX.CLAUSULA_IN WHERE CHAVE = :Chave"));
    // A key with no rows comes first: had the condition been lost, this run would delete both rows
    // and report 2 instead of 0.
    q.ParamByName(QStringLiteral("Chave")).setAsInteger(11);
    q.ExecSQL();
    EXPECT_EQ(q.RowsAffected(), 0);
    // The query is run again with a new value and the same text, so the second run must use the
    // new value and not the one bound before.
    q.ParamByName(QStringLiteral("Chave")).setAsInteger(10);
    q.ExecSQL();
    EXPECT_EQ(q.RowsAffected(), 2);
}

TEST_P(StatementsExec, ErrorMessageAndInconsistencyBlocks)
{
    Query m(QStringLiteral("Data_Base"));
    m.SQL().Add(QStringLiteral("select orvex.pkg_erro.mensagem_erro(:1) mensagem from dual"));
    // A parameter written as a number, :1, is still found by name, here "1".
    m.ParamByName(QStringLiteral("1")).setAsString(QStringLiteral("ORA-00001: unique constraint"));
    m.Open();
    EXPECT_EQ(m.FieldByName(QStringLiteral("mensagem")).AsString(), QStringLiteral("Mensagem: ORA-00001"));

    Query grava(QStringLiteral("Data_Base"));
    // The pieces are joined without separators, so the two blanks before the name are what keeps
    // BEGIN apart from it. END may follow the semicolon directly.
    grava.SQL().Add(QStringLiteral("BEGIN")
                    + QStringLiteral("  ORVEX_FIS.PKG_INCONSISTENCIA_CONTABIL.grava_inconsistencia;")
                    + QStringLiteral("END;"));
    grava.ExecSQL();
    // i.* is followed by a computed column, the first five characters of the description: "Conta"
    // from "Conta sem plano". The text ends in a line holding just a blank, which must do no harm.
    const QStringList listed =
        run({QStringLiteral("select i.*,"), QStringLiteral("       substr(i.descricao_erro, 1, 5) descricao"),
             QStringLiteral("  from orvex_fis.inconsistencia_contabilizacao i"), QStringLiteral("order by i.data,"),
             QStringLiteral("         i.especie"), QStringLiteral(" ")});
    EXPECT_EQ(listed, QStringList{QStringLiteral("1|02/03/2024|7|NF|500|Conta sem plano|Conta")});

    Query zera(QStringLiteral("Data_Base"));
    // A block of two statements, a call and a DELETE without FROM. Both must run in the one
    // ExecSQL; the empty table afterwards shows that the block was carried through to its second
    // statement.
    zera.SQL().Add(QStringLiteral("BEGIN")
                   + QStringLiteral("  ORVEX_FIS.PKG_INCONSISTENCIA_CONTABIL.zera_inconsistencia;")
                   + QStringLiteral("  DELETE ORVEX_FIS.INCONSISTENCIA_CONTABILIZACAO;") + QStringLiteral("END;"));
    zera.ExecSQL();
    EXPECT_TRUE(run({QStringLiteral("select * from orvex_fis.inconsistencia_contabilizacao")}).isEmpty());
}

// BackendTestName supplies the last part of the test names, in place of the index gtest would use.
INSTANTIATE_TEST_SUITE_P(Library, StatementsExec, kEngines, BackendTestName);

} // namespace
