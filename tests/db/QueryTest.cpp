// Queries on an in-memory database: named parameters, fields, navigation
// (with rows kept for moving back), the database component's own login and
// the adoption of a host handle.

#include "platform/db/Query.h"
#include "platform/db/Connection.h"
#include "platform/db/Database.h"
#include "platform/db/Error.h"
#include "platform/db/sqlite/SqliteEngine.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstring>

using namespace orvex::db;

namespace {

// Runs queries against a small SQLite database and checks parameters, fields, navigation and how
// often a statement really starts. SetUp opens the connection, fills one table and hands the
// connection to a Database; a Query then reaches it by the name "Data_Base" alone, so the Database
// has to exist before a query opens. The last two tests also hook SQLite's statement trace, so
// that a needless second run fails the test even when the rows read are right.
class QueryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each test gets a new ":memory:" database, which is why two tests can both create a table
        // named item.
        conn = orvex::db::sqlite::Open(QStringLiteral(":memory:"));
        // The table is created as orvex_fis__empresa while the tests select from
        // ORVEX_FIS.EMPRESA; the name registered here is the part before the dot.
        conn->registerSchema(QStringLiteral("ORVEX_FIS"));
        conn->executeScript(QStringLiteral(
            "CREATE TABLE orvex_fis__empresa (codigo_empresa NUMBER(5) PRIMARY KEY, razao_social VARCHAR2(60), "
            "data_cadastro DATE)"));
        conn->execute(
            QStringLiteral("INSERT INTO orvex_fis__empresa VALUES (1, 'Frigorífico Ávila', '2024-01-31 00:00:00')"));
        conn->execute(
            QStringLiteral("INSERT INTO orvex_fis__empresa VALUES (2, 'Carnes do Sul', '2024-02-01 10:30:00')"));
        // The row with NULLs has the highest code, so it comes third when ordered by code.
        conn->execute(QStringLiteral("INSERT INTO orvex_fis__empresa VALUES (150, NULL, NULL)"));
        db = std::make_unique<Database>(QStringLiteral("Data_Base"));
        // Only a raw pointer is handed over: the fixture keeps ownership of the connection.
        db->SetHandle(conn.get());
    }
    void TearDown() override
    {
        // The Database goes first because it was given a pointer to the connection destroyed on
        // the next line.
        db.reset();
        conn.reset();
    }
    std::unique_ptr<Connection> conn;
    std::unique_ptr<Database> db;
};

TEST_F(QueryTest, NamedParametersBindEveryOccurrenceWithoutRegardToCase)
{
    Query q(QStringLiteral("Data_Base"));
    q.SQL().Add(QStringLiteral("select RAZAO_SOCIAL NOME from ORVEX_FIS.EMPRESA"));
    // One parameter is written twice in different case. With 2 bound, the condition is code 2 or
    // code 1002, so only the second row matches and a single Next reaches the end.
    q.SQL().Add(QStringLiteral(" WHERE Codigo_Empresa = :empresa or codigo_empresa = :EMPRESA + 1000"));
    ASSERT_EQ(q.Params().Count(), 1);
    q.ParamByName(QStringLiteral("Empresa")).setAsFloat(2);
    q.Open();
    ASSERT_FALSE(q.Eof());
    EXPECT_EQ(q.FieldByName(QStringLiteral("nome")).AsString(), QStringLiteral("Carnes do Sul"));
    // The alias keeps its upper case in FieldName, although the lookup by "nome" above finds it
    // too.
    EXPECT_EQ(q.Fields(0).FieldName(), QStringLiteral("NOME"));
    q.Next();
    EXPECT_TRUE(q.Eof());
}

TEST_F(QueryTest, FieldsReadByTypeAndRowsByNavigation)
{
    Query q(QStringLiteral("Data_Base"));
    q.SQL().Add(QStringLiteral("select codigo_empresa, razao_social, data_cadastro from orvex_fis.empresa order by 1"));
    q.Open();
    EXPECT_EQ(q.FieldCount(), 3);
    // A NUMBER(5) column reports Float even though it holds whole numbers; AsInteger below still
    // reads it as 1.
    EXPECT_EQ(q.FieldByName(QStringLiteral("CODIGO_EMPRESA")).DataType(), FieldType::Float);
    EXPECT_EQ(q.FieldByName(QStringLiteral("data_cadastro")).DataType(), FieldType::DateTime);
    EXPECT_EQ(q.FieldByName(QStringLiteral("codigo_empresa")).AsInteger(), 1);
    // Dates are day counts from 1899-12-30 with the time as the fraction, so midnight on
    // 2024-01-31 is exactly 45322.0.
    EXPECT_DOUBLE_EQ(q.FieldByName(QStringLiteral("data_cadastro")).AsDateTime(), 45322.0);
    // The count is the full 3 while the query still stands on its first row.
    EXPECT_EQ(q.RecordCount(), 3);
    q.Next();
    q.Next();
    EXPECT_EQ(q.RecNo(), 3);
    EXPECT_TRUE(q.FieldByName(QStringLiteral("razao_social")).IsNull());
    q.First();
    EXPECT_EQ(q.FieldByName(QStringLiteral("razao_social")).AsString(), QStringLiteral("Frigorífico Ávila"));
    // For an unknown name FindField returns null, while FieldByName throws, so only the first
    // needs its result checked.
    EXPECT_EQ(q.FindField(QStringLiteral("nada")), nullptr);
    EXPECT_THROW(q.FieldByName(QStringLiteral("nada")), DatabaseError);
}

} // namespace

