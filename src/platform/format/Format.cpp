/*
 * Turns numbers and dates into display text using masks and the separators in a Settings object.
 * Number output other than the empty mask passes through roundDigits, which rounds on decimal
 * digit characters instead of binary arithmetic, so a value is judged by the digits a user would
 * read. RoundDecimal, FixedDecimal and FormatFixed wrap that result directly. FormatFloat fetches
 * a parsed mask from a shared, locked cache, picks one of its sections and lets applyFloatMask
 * assemble the text. Separators are applied only while writing, so cached masks stay valid when
 * the settings change. FormatDateTime stands apart and scans its mask on every call.
 */
#include "platform/format/Format.h"

#include <QLocale>
#include <QStringList>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvex::format {

// Built on the first call, so it is ready even for callers that run during static initialization.
// Callers get a reference to the one object, so a change shows at the next read.
Settings& ProcessSettings()
{
    static Settings settings;
    return settings;
}

// ---------------------------------------------------------------------------
// Rounding and grouping

bool DecimalDigits::isZero() const
{
    // Takes digit characters only; two empty strings count as zero.
    for (const QChar c : integer + fraction)
        if (c != u'0')
            return false;
    return true;
}

namespace {

// A number rounded to a count of decimals: its integer digits without
// leading zeros (at least "0") and exactly the decimals asked for.
struct RoundedDigits {
    // Plain char strings keep the digit work in Latin-1; RoundDecimal converts to QString at the
    // end.
    std::string integer;
    std::string fraction;
    bool isZero() const
    {
        return integer.find_first_not_of('0') == std::string::npos
            && fraction.find_first_not_of('0') == std::string::npos;
    }
};

// The significant digits of a (precision of them, as "%.*Le" writes them)
// into digits; returns how many, and the decimal exponent in exponent.
int significantDigits(long double a, int precision, char* digits, int& exponent)
{
    // Room for the longest form: roundDigits caps precision at 30, so sign, point, digits and
    // exponent stay well below 64 characters.
    char buffer[64];
    const char* end;
    const double d = static_cast<double>(a);
    // The cast back to long double proves that a is exactly a double; a value with extra long
    // double bits must take the snprintf path or those bits would be lost before rounding.
    if (precision <= 17 && static_cast<long double>(d) == a) {
        // A double's digits, correctly rounded as printf rounds them, without
        // printf's arbitrary-precision arithmetic.
        end = std::to_chars(buffer, buffer + sizeof buffer, d, std::chars_format::scientific, precision - 1).ptr;
    } else {
        const int n = std::snprintf(buffer, sizeof buffer, "%.*Le", precision - 1, a);
        // snprintf returns a negative number on failure and the untruncated length otherwise, so
        // the clamp keeps end inside the buffer.
        end = buffer + std::clamp(n, 0, int(sizeof buffer) - 1);
    }
    int count = 0;
    const char* p = buffer;
    // Skips the point, so 2.675 at precision 15 leaves "267500000000000" and, from the part after
    // the e, exponent 0.
    for (; p < end && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9')
            digits[count++] = *p;
    exponent = 0;
    if (p < end) {
        bool negative = false;
        for (++p; p < end; ++p) {
            if (*p == '-')
                negative = true;
            else if (*p >= '0' && *p <= '9')
                exponent = exponent * 10 + (*p - '0');
        }
        if (negative)
            exponent = -exponent;
    }
    // Also covers a count of 0, for which all_of is true.
    if (std::all_of(digits, digits + count, [](char c) { return c == '0'; }))
        exponent = 0;
    return count;
}

// Works on the magnitude only; callers add the sign. For 2.675 with 2 decimals at precision 15,
// three digits are kept, the next one is 5, and "267" becomes "268", giving "2" and "68". Rounding
// the binary value, which lies slightly under 2.675, would give 2.67.
RoundedDigits roundDigits(long double a, int decimals, int precision)
{
    if (std::isnan(a))
        a = 0;
    else if (std::isinf(a))
        a = std::numeric_limits<long double>::max();
    a = std::fabs(a);
    decimals = std::max(decimals, 0);
    // The upper limit of 30 keeps the digits and the carry place inside the 40-character buffer
    // below.
    precision = std::clamp(precision, 1, 30);

    // The significant digits and the decimal exponent of a; one spare place
    // in front for a carry.
    char buffer[40];
    char* digits = buffer + 1;
    int exponent = 0;
    int count = significantDigits(a, precision, digits, exponent);

    // Round half away from zero to `decimals` places: the digits kept are
    // the integer digits (exponent + 1) plus the decimals.
    const long long kept = static_cast<long long>(exponent) + 1 + decimals;
    // The value is below a tenth of the last place shown, so no digit can round up: 0.0006 with 2
    // decimals gives kept = -1 and the result is zero.
    if (kept < 0) {
        count = 0;
    } else if (kept < count) {
        // kept may be 0 here, when the first significant digit lies just past the last place:
        // 0.006 with 2 decimals sees the 6, finds no digit to raise and carries into a new 1,
        // giving 0.01.
        const bool up = digits[kept] >= '5';
        count = static_cast<int>(kept);
        if (up) {
            // Nines turn to zeros until a digit can take the carry. If all are nines, a 1 goes
            // into the spare place and the exponent grows: 9.996 with 2 decimals becomes "1000"
            // with exponent 1, so "10" and "00".
            int i = count - 1;
            for (; i >= 0 && digits[i] == '9'; --i)
                digits[i] = '0';
            if (i >= 0) {
                ++digits[i];
            } else {
                *--digits = '1';
                ++count;
                ++exponent;
            }
        }
    }
    // digits now stands for 0.d1d2... x 10^(exponent + 1).
    const long long integerCount = static_cast<long long>(exponent) + 1;
    RoundedDigits out;
    long long first = 0; // leading zeros dropped
    // Stops one short of the end so that at least one integer digit remains.
    while (first < integerCount - 1 && (first >= count || digits[first] == '0'))
        ++first;
    if (integerCount <= 0) {
        out.integer.push_back('0');
    } else {
        out.integer.reserve(static_cast<std::size_t>(integerCount - first));
        // Places beyond the significant digits are filled with zeros, so a large number shows
        // zeros after its first `precision` digits.
        for (long long i = first; i < integerCount; ++i)
            out.integer += i < count ? digits[i] : '0';
    }
    out.fraction.reserve(static_cast<std::size_t>(decimals));
    for (long long i = 0; i < decimals; ++i) {
        // Negative for the zeros between the point and the first significant digit: 0.05 has
        // integerCount -1, so its first decimal is a filler 0 and its second is digits[0].
        const long long position = integerCount + i;
        out.fraction += position >= 0 && position < count ? digits[position] : '0';
    }
    return out;
}

} // namespace

DecimalDigits RoundDecimal(long double a, int decimals, int precision)
{
    const RoundedDigits d = roundDigits(a, decimals, precision);
    return DecimalDigits{QString::fromLatin1(d.integer.data(), qsizetype(d.integer.size())),
                         QString::fromLatin1(d.fraction.data(), qsizetype(d.fraction.size()))};
}

QString FixedDecimal(double a, int decimals)
{
    // 15 significant digits is what a double reliably holds, so binary noise past them does not
    // affect the rounding.
    const DecimalDigits d = RoundDecimal(a, decimals, 15);
    return decimals > 0 ? d.integer + u'.' + d.fraction : d.integer;
}

// Counts characters, not digits, so the text must carry no sign: "1234567" gives "1.234.567" with
// a dot, but "-123" would give "-.123". FormatFixed therefore adds its minus after grouping.
QString GroupThousands(const QString& digits, QChar separator)
{
    QString out;
    const qsizetype n = digits.size();
    out.reserve(n + n / 3);
    for (qsizetype i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            out += separator;
        out += digits[i];
    }
    return out;
}

QString FormatFixed(long double value, int decimals, bool grouped, const Settings& s, int precision)
{
    // Replaced here with its sign kept, so that the comparison with zero below still works on a
    // finite number.
    if (std::isinf(value))
        value = value > 0 ? std::numeric_limits<long double>::max() : std::numeric_limits<long double>::lowest();
    const DecimalDigits d = RoundDecimal(value, decimals, precision);
    QString out = grouped ? GroupThousands(d.integer, s.ThousandSeparator) : d.integer;
    if (decimals > 0)
        out += s.DecimalSeparator + d.fraction;
    // Tests the rounded digits, so -0.004 with 2 decimals shows as zero without a minus. NaN
    // compares false and gets no sign either.
    if (value < 0 && !d.isZero())
        out.prepend(u'-');
    return out;
}

// ---------------------------------------------------------------------------
// Float masks

namespace {

// Splits a float mask into its sections at ";" outside quotes.
QStringList sections(const QString& mask)
{
    QStringList out;
    QString cur;
    QChar quote;
    for (QChar c : mask) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'\'' || c == u'"') {
            quote = c;
        } else if (c == u';') {
            out << cur;
            cur.clear();
            continue;
        }
        cur += c;
    }
    // Appended even when empty, so the list has at least one entry and compiledMask can read
    // secs[0] unchecked.
    out << cur;
    return out;
}

