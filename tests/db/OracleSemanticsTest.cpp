// The server's semantics that the library relies on, checked through
// queries: functions, text and NULL rules, number masks, date comparison,
// and the server-style errors.

#include "MiniHost.h"

#include "platform/db/DateTime.h"
#include "platform/db/Driver.h"
#include "platform/db/Error.h"
#include "platform/db/Query.h"
#include "platform/db/sqlite/SqliteEngine.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cmath>

using namespace orvex::db;
using namespace orvex::db::test;

namespace {

// On each engine: the SQLite host and the same host on PostgreSQL.
class OracleSemantics : public OnEachBackend {
protected:
    bool onSqlite() const { return GetParam() == Backend::SQLite; }
    // The single value of "select <expr> v from dual" as text, "<null>" for NULL.
    QString eval(const QString& expr)
    {
        Query q(QStringLiteral("Data_Base"));
        q.SQL().Add(QStringLiteral("select ") + expr + QStringLiteral(" v from dual"));
        q.Open();
        const Field& f = q.Fields(0);
        return f.IsNull() ? QStringLiteral("<null>") : f.AsString();
    }
    QString errorOf(const QString& sql)
    {
        Query q(QStringLiteral("Data_Base"));
        q.SQL().Add(sql);
        try {
            if (sql.startsWith(QLatin1String("select"), Qt::CaseInsensitive))
                q.Open();
            else
                q.ExecSQL();
        } catch (const DatabaseError& e) {
            return e.message();
        }
        return QStringLiteral("<no error>");
    }
    // The statement fails with a message that starts with prefix.
    void expectError(const QString& sql, const QString& prefix)
    {
        const QString message = errorOf(sql);
        EXPECT_TRUE(message.startsWith(prefix)) << sql.left(200).toStdString() << " gave " << message.toStdString();
    }
};

TEST_P(OracleSemantics, FunctionsAndOperatorsGiveTheServersResults)
{
    const struct {
        const char* expr;
        const char* expected;
    } cases[] = {
        // to_char number masks: a blank for the sign, ### when it does not fit
        {"to_char(5,'09')", " 05"},
        {"to_char(-5,'09')", "-05"},
        {"to_char(99,'09')", " 99"},
        {"to_char(100,'09')", "###"},
        {"to_char(12,'FM00000')", "00012"},
        {"to_char(123456,'FM00000')", "######"},
        {"to_char(0,'99')", "  0"},
        {"to_char(7,'99')", "  7"},
        {"to_char(1234.5,'9,999.99')", " 1,234.50"},
        {"to_char(0.5,'90.9')", "  0.5"},
        {"to_char(2.675,'0.00')", " 2.68"},
        {"to_char(12345.5,'9,999.99')", "#########"},
        {"to_char(-1234.5,'9G999D99')", "-1,234.50"},
        {"to_char(0,'FM990.00')", "0.00"},
        {"to_char(1.5,'FM99.99')", "1.5"},
        {"to_char(1.5)", "1.5"},
        {"to_char(0.25)", ".25"},
        {"to_char('abc')", "abc"},
        {"to_char(to_date('05/03/2024','dd/mm/yyyy'),'dd/mm/yyyy')", "05/03/2024"},
        {"to_char(to_date('05/03/2024 14:07:09','dd/mm/yyyy hh24:mi:ss'),'yyyy/mm/dd hh24:mi:ss')",
         "2024/03/05 14:07:09"},
        {"to_char(to_date('05/03/2024 14:07:09','dd/mm/yyyy hh24:mi:ss'),'DD/MM/YYYY')", "05/03/2024"},
        {"to_char(to_date('05/03/2024','dd/mm/yyyy'),'MM/YYYY')", "03/2024"},
        // to_number: text of digits, the session's comma, blanks around
        {"to_number('0042')", "42"},
        {"to_number(' 12,5 ')", "12,5"},
        {"to_number('-3.25')", "-3,25"},
        {"to_number(null)", "<null>"},
        // Unicode upper/lower
        {"upper('ação é ótima')", "AÇÃO É ÓTIMA"},
        {"lower('ÁGUA ÇÃO')", "água ção"},
        // || takes NULL as empty text; all NULL stays NULL; numbers without ".0"
        {"'a' || null || 'b'", "ab"},
        {"null || null", "<null>"},
        {"25 || ' ' || 'x'", "25 x"},
        {"2.5 || ''", "2.5"},
        {"0.25 || '|' || 10.50", ".25|10.5"},
        // substr: start 0 is 1, a negative start counts from the end
        {"substr('abcdef', 0, 2)", "ab"},
        {"substr('abcdef', 2)", "bcdef"},
        {"substr('abcdef', -2)", "ef"},
        {"substr('abcdef', -3, 2)", "de"},
        {"substr('abc', 5)", "<null>"},
        {"substr('abc', 1, 0)", "<null>"},
        {"substr('ação', 2, 2)", "çã"},
        {"substr(12345.5, 2, 3)", "234"},
        {"substr(0.25, 1, 2)", ".2"},
        {"trim(25) || ltrim(2.5)", "252.5"},
        // decode: NULL matches NULL; number and text compare as numbers
        {"decode(null, null, 'n', 'x')", "n"},
        {"decode(2, 1, 'um', 2, 'dois', 'outro')", "dois"},
        {"decode(3, 1, 'um', 2, 'dois')", "<null>"},
        {"decode('1', 1, 'sim', 'nao')", "sim"},
        {"decode(2, 1, 'um', 2, 2.5)", "2.5"},
        {"(select decode(3, 1, 'um', codigo_empresa / 4) from orvex_fis.empresa where codigo_empresa = 1)", ".25"},
        // nvl, the empty text being NULL, trim
        {"nvl(null, 3)", "3"},
        {"nvl('', 'vazio')", "vazio"},
        {"trim('  x  ')", "x"},
        {"trim('   ')", "<null>"},
        // division is decimal
        {"7 / 2", "3,5"},
        {"(10 / 4) * 2", "5"},
        // LIKE is case-sensitive; = on empty text matches nothing
        {"(select count(*) from dual where 'Abc' like 'a%')", "0"},
        {"(select count(*) from dual where 'Abc' like 'A%')", "1"},
        {"(select count(*) from dual where '' = '')", "0"},
        {"(select count(*) from dual where upper('é') like 'É')", "1"},
        // trunc of dates and numbers
        {"to_char(trunc(to_date('05/03/2024 14:07:09','dd/mm/yyyy hh24:mi:ss')),'dd/mm/yyyy hh24:mi:ss')",
         "05/03/2024 00:00:00"},
        {"trunc(3.789, 2)", "3,78"},
        // the session's user; a count over a window
        {"user", "ANA"},
        {"(select max(n) from (select count(*) over (partition by codigo_empresa) n from orvex_ven.pedido))", "2"},
        // a number searched as text, as the lookup dialogs do
        {"(select count(*) from orvex_ven.pedido where sequencial_pedido like '%1')", "1"},
        {"(select count(*) from orvex_ven.pedido where upper(sequencial_pedido) like '10%')", "3"},
        {"(select count(*) from orvex_ven.v_pedidos_faturados where peso_faturado like '%.5')", "1"},
        {"(select count(*) from orvex_ven.pedido where sequencial_pedido + 1 like '%2')", "1"},
        // NULL ordering as on the server: last ascending, first descending
        {"(select min(rn) from (select row_number() over (order by x) rn, x from "
         "(select null x union all select 1)) where x is null)",
         "2"},
        {"(select min(rn) from (select row_number() over (order by x desc) rn, x from "
         "(select null x union all select 1)) where x is null)",
         "1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(eval(QString::fromUtf8(c.expr)), QString::fromUtf8(c.expected)) << c.expr;
}

TEST_P(OracleSemantics, DateArithmeticCountsInDays)
{
    const QString tomorrow = QDate::currentDate().addDays(1).toString(QStringLiteral("dd/MM/yyyy"));
    const struct {
        const char* expr;
        QString expected;
    } cases[] = {
        // date + - a number of days is a date, also across months and years
        {"to_char(to_date('31/12/2026','dd/mm/yyyy') + 1, 'dd/mm/yyyy')", QStringLiteral("01/01/2027")},
        {"to_char(to_date('01/03/2024','dd/mm/yyyy') - 1, 'dd/mm/yyyy')", QStringLiteral("29/02/2024")},
        {"to_char(1 + to_date('28/02/2023','dd/mm/yyyy'), 'dd/mm/yyyy')", QStringLiteral("01/03/2023")},
        {"to_char(to_date('05/03/2024 10:00:00','dd/mm/yyyy hh24:mi:ss') + 0.25, 'dd/mm/yyyy hh24:mi:ss')",
         QStringLiteral("05/03/2024 16:00:00")},
        {"to_char(to_date('05/03/2024','dd/mm/yyyy') - 1/24, 'dd/mm/yyyy hh24:mi:ss')",
         QStringLiteral("04/03/2024 23:00:00")},
        {"to_char(sysdate + 1, 'dd/mm/yyyy')", tomorrow},
        {"to_char(trunc(sysdate) + 1)", tomorrow},
        // date - date: the days between them
        {"to_date('10/03/2024','dd/mm/yyyy') - to_date('01/03/2024','dd/mm/yyyy')", QStringLiteral("9")},
        {"to_date('10/03/2024 12:00:00','dd/mm/yyyy hh24:mi:ss') - to_date('10/03/2024','dd/mm/yyyy')",
         QStringLiteral("0,5")},
        {"(select max(data_faturamento) - min(data_faturamento) from orvex_ven.pedido)", QStringLiteral("22")},
        // comparisons with the results
        {"(select count(*) from orvex_ven.pedido where data_faturamento > to_date('01/04/2024','dd/mm/yyyy') - 2)",
         QStringLiteral("2")},
        {"(select count(*) from orvex_ven.pedido where data_faturamento > sysdate - 30)", QStringLiteral("0")},
        // numbers stay numbers; NULL stays NULL; a text that reads as a number counts
        {"1 + 2", QStringLiteral("3")},
        {"7 - 2.5", QStringLiteral("4,5")},
        {"'12' + 1", QStringLiteral("13")},
        {"null + 1", QStringLiteral("<null>")},
        {"to_date('01/03/2024','dd/mm/yyyy') - null", QStringLiteral("<null>")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(eval(QString::fromUtf8(c.expr)), c.expected) << c.expr;
    const struct {
        const char* sql;
        const char* prefix;
    } errors[] = {
        {"select 'abc' + 1 from dual", "ORA-01722: invalid number"},
        {"select sysdate + sysdate from dual", "ORA-00975: date + date not allowed"},
        {"select 1 - sysdate from dual", "ORA-00932: inconsistent datatypes"},
    };
    for (const auto& e : errors)
        expectError(QString::fromUtf8(e.sql), QString::fromUtf8(e.prefix));
}

TEST_P(OracleSemantics, ATextComparedWithANumberColumnMustBeANumber)
{
    const QString byCode = QStringLiteral("select count(*) from orvex_ven.parametros where codigo_empresa = ");
    const QString invalid = QStringLiteral("ORA-01722: invalid number");
    expectError(byCode + QStringLiteral("'abc'"), invalid);
    expectError(QStringLiteral("select count(*) from orvex_ven.parametros p where 'x1' <> p.codigo_empresa"), invalid);
    EXPECT_EQ(eval(QStringLiteral("(") + byCode + QStringLiteral("'150')")), QStringLiteral("1"));
    // A text column compared with a text: no conversion, no error.
    EXPECT_EQ(eval(QStringLiteral("(select count(*) from orvex_fis.empresa where razao_social = 'abc')")),
              QStringLiteral("0"));
    // Also where an index could answer without reading a row.
    expectError(QStringLiteral("select count(*) from orvex_fis.empresa where codigo_empresa = 'abc'"), invalid);
}

TEST_P(OracleSemantics, ResultColumnsAreNamedAsWritten)
{
    Query q(QStringLiteral("Data_Base"));
    q.SQL().Add(
        QStringLiteral("select :x, razao_social || cidade, nvl(uf, 'SC'), codigo_empresa / 2, sysdate + 1, N'abc', "
                       "codigo_empresa, e.uf, count(*) over () total from orvex_fis.empresa e"));
    q.ParamByName(QStringLiteral("x")).setAsInteger(1);
    q.Open();
    EXPECT_EQ(q.FieldNames(),
              (QStringList{QStringLiteral(":X"), QStringLiteral("RAZAO_SOCIAL||CIDADE"), QStringLiteral("NVL(UF,'SC')"),
                           QStringLiteral("CODIGO_EMPRESA/2"), QStringLiteral("SYSDATE+1"), QStringLiteral("N'ABC'"),
                           QStringLiteral("CODIGO_EMPRESA"), QStringLiteral("UF"), QStringLiteral("TOTAL")}));
    EXPECT_EQ(q.FieldByName(QStringLiteral("N'ABC'")).AsString(), QStringLiteral("abc"));
}

TEST_P(OracleSemantics, DeepNestingIsAClearErrorNotACrash)
{
    for (const QString& expr :
         {QStringLiteral("'a' || ") + QStringLiteral("- ").repeated(40000) + QStringLiteral("1"),
          QStringLiteral("(").repeated(40000) + QStringLiteral("1") + QStringLiteral(")").repeated(40000),
          QStringLiteral("1") + QStringLiteral(" + 1").repeated(40000)}) {
        expectError(QStringLiteral("select ") + expr + QStringLiteral(" from dual"), QStringLiteral("ORA-"));
    }
}

// SQLite's own statements and the guard of the connections this engine
// opens (on PostgreSQL the server's rights guard the host's connection).
class SqliteGuards : public OracleSemantics { };

TEST_P(SqliteGuards, OneTextIsOneStatement)
{
    const QString count = QStringLiteral("(select count(*) from orvex_ven.parametros)");
    // SQLite would compile "delete orvex_ven.parametros" alone.
    expectError(QStringLiteral("delete orvex_ven.parametros") + QChar(0) + QStringLiteral(" where 1 = 0"),
                QStringLiteral("ORA-00911: invalid character"));
    EXPECT_EQ(eval(count), QStringLiteral("3"));
    // SQLite's own placeholders are no parameters of ours: never bound as NULL.
    for (const char* sql : {"select ?5 from dual", "select @x from dual", "select $y from dual"})
        expectError(QString::fromUtf8(sql), QStringLiteral("ORA-01008: not all variables bound"));
    // Below the translator, the engine checks what SQLite compiled.
    const struct {
        const char* sqlite;
        int ownSlots;
        int code;
    } texts[] = {
        {"SELECT 1; DELETE FROM orvex_ven__parametros", 0, 911},
        {"SELECT 1 AS [a;b]; DELETE FROM orvex_ven__parametros", 0, 911},
        {"SELECT ?2", 1, 1008},
        {"SELECT ?1, :x", 1, 1008},
        {"SELECT @x", 0, 1008},
        {"SELECT $y(1)", 0, 1008},
    };
    for (const auto& t : texts) {
        TranslatedStatement ts;
        ts.sql = QString::fromUtf8(t.sqlite);
        ts.parameterOfSlot.assign(size_t(t.ownSlots), 0);
        try {
            host->conn->driver().prepare(ts);
            ADD_FAILURE() << t.sqlite << " was prepared";
        } catch (const DatabaseError& e) {
            EXPECT_EQ(e.oraCode(), t.code) << t.sqlite << ": " << e.what();
        }
    }
    EXPECT_EQ(eval(count), QStringLiteral("3"));
}

TEST_P(SqliteGuards, ConnectionsAreGuarded)
{
    const QString file =
        QDir::temp().filePath(QStringLiteral("orvex-guard-%1.db").arg(QCoreApplication::applicationPid()));
    // Statement texts read and write rows, nothing else.
    const struct {
        QString sql;
        const char* prefix;
    } texts[] = {
        {QStringLiteral("create table nova (n number)"), "ORA-01031: insufficient privileges"},
        {QStringLiteral("drop table orvex_ven.parametros"), "ORA-01031: insufficient privileges"},
        {QStringLiteral("alter table orvex_ven.parametros add x number"), "ORA-01031: insufficient privileges"},
        {QStringLiteral("attach database '%1' as fora").arg(file), "ORA-00900: invalid SQL statement"},
        {QStringLiteral("vacuum into '%1'").arg(file), "ORA-00900: invalid SQL statement"},
        {QStringLiteral("pragma writable_schema = 1"), "ORA-00900: invalid SQL statement"},
    };
    for (const auto& t : texts)
        expectError(t.sql, QString::fromUtf8(t.prefix));
    // Below the translator, SQLite's own statements meet the authorizer.
    for (const QString& sqlite :
         {QStringLiteral("ATTACH DATABASE '%1' AS fora").arg(file), QStringLiteral("PRAGMA writable_schema = 1"),
          QStringLiteral("CREATE TEMP TABLE x (n)"), QStringLiteral("DROP VIEW dual")}) {
        TranslatedStatement ts;
        ts.sql = sqlite;
        try {
            host->conn->driver().prepare(ts);
            ADD_FAILURE() << sqlite.toStdString() << " was prepared";
        } catch (const DatabaseError& e) {
            EXPECT_EQ(e.oraCode(), 1031) << e.what();
        }
    }
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_EQ(eval(QStringLiteral("(select count(*) from orvex_ven.parametros)")), QStringLiteral("3"));
    // The host's set-up goes through the trusted path; even there the
    // database file's own structures stay out of reach (defensive mode).
    host->conn->executeScript(QStringLiteral("CREATE TABLE nova (n NUMBER)"));
    EXPECT_THROW(host->conn->executeScript(QStringLiteral("PRAGMA writable_schema = ON; "
                                                          "UPDATE sqlite_master SET sql = 'x' WHERE name = 'nova'")),
                 DatabaseError);
    EXPECT_EQ(eval(QStringLiteral("(select count(*) from nova)")), QStringLiteral("0"));
}

// The old-style outer join: rows of the other side without a match stay,
// with NULLs; a condition on the marked side chooses the matches, not the
// rows.
TEST_P(OracleSemantics, OuterJoinMarksKeepTheRowsWithoutAMatch)
{
    const struct {
        const char* where;
        const char* rows;
    } cases[] = {
        {"r.id_entidade(+) = e.id_entidade", "1:<null> 2:25 3:26"},
        {"e.id_entidade = r.id_entidade(+) and r.codigo_representante(+) = 26", "1:<null> 2:<null> 3:26"},
        {"e.id_entidade = r.id_entidade(+) and r.codigo_representante = 26", "3:26"},
        {"r.id_entidade(+) = e.id_entidade and e.id_entidade > 1", "2:25 3:26"},
    };
    for (const auto& c : cases) {
        Query q(QStringLiteral("Data_Base"));
        q.SQL().Add(QStringLiteral("select e.id_entidade, r.codigo_representante from orvex.entidade e, "
                                   "orvex_fin.representante r where %1 order by e.id_entidade")
                        .arg(QString::fromUtf8(c.where)));
        q.Open();
        QStringList rows;
        for (; !q.Eof(); q.Next())
            rows << q.Fields(0).AsString() + QLatin1Char(':')
                    + (q.Fields(1).IsNull() ? QStringLiteral("<null>") : q.Fields(1).AsString());
        EXPECT_EQ(rows.join(QLatin1Char(' ')), QString::fromUtf8(c.rows)) << c.where;
    }
}

TEST_P(OracleSemantics, ABlockSucceedsOrFailsAsAWhole)
{
    const QString city = QStringLiteral("(select cidade from orvex_fis.empresa where codigo_empresa = 1)");
    // The insert fails (the company exists): the update before it is undone.
    expectError(QStringLiteral("BEGIN UPDATE orvex_fis.empresa SET cidade = 'Xanxerê' WHERE codigo_empresa = 1; "
                               "INSERT INTO orvex_fis.empresa (codigo_empresa) VALUES (1); END;"),
                QStringLiteral("ORA-00001"));
    EXPECT_EQ(eval(city), QStringLiteral("Chapecó"));
    try {
        host->conn->execute(
            QStringLiteral("BEGIN UPDATE orvex_fis.empresa SET cidade = 'Xanxerê' WHERE codigo_empresa = 1; "
                           "ORVEX.PKG_NENHUM.FAZ; END;"));
        ADD_FAILURE() << "the block ran";
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.oraCode(), 904) << e.what();
    }
    EXPECT_EQ(eval(city), QStringLiteral("Chapecó"));
    // All of it succeeds: all of it stays, and no transaction is left open.
    Query q(QStringLiteral("Data_Base"));
    q.SQL().Add(QStringLiteral("BEGIN UPDATE orvex_fis.empresa SET cidade = 'Xanxerê' WHERE codigo_empresa = 1; "
                               "DELETE orvex_ven.parametros WHERE codigo_empresa = 3; END;"));
    q.ExecSQL();
    EXPECT_EQ(q.RowsAffected(), 2);
    EXPECT_EQ(eval(city), QStringLiteral("Xanxerê"));
    if (onSqlite()) {
        EXPECT_NE(sqlite3_get_autocommit(orvex::db::sqlite::Handle(*host->conn)), 0);
    }
}

TEST_P(OracleSemantics, DateRangesCompareLikeTheServersDates)
{
    // Order 100 is invoiced on 31/03/2024 with no time of day; a bound of
    // that day (also one given with a time, as a date) includes it.
    const double day = DateTimeFromQDateTime(QDateTime(QDate(2024, 3, 31), QTime(0, 0)));
    Query q(QStringLiteral("Data_Base"));
    q.SQL().Add(QStringLiteral("select count(*) n from orvex_ven.pedido where data_faturamento between :ini and :fim"));
    q.ParamByName(QStringLiteral("ini")).setAsDate(day - 30);
    q.ParamByName(QStringLiteral("fim")).setAsDate(day + 0.75);
    q.Open();
    EXPECT_EQ(q.Fields(0).AsInteger(), 2); // 10/03 and 31/03
    q.Close();
    q.ParamByName(QStringLiteral("fim")).setAsDateTime(day - 0.5);
    q.Open();
    EXPECT_EQ(q.Fields(0).AsInteger(), 1); // 30/03 12:00 leaves 31/03 out
}

TEST_P(OracleSemantics, FailuresRaiseServerStyleErrors)
{
    const struct {
        const char* sql;
        const char* prefix;
    } cases[] = {
        {"select * from orvex.nao_existe", "ORA-00942: table or view does not exist"},
        {"select nada from dual", "ORA-00904: \"NADA\": invalid identifier"},
        {"select funcao_nenhuma(1) from dual", "ORA-00904: \"FUNCAO_NENHUMA\": invalid identifier"},
        {"selec 1 from dual", "ORA-00900: invalid SQL statement"},
        // The engine's own detail follows in brackets.
        {"select 1 frm dual", "ORA-00900: invalid SQL statement ("},
        {"select 'abc from dual", "ORA-01756: quoted string not properly terminated"},
        {"select 1 from dual; delete orvex.clausula_in", "ORA-00911: invalid character"},
        {"select to_number('12x') from dual", "ORA-01722: invalid number"},
        {"select to_date('xx/01/2024','dd/mm/yyyy') from dual", "ORA-01861: literal does not match format string"},
        {"select to_date('32/01/2024','dd/mm/yyyy') from dual", "ORA-01861: literal does not match format string"},
        {"select (1 from dual", "ORA-00907: missing right parenthesis"},
        {"select to_char(1, 'XX9') from dual", "ORA-01481: invalid number format model"},
        {"insert into orvex_fis.empresa (codigo_empresa) values (1)", "ORA-00001: unique constraint violated"},
        {"BEGIN ORVEX.PKG_NENHUM.FAZ; END;", "ORA-00904: \"ORVEX"},
        {"BEGIN ORVEX.SET_NLS_PARAMETERS", "ORA-06550"},
    };
    for (const auto& c : cases)
        expectError(QString::fromUtf8(c.sql), QString::fromUtf8(c.prefix));
}

TEST_P(OracleSemantics, ParameterMistakesAreClearErrors)
{
    Query q(QStringLiteral("Data_Base"));
    q.SQL().Add(QStringLiteral("select razao_social from orvex_fis.empresa where codigo_empresa = :empresa"));
    try {
        q.ParamByName(QStringLiteral("empresas")).setAsInteger(1);
        FAIL();
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("ORA-01036: illegal variable name/number: empresas"));
    }
    try {
        q.Open();
        FAIL();
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("ORA-01008: not all variables bound: empresa"));
    }
    EXPECT_FALSE(q.Active());
    // NaN and infinity are refused, never bound as NULL or a number.
    for (const double bad : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
        q.ParamByName(QStringLiteral("empresa")).setAsFloat(bad);
        try {
            q.Open();
            FAIL() << bad;
        } catch (const DatabaseError& e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("ORA-01722: invalid number (empresa = "))) << e.what();
        }
    }
    q.ParamByName(QStringLiteral("empresa")).setAsDateTime(std::nan(""));
    EXPECT_THROW(q.Open(), DatabaseError);
    // Clear() binds NULL: a valid statement without rows.
    q.ParamByName(QStringLiteral("EMPRESA")).Clear();
    q.Open();
    EXPECT_TRUE(q.IsEmpty());
}

