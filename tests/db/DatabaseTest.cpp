// The database component and its queries over their lifetime: own login
// with the after-connect handler, adopting and releasing a host handle,
// closing the open queries, aliases, cached edits, navigation, display.

#include "MiniHost.h"

#include "platform/db/Error.h"
#include "platform/db/Query.h"
#include "platform/db/sqlite/SqliteEngine.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sqlite3.h>

using namespace orvex::db;
using namespace orvex::db::test;

namespace {

// Drives Database and Query on SQLite in the two ways a connection can arrive: by an own login,
// where Open connects, calls the session's preparer and then AfterConnect, or by a host connection
// lent through SetHandle. A Query knows only an alias and looks the Database up when it opens. The
// Database keeps track of its open queries, so that closing it or releasing a handle closes them
// too. The login and handle tests build their own Database, while QueryLife works on the ready
// connection of MiniHostSession under the alias Data_Base.
TEST(DatabaseLogin, OwnLoginFromParametersRunsAfterConnectOnce)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Makes the file and its table beforehand, because a login refuses a file that does not exist.
    // The temporary connection is gone at the end of the statement.
    orvex::db::sqlite::Open(dir.filePath(QStringLiteral("x.db")))
        ->executeScript(QStringLiteral("create table t (n number)"));
    Database db(QStringLiteral("Data_Base"));
    db.setParams(
        {QStringLiteral("USER NAME=ana"), QStringLiteral("SERVER NAME=") + dir.filePath(QStringLiteral("x.db"))});
    int runs = 0;
    db.AfterConnect = [&](Database& d) {
        ++runs;
        // The database must already count as connected here; otherwise the handler's own query
        // would start another login and the handler would run again.
        EXPECT_TRUE(d.Connected());
        Query q(QStringLiteral("Data_Base")); // the handler's statements run on the alias
        q.SQL().Add(QStringLiteral("insert into t values (1)"));
        q.ExecSQL();
    };
    EXPECT_FALSE(db.Connected());
    // A query on an alias that is not connected logs in first.
    Query q(QStringLiteral("data_base"));
    q.SQL().Add(QStringLiteral("select count(*) from t"));
    q.Open();
    // The count of 1 shows the order: this query's Open logs in, the handler inserts its row, and
    // only then does the select run.
    EXPECT_EQ(q.Fields(0).AsInteger(), 1);
    EXPECT_TRUE(db.Connected());
    // Opening a connected database does nothing, so the handler is not run again.
    db.Open();
    EXPECT_EQ(runs, 1);
    // Parameter names are matched without regard to case; the value keeps its own.
    EXPECT_EQ(db.paramValue(QStringLiteral("user name")), QStringLiteral("ana"));
    db.Close();
    EXPECT_FALSE(q.Active());
    EXPECT_FALSE(db.Connected());
}

TEST(DatabaseLogin, FailuresOfTheLoginAndOfAfterConnectReachTheCaller)
{
    Database db(QStringLiteral("Data_Base"));
    try {
        // No SERVER NAME has been set, so there is nothing to connect to; the error is Oracle's
        // 12154, an unresolved connect identifier.
        db.Open();
        FAIL();
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.oraCode(), 12154);
    }
    // SQLite's in-memory database needs no file, so this login succeeds and the error can only
    // come from the handler.
    db.setParams({QStringLiteral("SERVER NAME=:memory:")});
    db.AfterConnect = [](Database&) {
        Query q(QStringLiteral("Data_Base"));
        q.SQL().Add(QStringLiteral("SET ROLE ORVEX_USER IDENTIFIED BY x")); // no role function here
        q.ExecSQL();
    };
    EXPECT_THROW(db.Open(), DatabaseError);
}

