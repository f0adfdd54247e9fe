// The 3-hour tolerance between the server's clock and the local clock.

#include "data/Clock.h"
#include "platform/db/DateTime.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(ClockTest, ExactlyThreeHoursApartIsAcceptedOneSecondMoreIsNot)
{
    constexpr double second = 1.0 / 86400;
    // Times whose day counts are not exact in binary, on both sides of
    // midnight and of a day boundary.
    for (const QDateTime& at :
         {QDateTime(QDate(2026, 3, 10), QTime(14, 30, 5)), QDateTime(QDate(2025, 12, 31), QTime(22, 0, 1)),
          QDateTime(QDate(2026, 1, 1), QTime(1, 59, 59))}) {
        const double local = orvex::db::DateTimeFromQDateTime(at);
        for (const int direction : {+1, -1}) {
            const double threeHours = orvex::db::DateTimeFromQDateTime(at.addSecs(direction * 3 * 3600));
            const double andOneSecond = orvex::db::DateTimeFromQDateTime(at.addSecs(direction * (3 * 3600 + 1)));
            SCOPED_TRACE(at.toString(Qt::ISODate).toStdString() + (direction > 0 ? " server ahead" : " server behind"));
            EXPECT_FALSE(orvex::data::ClocksTooFarApart(threeHours, local));
            EXPECT_TRUE(orvex::data::ClocksTooFarApart(andOneSecond, local));
            // The same with the local clock on the other side.
            EXPECT_FALSE(orvex::data::ClocksTooFarApart(local, threeHours));
            EXPECT_TRUE(orvex::data::ClocksTooFarApart(local, andOneSecond));
            EXPECT_FALSE(orvex::data::ClocksTooFarApart(local + direction * (0.125 - second), local));
        }
    }
    EXPECT_TRUE(orvex::data::ClocksTooFarApart(std::numeric_limits<double>::quiet_NaN(), 46000));
}

TEST(ClockTest, LocalClockCanBeSetAndRestored)
{
    orvex::data::SetLocalClock([] { return 46000.25; });
    EXPECT_EQ(orvex::data::LocalNow(), 46000.25);
    orvex::data::SetLocalClock({});
    const double now = orvex::db::DateTimeFromQDateTime(QDateTime::currentDateTime());
    EXPECT_NEAR(orvex::data::LocalNow(), now, 1.0 / 86400);
}

} // namespace
