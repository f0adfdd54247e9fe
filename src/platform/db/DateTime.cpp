/*
 * Converts between QDateTime, the day count and the storage text. In a negative count the whole
 * part names the day while the fraction still runs forward from midnight, so the two parts are
 * joined and split by sign instead of simply added. Writing text goes through QDateTime; reading
 * it checks each position and computes the count directly.
 */
#include "platform/db/DateTime.h"

#include <cmath>

namespace orvex::db {

namespace {
// 30/12/1899 as a Julian day: a constant, so that date-times work in
// static initialisers of other files too.
constexpr qint64 kEpochJulianDay = 2415019;
constexpr qint64 kMsPerDay = 86400000;

// The caller makes sure that n characters are there. Just the ASCII digits pass; on failure out
// may hold a partial value.
bool digits(const char16_t* s, int n, int& out)
{
    out = 0;
    for (int i = 0; i < n; ++i) {
        if (s[i] < u'0' || s[i] > u'9')
            return false;
        out = out * 10 + (s[i] - u'0');
    }
    return true;
}
} // namespace

double DateTimeFromQDateTime(const QDateTime& dt)
{
    if (!dt.isValid())
        return 0.0;
    const qint64 days = dt.date().toJulianDay() - kEpochJulianDay;
    const double frac = double(dt.time().msecsSinceStartOfDay()) / double(kMsPerDay);
    // Before the epoch the fraction still counts forward in the day, with
    // the whole-day part negative (-1.25 is 29/12/1899 06:00).
    return days >= 0 ? double(days) + frac : double(days) - frac;
}

QDateTime QDateTimeFromDateTime(double dayCount)
{
    if (!std::isfinite(dayCount))
        return QDateTime();
    // Cutting toward zero separates day and time: -1.25 gives day -1 and 0.25, where floor would
    // give day -2.
    double whole = std::trunc(dayCount);
    double frac = std::fabs(dayCount - whole);
    // Rounding absorbs the small error of a double, so a time held a hair below its millisecond
    // still comes back whole. A fraction very close to 1 rounds to 86400000, which is past the
    // last value QTime can hold.
    qint64 ms = qint64(std::llround(frac * double(kMsPerDay)));
    if (ms >= kMsPerDay) {
        ms -= kMsPerDay;
        whole += dayCount >= 0 ? 1 : -1;
    }
    return QDateTime(QDate::fromJulianDay(kEpochJulianDay + qint64(whole)), QTime::fromMSecsSinceStartOfDay(int(ms)));
}

QString DateTimeToStorageText(double dayCount)
{
    const QDateTime dt = QDateTimeFromDateTime(dayCount);
    const QDate d = dt.date();
    const QTime t = dt.time();
    // Whole seconds, as the server's DATE keeps them: the fraction is cut,
    // never rounded up (23:59:59.7 stays on its day).
    const int secs = t.msecsSinceStartOfDay() / 1000;
    const QDate day = d;
    char16_t buf[19];
    auto put = [&](int pos, int v, int n) {
        for (int i = n - 1; i >= 0; --i) {
            buf[pos + i] = char16_t(u'0' + v % 10);
            v /= 10;
        }
    };
    put(0, day.year(), 4);
    buf[4] = u'-';
    put(5, day.month(), 2);
    buf[7] = u'-';
    put(8, day.day(), 2);
    buf[10] = u' ';
    // For 03:25:07 secs is 12307: 3 hours, 205 % 60 = 25 minutes, 7 seconds.
    put(11, secs / 3600, 2);
    buf[13] = u':';
    put(14, secs / 60 % 60, 2);
    buf[16] = u':';
    put(17, secs % 60, 2);
    return QString(reinterpret_cast<const QChar*>(buf), 19);
}

std::optional<double> DateTimeFromStorageText(const QString& text)
{
    const char16_t* s = reinterpret_cast<const char16_t*>(text.utf16());
    const int n = int(text.size());
    if (n < 10)
        return std::nullopt;
    int y, mo, d, h = 0, mi = 0, se = 0;
    if (!digits(s, 4, y) || s[4] != u'-' || !digits(s + 5, 2, mo) || s[7] != u'-' || !digits(s + 8, 2, d))
        return std::nullopt;
    double msFrac = 0;
    if (n > 10) {
        if (n < 19 || (s[10] != u' ' && s[10] != u'T') || !digits(s + 11, 2, h) || s[13] != u':'
            || !digits(s + 14, 2, mi) || s[16] != u':' || !digits(s + 17, 2, se))
            return std::nullopt;
        if (n > 19) {
            if (s[19] != u'.' || n == 20)
                return std::nullopt;
            int frac = 0;
            if (!digits(s + 20, std::min(n - 20, 3), frac))
                return std::nullopt;
            for (int i = 23; i < n; ++i)
                if (s[i] < u'0' || s[i] > u'9')
                    return std::nullopt;
            // Scales to milliseconds: ".5" is 5 * 100 = 500. Of ".1234" the first three digits
            // give 123, and the 4 is only checked to be a digit.
            msFrac = double(frac) * std::pow(10.0, 3 - std::min(n - 20, 3));
        }
    }
    const QDate date(y, mo, d);
    if (!date.isValid() || h > 23 || mi > 59 || se > 59)
        return std::nullopt;
    const double frac = (double(h) * 3600000.0 + mi * 60000.0 + se * 1000.0 + msFrac) / double(kMsPerDay);
    const qint64 days = date.toJulianDay() - kEpochJulianDay;
    return days >= 0 ? double(days) + frac : double(days) - frac;
}

std::optional<double> DateTimeFromStorageText(const char* utf8, int length)
{
    if (length < 10 || length > 40)
        return std::nullopt;
    // Latin-1 turns each byte into one character, so a UTF-8 byte beyond ASCII matches no digit or
    // separator and the text is refused.
    return DateTimeFromStorageText(QString::fromLatin1(utf8, length));
}

} // namespace orvex::db