// One section of a mask, reduced to literal text around the number and the digit counts that
// applyFloatMask needs.
struct FloatMask {
    QString prefix;
    QString suffix;
    // Integer places counted from the first "0" on, so "#,##0" gives 1 and "0##" gives 3; shorter
    // numbers are padded with zeros to this length.
    int minInt = 0;
    // Decimals shown even when they are zero: the position of the last "0" after the point.
    int minDec = 0;
    // Decimals the value is rounded to; those past minDec are dropped when they are trailing
    // zeros, so "0.0#" shows 1.5 with one decimal.
    int maxDec = 0;
    bool thousands = false;
    bool percent = false;
    bool hasDigits = false;
};

// Walks the section through three states: prefix, number, suffix. The first other character or
// quote after the number ends it for good, and later "0" or "#" characters are plain suffix text.
FloatMask parseFloatMask(const QString& section)
{
    FloatMask m;
    bool inDigits = false, afterDigits = false, afterPoint = false, seenZero = false;
    QChar quote;
    for (int i = 0; i < section.size(); ++i) {
        const QChar c = section[i];
        if (!quote.isNull()) {
            // Quoted characters go straight to the text, so a quoted "%" does not multiply the
            // value.
            if (c == quote)
                quote = QChar();
            else
                (afterDigits ? m.suffix : m.prefix) += c;
            continue;
        }
        if (c == u'\'' || c == u'"') {
            quote = c;
            if (inDigits)
                afterDigits = true, inDigits = false;
            continue;
        }
        const bool placeholder = c == u'0' || c == u'#';
        // A point or comma starts the number only when a placeholder follows directly; otherwise
        // it is prefix text. Inside the number it always belongs to it.
        if (!afterDigits
            && (placeholder
                || ((c == u'.' || c == u',')
                    && (inDigits || (i + 1 < section.size() && (section[i + 1] == u'0' || section[i + 1] == u'#')))))) {
            inDigits = true;
            m.hasDigits = true;
            if (c == u',') {
                if (!afterPoint)
                    m.thousands = true;
            } else if (c == u'.') {
                afterPoint = true;
            } else if (afterPoint) {
                ++m.maxDec;
                if (c == u'0')
                    m.minDec = m.maxDec;
            } else {
                if (c == u'0')
                    seenZero = true;
                if (seenZero)
                    ++m.minInt;
            }
            continue;
        }
        if (inDigits) {
            afterDigits = true;
            inDigits = false;
        }
        // The sign sets the flag and is also kept as text, so it appears where the mask has it.
        if (c == u'%')
            m.percent = true;
        (afterDigits ? m.suffix : m.prefix) += c;
    }
    return m;
}

