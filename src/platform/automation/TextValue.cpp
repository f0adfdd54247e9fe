/*
 * Reads typed text as a number or as a date serial under the given regional settings. Both
 * functions trim the text and return nothing unless the whole of it fits, which lets the caller
 * try one after the other and fall back to plain text. The settings supply the decimal separator
 * and the order of day, month and year.
 */
#include "platform/automation/TextValue.h"

#include <QDate>
#include <QStringList>
#include <QTime>

namespace orvex::automation {

std::optional<double> NumberFromText(const QString& text, const RegionalSettings& settings)
{
    const QString t = text.trimmed();
    int i = 0;
    const int n = int(t.size());
    auto digits = [&] {
        const int start = i;
        // isDigit also accepts digits of other scripts, so the range check limits it to 0 to 9.
        while (i < n && t[i].isDigit() && t[i].unicode() < 128)
            ++i;
        return i - start;
    };
    if (i < n && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-')))
        ++i;
    int mantissa = digits();
    if (i < n && t[i] == settings.DecimalSeparator) {
        ++i;
        mantissa += digits();
    }
    // Digits on either side of the separator are enough: with a comma, "5," and ",5" pass, but ","
    // alone does not.
    if (mantissa == 0)
        return std::nullopt;
    if (i < n && (t[i] == QLatin1Char('e') || t[i] == QLatin1Char('E'))) {
        ++i;
        if (i < n && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-')))
            ++i;
        if (digits() == 0)
            return std::nullopt;
    }
    // Leftover characters reject the text, so "12 kg" or a number with grouping marks is not cut
    // down to its first part.
    if (i != n)
        return std::nullopt;
    QString c = t;
    c.replace(settings.DecimalSeparator, QLatin1Char('.'));
    bool ok = false;
    const double v = c.toDouble(&ok);
    return ok ? std::optional<double>(v) : std::nullopt;
}

std::optional<double> DateTimeFromText(const QString& text, const RegionalSettings& settings)
{
    // The order of day, month and year, and the separator, from the format.
    QString order;
    QChar separator = QLatin1Char('/');
    // "dd/mm/yyyy" gives the order "dmy" and the separator "/"; repeated letters count once.
    for (QChar ch : settings.ShortDateFormat.toLower()) {
        if ((ch == QLatin1Char('d') || ch == QLatin1Char('m') || ch == QLatin1Char('y')) && !order.contains(ch))
            order += ch;
        else if (!ch.isLetter())
            separator = ch;
    }
    if (order.size() != 3)
        return std::nullopt;
    const QString t = text.trimmed();
    const int space = int(t.indexOf(QLatin1Char(' ')));
    const QStringList parts = (space < 0 ? t : t.left(space)).split(separator);
    if (parts.size() != 3)
        return std::nullopt;
    int day = 0, month = 0, year = 0;
    for (int k = 0; k < 3; ++k) {
        const QString& p = parts[k];
        const bool isYear = order[k] == QLatin1Char('y');
        if (p.isEmpty() || p.size() > (isYear ? 4 : 2) || (isYear && p.size() == 3))
            return std::nullopt;
        bool ok = false;
        const int v = p.toInt(&ok);
        // toInt would accept a sign, so "+5" is refused separately.
        if (!ok || p[0] == QLatin1Char('+') || p[0] == QLatin1Char('-'))
            return std::nullopt;
        if (order[k] == QLatin1Char('d'))
            day = v;
        else if (order[k] == QLatin1Char('m'))
            month = v;
        else
            year = p.size() <= 2 ? (v < 50 ? 2000 + v : 1900 + v) : v;
    }
    // Rejects dates outside the calendar, such as 31 February.
    const QDate date(year, month, day);
    if (!date.isValid())
        return std::nullopt;
    double fraction = 0;
    if (space >= 0) {
        const QString clock = t.mid(space + 1).trimmed();
        QTime time = QTime::fromString(clock, QStringLiteral("h:m:s"));
        if (!time.isValid())
            time = QTime::fromString(clock, QStringLiteral("h:m"));
        if (!time.isValid())
            return std::nullopt;
        // Milliseconds of the day over 86400000: 18:00 gives 0.75.
        fraction = time.msecsSinceStartOfDay() / 86400000.0;
    }
    // Day 0 is 30 December 1899, so 1 January 1900 is 2, and 18:00 on that day is 2.75.
    return double(QDate(1899, 12, 30).daysTo(date)) + fraction;
}

} // namespace orvex::automation