TEST(DatabaseLogin, AServerNameThatNamesNoDatabaseIsRefusedAndNothingIsCreated)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString missing = dir.filePath(QStringLiteral("segredo-nao.db"));
    const QString inMissingFolder = dir.filePath(QStringLiteral("nada/segredo-nao.db"));
    // Covers a missing file, a missing folder, a directory in place of a file, and blanks only.
    for (const QString& server : {missing, inMissingFolder, dir.path(), QStringLiteral("   ")}) {
        // A new Database for each name; it frees the alias at the end of the pass, since an alias
        // may be registered only once in a session.
        Database db(QStringLiteral("Data_Base"));
        db.setParams({QStringLiteral("SERVER NAME=") + server});
        bool afterConnect = false;
        db.AfterConnect = [&](Database&) { afterConnect = true; };
        try {
            db.Open();
            ADD_FAILURE() << server.toStdString() << " was opened";
        } catch (const DatabaseError& e) {
            // The whole text is compared: it is the same for each name and so cannot contain the
            // server name.
            EXPECT_EQ(e.message(), QStringLiteral("ORA-12154: TNS:could not resolve the connect identifier specified"))
                << server.toStdString();
        }
        EXPECT_FALSE(db.Connected());
        EXPECT_FALSE(afterConnect);
    }
    // SQLite normally creates a missing file when it opens one, so the refusal has to come before
    // that.
    EXPECT_FALSE(QFileInfo::exists(missing)) << "a missing database was created";
    EXPECT_FALSE(QFileInfo::exists(inMissingFolder));
}

TEST(DatabaseLogin, TheSessionsPreparerPreparesOwnLoginsBeforeAfterConnect)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("host.db"));
    orvex::db::sqlite::Open(file);
    // The database below belongs to session only; the preparer of other must stay silent, which
    // the exact list of calls checks.
    Session session, other;
    QStringList calls;
    session.setConnectionPreparer([&](Connection& conn, const Database& db) {
        calls << QStringLiteral("prepare ") + db.paramValue(QStringLiteral("USER NAME"));
        EXPECT_TRUE(conn.isOpen());
        // Makes a bare USER in a statement call the function quem. The function is registered on
        // the connection itself, so each new connection needs both steps again.
        conn.registerPseudoColumn(QStringLiteral("USER"), QStringLiteral("quem"));
        sqlite3_create_function_v2(
            orvex::db::sqlite::Handle(conn), "quem", 0, SQLITE_UTF8, nullptr,
            [](sqlite3_context* ctx, int, sqlite3_value**) { sqlite3_result_text(ctx, "ANA", -1, SQLITE_STATIC); },
            nullptr, nullptr, nullptr);
    });
    other.setConnectionPreparer([&](Connection&, const Database&) { calls << QStringLiteral("other session"); });

    Database db(QStringLiteral("Preparada"), session);
    db.setParams({QStringLiteral("SERVER NAME=") + file, QStringLiteral("USER NAME=ana")});
    db.AfterConnect = [&](Database&) { calls << QStringLiteral("after connect"); };
    db.Open();
    EXPECT_EQ(calls, (QStringList{QStringLiteral("prepare ana"), QStringLiteral("after connect")}));
    // The translated statement calls the function but keeps USER as the column's name, so
    // FieldByName still finds it.
    EXPECT_EQ(db.Handle()->translate(QStringLiteral("select user from dual"))->text(),
              QStringLiteral("SELECT quem() AS \"USER\" FROM DUAL"));

    // A lent connection is the host's own business: not prepared again.
    MiniHostState state;
    auto host = OpenMiniHost(state);
    calls.clear();
    db.SetHandle(host.get());
    EXPECT_TRUE(calls.isEmpty());

    // A preparer that fails leaves no connection behind and skips AfterConnect.
    db.SetHandle(nullptr);
    // The lent handle has been released, so Open logs in by itself again and meets this preparer.
    // The call list stays empty only if AfterConnect is not reached.
    session.setConnectionPreparer([](Connection&, const Database&) {
        throw DatabaseError(QStringLiteral("ORA-01017: invalid username/password; logon denied"));
    });
    EXPECT_THROW(db.Open(), DatabaseError);
    EXPECT_FALSE(db.Connected());
    EXPECT_EQ(db.Handle(), nullptr);
    EXPECT_TRUE(calls.isEmpty());
    // Without a preparer the login goes straight to AfterConnect; this also shows that a failed
    // login does not keep the database from opening later.
    session.setConnectionPreparer(nullptr);
    db.Open();
    EXPECT_EQ(calls, QStringList{QStringLiteral("after connect")});
}

