#include "platform/report/Formatting.h"

#include "platform/format/Format.h"

namespace orvex::report {

namespace {

// The process's separators and date format, read at each use.
const format::Settings& settings() { return format::ProcessSettings(); }

} // namespace

QString FormatNumber(const QString& mask, double value)
{
    const format::Settings& s = settings();
    if (value < 0 && !mask.isEmpty()) {
        // A negative value that rounds to zero at the mask's decimals (a sum
        // that cancels out but for the binary remainder) prints as zero,
        // without a minus.
        const QString zero = format::FormatFloat(mask, 0.0, s);
        if (format::FormatFloat(mask, -value, s) == zero)
            return zero;
    }
    return format::FormatFloat(mask, value, s);
}

QString DisplayText(const QVariant& value, const QString& mask)
{
    if (!value.isValid() || value.isNull())
        return QString();
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return FormatNumber(mask, value.toDouble());
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::UChar:
        return mask.isEmpty() ? value.toString() : FormatNumber(mask, value.toDouble());
    case QMetaType::QDateTime:
        return format::FormatDateTime(QString(), value.toDateTime(), settings());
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
    const format::Settings& s = settings();
    return format::FormatDateTime(s.ShortDateFormat, when, s);
}

QString PrintTimeText(const QDateTime& when)
{
    return format::FormatDateTime(QStringLiteral("hh:nn:ss"), when, settings());
}

QString PrintDateTimeText(const QDateTime& when) { return PrintDateText(when) + u' ' + PrintTimeText(when); }

} // namespace orvex::report