// A float mask read once: its sections (positive, negative, zero).
struct CompiledMask {
    // The cache key, compared as the full mask text.
    QString mask;
    FloatMask positive;
    std::optional<FloatMask> negative; // a non-empty second section
    std::optional<FloatMask> zero; // a non-empty third section
};

// Masks are few (a report's columns); each is parsed the first time it is
// used. The cache is bounded and shared by all threads; an entry lives as
// long as a caller holds it. (Not thread_local: a thread-local object with
// a destructor keeps the report library loaded after the host unloads it.)
std::shared_ptr<const CompiledMask> compiledMask(const QString& mask)
{
    static std::mutex lock;
    static std::vector<std::shared_ptr<const CompiledMask>> cache;
    // Held through the parse as well, so two threads asking for the same new mask do not both add
    // it.
    const std::lock_guard<std::mutex> guard(lock);
    for (const auto& c : cache)
        if (c->mask == mask)
            return c;
    // Drops the entry added longest ago, however often it is used; callers still holding it keep
    // it alive through their shared_ptr.
    if (cache.size() >= 64)
        cache.erase(cache.begin());
    auto c = std::make_shared<CompiledMask>();
    c->mask = mask;
    const QStringList secs = sections(mask);
    c->positive = parseFloatMask(secs[0]);
    if (secs.size() >= 2 && !secs[1].isEmpty())
        c->negative = parseFloatMask(secs[1]);
    if (secs.size() >= 3 && !secs[2].isEmpty())
        c->zero = parseFloatMask(secs[2]);
    cache.push_back(c);
    return c;
}