TEST(DatabaseHandle, AdoptedHandleIsReleasedWithoutClosingIt)
{
    MiniHostState state;
    auto host = OpenMiniHost(state);
    Database db(QStringLiteral("Data_Base"));
    bool afterConnect = false;
    db.AfterConnect = [&](Database&) { afterConnect = true; };
    db.SetHandle(host.get());
    EXPECT_TRUE(db.Connected());
    EXPECT_EQ(db.Handle(), host.get());

    Query a(QStringLiteral("Data_Base")), b(QStringLiteral("Data_Base"));
    a.SQL().Add(QStringLiteral("select * from orvex_fis.empresa"));
    b.SQL().Add(QStringLiteral("select * from orvex.orvex_session"));
    a.Open();
    b.Open();
    // Only open queries are counted; releasing the handle below brings the count to 0.
    EXPECT_EQ(db.DataSetCount(), 2);
    db.SetHandle(nullptr);
    EXPECT_FALSE(db.Connected());
    EXPECT_FALSE(a.Active());
    EXPECT_FALSE(b.Active());
    EXPECT_EQ(db.DataSetCount(), 0);
    EXPECT_FALSE(afterConnect);
    // Still open for the host, every statement of ours finalised.
    EXPECT_TRUE(host->isOpen());
    // Given a null statement, sqlite3_next_stmt returns the connection's first prepared statement,
    // so null here means that none is left.
    EXPECT_EQ(sqlite3_next_stmt(orvex::db::sqlite::Handle(*host), nullptr), nullptr);
    // The host can still write on its connection. The name is the table's own in SQLite, schema
    // and table joined by two underscores.
    host->execute(QStringLiteral("delete from orvex__clausula_in"));
}

TEST(DatabaseHandle, CloseDataSetsClosesEveryOpenQueryAndForgetsFreedOnes)
{
    MiniHostState state;
    auto host = OpenMiniHost(state);
    Database db(QStringLiteral("Data_Base"));
    db.SetHandle(host.get());
    Query kept(QStringLiteral("Data_Base"));
    kept.SQL().Add(QStringLiteral("select 1 from dual"));
    kept.Open();
    {
        // Destroyed while still open: it must take itself off the database's list, or
        // CloseDataSets would reach a dead object.
        Query freed(QStringLiteral("Data_Base"));
        freed.SQL().Add(QStringLiteral("select 2 from dual"));
        freed.Open();
        EXPECT_EQ(db.DataSetCount(), 2);
    }
    EXPECT_EQ(db.DataSetCount(), 1);
    db.CloseDataSets();
    EXPECT_FALSE(kept.Active());
    EXPECT_TRUE(db.Connected());
    // Only the queries were closed, so the same query can open again without a new login.
    kept.Open();
    EXPECT_TRUE(kept.Active());
}

TEST(DatabaseSession, AliasesAreUniqueAndFoundWithoutRegardToCase)
{
    // A session of its own keeps these aliases apart from those of the default session.
    Session session;
    Database a(QStringLiteral("Data_Base"), session);
    EXPECT_EQ(session.findDatabase(QStringLiteral("DATA_BASE")), &a);
    EXPECT_EQ(session.findDatabase(QStringLiteral("outra")), nullptr);
    // The constructor itself throws, because the alias differs from the registered one only in
    // case.
    EXPECT_THROW(Database(QStringLiteral("data_base"), session), DatabaseError);
    // Renaming frees the old alias at once.
    a.setDatabaseName(QStringLiteral("Outra"));
    EXPECT_EQ(session.findDatabase(QStringLiteral("data_base")), nullptr);
    Query q(QStringLiteral("Nenhum"));
    q.SQL().Add(QStringLiteral("select 1 from dual"));
    EXPECT_THROW(q.Open(), DatabaseError);
}

class QueryLife : public ::testing::Test {
protected:
    MiniHostSession host;
};

// A global, because SQLite takes a plain function pointer and the test reads the count between
// steps. It is set to 0 before the query opens.
int g_calls = 0;
void countingFn(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    ++g_calls;
    sqlite3_result_value(ctx, argv[0]);
}