// Runs of the statement on the table aliased k (each run from its first
// row), as the connection starts them.
static int* g_runs = nullptr;
// SQLite calls this when a statement starts; for SQLITE_TRACE_STMT the last argument is the SQL
// text.
static int countRun(unsigned, void*, void*, void* text)
{
    // strstr minds case and the tests write "item k" in lower case, so the count relies on the
    // text reaching SQLite in upper case. The reference query uses the alias p and is not counted.
    if (g_runs && std::strstr(static_cast<const char*>(text), "ITEM K"))
        ++*g_runs;
    return 0;
}

// Counts the runs into runs while it lives.
struct CountingRuns {
    CountingRuns(Connection& c, int& runs)
        : conn(c)
    {
        // The counter is reached through a global, as the hook is registered with a null context,
        // so only one CountingRuns can be in use at a time.
        g_runs = &runs;
        sqlite3_trace_v2(orvex::db::sqlite::Handle(conn), SQLITE_TRACE_STMT, countRun, nullptr);
    }
    ~CountingRuns()
    {
        // The hook is removed before the pointer is cleared, and the connection must still be open
        // here.
        sqlite3_trace_v2(orvex::db::sqlite::Handle(conn), 0, nullptr, nullptr);
        g_runs = nullptr;
    }
    Connection& conn;
};

// A query that keeps its last rows reads them back, after moving back, as
// it read them the first time, and moving back over them runs nothing
// again; the same walk on a query that keeps none is the reference.
TEST_F(QueryTest, KeptRowsReadBackAsReadWithoutRunningAgain)
{
    // Makes 20 rows: nome is NULL on multiples of 5, quando on multiples of 3, and both on 15. Row
    // 7 is 'Ávila 7', 8.75 and 2024-01-08 10:30:00; i % 9 + 1 stays within 1 to 9, so the day
    // always fits after the fixed 0.
    conn->executeScript(
        QStringLiteral("CREATE TABLE item (codigo NUMBER(5), nome VARCHAR2(20), valor NUMBER(9,2), quando DATE);"
                       "INSERT INTO item WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20) "
                       "SELECT i, CASE WHEN i % 5 = 0 THEN NULL ELSE 'Ávila ' || i END, i * 1.25, "
                       "CASE WHEN i % 3 = 0 THEN NULL ELSE '2024-01-0' || (i % 9 + 1) || ' 10:30:00' END FROM n"));
    // The computed column dobro has no declared type of its own, so its type after moving back is
    // compared as well.
    const QString sql =
        QStringLiteral("SELECT codigo, nome, valor, quando, valor * 2 dobro FROM item %1 ORDER BY codigo");
    Query plain(QStringLiteral("Data_Base")), kept(QStringLiteral("Data_Base"));
    plain.SQL().Add(sql.arg(QLatin1Char('p')));
    kept.SQL().Add(sql.arg(QLatin1Char('k')));
    kept.SetKeptRows(5);
    plain.Open();
    int runs = 0;
    // Declared after runs, so the hook is gone before the counter it writes to, and before kept
    // opens, so that opening counts as run 1.
    const CountingRuns counting(*conn, runs);
    kept.Open();
    EXPECT_EQ(runs, 1);

    enum Move { Next, Prior, First, Last, To, Keep };
    struct Step {
        Move move;
        int recNo; // for To; for Keep, the kept query's count
        int runs; // statements the kept query has started so far
    };
    // Going to 8 keeps 4 to 8, so 4 is free but 2 starts run 2. Last leaves 16 to 20 kept, so 17
    // is free and First starts run 3. Keep 0 comes on row 7 with 9 already read: 8 and 9 are still
    // delivered before 10. Keep 5 on row 11 begins keeping there, so going from 13 back to 11 is
    // free and 10 starts run 4.
    const Step walk[] = {
        {Next, 0, 1}, {Next, 0, 1}, {Next, 0, 1},  {Next, 0, 1},  {Next, 0, 1}, {Next, 0, 1}, // on 7
        {To, 3, 1},   {Next, 0, 1}, {Prior, 0, 1}, {To, 7, 1},    {To, 8, 1},   {To, 4, 1}, // 4..8 kept
        {To, 2, 2},   {Next, 0, 2}, {First, 0, 2}, {To, 12, 2},   {To, 9, 2},   {Next, 0, 2},
        {Last, 0, 2}, {Next, 0, 2}, {Prior, 0, 2}, {To, 17, 2},   {Next, 0, 2}, {Next, 0, 2},
        {Next, 0, 2}, {Next, 0, 2}, {To, 30, 2},   {First, 0, 3}, {Next, 0, 3}, {Prior, 0, 3},
        {To, 9, 3},   {To, 7, 3},   {Keep, 0, 3},  {Next, 0, 3},  {Next, 0, 3}, {Next, 0, 3}, // 10, none kept
        {Next, 0, 3}, {Keep, 5, 3}, {Next, 0, 3},  {Next, 0, 3},  {To, 11, 3},  {To, 10, 4},
    };
    auto apply = [&](Query& q, const Step& s) {
        switch (s.move) {
        case Keep:
            // The reference query ignores this step and never keeps rows.
            if (&q == &kept)
                q.SetKeptRows(s.recNo);
            break;
        case Next:
            q.Next();
            break;
        case Prior:
            q.Prior();
            break;
        case First:
            q.First();
            break;
        case Last:
            q.Last();
            break;
        case To:
            q.setRecNo(s.recNo);
            break;
        }
    };
    int n = 0;
    for (const Step& s : walk) {
        SCOPED_TRACE(::testing::Message() << "step " << n++);
        apply(plain, s);
        apply(kept, s);
        EXPECT_EQ(runs, s.runs);
        // Stops the test here, since comparing fields of two different records would only add
        // misleading failures.
        ASSERT_EQ(kept.RecNo(), plain.RecNo());
        EXPECT_EQ(kept.Eof(), plain.Eof());
        EXPECT_EQ(kept.Bof(), plain.Bof());
        for (int f = 0; f < plain.FieldCount(); ++f) {
            EXPECT_EQ(kept.Fields(f).IsNull(), plain.Fields(f).IsNull());
            EXPECT_EQ(kept.Fields(f).DataType(), plain.Fields(f).DataType());
            EXPECT_EQ(kept.Fields(f).AsString().toStdString(), plain.Fields(f).AsString().toStdString());
            EXPECT_EQ(kept.Fields(f).DisplayText().toStdString(), plain.Fields(f).DisplayText().toStdString());
            EXPECT_EQ(kept.Fields(f).AsValue().toString().toStdString(),
                      plain.Fields(f).AsValue().toString().toStdString());
        }
    }

    // A cached edit on a kept row is read there and stays with its record.
    kept.setRecNo(20);
    // Having read on to 20, the query keeps 16 to 20, so 18 is reached by moving back and not by a
    // new run.
    kept.setRecNo(18);
    kept.Fields(1).SetCachedValue(Value::fromString(QStringLiteral("editado")));
    kept.Next();
    EXPECT_EQ(kept.Fields(1).AsString(), QStringLiteral("Ávila 19"));
    kept.setRecNo(18);
    EXPECT_EQ(kept.Fields(1).AsString(), QStringLiteral("editado"));
    // The edit is looked up by record number and field index, here record 18 and field 1.
    EXPECT_EQ(kept.CachedValue(18, 1)->toString(), QStringLiteral("editado"));
    EXPECT_EQ(runs, 4);
}

