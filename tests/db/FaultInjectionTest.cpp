// A driver that fails the N-th engine call, for every N a set of ordinary
// query work reaches: each failure must come out as a DatabaseError, and
// once the queries are gone no statement may be left on the connection.

#include "MiniHost.h"

#include "platform/db/Error.h"
#include "platform/db/Query.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

using namespace orvex::db;
using namespace orvex::db::test;

namespace {

class FailingDriver : public Driver {
public:
    int failAt = 0; // 0: never
    int calls = 0;
    bool failed = false;

    int prepare(sqlite3* db, const char* sql, int bytes, sqlite3_stmt** stmt) override
    {
        if (fail()) {
            *stmt = nullptr;
            return SQLITE_IOERR;
        }
        return Driver::prepare(db, sql, bytes, stmt);
    }
    int bindNull(sqlite3_stmt* s, int slot) override { return fail() ? SQLITE_NOMEM : Driver::bindNull(s, slot); }
    int bindInt64(sqlite3_stmt* s, int slot, std::int64_t v) override
    {
        return fail() ? SQLITE_NOMEM : Driver::bindInt64(s, slot, v);
    }
    int bindDouble(sqlite3_stmt* s, int slot, double v) override
    {
        return fail() ? SQLITE_NOMEM : Driver::bindDouble(s, slot, v);
    }
    int bindText16(sqlite3_stmt* s, int slot, const char16_t* t, int n) override
    {
        return fail() ? SQLITE_NOMEM : Driver::bindText16(s, slot, t, n);
    }
    int step(sqlite3_stmt* s) override { return fail() ? SQLITE_IOERR : Driver::step(s); }
    int reset(sqlite3_stmt* s) override { return fail() ? SQLITE_IOERR : Driver::reset(s); }

private:
    bool fail()
    {
        ++calls;
        if (calls == failAt)
            failed = true;
        return calls == failAt;
    }
};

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
    int total = 0;
    {
        auto driver = std::make_shared<FailingDriver>();
        MiniHostSession host(QStringLiteral("Falha"), driver);
        OrdinaryWork();
        total = driver->calls;
        EXPECT_EQ(sqlite3_next_stmt(host.conn->native(), nullptr), nullptr);
    }
    ASSERT_GT(total, 20);
    for (int n = 1; n <= total; ++n) {
        auto driver = std::make_shared<FailingDriver>();
        driver->failAt = n;
        MiniHostSession host(QStringLiteral("Falha"), driver);
        bool raised = false;
        try {
            OrdinaryWork();
        } catch (const DatabaseError& e) {
            raised = true;
            EXPECT_TRUE(e.message().startsWith(QLatin1String("ORA-"))) << e.what();
        }
        EXPECT_TRUE(driver->failed) << "call " << n;
        EXPECT_TRUE(raised) << "call " << n << " failed silently";
        EXPECT_EQ(sqlite3_next_stmt(host.conn->native(), nullptr), nullptr)
            << "statement left after failing call " << n;
        // The connection stays usable after the failure.
        driver->failAt = 0;
        Query again(QStringLiteral("Falha"));
        again.SQL().Add(QStringLiteral("select count(*) from orvex_fis.empresa"));
        again.Open();
        EXPECT_EQ(again.Fields(0).AsInteger(), 3);
    }
}

} // namespace
