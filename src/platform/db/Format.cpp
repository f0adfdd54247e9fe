/*
 * Turns numbers and day counts into display text by a mask. For numbers, the mask is cut into
 * sections, the section matching the value's sign or zero is parsed into a FloatMask, and that is
 * applied to digits rounded by FixedDecimal. Date masks are instead walked once, run by run of
 * equal letters. The formatters take their separators as an argument; the only shared state is the
 * pointer to the function that supplies the current settings.
 */
#include "platform/db/Format.h"

#include "platform/db/DateTime.h"

#include <QDateTime>
#include <QLocale>

#include <atomic>
#include <cmath>

namespace orvex::db {

namespace {

DisplaySettings builtInSettings() { return DisplaySettings{}; }

// Atomic, so one thread may replace the source while others read it. It is never null, because the
// setter puts the built-in function in place of a null one.
std::atomic<DisplaySettingsSource> g_source{&builtInSettings};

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
        // Quotes stay in the section, since parseFloatMask needs them to tell literal text from
        // placeholders.
        cur += c;
    }
    // The last section is added even when empty, so there is always a first one to index.
    out << cur;
    return out;
}

// One parsed section. For example "#,##0.00" gives minInt 1, minDec 2, maxDec 2 and thousands set,
// with empty prefix and suffix.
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

// The scan moves from prefix to digits to suffix and never back: once a literal has ended the
// digits, later placeholders are plain text, so "0-0" has the suffix "-0".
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
        // Before any digit, a point or comma opens the number only if a placeholder follows it
        // directly; otherwise it is literal prefix text.
        if (!afterDigits && (placeholder || ((c == u'.' || c == u',') && (inDigits || (i + 1 < section.size()
                                                                   && (section[i + 1] == u'0' || section[i + 1] == u'#')))))) {
            inDigits = true;
            m.hasDigits = true;
            if (c == u',') {
                if (!afterPoint)
                    m.thousands = true;
            } else if (c == u'.') {
                afterPoint = true;
            } else if (afterPoint) {
                ++m.maxDec;
                // The last "0" fixes every place up to it: "0.0#" demands one decimal and allows
                // two, while "0.0#0" demands three.
                if (c == u'0')
                    m.minDec = m.maxDec;
            } else {
                if (c == u'0')
                    seenZero = true;
                // From the first "0" on, "#" counts as a required digit too, so "0##" pads to
                // three digits and "#,##0" to one.
                if (seenZero)
                    ++m.minInt;
            }
            continue;
        }
        if (inDigits) {
            afterDigits = true;
            inDigits = false;
        }
        // The sign is both a flag and printed text. A quoted one was taken as literal above and
        // does not scale the value.
        if (c == u'%')
            m.percent = true;
        (afterDigits ? m.suffix : m.prefix) += c;
    }
    return m;
}

} // namespace

