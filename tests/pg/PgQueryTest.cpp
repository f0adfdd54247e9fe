// The engine's Query on PostgreSQL as on SQLite: one table of statements,
// run through the engine on both, with the same expected rows (field names,
// display texts, nulls), parameters, Exec counts, blocks and errors.

#include "PgCluster.h"

#include "platform/db/Connection.h"
#include "platform/db/Database.h"
#include "platform/db/DateTime.h"
#include "platform/db/Error.h"
#include "platform/db/Query.h"
#include "platform/db/Translator.h"
#include "platform/db/postgresql/PostgresEngine.h"
#include "platform/db/sqlite/SqliteEngine.h"

#include <QDate>
#include <QDateTime>

#include <gtest/gtest.h>

#include <functional>

namespace {

using orvex::db::Connection;
using orvex::db::Database;
using orvex::db::DatabaseError;
using orvex::db::Query;

// The same table on both engines, each in its own types.
const char* const sqliteSchema =
    "CREATE TABLE itens (codigo INTEGER PRIMARY KEY, nome VARCHAR(30), valor NUMBER(12,2), quando DATE);"
    "INSERT INTO itens VALUES (1, 'Ação', 10.5, '2024-05-01 00:00:00');"
    "INSERT INTO itens VALUES (2, 'bola', NULL, '2024-05-31 13:45:00');"
    "INSERT INTO itens VALUES (3, 'Bola', 1234.25, NULL);"
    "INSERT INTO itens VALUES (4, NULL, 0, '2023-12-31 00:00:00');";
// It is a std::string, unlike the SQLite script, so that SetUp can append the dialect script to it
// with +. Both scripts must insert the same four rows, since every test expects one result from
// the two engines.
const std::string pgSchema =
    "CREATE TABLE itens (codigo integer PRIMARY KEY, nome varchar(30), valor numeric(12,2), quando timestamp(0));"
    "INSERT INTO itens VALUES (1, 'Ação', 10.5, '2024-05-01 00:00:00');"
    "INSERT INTO itens VALUES (2, 'bola', NULL, '2024-05-31 13:45:00');"
    "INSERT INTO itens VALUES (3, 'Bola', 1234.25, NULL);"
    "INSERT INTO itens VALUES (4, NULL, 0, '2023-12-31 00:00:00');";

// Midnight of the given day as the engine's date number, the form that setAsDate takes and
// AsDateTime returns.
double day(int y, int m, int d) { return orvex::db::DateTimeFromQDateTime(QDateTime(QDate(y, m, d), QTime(0, 0))); }

// Every row as "NAME=text|NAME=text", a null as NAME=<null>.
QStringList rows(Query& q)
{
    // Reading starts at the query's current row and ends at Eof, so a caller that wants the rows
    // again must call First before it.
    QStringList out;
    for (; !q.Eof(); q.Next()) {
        QStringList cells;
        for (int i = 0; i < q.FieldCount(); ++i) {
            const auto& f = q.Fields(i);
            // A null gets its own mark, which keeps it apart from a field whose display text is
            // empty.
            cells << f.FieldName() + QLatin1Char('=') + (f.IsNull() ? QStringLiteral("<null>") : f.DisplayText());
        }
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

// Gives each test a fresh table on both engines, reached by alias name: a Query built with the
// alias runs on the connection that SetUp attached to the Database of that name.
class BothEngines : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_sqlite = orvex::db::sqlite::Open(QStringLiteral(":memory:"));
        m_sqlite->executeScript(QString::fromUtf8(sqliteSchema));
        // The PostgreSQL connection is kept as a member because m_pg works on its raw handle for
        // the whole test.
        m_pgConn = std::make_unique<orvex::test::PgConnection>(m_pgDb.connect());
        orvex::test::pgExec(m_pgConn->get(), pgSchema + orvex::test::pgDialectScript());
        m_pg = orvex::db::pg::Adopt(m_pgConn->get());
        m_sqliteDb.SetHandle(m_sqlite.get());
        m_pgDbAlias.SetHandle(m_pg.get());
    }
    void TearDown() override
    {
        // The aliases hold plain pointers, so they are cleared before the connections behind them
        // go. m_sqlite can then be left to its destructor.
        m_sqliteDb.SetHandle(nullptr);
        m_pgDbAlias.SetHandle(nullptr);
        // Released while m_pgConn is still open, as it was built on that connection's handle.
        m_pg.reset();
    }
    // Runs body on each engine's alias.
    void onBoth(const std::function<void(const QString& alias)>& body)
    {
        // These names must match the two Database members below. An ASSERT inside body returns
        // only from body, so the second engine still runs after a fatal failure on the first.
        for (const QString& alias : {QStringLiteral("QrySqlite"), QStringLiteral("QryPg")}) {
            SCOPED_TRACE(alias.toStdString());
            body(alias);
        }
    }

    // Members are destroyed in reverse order, so the order here matters: the engine goes before
    // the connection it uses, and the connection before the test database.
    orvex::test::PgTestDatabase m_pgDb;
    std::unique_ptr<orvex::test::PgConnection> m_pgConn;
    std::unique_ptr<Connection> m_sqlite;
    std::unique_ptr<Connection> m_pg;
    Database m_sqliteDb{QStringLiteral("QrySqlite")};
    Database m_pgDbAlias{QStringLiteral("QryPg")};
};

TEST_F(BothEngines, StatementsGiveTheSameRows)
{
    // A null params means that the statement takes no parameters. The expected rows are in the
    // form that rows() writes, with field names in capitals and a decimal comma.
    const struct {
        const char* sql;
        std::function<void(Query&)> params;
        QStringList expected;
    } cases[] = {
        {"select codigo, nome, valor from itens order by codigo",
         nullptr,
         {"CODIGO=1|NOME=Ação|VALOR=10,5", "CODIGO=2|NOME=bola|VALOR=<null>", "CODIGO=3|NOME=Bola|VALOR=1234,25",
          "CODIGO=4|NOME=<null>|VALOR=0"}},
        // LIKE tells capitals from small letters on both.
        {"select codigo from itens where nome like :n and codigo >= :c order by codigo",
         [](Query& q) {
             // Of 'bola' and 'Bola' only the first matches, so row 3 stays out although its codigo
             // passes the second condition.
             q.ParamByName(QStringLiteral("n")).setAsString(QStringLiteral("bo%"));
             q.ParamByName(QStringLiteral("c")).setAsInteger(1);
         },
         {"CODIGO=2"}},
        // One name used twice takes one value; an empty text is NULL.
        {"select codigo from itens where valor > :v or codigo = :k or nome = :vazio or valor < :v - 1000 order by "
         "codigo",
         [](Query& q) {
             // With v = 1000.5, row 3 passes the first condition (1234.25 > 1000.5) and row 4 the
             // last (0 < 0.5). Row 1, with 10.5, passes neither.
             q.ParamByName(QStringLiteral("v")).setAsFloat(1000.5);
             q.ParamByName(QStringLiteral("k")).setAsFloat(4);
             // Comparing nome with NULL is not true even where nome is NULL, so this condition
             // adds no row; row 4 comes in through the others.
             q.ParamByName(QStringLiteral("vazio")).setAsString(QString());
         },
         {"CODIGO=3", "CODIGO=4"}},
        {"select codigo, quando from itens where quando >= :d order by quando desc",
         [](Query& q) { q.ParamByName(QStringLiteral("d")).setAsDate(day(2024, 5, 1)); },
         {"CODIGO=2|QUANDO=31/05/2024 13:45:00", "CODIGO=1|QUANDO=01/05/2024"}},
        {"select count(*) total, max(codigo) maior from itens where valor is not null", nullptr, {"TOTAL=3|MAIOR=4"}},
        {"select codigo from itens where 1 = 0", nullptr, {}},
        // The server's dialect: NVL, || over NULLs, sysdate, dual, accents.
        {"select nvl(nome, 'sem nome') nome, upper(nome) alto from itens where codigo in (1, 4) order by codigo",
         nullptr,
         {"NOME=Ação|ALTO=AÇÃO", "NOME=sem nome|ALTO=<null>"}},
        {"select 'a' || null || 'b' ab, null || '' nada from dual where sysdate > :d",
         [](Query& q) { q.ParamByName(QStringLiteral("d")).setAsDate(day(2020, 1, 1)); },
         {"AB=ab|NADA=<null>"}},
        // Parameters joined, in capitals and searched, numbers as the server writes them.
        {"select :t || '-' || :n || '-' || upper(:t) x, substr(:t, -1) y from dual where :t like 'a%' and :n like '%5'",
         [](Query& q) {
             // The value feeds four places in the statement, the WHERE clause included. substr
             // with -1 takes the last letter, so Y is 'o'.
             q.ParamByName(QStringLiteral("t")).setAsString(QStringLiteral("ação"));
             // 0.5 becomes the text '.5', without a leading zero, both in the joined result and
             // where LIKE '%5' searches it.
             q.ParamByName(QStringLiteral("n")).setAsFloat(0.5);
         },
         {"X=ação-.5-AÇÃO|Y=o"}},
    };
    for (const auto& c : cases) {
        onBoth([&](const QString& alias) {
            Query q(alias);
            q.SQL().Add(QString::fromUtf8(c.sql));
            if (c.params)
                c.params(q);
            q.Open();
            // The rows are joined into one text so that a failure prints both lists whole; a case
            // without rows compares two empty texts.
            EXPECT_EQ(rows(q).join(QLatin1Char('\n')).toStdString(), c.expected.join(QLatin1Char('\n')).toStdString())
                << c.sql;
            // Back to the first row, counted, re-read: the same again.
            q.First();
            // RecordCount must leave the query on its first row: rows() reads on from the current
            // position, so a moved cursor would make the next count fall short.
            EXPECT_EQ(q.RecordCount(), c.expected.size()) << c.sql;
            EXPECT_EQ(rows(q).size(), c.expected.size()) << c.sql;
        });
    }
}

TEST_F(BothEngines, FieldsReadTheSameTypedValues)
{
    onBoth([&](const QString& alias) {
        Query q(alias);
        q.SQL().Add(QStringLiteral("select codigo, nome, valor, quando from itens where codigo = :c"));
        q.ParamByName(QStringLiteral("c")).setAsInteger(1);
        q.Open();
        // Fields are looked up here in small letters and in capitals, and both spellings must find
        // the field.
        EXPECT_EQ(q.FieldByName(QStringLiteral("codigo")).AsInteger(), 1);
        EXPECT_EQ(q.FieldByName(QStringLiteral("NOME")).AsString(), QStringLiteral("Ação"));
        EXPECT_DOUBLE_EQ(q.FieldByName(QStringLiteral("valor")).AsFloat(), 10.5);
        EXPECT_DOUBLE_EQ(q.FieldByName(QStringLiteral("quando")).AsDateTime(), day(2024, 5, 1));
        EXPECT_EQ(q.FieldByName(QStringLiteral("quando")).DataType(), orvex::db::FieldType::DateTime);
        // The format changes only the display text: 10.5 is padded to two decimals and shown with
        // a decimal comma.
        q.FieldByName(QStringLiteral("valor")).setDisplayFormat(QStringLiteral("#,##0.00"));
        EXPECT_EQ(q.FieldByName(QStringLiteral("valor")).DisplayText(), QStringLiteral("10,50"));
        // At Eof the last record stays current.
        q.Next();
        EXPECT_TRUE(q.Eof());
        EXPECT_EQ(q.FieldByName(QStringLiteral("codigo")).AsInteger(), 1);
    });
}

TEST_F(BothEngines, ExecCountsRowsAndABlockFailsAsOne)
{
    onBoth([&](const QString& alias) {
        Query ins(alias);
        ins.SQL().Add(QStringLiteral("insert into itens (codigo, nome, valor) values (:c, :n, :v)"));
        ins.ParamByName(QStringLiteral("c")).setAsInteger(10);
        ins.ParamByName(QStringLiteral("n")).setAsString(QStringLiteral("dez"));
        ins.ParamByName(QStringLiteral("v")).setAsFloat(0.25);
        ins.ExecSQL();
        EXPECT_EQ(ins.RowsAffected(), 1);

        Query upd(alias);
        upd.SQL().Add(QStringLiteral("update itens set valor = valor + 1 where valor is not null"));
        upd.ExecSQL();
        // Rows 1, 3 and 4 and the new row 10 have a valor; row 2 is null and is not counted.
        EXPECT_EQ(upd.RowsAffected(), 4);

        // The second insert breaks the key: the first is undone with it.
        Query block(alias);
        // Code 20 is free and code 10 was inserted above, so the block fails only after its first
        // insert has worked.
        block.SQL().setText(QStringLiteral("begin\n insert into itens (codigo) values (20);\n"
                                           " insert into itens (codigo) values (10);\nend;"));
        try {
            block.ExecSQL();
            ADD_FAILURE() << "a duplicate key was accepted";
        } catch (const DatabaseError& e) {
            EXPECT_TRUE(e.message().startsWith(QLatin1String("ORA-00001"))) << e.message().toStdString();
        }
        Query count(alias);
        count.SQL().Add(QStringLiteral("select count(*) n from itens where codigo in (10, 20)"));
        count.Open();
        // The one row is code 10 from the earlier insert. Two would mean that 20 outlived the
        // failed block, none that the block's undoing took the earlier insert with it.
        EXPECT_EQ(count.Fields(0).AsInteger(), 1);
        count.Close();

        Query del(alias);
        del.SQL().Add(QStringLiteral("delete from itens where codigo = :c"));
        del.ParamByName(QStringLiteral("c")).setAsInteger(10);
        del.ExecSQL();
        EXPECT_EQ(del.RowsAffected(), 1);
    });
}

TEST_F(BothEngines, ErrorsCarryTheSameServerTexts)
{
    // A table that does not exist, a column that does not exist, and a parameter that is never
    // given a value.
    const struct {
        const char* sql;
        const char* code;
    } cases[] = {
        {"select * from nao_existe", "ORA-00942"},
        {"select coluna_nenhuma from itens", "ORA-00904"},
        {"select codigo from itens where codigo = :falta", "ORA-01008"},
    };
    for (const auto& c : cases) {
        onBoth([&](const QString& alias) {
            Query q(alias);
            q.SQL().Add(QString::fromUtf8(c.sql));
            try {
                q.Open();
                ADD_FAILURE() << c.sql << " opened";
            } catch (const DatabaseError& e) {
                // Only the code at the start of the message is compared; the full text is printed
                // if it differs.
                EXPECT_TRUE(e.message().startsWith(QLatin1String(c.code)))
                    << c.sql << ": " << e.message().toStdString();
            }
            // A failed Open must leave the query closed.
            EXPECT_FALSE(q.Active());
        });
    }
}

// What the translation for PostgreSQL writes; a role's password never in it.
TEST(PostgresTranslation, SlotsNamesAndOperatorsOutsideLiterals)
{
    orvex::db::Dialect dialect;
    dialect.schemas << QStringLiteral("orvex");
    const auto pg = [&](const char* oracle) {
        return orvex::db::TranslateOracle(QString::fromUtf8(oracle), dialect, orvex::db::PostgresEngine);
    };
    // Each use of a parameter takes its own slot, so :a, :b and :a again reach $3. A package's
    // view becomes one name joined by two underscores, and text inside quotes stays as written.
    const struct {
        const char* oracle;
        const char* contains;
    } cases[] = {
        {"select x from orvex.pkg_orvex.dados where a = :a and b = :b and c = :a", "$3"},
        {"select x from orvex.pkg_orvex.dados where a = :a", "orvex.pkg_orvex__dados"},
        {"select '? orvex__t dual' || :a from dual", "'? orvex__t dual'"},
        {"select a || b from t", "nullif(concat("},
        {"select sysdate from dual", "localtimestamp(0)"},
    };
    for (const auto& c : cases) {
        const QString text = pg(c.oracle).text();
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.contains))) << c.oracle << " -> " << text.toStdString();
        // A question mark may remain only in the case whose literal begins with one; elsewhere it
        // would be a slot left unnumbered.
        EXPECT_FALSE(text.contains(QLatin1Char('?')) && !text.contains(QLatin1String("'?"))) << text.toStdString();
    }
    // The FROM dual clause is dropped altogether, not renamed.
    EXPECT_FALSE(pg("select 1 from dual").text().contains(QLatin1String("dual"), Qt::CaseInsensitive));
    const orvex::db::Translation role = pg("SET ROLE orvex_user IDENTIFIED BY segredo");
    // Fatal on purpose, because the lines below read the first statement.
    ASSERT_EQ(role.statements.size(), 1u);
    EXPECT_EQ(role.statements[0].sql.toStdString(), "SELECT orvex.set_role('orvex_user', $1)");
    EXPECT_FALSE(role.text().contains(QLatin1String("segredo")));
    // The password travels as the value bound to $1, apart from the SQL text.
    EXPECT_EQ(role.statements[0].boundTexts, QStringList{QStringLiteral("segredo")});
}

// Two queries read rows on one PostgreSQL connection at once, as on SQLite.
TEST_F(BothEngines, TwoOpenQueriesReadInTurn)
{
    onBoth([&](const QString& alias) {
        // Both queries share the alias's single connection, so opening b must not disturb the rows
        // that a has yet to read.
        Query a(alias), b(alias);
        a.SQL().Add(QStringLiteral("select codigo from itens order by codigo"));
        b.SQL().Add(QStringLiteral("select codigo from itens order by codigo desc"));
        a.Open();
        b.Open();
        QStringList seen;
        while (!a.Eof() || !b.Eof()) {
            if (!a.Eof()) {
                seen << a.Fields(0).AsString();
                a.Next();
            }
            if (!b.Eof()) {
                seen << b.Fields(0).AsString();
                b.Next();
            }
        }
        // One row is taken from each in turn: a counts up 1, 2, 3, 4 while b counts down 4, 3, 2,
        // 1.
        EXPECT_EQ(seen.join(QLatin1Char(',')), QStringLiteral("1,4,2,3,3,2,4,1"));
    });
}

} // namespace