TEST_F(QueryLife, RowsAreFetchedAsTheyAreRead)
{
    sqlite3_create_function_v2(orvex::db::sqlite::Handle(*host.conn), "conta", 1, SQLITE_UTF8, nullptr, countingFn,
                               nullptr, nullptr, nullptr);
    host.conn->executeScript(QStringLiteral("create table muitos as with recursive n(i) as (select 1 union all select "
                                            "i + 1 from n where i < 1000) select i from n"));
    g_calls = 0;
    Query q(QStringLiteral("Data_Base"));
    q.SQL().Add(QStringLiteral("select conta(i) i from muitos"));
    q.Open();
    // Open fetches the first row and each Next one more, so the calls go 1, then 3 after two
    // steps. Fetching everything at opening would give 1000.
    EXPECT_EQ(g_calls, 1);
    q.Next();
    q.Next();
    EXPECT_EQ(g_calls, 3);
    EXPECT_EQ(q.FieldByName(QStringLiteral("i")).AsInteger(), 3);
}

TEST_F(QueryLife, NavigationAndRecordCount)
{
    Query q(QStringLiteral("Data_Base"));
    q.SQL().Add(QStringLiteral("select codigo_empresa from orvex_fis.empresa order by 1"));
    int opened = 0;
    q.AfterOpen = [&](Query&) { ++opened; };
    q.Open();
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(q.Bof());
    q.Next();
    // Counting needs all the rows, yet the query stays on record 2, code 3; the codes in order are
    // 1, 3 and 150.
    EXPECT_EQ(q.RecordCount(), 3);
    EXPECT_EQ(q.RecNo(), 2); // counting leaves the position alone
    EXPECT_EQ(q.Fields(0).AsInteger(), 3);
    q.Last();
    EXPECT_EQ(q.Fields(0).AsInteger(), 150);
    // Last sets Eof at once, without a further Next, and the last record remains current.
    EXPECT_TRUE(q.Eof());
    q.Prior();
    EXPECT_EQ(q.Fields(0).AsInteger(), 3);
    q.setRecNo(1);
    EXPECT_EQ(q.Fields(0).AsInteger(), 1);
    EXPECT_TRUE(q.Bof());
    q.setRecNo(10); // past the end: the last record
    EXPECT_EQ(q.Fields(0).AsInteger(), 150);
    q.First();
    int seen = 0;
    while (!q.Eof()) {
        ++seen;
        q.Next();
    }
    EXPECT_EQ(seen, 3);
    // Past the end the last record stays current, as on the original platform.
    EXPECT_EQ(q.RecNo(), 3);
    EXPECT_EQ(q.Fields(0).AsInteger(), 150);
    q.Next();
    EXPECT_TRUE(q.Eof());
    EXPECT_EQ(q.Fields(0).AsInteger(), 150);
    // Since the last record is still current past the end, Prior goes to the one before it: from
    // record 3 to record 2, code 3, and not back to 150.
    q.Prior();
    EXPECT_FALSE(q.Eof());
    EXPECT_EQ(q.Fields(0).AsInteger(), 3);
    EXPECT_FALSE(q.IsEmpty());
}

TEST_F(QueryLife, ChangingTheStatementClosesTheQueryAndKeepsParameterValues)
{
    Query q(QStringLiteral("Data_Base"));
    q.SQL().Add(QStringLiteral("select razao_social from orvex_fis.empresa where codigo_empresa = :Emp"));
    q.ParamByName(QStringLiteral("emp")).setAsInteger(150);
    q.Open();
    EXPECT_EQ(q.Fields(0).AsString(), QStringLiteral("Carnes Áurea"));
    q.SQL().Add(QStringLiteral("   and uf = :uf"));
    EXPECT_FALSE(q.Active());
    // The parameter list is read again from the new text, and values are carried over by name: Emp
    // keeps 150, while uf is new and stays unbound until it is set.
    ASSERT_EQ(q.Params().Count(), 2);
    EXPECT_EQ(q.Params()[0].AsValue().toInt(), 150);
    EXPECT_FALSE(q.Params()[1].Bound());
    q.ParamByName(QStringLiteral("UF")).setAsString(QStringLiteral("SC"));
    q.Open();
    EXPECT_EQ(q.Fields(0).AsString(), QStringLiteral("Carnes Áurea"));
}