// a >= 0 written with exactly `decimals` decimals, rounded half away from
// zero on its 15-significant-digit decimal form (2.675 gives "2.68").
QString FixedDecimal(double a, int decimals)
{
    if (a == 0.0)
        return QString::number(0.0, 'f', decimals);
    // Rounding works on these 15 digits because the binary value of 2.675 lies slightly below it
    // and would round to 2.67. Here the digits are 2675 and zeros, the point is 1 and keep is 3,
    // so the 5 at index 3 rounds 267 up to 268.
    const QString e = QString::number(a, 'e', 14); // d.dddddddddddddde+XX
    const int epos = int(e.indexOf(QLatin1Char('e')));
    QString digits = e.left(1) + e.mid(2, epos - 2);
    const int exp = e.mid(epos + 1).toInt();
    int point = exp + 1; // digits before the decimal point
    // Small values get their leading zeros written out: 0.004 has exponent -3, so two zeros go in
    // front and all digits become decimals.
    if (point < 0) {
        digits.prepend(QString(-point, QLatin1Char('0')));
        point = 0;
    }
    const int keep = point + decimals;
    if (keep < 0)
        return QString::number(0.0, 'f', decimals);
    // Pads so that the digit deciding the rounding exists, as for large values or many decimals.
    while (digits.size() < keep + 1)
        digits += QLatin1Char('0');
    const bool up = digits[keep] >= QLatin1Char('5');
    digits.truncate(keep);
    if (up) {
        // Carries through nines. When every digit was a 9, a new leading 1 moves the point: 9.995
        // with two decimals goes from 999 to 1000 and reads 10.00.
        int i = keep - 1;
        for (; i >= 0; --i) {
            if (digits[i] == QLatin1Char('9')) {
                digits[i] = QLatin1Char('0');
            } else {
                digits[i] = QChar(digits[i].unicode() + 1);
                break;
            }
        }
        if (i < 0) {
            digits.prepend(QLatin1Char('1'));
            ++point;
        }
    }
    QString intPart = digits.left(point);
    // Values below 1 have no digits before the point.
    if (intPart.isEmpty())
        intPart = QStringLiteral("0");
    while (intPart.size() > 1 && intPart[0] == QLatin1Char('0'))
        intPart.remove(0, 1);
    const QString dec = digits.mid(point, decimals);
    return decimals > 0 ? intPart + QLatin1Char('.') + dec : intPart;
}

namespace {

QString groupDigits(const QString& digits, QChar sep)
{
    QString out;
    const int n = int(digits.size());
    for (int i = 0; i < n; ++i) {
        // Counts the digits still to come, so groups form from the right: 1234567 becomes
        // 1.234.567 with a point as separator.
        if (i > 0 && (n - i) % 3 == 0)
            out += sep;
        out += digits[i];
    }
    return out;
}

QString applyFloatMask(const FloatMask& m, double v, const DisplaySettings& s, bool withSign)
{
    // A section without placeholders shows its text alone and drops the value, which lets a zero
    // section print just a dash.
    if (!m.hasDigits)
        return m.prefix + m.suffix;
    if (m.percent)
        v *= 100.0;
    const bool negative = v < 0;
    double a = std::fabs(v);
    // Round half away from zero at the mask's decimals.
    QString text = FixedDecimal(a, m.maxDec);
    // Taken from the rounded text so that the zero test below matches what is shown: -0.004 under
    // "0.00" prints without a minus.
    a = text.toDouble();
    QString intPart = text.section(QLatin1Char('.'), 0, 0);
    QString decPart = m.maxDec > 0 ? text.section(QLatin1Char('.'), 1, 1) : QString();
    // Removes only the optional zeros: under "0.0#", 1.5 keeps one decimal and 2 still shows 2,0.
    while (decPart.size() > m.minDec && decPart.endsWith(QLatin1Char('0')))
        decPart.chop(1);
    // Without a required integer digit the zero is dropped, so 0.5 under "#.##" reads ",5" with a
    // comma as separator.
    if (intPart == u"0" && m.minInt == 0)
        intPart.clear();
    // Padding comes before grouping so that the added zeros are grouped as well: 12 under "0,000"
    // becomes 0012 and then 0.012.
    while (intPart.size() < m.minInt)
        intPart.prepend(QLatin1Char('0'));
    if (m.thousands)
        intPart = groupDigits(intPart, s.ThousandSeparator);
    QString out = intPart;
    if (!decPart.isEmpty())
        out += s.DecimalSeparator + decPart;
    // A zero under a mask of only optional digits would otherwise print no digit at all.
    if (out.isEmpty())
        out = QStringLiteral("0");
    const bool isZero = a == 0.0;
    // The minus stands between the prefix and the digits, as in "R$ -5,00".
    return m.prefix + (withSign && negative && !isZero ? QStringLiteral("-") : QString()) + out + m.suffix;
}

} // namespace

void SetDisplaySettingsSource(DisplaySettingsSource source)
{
    g_source.store(source ? source : &builtInSettings);
}

DisplaySettings CurrentDisplaySettings() { return g_source.load()(); }