TEST_P(OracleSemantics, AClosedConnectionSaysSo)
{
    Query open(QStringLiteral("Data_Base"));
    open.SQL().Add(QStringLiteral("select codigo_empresa from orvex_fis.empresa"));
    open.Open();
    host->conn->close();
    EXPECT_THROW(open.Next(), DatabaseError);
    Query q(QStringLiteral("Data_Base"));
    q.SQL().Add(QStringLiteral("select 1 from dual"));
    try {
        q.Open();
        FAIL();
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("ORA-03114: not connected to ORACLE"));
    }
}

// A query that keeps its last rows reads them back, after moving back, as
// the statement gave them; the same walk on a query that keeps none is the
// reference.
TEST_P(OracleSemantics, KeptRowsReadBackAsTheStatementGaveThem)
{
    for (int i = 1; i <= 8; ++i) {
        Query ins(QStringLiteral("Data_Base"));
        ins.SQL().Add(QStringLiteral("insert into orvex.clausula_in (chave, numero, data, caracter) "
                                     "values (77, :n, :d, :c)"));
        ins.ParamByName(QStringLiteral("n")).setAsFloat(i * 1.5);
        if (i % 3)
            ins.ParamByName(QStringLiteral("d")).setAsDateTime(45000 + i + 0.25);
        else
            ins.ParamByName(QStringLiteral("d")).Clear();
        if (i % 4)
            ins.ParamByName(QStringLiteral("c")).setAsString(QStringLiteral("Ávila %1").arg(i));
        else
            ins.ParamByName(QStringLiteral("c")).Clear();
        ins.ExecSQL();
    }
    const QString sql =
        QStringLiteral("select numero, data, caracter from orvex.clausula_in where chave = 77 order by numero");
    Query plain(QStringLiteral("Data_Base")), kept(QStringLiteral("Data_Base"));
    plain.SQL().Add(sql);
    kept.SQL().Add(sql);
    kept.SetKeptRows(3);
    plain.Open();
    kept.Open();
    auto row = [](Query& q) {
        QString text = QStringLiteral("%1 eof %2 bof %3:").arg(q.RecNo()).arg(q.Eof()).arg(q.Bof());
        for (int f = 0; f < q.FieldCount(); ++f)
            text += QLatin1Char(' ') + (q.Fields(f).IsNull() ? QStringLiteral("<null>") : q.Fields(f).AsString())
                + QLatin1Char('/') + q.Fields(f).DisplayText() + QLatin1Char('/') + q.Fields(f).AsValue().toString();
        return text;
    };
    // A record number to go to, or Next (0), Prior (-1), First (-2), Last (-3).
    const int walk[] = {0, 0, 0, 0, 3, 0, -1, 4, 2, -3, -1, -1, 0, 0, 0, 12, -2, 0, 5, -1};
    int step = 0;
    for (const int move : walk) {
        for (Query* q : {&plain, &kept}) {
            if (move > 0)
                q->setRecNo(move);
            else if (move == 0)
                q->Next();
            else if (move == -1)
                q->Prior();
            else if (move == -2)
                q->First();
            else
                q->Last();
        }
        EXPECT_EQ(row(kept), row(plain)) << "step " << step++;
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, OracleSemantics, ::testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         BackendTestName);
INSTANTIATE_TEST_SUITE_P(Engine, SqliteGuards, ::testing::Values(Backend::SQLite), BackendTestName);

} // namespace