TEST_F(QueryLife, CachedEditsStayInTheQuery)
{
    Query q(QStringLiteral("Data_Base"));
    q.SQL().Add(QStringLiteral("select 0 sel, codigo_empresa from orvex_fis.empresa order by codigo_empresa"));
    q.Open();
    // One Field serves all records and reads from the current one, so this reference stays usable
    // through navigation and reopening.
    Field& sel = q.FieldByName(QStringLiteral("SEL"));
    q.Next();
    // The edit belongs to the current record, the second, with code 3. The checks that follow see
    // 0 on the first and third records and 1 on the second.
    sel.SetCachedValue(Value::fromInt32(1));
    EXPECT_TRUE(sel.HasCachedValue());
    EXPECT_EQ(sel.AsInteger(), 1);
    EXPECT_TRUE(q.UpdatesPending());
    q.First();
    EXPECT_EQ(sel.AsInteger(), 0);
    q.Next();
    EXPECT_EQ(sel.AsInteger(), 1);
    EXPECT_EQ(q.FieldByName(QStringLiteral("codigo_empresa")).AsInteger(), 3);
    q.Next();
    EXPECT_EQ(sel.AsInteger(), 0);
    // Drops the edits without closing the query, and the fetched 0 shows again.
    q.CancelUpdates();
    q.First();
    q.Next();
    EXPECT_EQ(sel.AsInteger(), 0);
    sel.SetCachedValue(Value::fromInt32(1));
    q.Close();
    q.Open();
    q.Next();
    EXPECT_EQ(sel.AsInteger(), 0); // closing drops the cache
    while (!q.Eof())
        q.Next();
    sel.SetCachedValue(Value::fromInt32(1)); // at Eof: the last record
    q.First();
    q.Last();
    EXPECT_EQ(sel.AsInteger(), 1);
    EXPECT_EQ(q.FieldByName(QStringLiteral("codigo_empresa")).AsInteger(), 150);

    Query empty(QStringLiteral("Data_Base"));
    empty.SQL().Add(QStringLiteral("select 0 sel from dual where 1 = 0"));
    empty.Open();
    EXPECT_TRUE(empty.IsEmpty());
    // An empty result has no current record to hold the edit, so setting one raises an error.
    EXPECT_THROW(empty.Fields(0).SetCachedValue(Value::fromInt32(1)), DatabaseError);
}

TEST_F(QueryLife, FieldsKeepLabelAndFormatAcrossOpenings)
{
    Query q(QStringLiteral("Data_Base"));
    q.SQL().Add(
        QStringLiteral("select 1234.5 valor, to_date('05/03/2024','dd/mm/yyyy') dia, 'x' texto, null nada from dual"));
    q.Open();
    Field& valor = q.FieldByName(QStringLiteral("VALOR"));
    EXPECT_EQ(valor.DisplayLabel(), QStringLiteral("VALOR"));
    valor.setDisplayLabel(QStringLiteral("Valor"));
    valor.setDisplayFormat(QStringLiteral("#,##0.00"));
    // DisplayText applies the format with a point for thousands and a comma for decimals: 1234.5
    // becomes 1.234,50. AsString ignores the format but also writes a decimal comma.
    EXPECT_EQ(valor.DisplayText(), QStringLiteral("1.234,50"));
    EXPECT_EQ(valor.AsString(), QStringLiteral("1234,5"));
    Field& dia = q.FieldByName(QStringLiteral("dia"));
    EXPECT_EQ(dia.DataType(), FieldType::DateTime);
    // Without a format of its own, a date at midnight shows no time.
    EXPECT_EQ(dia.DisplayText(), QStringLiteral("05/03/2024"));
    dia.setDisplayFormat(QStringLiteral("dd/mm/yy"));
    EXPECT_EQ(dia.DisplayText(), QStringLiteral("05/03/24"));
    EXPECT_EQ(q.FieldByName(QStringLiteral("nada")).DisplayText(), QString());
    EXPECT_TRUE(q.FieldByName(QStringLiteral("nada")).AsValue().isNull());
    EXPECT_EQ(q.FieldByName(QStringLiteral("texto")).AsValue().type(), VarType::String);
    EXPECT_EQ(valor.AsValue().type(), VarType::Double);
    EXPECT_EQ(dia.AsValue().type(), VarType::Date);
    q.Close();
    q.Open();
    // Reopening keeps the same Field object, so references held by callers remain valid along with
    // the label and format set on them.
    EXPECT_EQ(&q.FieldByName(QStringLiteral("valor")), &valor);
    EXPECT_EQ(valor.DisplayLabel(), QStringLiteral("Valor"));
    EXPECT_EQ(valor.DisplayText(), QStringLiteral("1.234,50"));
}

} // namespace