QString FormatFloat(const QString& mask, double value, const DisplaySettings& s)
{
    // Handled before any mask, since neither NaN nor an infinity has digits to round.
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    if (mask.isEmpty()) {
        QString t = QString::number(value, 'g', 15);
        // The general form turns to an exponent below 1e-4; values from 1e-5 up are written out
        // instead, so 5e-05 becomes 0.00005 before the separator is replaced.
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
        // The zero section also serves values that the positive section would round to zero: 0.004
        // with two decimals scales to 0.4 and rounds to 0. The percent factor comes first, as it
        // does when the value is printed.
        if (std::round(std::fabs(value * (pos.percent ? 100.0 : 1.0)) * scale) == 0.0)
            return applyFloatMask(parseFloatMask(secs[2]), 0.0, s, false);
    }
    // The negative section gets the absolute value and no minus, so its own text must mark the
    // sign: -5 under "0;(0)" gives (5). If it is empty, the first section is used with a minus.
    if (value < 0 && secs.size() >= 2 && !secs[1].isEmpty())
        return applyFloatMask(parseFloatMask(secs[1]), -value, s, false);
    return applyFloatMask(pos, value, s, true);
}

QString FormatDateTime(const QString& mask, double dayCount, const DisplaySettings& s)
{
    const QDateTime dt = QDateTimeFromDateTime(dayCount);
    if (mask.isEmpty()) {
        QString out = FormatDateTime(s.ShortDateFormat, dayCount, s);
        // Midnight counts as a date without a time.
        if (dt.time().msecsSinceStartOfDay() != 0)
            out += QLatin1Char(' ') + FormatDateTime(QStringLiteral("hh:nn:ss"), dayCount, s);
        return out;
    }
    const QDate d = dt.date();
    const QTime t = dt.time();
    // Day and month names are Brazilian Portuguese whatever the settings passed in.
    const QLocale locale(QLocale::Portuguese, QLocale::Brazil);
    QString out;
    // Tells minutes from months for "m". It survives separators, so in "dd/mm hh:mm" the first mm
    // is the month and the second the minutes; a day, month or year part resets it.
    bool lastWasHour = false;
    const int n = int(mask.size());
    for (int i = 0; i < n;) {
        const QChar c = mask[i];
        const QChar lc = c.toLower();
        int run = 1;
        // Runs are counted without regard to case, so "DD" works like "dd".
        while (i + run < n && mask[i + run].toLower() == lc)
            ++run;
        if (c == u'\'' || c == u'"') {
            const int close = int(mask.indexOf(c, i + 1));
            // An unclosed quote takes the rest of the mask as literal text, and i then passes the
            // end and stops the loop.
            const int end = close < 0 ? n : close;
            out += mask.mid(i + 1, end - i - 1);
            i = end + 1;
            continue;
        }
        auto num = [](int v, int width) { return QString::number(v).rightJustified(width, QLatin1Char('0')); };
        if (lc == u'd') {
            if (run == 1) out += QString::number(d.day());
            else if (run == 2) out += num(d.day(), 2);
            else if (run == 3) out += locale.dayName(d.dayOfWeek(), QLocale::ShortFormat);
            else out += locale.dayName(d.dayOfWeek(), QLocale::LongFormat);
            lastWasHour = false;
        } else if (lc == u'm') {
            // Longer runs still mean the month's name, even right after an hour.
            if (lastWasHour && run <= 2) {
                out += run == 1 ? QString::number(t.minute()) : num(t.minute(), 2);
            } else if (run == 1) out += QString::number(d.month());
            else if (run == 2) out += num(d.month(), 2);
            else if (run == 3) out += locale.monthName(d.month(), QLocale::ShortFormat);
            else out += locale.monthName(d.month(), QLocale::LongFormat);
            lastWasHour = false;
        } else if (lc == u'y') {
            // One or two letters give the year within its century, as 24 for 2024; three or more
            // give four digits.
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
            // Two letters already pad to three digits, so 7 milliseconds read 007.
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

} // namespace orvex::db
