#include "platform/format/Format.h"

#include <QLocale>
#include <QStringList>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

namespace orvex::format {

Settings& ProcessSettings()
{
    static Settings settings;
    return settings;
}

// ---------------------------------------------------------------------------
// Rounding and grouping

bool DecimalDigits::isZero() const
{
    for (const QChar c : integer + fraction)
        if (c != u'0')
            return false;
    return true;
}

DecimalDigits RoundDecimal(long double a, int decimals, int precision)
{
    if (std::isnan(a))
        a = 0;
    else if (std::isinf(a))
        a = std::numeric_limits<long double>::max();
    a = std::fabs(a);
    decimals = std::max(decimals, 0);
    precision = std::clamp(precision, 1, 30);

    // The significant digits and the decimal exponent of a.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*Le", precision - 1, a);
    std::string digits;
    const char* p = buffer;
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9')
            digits += *p;
    int exponent = *p == 'e' ? std::atoi(p + 1) : 0;
    if (digits.find_first_not_of('0') == std::string::npos)
        exponent = 0;

    // Round half away from zero to `decimals` places: the digits kept are
    // the integer digits (exponent + 1) plus the decimals.
    const long long kept = static_cast<long long>(exponent) + 1 + decimals;
    if (kept < 0) {
        digits.clear();
    } else if (kept < static_cast<long long>(digits.size())) {
        const bool up = digits[static_cast<size_t>(kept)] >= '5';
        digits.resize(static_cast<size_t>(kept));
        if (up) {
            int i = static_cast<int>(digits.size()) - 1;
            for (; i >= 0 && digits[static_cast<size_t>(i)] == '9'; --i)
                digits[static_cast<size_t>(i)] = '0';
            if (i >= 0) {
                ++digits[static_cast<size_t>(i)];
            } else {
                digits.insert(digits.begin(), '1');
                ++exponent;
            }
        }
    }
    // digits now stands for 0.d1d2... x 10^(exponent + 1).
    const long long integerCount = static_cast<long long>(exponent) + 1;
    auto digitAt = [&](long long position) -> char {
        return position >= 0 && position < static_cast<long long>(digits.size()) ? digits[static_cast<size_t>(position)]
                                                                                 : '0';
    };
    DecimalDigits out;
    for (long long i = 0; i < integerCount; ++i)
        out.integer += QChar(digitAt(i));
    qsizetype leading = 0;
    while (leading + 1 < out.integer.size() && out.integer[leading] == u'0')
        ++leading;
    out.integer.remove(0, leading);
    if (out.integer.isEmpty())
        out.integer = QStringLiteral("0");
    out.fraction.reserve(decimals);
    for (long long i = 0; i < decimals; ++i)
        out.fraction += QChar(digitAt(integerCount + i));
    return out;
}

QString FixedDecimal(double a, int decimals)
{
    const DecimalDigits d = RoundDecimal(a, decimals, 15);
    return decimals > 0 ? d.integer + u'.' + d.fraction : d.integer;
}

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
    if (std::isinf(value))
        value = value > 0 ? std::numeric_limits<long double>::max() : std::numeric_limits<long double>::lowest();
    const DecimalDigits d = RoundDecimal(value, decimals, precision);
    QString out = grouped ? GroupThousands(d.integer, s.ThousandSeparator) : d.integer;
    if (decimals > 0)
        out += s.DecimalSeparator + d.fraction;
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
    out << cur;
    return out;
}

struct FloatMask {
    QString prefix;
    QString suffix;
    int minInt = 0;
    int minDec = 0;
    int maxDec = 0;
    bool thousands = false;
    bool percent = false;
    bool hasDigits = false;
};

FloatMask parseFloatMask(const QString& section)
{
    FloatMask m;
    bool inDigits = false, afterDigits = false, afterPoint = false, seenZero = false;
    QChar quote;
    for (int i = 0; i < section.size(); ++i) {
        const QChar c = section[i];
        if (!quote.isNull()) {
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
        if (c == u'%')
            m.percent = true;
        (afterDigits ? m.suffix : m.prefix) += c;
    }
    return m;
}

QString applyFloatMask(const FloatMask& m, double v, const Settings& s, bool withSign)
{
    if (!m.hasDigits)
        return m.prefix + m.suffix;
    if (m.percent)
        v *= 100.0;
    const bool negative = v < 0;
    // Round half away from zero at the mask's decimals.
    const DecimalDigits rounded = RoundDecimal(std::fabs(v), m.maxDec, 15);
    QString intPart = rounded.integer;
    QString decPart = rounded.fraction;
    while (decPart.size() > m.minDec && decPart.endsWith(QLatin1Char('0')))
        decPart.chop(1);
    if (intPart == u"0" && m.minInt == 0)
        intPart.clear();
    while (intPart.size() < m.minInt)
        intPart.prepend(QLatin1Char('0'));
    if (m.thousands)
        intPart = GroupThousands(intPart, s.ThousandSeparator);
    QString out = intPart;
    if (!decPart.isEmpty())
        out += s.DecimalSeparator + decPart;
    if (out.isEmpty())
        out = QStringLiteral("0");
    return m.prefix + (withSign && negative && !rounded.isZero() ? QStringLiteral("-") : QString()) + out + m.suffix;
}

} // namespace

QString FormatFloat(const QString& mask, double value, const Settings& s)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    if (mask.isEmpty()) {
        QString t = QString::number(value, 'g', 15);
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
    const QStringList secs = sections(mask);
    const FloatMask pos = parseFloatMask(secs[0]);
    if (secs.size() >= 3 && !secs[2].isEmpty()) {
        const double scale = std::pow(10.0, pos.maxDec);
        if (std::round(std::fabs(value * (pos.percent ? 100.0 : 1.0)) * scale) == 0.0)
            return applyFloatMask(parseFloatMask(secs[2]), 0.0, s, false);
    }
    if (value < 0 && secs.size() >= 2 && !secs[1].isEmpty())
        return applyFloatMask(parseFloatMask(secs[1]), -value, s, false);
    return applyFloatMask(pos, value, s, true);
}

QString FormatDateTime(const QString& mask, const QDateTime& when, const Settings& s)
{
    const QDateTime& dt = when;
    if (mask.isEmpty()) {
        QString out = FormatDateTime(s.ShortDateFormat, when, s);
        if (dt.time().msecsSinceStartOfDay() != 0)
            out += QLatin1Char(' ') + FormatDateTime(QStringLiteral("hh:nn:ss"), when, s);
        return out;
    }
    const QDate d = dt.date();
    const QTime t = dt.time();
    const QLocale locale(QLocale::Portuguese, QLocale::Brazil);
    QString out;
    bool lastWasHour = false;
    const int n = int(mask.size());
    for (int i = 0; i < n;) {
        const QChar c = mask[i];
        const QChar lc = c.toLower();
        int run = 1;
        while (i + run < n && mask[i + run].toLower() == lc)
            ++run;
        if (c == u'\'' || c == u'"') {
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
