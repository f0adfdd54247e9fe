// The N-th engine call made to fail, for every N a set of ordinary query
// work reaches, on each engine: each failure must come out as a
// DatabaseError, and once the queries are gone no statement may be left on
// the connection (nor prepared on the server), no transaction open, and
// the connection goes on.

#include "MiniHost.h"
#include "db/FaultInjector.h"

#include "platform/db/Error.h"
#include "platform/db/Query.h"
#include "platform/db/sqlite/SqliteEngine.h"

#include <gtest/gtest.h>

#include <libpq-fe.h>
#include <sqlite3.h>

using namespace orvex::db;
using namespace orvex::db::test;

namespace {

// Reading, counting, re-reading, a block of two statements and a query
// dropped while open.
void OrdinaryWork()
{
    Query q(QStringLiteral("Falha"));
    q.SQL().Add(QStringLiteral("select codigo_empresa, razao_social from orvex_fis.empresa"));
    q.SQL().Add(QStringLiteral(" where codigo_empresa >= :menor and razao_social <> :nome order by 1"));
    q.ParamByName(QStringLiteral("menor")).setAsFloat(0.5);
    q.ParamByName(QStringLiteral("nome")).setAsString(QStringLiteral("x"));
    q.Open();
    while (!q.Eof())
        q.Next();
    EXPECT_EQ(q.RecordCount(), 3);
    q.First();
    q.Last();

    Query block(QStringLiteral("Falha"));
    block.SQL().Add(QStringLiteral("BEGIN  ORVEX_FIS.PKG_INCONSISTENCIA_CONTABIL.zera_inconsistencia;"
                                   "  DELETE ORVEX.CLAUSULA_IN WHERE CHAVE = :chave;END;"));
    block.ParamByName(QStringLiteral("chave")).setAsInteger(10);
    block.ExecSQL();

    Query dropped(QStringLiteral("Falha"));
    dropped.SQL().Add(QStringLiteral("select * from orvex.orvex_session where n_value > :n"));
    dropped.ParamByName(QStringLiteral("n")).Clear();
    dropped.Open();
}

class FaultInjection : public ::testing::TestWithParam<Backend> { };

TEST_P(FaultInjection, EveryFailedCallRaisesAndLeavesNothingBehind)
{
    if (!BackendAvailable(GetParam()))
        GTEST_SKIP() << "no PostgreSQL test cluster (ctest's pg_cluster fixture)";
    MiniHostSession host(GetParam(), QStringLiteral("Falha"));
    auto faults = std::make_shared<orvex::test::FaultInjector>();
    host.conn->driver().setFaults(faults);
    const auto count = [](const char* sql) {
        Query q(QStringLiteral("Falha"));
        q.SQL().Add(QString::fromLatin1(sql));
        q.Open();
        return q.Fields(0).AsInteger();
    };
    orvex::test::FailEveryCall(*faults, OrdinaryWork, [&](int n) {
        if (host.pg) {
            EXPECT_EQ(PQtransactionStatus(host.pg->native()), PQTRANS_IDLE) << "after failing call " << n;
            EXPECT_EQ(count("select count(*) from pg_prepared_statements"), 1) << "after failing call " << n;
        } else {
            EXPECT_EQ(sqlite3_next_stmt(orvex::db::sqlite::Handle(*host.conn), nullptr), nullptr)
                << "statement left after failing call " << n;
        }
        EXPECT_EQ(count("select count(*) from orvex_fis.empresa"), 3) << "after failing call " << n;
    });
}

INSTANTIATE_TEST_SUITE_P(Engines, FaultInjection, ::testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         BackendTestName);

} // namespace