// A result read several times over (a report, then its exports) runs once
// per opening when all its rows are kept, an empty one too; a new opening
// runs it again.
TEST_F(QueryTest, AllRowsKeptReadAgainFromTheFirstWithoutRunningAgain)
{
    conn->executeScript(QStringLiteral("CREATE TABLE item (codigo NUMBER(5), nome VARCHAR2(20));"
                                       "INSERT INTO item VALUES (1, 'Ávila'), (2, NULL), (3, 'Sul')"));
    int runs = 0;
    const CountingRuns counting(*conn, runs);
    // Each case binds above to :acima: 0 gives all three rows, 2 only the last, 3 none. The NULL
    // name reads as empty text, hence "2 " with its trailing space.
    const struct {
        int above;
        QStringList rows;
    } cases[] = {{0, {QStringLiteral("1 Ávila"), QStringLiteral("2 "), QStringLiteral("3 Sul")}},
                 {2, {QStringLiteral("3 Sul")}},
                 {3, {}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.above);
        Query q(QStringLiteral("Data_Base"));
        q.SQL().Add(QStringLiteral("SELECT codigo, nome FROM item k WHERE codigo > :acima ORDER BY codigo"));
        q.ParamByName(QStringLiteral("acima")).setAsInteger(c.above);
        q.SetKeptRows(Query::AllRows);
        runs = 0;
        q.Open();
        for (int pass = 0; pass < 3; ++pass) {
            QStringList read;
            // First on the first pass follows Open directly and must not start the statement
            // again, nor may it on an empty result.
            for (q.First(); !q.Eof(); q.Next())
                read << q.Fields(0).AsString() + u' ' + q.Fields(1).AsString();
            EXPECT_EQ(read, c.rows) << "pass " << pass;
            EXPECT_EQ(q.IsEmpty(), c.rows.isEmpty());
        }
        EXPECT_EQ(runs, 1);
        q.Close();
        q.Open();
        // Last reads all rows to the end, so First can go back over kept rows and the count stays
        // at the two openings.
        q.Last();
        q.First();
        EXPECT_EQ(runs, 2);
    }
}
