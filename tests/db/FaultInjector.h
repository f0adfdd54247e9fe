#pragma once
// Makes the n-th engine call that can fail (prepare, bind, execute, fetch)
// fail, on either engine, and keeps count of the statements made and
// freed.

#include "platform/db/Driver.h"
#include "platform/db/Error.h"

#include <gtest/gtest.h>

#include <functional>

namespace orvex::test {

class FaultInjector : public db::Faults {
public:
    // 0: never fail. Otherwise the call numbered failAt (from 1) fails.
    int failAt = 0;
    int calls = 0;
    int made = 0;
    int freed = 0;
    bool failed = false;

    void reset(int failOn)
    {
        failAt = failOn;
        calls = made = freed = 0;
        failed = false;
    }
    // Statements alive.
    int open() const { return made - freed; }

    bool fail(Call) override
    {
        ++calls;
        if (failAt != 0 && calls == failAt) {
            failed = true;
            return true;
        }
        return false;
    }
    void statementMade() override { ++made; }
    void statementFreed() override { ++freed; }
};

// Runs work once to count the calls that can fail, then again with each of
// them failing in turn: every failure must raise a server error and leave
// no statement alive; after each, check(n) runs with nothing failing (the
// connection goes on, nothing half done).
inline void FailEveryCall(FaultInjector& faults, const std::function<void()>& work,
                          const std::function<void(int n)>& check)
{
    faults.reset(0);
    work();
    const int total = faults.calls;
    ASSERT_GT(total, 20);
    for (int n = 1; n <= total; ++n) {
        faults.reset(n);
        bool raised = false;
        try {
            work();
        } catch (const db::DatabaseError& e) {
            raised = true;
            EXPECT_TRUE(e.message().startsWith(QLatin1String("ORA-"))) << e.what();
        }
        EXPECT_TRUE(faults.failed) << "call " << n;
        EXPECT_TRUE(raised) << "call " << n << " failed silently";
        EXPECT_EQ(faults.open(), 0) << "statement left after failing call " << n;
        faults.reset(0);
        check(n);
    }
}

} // namespace orvex::test
