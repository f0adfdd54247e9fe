// The lookup dialogs' statement pieces: predicates, the WHERE and ORDER BY
// lines between the markers, and the single-match count on a query.

#include "lookup/Pesquisa.h"
#include "platform/db/Connection.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/db/sqlite/SqliteEngine.h"

#include <gtest/gtest.h>

using namespace orvex;
using namespace orvex::lookup;

namespace {

// Tests the statement pieces from the inside out, without a dialog. Predicado turns an operator
// and a value into the right side of a condition, and WhereLine puts the column before it and
// applies the case option. PlaceWhereLine and PlaceOrderBy then set such lines into a wrapped
// statement, replacing what an earlier call put there. CountUpToTwo is the one piece that needs
// rows, so it runs on an SQLite database in memory.
TEST(Predicado, EachOperatorWithTheValueTrimmedAndQuotesDoubled)
{
    struct Case {
        const char* op;
        const char* value;
        const char* expected;
    };
    // Each result ends with a blank. In the d'avila case the outer blanks go first, then the quote
    // is doubled, then the percent signs are added, so they enclose the trimmed text.
    const Case cases[] = {
        {"Iniciado", "abc", "LIKE 'abc%' "},
        {"Finalizado", "abc", "LIKE '%abc' "},
        {"Contendo", "abc", "LIKE '%abc%' "},
        {"=", "abc", "= 'abc' "},
        {"<", "10", "< '10' "},
        {"<=", "10", "<= '10' "},
        {">", "10", "> '10' "},
        {">=", "10", ">= '10' "},
        {"<>", "x", "<> 'x' "},
        {"Contendo", "  d'avila  ", "LIKE '%d''avila%' "},
        {"=", "'; drop table x --", "= '''; drop table x --' "},
        {"Contendo", "", "LIKE '%%' "},
        {"contendo", "a", "contendo 'a' "}, // only the exact entries are patterns
    };
    for (const Case& c : cases)
        EXPECT_EQ(Predicado(QString::fromUtf8(c.op), QString::fromUtf8(c.value)).toStdString(), c.expected)
            << c.op << " " << c.value;
    EXPECT_EQ(Operadores().size(), 9);
    // Positions count from 0, so Contendo is the third entry.
    EXPECT_EQ(Operadores().indexOf(QStringLiteral("Contendo")), 2);
}

// The case option has to act on both sides alike: Maiusculas pairs Upper on the column with ABC,
// Minusculas pairs Lower with ávila, accent included, and Identico leaves both as given. A double
// quote inside a column name is doubled.
TEST(WhereLine, CaseOptionsShapeValueAndColumn)
{
    EXPECT_EQ(WhereLine(QStringLiteral("Nome Fantasia"), QStringLiteral("Contendo"), QStringLiteral("abc"),
                        TCaixa::Maiusculas),
              QStringLiteral("WHERE Upper(\"Nome Fantasia\") LIKE '%ABC%' "));
    EXPECT_EQ(WhereLine(QStringLiteral("NOME"), QStringLiteral("="), QStringLiteral("ÁvIla"), TCaixa::Minusculas),
              QStringLiteral("WHERE Lower(\"NOME\") = 'ávila' "));
    EXPECT_EQ(WhereLine(QStringLiteral("NOME"), QStringLiteral("Iniciado"), QStringLiteral("Ab"), TCaixa::Identico),
              QStringLiteral("WHERE \"NOME\" LIKE 'Ab%' "));
    EXPECT_EQ(WhereLine(QStringLiteral("a\"b"), QStringLiteral("="), QStringLiteral("1"), TCaixa::Identico),
              QStringLiteral("WHERE \"a\"\"b\" = '1' "));
}

// Builds the five-line form the Place functions work on: the caller's statement at index 1, the
// markers at 3 and 4.
db::SqlLines Wrapped(const QString& sql)
{
    db::SqlLines lines;
    lines.Add(QStringLiteral("SELECT * FROM ("));
    lines.Add(sql);
    lines.Add(QStringLiteral(")"));
    lines.Add(WhereMarker);
    lines.Add(OrderByMarker);
    return lines;
}

TEST(StatementLines, SearchesAndSortsKeepTheirPlaces)
{
    db::SqlLines sql = Wrapped(QStringLiteral("select a, b from t order by b"));
    PlaceWhereLine(sql, QStringLiteral("WHERE 1"));
    PlaceOrderBy(sql, QStringLiteral("B"));
    PlaceWhereLine(sql, QStringLiteral("WHERE 2"));
    // Sorting again replaces ORDER BY "B", and the repeated call below leaves a single line. The
    // inner order by b is the caller's and stays.
    PlaceOrderBy(sql, QStringLiteral("A"));
    PlaceOrderBy(sql, QStringLiteral("A"));
    EXPECT_EQ(sql.lines(),
              (QStringList{QStringLiteral("SELECT * FROM ("), QStringLiteral("select a, b from t order by b"),
                           QStringLiteral(")"), WhereMarker, QStringLiteral("WHERE 2"), OrderByMarker,
                           QStringLiteral("ORDER BY \"A\"")}));

    // A caller's statement that mentions a marker: the last line counts.
    db::SqlLines tricky = Wrapped(QStringLiteral("select 1 x from t /* Clausula WHERE */ /* Clausula ORDER BY */"));
    PlaceWhereLine(tricky, QStringLiteral("WHERE 3"));
    PlaceOrderBy(tricky, QStringLiteral("X"));
    // Five wrapped lines plus one condition and one order make 7; the condition moves the second
    // marker to index 5 and the order to 6.
    EXPECT_EQ(tricky.Count(), 7);
    EXPECT_EQ(tricky[1], QStringLiteral("select 1 x from t /* Clausula WHERE */ /* Clausula ORDER BY */"));
    EXPECT_EQ(tricky[4], QStringLiteral("WHERE 3"));
    EXPECT_EQ(tricky[6], QStringLiteral("ORDER BY \"X\""));
}

TEST(CountUpToTwo, StopsAtTheSecondRow)
{
    auto conn = orvex::db::sqlite::Open(QStringLiteral(":memory:"));
    conn->executeScript(QStringLiteral("create table t (n number)"));
    db::Database database(QStringLiteral("Data_Base"));
    database.SetHandle(conn.get());
    // At the top of each pass the table holds the numbers 1 to rows, so the pass with 3 rows shows
    // the count stopping at 2.
    for (int rows = 0; rows <= 3; ++rows) {
        db::Query q(QStringLiteral("Data_Base"));
        q.SQL().Add(QStringLiteral("select n from t order by n"));
        q.Open();
        const int count = CountUpToTwo(q);
        EXPECT_EQ(count, std::min(rows, 2)) << rows;
        if (rows >= 1) {
            // Back on the first row, or the only row still current.
            EXPECT_EQ(q.Fields(0).AsInteger(), 1) << rows;
        }
        // Inserted after the checks, so that the next pass finds one row more.
        conn->execute(QStringLiteral("insert into t values (%1)").arg(rows + 1));
    }
}

} // namespace
