#include "platform/report/Formatting.h"

#include "platform/db/DateTime.h"
#include "platform/db/Format.h"
#include "platform/forms/FormatSettings.h"

#include <cmath>

namespace orvex::report {

namespace {

// The process's separators and date format, read at each use.
db::DisplaySettings settings()
{
    const auto& fs = forms::FormatSettings();
    return db::DisplaySettings{fs.DecimalSeparator, fs.ThousandSeparator, fs.ShortDateFormat};
}

} // namespace

QString FormatNumber(const QString& mask, double value)
{
    const db::DisplaySettings s = settings();
    if (value < 0 && !mask.isEmpty()) {
        // A negative value that rounds to zero at the mask's decimals (a sum
        // that cancels out but for the binary remainder) prints as zero,
        // without a minus.
        const QString zero = db::FormatFloat(mask, 0.0, s);
        if (db::FormatFloat(mask, -value, s) == zero)
            return zero;
    }
    return db::FormatFloat(mask, value, s);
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
        return db::FormatDateTime(QString(), db::DateTimeFromQDateTime(value.toDateTime()), settings());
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
    const db::DisplaySettings s = settings();
    return db::FormatDateTime(s.ShortDateFormat, db::DateTimeFromQDateTime(when), s);
}

QString PrintTimeText(const QDateTime& when)
{
    return db::FormatDateTime(QStringLiteral("hh:nn:ss"), db::DateTimeFromQDateTime(when), settings());
}

QString PrintDateTimeText(const QDateTime& when)
{
    return PrintDateText(when) + u' ' + PrintTimeText(when);
}

} // namespace orvex::report
