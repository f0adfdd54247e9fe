// Tagged values and day-count date-times.

#include "MiniHost.h"

#include "platform/db/DateTime.h"
#include "platform/db/Value.h"

#include <QDateTime>
#include <gtest/gtest.h>

using namespace orvex::db;

namespace {

// Each table row pairs a factory with the tag, number and text it must give, so a new kind is
// covered by adding one row.
TEST(Value, EveryKindKeepsItsTagAndConverts)
{
    EXPECT_TRUE(Value().isEmpty());
    EXPECT_TRUE(Value::Null().isNull());
    const struct {
        Value v;
        VarType type;
        double asDouble;
        const char* asString;
    } cases[] = {
        {Value::fromSmallInt(-7), VarType::SmallInt, -7, "-7"},
        {Value::fromInt32(123456), VarType::Integer, 123456, "123456"},
        {Value::fromShortInt(-8), VarType::ShortInt, -8, "-8"},
        {Value::fromByte(200), VarType::Byte, 200, "200"},
        {Value::fromWord(65535), VarType::Word, 65535, "65535"},
        {Value::fromLongWord(4000000000u), VarType::LongWord, 4e9, "4000000000"},
        {Value::fromInt64(-9000000000LL), VarType::Int64, -9e9, "-9000000000"},
        {Value::fromSingle(0.5f), VarType::Single, 0.5, "0.5"},
        {Value::fromDouble(2.25), VarType::Double, 2.25, "2.25"},
        {Value::fromCurrency(1.23456), VarType::Currency, 1.2346, "1.2346"},
        {Value::fromDate(45322.5), VarType::Date, 45322.5, "31/01/2024 12:00:00"},
        {Value::fromDate(45322), VarType::Date, 45322, "31/01/2024"},
        {Value::fromBool(true), VarType::Boolean, -1, "True"},
        {Value::fromString(QStringLiteral("12.5")), VarType::String, 12.5, "12.5"},
        {Value::fromUString(QStringLiteral("3")), VarType::UString, 3, "3"},
        {Value::fromOleStr(QStringLiteral("4")), VarType::OleStr, 4, "4"},
    };
    // The expected text doubles as the failure label, because the loop would otherwise not say
    // which row broke.
    for (const auto& c : cases) {
        EXPECT_EQ(c.v.type(), c.type) << c.asString;
        // Two rows convert in ways that are easy to miss: true counts as -1, and currency keeps
        // four decimals, so 1.23456 becomes 1.2346.
        EXPECT_DOUBLE_EQ(c.v.toDouble(), c.asDouble) << c.asString;
        EXPECT_EQ(c.v.toString(), QString::fromUtf8(c.asString));
    }
    // Scaled currency counts ten-thousandths, so 12345 stands for 1.2345 and must come back as the
    // same integer.
    EXPECT_EQ(Value::fromCurrencyScaled(12345).toCurrencyScaled(), 12345);
    // Halves round away from zero, 2.5 to 3 and -2.5 to -3; rounding to even would give 2 and -2.
    EXPECT_EQ(Value::fromDouble(2.5).toInt(), 3);
    EXPECT_EQ(Value::fromDouble(-2.5).toInt(), -3);
    const Value arr = Value::fromArray({Value::fromInt32(1), Value::fromString(QStringLiteral("a"))});
    EXPECT_EQ(arr.type(), VarType::Array);
    EXPECT_EQ(arr.toArray().size(), 2u);
    EXPECT_EQ(arr, Value::fromArray({Value::fromInt32(1), Value::fromString(QStringLiteral("a"))}));
    // Equality compares the tag too, so the same number in two integer kinds is not equal.
    EXPECT_FALSE(Value::fromInt32(1) == Value::fromSmallInt(1));
}

TEST(Value, ImpossibleConversionsRaise)
{
    EXPECT_THROW(Value::Null().toDouble(), ValueError);
    EXPECT_THROW(Value::Null().toInt(), ValueError);
    EXPECT_EQ(Value::Null().toString(), QString());
    // An empty value counts as 0, while Null raises for numbers and gives only an empty text.
    EXPECT_EQ(Value().toInt(), 0);
    EXPECT_THROW(Value::fromString(QStringLiteral("abc")).toDouble(), ValueError);
    // 1e12 lies beyond a 32-bit integer, and the conversion must raise instead of wrapping.
    EXPECT_THROW(Value::fromDouble(1e12).toInt(), ValueError);
    EXPECT_THROW(Value::fromCurrency(1e300), ValueError);
    // Text dates are read day first: 5 March 2024 is 34 days after 31 January, and 45322 + 34 =
    // 45356.
    EXPECT_DOUBLE_EQ(Value::fromString(QStringLiteral("05/03/2024")).toDateTime(), 45356.0);
}

TEST(DateTime, DayCountsFrom1899AndTheStorageForm)
{
    const QDateTime noon(QDate(2024, 1, 31), QTime(12, 0));
    EXPECT_DOUBLE_EQ(DateTimeFromQDateTime(noon), 45322.5);
    EXPECT_EQ(QDateTimeFromDateTime(45322.125), QDateTime(QDate(2024, 1, 31), QTime(3, 0)));
    EXPECT_EQ(QDateTimeFromDateTime(0), QDateTime(QDate(1899, 12, 30), QTime(0, 0)));
    // Below zero the whole part counts days back but the fraction still runs forward within the
    // day: -1 is 29 December and .25 is 06:00. Plain subtraction would give 28 December 18:00.
    EXPECT_EQ(QDateTimeFromDateTime(-1.25), QDateTime(QDate(1899, 12, 29), QTime(6, 0)));
    EXPECT_DOUBLE_EQ(DateTimeFromQDateTime(QDateTime(QDate(1899, 12, 29), QTime(6, 0))), -1.25);
    EXPECT_EQ(DateTimeToStorageText(45322.5), QStringLiteral("2024-01-31 12:00:00"));
    // A fraction of a second is cut, never carried into the next day.
    EXPECT_EQ(DateTimeToStorageText(45322.0 + 86399.7 / 86400), QStringLiteral("2024-01-31 23:59:59"));
    // 36000 seconds are ten hours; rounding the extra half second up would print 10:00:01.
    EXPECT_EQ(DateTimeToStorageText(45322.0 + 36000.5 / 86400), QStringLiteral("2024-01-31 10:00:00"));
    EXPECT_DOUBLE_EQ(*DateTimeFromStorageText(QStringLiteral("2024-01-31 12:00:00")), 45322.5);
    EXPECT_DOUBLE_EQ(*DateTimeFromStorageText(QStringLiteral("2024-01-31")), 45322.0);
    EXPECT_DOUBLE_EQ(*DateTimeFromStorageText(QStringLiteral("2024-01-31T06:00:00.500")), 45322.25 + 0.5 / 86400);
    // The refused texts are a thirteenth month, hour 24, day-first order, missing seconds and a
    // trailing character, so the whole text has to fit the form.
    for (const char* bad :
         {"2024-13-01 00:00:00", "2024-01-31 24:00:00", "31/01/2024", "2024-01-31 12:00", "2024-01-31x"})
        EXPECT_FALSE(DateTimeFromStorageText(QString::fromUtf8(bad))) << bad;
}

} // namespace
