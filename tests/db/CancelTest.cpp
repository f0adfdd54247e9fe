// Stopping a running statement from another thread, on each engine: the
// statement fails with the cancel error, and the connection goes on as
// before; a stop asked for while nothing runs changes nothing; a stop
// reaches the statements running beside the connection.

#include "MiniHost.h"

#include "platform/db/Connection.h"
#include "platform/db/Database.h"
#include "platform/db/Error.h"
#include "platform/db/Query.h"
#include "platform/db/sqlite/SqliteEngine.h"
#include "support/LongStatement.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace orvex::db;
using namespace orvex::db::test;

namespace {

class Cancel : public OnEachBackend { };

TEST_P(Cancel, ARunningStatementStopsWithTheCancelErrorAndTheConnectionGoesOn)
{
    const int companies = CountCompanies();
    const std::function<void()> interrupt = host->conn->interrupter();
    // Stopped while opening (the count works before its first row) and
    // while its rows are read.
    for (const bool counted : {true, false}) {
        SCOPED_TRACE(counted ? "count" : "rows");
        std::atomic<bool> done{false};
        // Asked again and again: a request that comes before the statement
        // starts finds nothing running.
        std::thread stopper([&] {
            while (!done) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                interrupt();
            }
        });
        Query q(QStringLiteral("Data_Base"));
        q.SQL().Add(orvex::test::LongStatement(counted ? QStringLiteral("count(*)") : QStringLiteral("t0.n, t8.n")));
        try {
            q.Open();
            while (!q.Eof())
                q.Next();
            ADD_FAILURE() << "the statement ran to its end";
        } catch (const DatabaseError& e) {
            EXPECT_TRUE(e.cancelled()) << e.message().toStdString();
            EXPECT_EQ(e.message(), QStringLiteral("ORA-01013: user requested cancel of current operation"));
        }
        done = true;
        stopper.join();
        EXPECT_EQ(CountCompanies(), companies);
    }
}

TEST_P(Cancel, AStopAskedForWhileNothingRunsChangesNothing)
{
    const int companies = CountCompanies();
    std::function<void()> interrupt = host->conn->interrupter();
    std::thread([&] { interrupt(); }).join();
    EXPECT_EQ(CountCompanies(), companies);

    // After the connection closes the stop has nothing to reach.
    host->db.SetHandle(nullptr);
    host->conn->close();
    std::thread([&] { interrupt(); }).join();
    EXPECT_FALSE(host->conn->isOpen());
}

// A connection opened beside another (a second statement run at the same
// time) stops with it: a stop of the session (a host's time limit,
// "Cancelar") reaches the statements running beside it.
TEST(CancelBeside, AStopOfAConnectionStopsTheStatementsRunningBesideIt)
{
    QTemporaryDir folder;
    const std::unique_ptr<Connection> first = sqlite::Open(folder.filePath(QStringLiteral("beside.db")));
    first->executeScript(QStringLiteral("CREATE TABLE t (n INTEGER);"));
    const std::unique_ptr<Connection> beside = first->openBeside();
    ASSERT_NE(beside, nullptr);
    Database db(QStringLiteral("Beside"));
    db.SetHandle(beside.get());

    const std::function<void()> stopFirst = first->interrupter();
    const std::function<void()> stopBeside = beside->interrupter();
    std::atomic<bool> done{false};
    bool reached = true;
    std::thread stopper([&] {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            if (std::chrono::steady_clock::now() < giveUp) {
                stopFirst();
            } else {
                reached = false; // the first's stop never reached it: stop it directly
                stopBeside();
            }
        }
    });
    Query q(QStringLiteral("Beside"));
    q.SQL().Add(orvex::test::LongStatement(QStringLiteral("count(*)")));
    try {
        q.Open();
        ADD_FAILURE() << "the statement ran to its end";
    } catch (const DatabaseError& e) {
        EXPECT_TRUE(e.cancelled()) << e.message().toStdString();
    }
    done = true;
    stopper.join();
    EXPECT_TRUE(reached);
    db.SetHandle(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Engines, Cancel, ::testing::Values(Backend::SQLite, Backend::PostgreSQL), BackendTestName);

} // namespace
