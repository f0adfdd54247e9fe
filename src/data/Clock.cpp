/*
 * Supplies the local time through a replaceable function and judges whether a server's time is too
 * far from a local one.
 */
#include "data/Clock.h"

#include "platform/db/DateTime.h"

#include <QDateTime>

#include <cmath>
#include <cstdlib>

namespace orvex::data {

namespace {
// The function-local static is built on first use, so other globals may set or read the clock
// during start-up.
std::function<double()>& clockSource()
{
    static std::function<double()> source;
    return source;
}
} // namespace

double LocalNow()
{
    if (const auto& source = clockSource())
        return source();
    return db::DateTimeFromQDateTime(QDateTime::currentDateTime());
}

void SetLocalClock(std::function<double()> clock) { clockSource() = std::move(clock); }

bool ClocksTooFarApart(double server, double local)
{
    constexpr long long limitMs = 3LL * 60 * 60 * 1000;
    // Keeps llround within range: 1e6 days are 8.64e13 ms.
    if (!std::isfinite(server) || !std::isfinite(local) || std::fabs(server - local) > 1e6)
        return true;
    // A difference of 0.125 day gives 10800000 ms, equal to the limit, and so is accepted.
    const long long differenceMs = std::llround((server - local) * 86400000.0);
    return std::llabs(differenceMs) > limitMs;
}

} // namespace orvex::data
