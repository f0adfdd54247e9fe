// A fault injector that fails the N-th engine call, for every N a set of ordinary
// query work reaches: each failure must come out as a DatabaseError, and
// once the queries are gone no statement may be left on the connection.

#include "MiniHost.h"
#include "db/FaultInjector.h"

#include "platform/db/Error.h"
#include "platform/db/Query.h"

#include <gtest/gtest.h>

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

TEST(FaultInjection, EveryFailedCallRaisesAndLeavesNoStatementBehind)
{
    auto faults = std::make_shared<orvex::test::FaultInjector>();
    MiniHostSession host(QStringLiteral("Falha"), faults);
    orvex::test::FailEveryCall(*faults, OrdinaryWork, [&](int n) {
        EXPECT_EQ(sqlite3_next_stmt(host.conn->native(), nullptr), nullptr)
            << "statement left after failing call " << n;
        Query again(QStringLiteral("Falha"));
        again.SQL().Add(QStringLiteral("select count(*) from orvex_fis.empresa"));
        again.Open();
        EXPECT_EQ(again.Fields(0).AsInteger(), 3);
    });
}

} // namespace
