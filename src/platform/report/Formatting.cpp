#include "platform/report/Formatting.h"

#include "platform/forms/FormatSettings.h"

#include <QStringList>

#include <cmath>
#include <cstdio>
#include <vector>

namespace orvex::report {

namespace {

struct Section {
    QString prefix, suffix;
    int intZeros = 0;   // digits always written before the decimal point
    int decZeros = 0;   // decimals always written
    int decHashes = 0;  // further decimals written when not zero
    bool thousands = false;
    bool percent = false;
};

QStringList splitSections(const QString& mask)
{
    QStringList out;
    QString cur;
    QChar quote;
    for (QChar c : mask) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            cur += c;
        } else if (c == u'\'' || c == u'"') {
            quote = c;
            cur += c;
        } else if (c == u';') {
            out << cur;
            cur.clear();
        } else {
            cur += c;
        }
    }
    out << cur;
    return out;
}

Section parseSection(const QString& text)
{
    Section s;
    bool inNumber = false, seenPoint = false, numberDone = false;
    QChar quote;
    for (QChar c : text) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                (inNumber || numberDone ? s.suffix : s.prefix) += c;
            continue;
        }
        const bool placeholder = c == u'0' || c == u'#' || c == u'.' || c == u',';
        if (placeholder && !numberDone) {
            inNumber = true;
            if (c == u'.')
                seenPoint = true;
            else if (c == u',')
                s.thousands = true;
            else if (c == u'0')
                (seenPoint ? s.decZeros : s.intZeros)++;
            else if (seenPoint)
                s.decHashes++;
            continue;
        }
        if (inNumber)
            numberDone = true;
        if (c == u'\'' || c == u'"') {
            quote = c;
            continue;
        }
        if (c == u'%')
            s.percent = true;
        (numberDone ? s.suffix : s.prefix) += c;
    }
    return s;
}

// Decimal digits of |value| rounded to `decimals` places, half away from
// zero on its 15-significant-digit form. Returns integer and fraction
// digits.
void roundedDigits(double value, int decimals, QString& intPart, QString& fracPart)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.14e", std::fabs(value));
    // buf: d.dddddddddddddde+XX
    std::vector<int> digits;
    const char* p = buf;
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9')
            digits.push_back(*p - '0');
    const int exp = *p == 'e' ? std::atoi(p + 1) : 0;
    int pointPos = exp + 1; // digits before the decimal point
    int keep = pointPos + decimals;
    if (keep < 0) {
        pointPos = 1;
        keep = 1 + decimals;
        digits.assign(std::size_t(keep), 0);
    } else {
        const bool up = keep < int(digits.size()) && digits[std::size_t(keep)] >= 5;
        digits.resize(std::size_t(keep), 0);
        if (up) {
            int i = keep - 1;
            for (; i >= 0; --i) {
                if (++digits[std::size_t(i)] < 10)
                    break;
                digits[std::size_t(i)] = 0;
            }
            if (i < 0) {
                digits.insert(digits.begin(), 1);
                ++pointPos;
                ++keep;
            }
        }
    }
    intPart.clear();
    fracPart.clear();
    for (int i = 0; i < pointPos; ++i)
        intPart += QChar(u'0' + (i < int(digits.size()) ? digits[std::size_t(i)] : 0));
    for (int i = std::max(pointPos, 0); i < keep; ++i)
        fracPart += QChar(u'0' + digits[std::size_t(i)]);
    if (pointPos < 0)
        fracPart = QString(-pointPos, u'0') + fracPart;
    // Leading zeros of the integer part go; padding is the mask's business.
    int lead = 0;
    while (lead < intPart.size() && intPart[lead] == u'0')
        ++lead;
    intPart = intPart.mid(lead);
}

QString applySection(const Section& s, const QString& intDigits, const QString& fracDigits)
{
    const auto& fs = forms::FormatSettings();
    QString intPart = intDigits;
    if (intPart.size() < s.intZeros)
        intPart = QString(s.intZeros - intPart.size(), u'0') + intPart;
    if (s.thousands && !fs.ThousandSeparator.isNull()) {
        for (int i = int(intPart.size()) - 3; i > 0; i -= 3)
            intPart.insert(i, fs.ThousandSeparator);
    }
    QString frac = fracDigits;
    int minLen = s.decZeros;
    while (frac.size() > minLen && frac.endsWith(u'0'))
        frac.chop(1);
    QString out = s.prefix + intPart;
    if (!frac.isEmpty())
        out += fs.DecimalSeparator + frac;
    return out + s.suffix;
}

bool isZeroDigits(const QString& a, const QString& b)
{
    for (QChar c : a + b)
        if (c != u'0')
            return false;
    return true;
}

QString generalForm(double value)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15g", value);
    QString s = QString::fromLatin1(buf);
    s.replace(u'.', forms::FormatSettings().DecimalSeparator);
    return s;
}

QString qtDateFormat(const QString& delphi)
{
    // The suite writes months as "mm" and minutes as "nn".
    QString out = delphi;
    out.replace(u'm', u'M');
    out.replace(QStringLiteral("nn"), QStringLiteral("mm"));
    return out;
}

} // namespace

QString FormatNumber(const QString& mask, double value)
{
    if (!std::isfinite(value))
        return QString();
    if (mask.isEmpty())
        return generalForm(value);
    const QStringList sections = splitSections(mask);
    Section s = parseSection(sections[0]);
    bool negative = value < 0;
    if (negative && sections.size() > 1 && !sections[1].isEmpty())
        s = parseSection(sections[1]);
    double v = std::fabs(value);
    if (s.percent)
        v *= 100.0;
    QString intDigits, fracDigits;
    roundedDigits(v, s.decZeros + s.decHashes, intDigits, fracDigits);
    if (isZeroDigits(intDigits, fracDigits)) {
        // A value that rounds to zero prints as zero, without a minus.
        if (sections.size() > 2 && !sections[2].isEmpty()) {
            s = parseSection(sections[2]);
            roundedDigits(0.0, s.decZeros + s.decHashes, intDigits, fracDigits);
            return applySection(s, intDigits, fracDigits);
        }
        if (negative) {
            s = parseSection(sections[0]);
            roundedDigits(0.0, s.decZeros + s.decHashes, intDigits, fracDigits);
        }
        return applySection(s, intDigits, fracDigits);
    }
    QString out = applySection(s, intDigits, fracDigits);
    if (negative && (sections.size() < 2 || sections[1].isEmpty()))
        out.prepend(u'-');
    return out;
}

QString DisplayText(const QVariant& value, const QString& mask)
{
    if (!value.isValid() || value.isNull())
        return QString();
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return mask.isEmpty() ? generalForm(value.toDouble()) : FormatNumber(mask, value.toDouble());
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::UChar:
        return mask.isEmpty() ? value.toString() : FormatNumber(mask, value.toDouble());
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        return dt.time() == QTime(0, 0) ? PrintDateText(dt) : PrintDateTimeText(dt);
    }
    case QMetaType::QDate:
        return PrintDateText(value.toDate().startOfDay());
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    default:
        return value.toString();
    }
}

QString PrintDateText(const QDateTime& when)
{
    return when.toString(qtDateFormat(forms::FormatSettings().ShortDateFormat));
}

QString PrintTimeText(const QDateTime& when)
{
    return when.toString(QStringLiteral("hh:mm:ss"));
}

QString PrintDateTimeText(const QDateTime& when)
{
    return PrintDateText(when) + u' ' + PrintTimeText(when);
}

} // namespace orvex::report
