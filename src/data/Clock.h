#pragma once
// The local clock as a day count, with a replaceable source so that tests
// can set the time, and the comparison of the server's clock with it.

#include <functional>

namespace orvex::data {

// Now, by the local clock (days since 30/12/1899, fraction = time of day).
double LocalNow();
// Replaces the local clock; an empty function restores the real one.
void SetLocalClock(std::function<double()> clock);

// True when the two clocks are more than 3 hours (0.125 day) apart, in
// either direction. Compared in whole milliseconds, so that exactly 3 hours
// is never taken for more because of the day count's rounding.
bool ClocksTooFarApart(double server, double local);

} // namespace orvex::data
