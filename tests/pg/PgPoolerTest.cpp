// PgBouncer in front of the primary of the test pair (scripts/pg-cluster.sh
// start-pair): a pooler in session mode passes the reports through; one in
// transaction mode, where sessions would mix, is refused at connection.

#include "PgPair.h"
#include "ToolRun.h"

#include <gtest/gtest.h>

using orvex::test::kVen111Runs;
using orvex::test::PgPairTest;
using orvex::test::runTool;
using orvex::test::ToolRun;

namespace {

// Through PgBouncer: in session pooling the report is the primary's; in
// transaction pooling every tool refuses the connection, saying why,
// before anything runs.
TEST_F(PgPairTest, ASessionPoolerPassesAndATransactionPoolerIsRefused)
{
    if (orvex::test::pgClusterFile("session-pool-uri").isEmpty())
        GTEST_SKIP() << "PgBouncer is not installed (scripts/install-deps.sh)";
    const QStringList& report = kVen111Runs[1];
    const ToolRun onPrimary = runTool(ORVEX_REPORT_PROGRAM, report, pgDb.uri());
    const ToolRun pooled = runTool(ORVEX_REPORT_PROGRAM, report, this->pooled("session-pool-uri"));
    EXPECT_EQ(pooled.exitCode, 0) << pooled.err.toStdString();
    EXPECT_EQ(pooled.file.toStdString(), onPrimary.file.toStdString());

    const QString transactionPool = this->pooled("transaction-pool-uri");
    // Another client of the pool, idle between its transactions.
    orvex::test::PgConnection other = orvex::test::pgConnect(transactionPool);
    orvex::test::pgExec(other.get(), "SELECT 1");
    const struct {
        const char* program;
        QStringList args;
    } tools[] = {
        {ORVEX_REPORT_PROGRAM, report},
        {ORVEX_SQL_CONSOLE, {"--db", "{db}", "select 1 from dual"}},
        {ORVEX_DEMO_INFO, {"--db", "{db}"}},
    };
    for (const auto& t : tools) {
        SCOPED_TRACE(t.program);
        const ToolRun r = runTool(t.program, t.args, transactionPool);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.err.contains(QLatin1String("(transaction or statement pooling)"))) << r.err.toStdString();
        EXPECT_TRUE(r.file.isEmpty());
    }
    EXPECT_THROW(orvex::host::openHostDatabase(transactionPool, QStringLiteral("GERENTE")),
                 orvex::host::HostDatabaseError);
}

} // namespace
