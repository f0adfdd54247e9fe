// The server's semantics that the library relies on, checked through
// queries: functions, text and NULL rules, number masks, date comparison,
// and the server-style errors.

#include "MiniHost.h"

#include "platform/db/DateTime.h"
#include "platform/db/Error.h"
#include "platform/db/Query.h"

#include <QDateTime>
#include <gtest/gtest.h>

using namespace orvex::db;
using namespace orvex::db::test;

namespace {

class OracleSemantics : public ::testing::Test {
protected:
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
    MiniHostSession host;
};

TEST_F(OracleSemantics, FunctionsAndOperatorsGiveTheServersResults)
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
        {"to_char(1.5)", "1.5"},
        {"to_char(0.25)", ".25"},
        {"to_char('abc')", "abc"},
        {"to_char(to_date('05/03/2024','dd/mm/yyyy'),'dd/mm/yyyy')", "05/03/2024"},
        {"to_char(to_date('05/03/2024 14:07:09','dd/mm/yyyy hh24:mi:ss'),'yyyy/mm/dd hh24:mi:ss')", "2024/03/05 14:07:09"},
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
        // substr: start 0 is 1, a negative start counts from the end
        {"substr('abcdef', 0, 2)", "ab"},
        {"substr('abcdef', 2)", "bcdef"},
        {"substr('abcdef', -2)", "ef"},
        {"substr('abcdef', -3, 2)", "de"},
        {"substr('abc', 5)", "<null>"},
        {"substr('abc', 1, 0)", "<null>"},
        {"substr('ação', 2, 2)", "çã"},
        // decode: NULL matches NULL; number and text compare as numbers
        {"decode(null, null, 'n', 'x')", "n"},
        {"decode(2, 1, 'um', 2, 'dois', 'outro')", "dois"},
        {"decode(3, 1, 'um', 2, 'dois')", "<null>"},
        {"decode('1', 1, 'sim', 'nao')", "sim"},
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

TEST_F(OracleSemantics, DateRangesCompareLikeTheServersDates)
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

TEST_F(OracleSemantics, FailuresRaiseServerStyleErrors)
{
    const struct {
        const char* sql;
        const char* prefix;
    } cases[] = {
        {"select * from orvex.nao_existe", "ORA-00942: table or view does not exist"},
        {"select nada from dual", "ORA-00904: \"NADA\": invalid identifier"},
        {"select funcao_nenhuma(1) from dual", "ORA-00904: \"FUNCAO_NENHUMA\": invalid identifier"},
        {"selec 1 from dual", "ORA-00900: invalid SQL statement (near \"SELEC\": syntax error)"},
        {"select 'abc from dual", "ORA-01756: quoted string not properly terminated"},
        {"select 1 from dual; delete orvex.clausula_in", "ORA-00911: invalid character"},
        {"select to_number('12x') from dual", "ORA-01722: invalid number"},
        {"select (1 from dual", "ORA-00907: missing right parenthesis"},
        {"select to_char(1, 'XX9') from dual", "ORA-01481: invalid number format model"},
        {"insert into orvex_fis.empresa (codigo_empresa) values (1)", "ORA-00001: unique constraint violated"},
        {"BEGIN ORVEX.PKG_NENHUM.FAZ; END;", "ORA-00904: \"ORVEX__PKG_NENHUM__FAZ\": invalid identifier"},
        {"BEGIN ORVEX.SET_NLS_PARAMETERS", "ORA-06550"},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(errorOf(QString::fromUtf8(c.sql)).startsWith(QString::fromUtf8(c.prefix)))
            << c.sql << " gave " << errorOf(QString::fromUtf8(c.sql)).toStdString();
}

TEST_F(OracleSemantics, ParameterMistakesAreClearErrors)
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
    // Clear() binds NULL: a valid statement without rows.
    q.ParamByName(QStringLiteral("EMPRESA")).Clear();
    q.Open();
    EXPECT_TRUE(q.IsEmpty());
}

TEST_F(OracleSemantics, AClosedConnectionSaysSo)
{
    Query open(QStringLiteral("Data_Base"));
    open.SQL().Add(QStringLiteral("select codigo_empresa from orvex_fis.empresa"));
    open.Open();
    host.conn->close();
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

} // namespace