// Builds prefix, sign, number, suffix. With "#,##0.00" and the default separators, 1234.5 rounds
// to "1234" and "50" and comes out as "1.234,50".
QString applyFloatMask(const FloatMask& m, double v, const Settings& s, bool withSign)
{
    // A section of text alone shows that text and no number.
    if (!m.hasDigits)
        return m.prefix + m.suffix;
    if (m.percent)
        v *= 100.0;
    const bool negative = v < 0;
    // Round half away from zero at the mask's decimals.
    const RoundedDigits rounded = roundDigits(std::fabs(v), m.maxDec, 15);
    // Views into rounded, which must outlive them; trimming them copies nothing.
    std::string_view intPart = rounded.integer;
    std::string_view decPart = rounded.fraction;
    while (qsizetype(decPart.size()) > m.minDec && decPart.back() == '0')
        decPart.remove_suffix(1);
    // With only "#" before the point, a lone zero is dropped: 0.5 under "#.##" shows the separator
    // and 5.
    if (intPart == "0" && m.minInt == 0)
        intPart = {};
    const qsizetype zeros = std::max<qsizetype>(0, m.minInt - qsizetype(intPart.size()));
    const qsizetype digits = zeros + qsizetype(intPart.size());
    const bool sign = withSign && negative && !rounded.isZero();

    QString out;
    out.reserve(m.prefix.size() + 1 + digits + digits / 3 + 1 + qsizetype(decPart.size()) + m.suffix.size() + 1);
    // The minus follows the prefix, so -5 under "R$ 0.00" reads "R$ -5,00".
    out += m.prefix;
    if (sign)
        out += u'-';
    const qsizetype numberStart = out.size();
    for (qsizetype i = 0; i < digits; ++i) {
        if (m.thousands && i > 0 && (digits - i) % 3 == 0)
            out += s.ThousandSeparator;
        out += QLatin1Char(i < zeros ? '0' : intPart[std::size_t(i - zeros)]);
    }
    if (!decPart.empty()) {
        out += s.DecimalSeparator;
        out += QLatin1String(decPart.data(), qsizetype(decPart.size()));
    }
    // Neither integer digits nor decimals were written, as for 0 under "#"; one zero keeps the
    // number from vanishing.
    if (out.size() == numberStart)
        out += u'0';
    out += m.suffix;
    return out;
}

} // namespace

QString FormatFloat(const QString& mask, double value, const Settings& s)
{
    // Non-finite values skip the mask, whose rounding would turn them into ordinary numbers.
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    if (mask.isEmpty()) {
        QString t = QString::number(value, 'g', 15);
        // General form switches to an exponent below 1e-4, so 0.00001234 arrives here as 1.234e-05
        // and is rewritten in plain digits. Values under 1e-5 or from 1e15 up keep the exponent.
        if (t.contains(QLatin1Char('e')) && std::fabs(value) >= 1e-5 && std::fabs(value) < 1e15) {
            t = QString::number(value, 'f', 15);
            while (t.endsWith(QLatin1Char('0')))
                t.chop(1);
            if (t.endsWith(QLatin1Char('.')))
                t.chop(1);
        }
        t.replace(QLatin1Char('.'), s.DecimalSeparator);
        return t;
    }
    const auto compiled = compiledMask(mask);
    const CompiledMask& m = *compiled;
    // Tested before the negative section, at the positive section's decimals: -0.004 under
    // "0.00;(0.00);zero" counts as zero.
    if (m.zero) {
        const double scale = std::pow(10.0, m.positive.maxDec);
        if (std::round(std::fabs(value * (m.positive.percent ? 100.0 : 1.0)) * scale) == 0.0)
            return applyFloatMask(*m.zero, 0.0, s, false);
    }
    // The magnitude is passed without a sign because the section's own text marks it: -5 under
    // "0.00;(0.00)" gives "(5,00)". An absent or empty second section falls through to the
    // positive one with a minus.
    if (value < 0 && m.negative)
        return applyFloatMask(*m.negative, -value, s, false);
    return applyFloatMask(m.positive, value, s, true);
}

QString FormatDateTime(const QString& mask, const QDateTime& when, const Settings& s)
{
    const QDateTime& dt = when;
    if (mask.isEmpty()) {
        QString out = FormatDateTime(s.ShortDateFormat, when, s);
        // Midnight shows the date alone; half a second past it already adds " 00:00:00".
        if (dt.time().msecsSinceStartOfDay() != 0)
            out += QLatin1Char(' ') + FormatDateTime(QStringLiteral("hh:nn:ss"), when, s);
        return out;
    }
    const QDate d = dt.date();
    const QTime t = dt.time();
    // Day and month names are Brazilian Portuguese whatever the system locale is.
    const QLocale locale(QLocale::Portuguese, QLocale::Brazil);
    QString out;
    // Makes "mm" mean minutes after an hour. Only d, m and y tokens clear it; separators, quoted
    // text, n, s and z do not, so in "dd/mm/yyyy hh:mm" the first mm is the month and the second
    // the minutes.
    bool lastWasHour = false;
    const int n = int(mask.size());
    for (int i = 0; i < n;) {
        const QChar c = mask[i];
        const QChar lc = c.toLower();
        int run = 1;
        // Case is ignored, so "DD" and "dd" are the same token.
        while (i + run < n && mask[i + run].toLower() == lc)
            ++run;
        if (c == u'\'' || c == u'"') {
            // The literal is copied whole up to its closing quote, or to the end of the mask when
            // there is none.
            const int close = int(mask.indexOf(c, i + 1));
            const int end = close < 0 ? n : close;
            out += mask.mid(i + 1, end - i - 1);
            i = end + 1;
            continue;
        }
        auto num = [](int v, int width) { return QString::number(v).rightJustified(width, QLatin1Char('0')); };
        if (lc == u'd') {
            if (run == 1)
                out += QString::number(d.day());
            else if (run == 2)
                out += num(d.day(), 2);
            else if (run == 3)
                out += locale.dayName(d.dayOfWeek(), QLocale::ShortFormat);
            else
                out += locale.dayName(d.dayOfWeek(), QLocale::LongFormat);
            lastWasHour = false;
        } else if (lc == u'm') {
            // Only one or two letters can be minutes; mmm and mmmm are month names even after an
            // hour.
            if (lastWasHour && run <= 2) {
                out += run == 1 ? QString::number(t.minute()) : num(t.minute(), 2);
            } else if (run == 1)
                out += QString::number(d.month());
            else if (run == 2)
                out += num(d.month(), 2);
            else if (run == 3)
                out += locale.monthName(d.month(), QLocale::ShortFormat);
            else
                out += locale.monthName(d.month(), QLocale::LongFormat);
            lastWasHour = false;
        } else if (lc == u'y') {
            // One or two letters give two digits, so 2007 becomes "07"; three or more give at
            // least four.
            out += run <= 2 ? num(d.year() % 100, 2) : num(d.year(), 4);
            lastWasHour = false;
        } else if (lc == u'h') {
            out += run == 1 ? QString::number(t.hour()) : num(t.hour(), 2);
            lastWasHour = true;
        } else if (lc == u'n') {
            out += run == 1 ? QString::number(t.minute()) : num(t.minute(), 2);
        } else if (lc == u's') {
            out += run == 1 ? QString::number(t.second()) : num(t.second(), 2);
        } else if (lc == u'z') {
            out += run == 1 ? QString::number(t.msec()) : num(t.msec(), 3);
        } else if (c == u'/') {
            out += QString(c).repeated(run);
        } else {
            out += QString(c).repeated(run);
        }
        i += run;
    }
    return out;
}

} // namespace orvex::format
