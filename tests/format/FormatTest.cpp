// The process's number and date texts: float masks, rounding on the
// decimal form, thousands grouping and date-time masks.

#include "platform/format/Format.h"

#include <QDateTime>
#include <gtest/gtest.h>

using namespace orvex::format;

namespace {

TEST(Format, FloatMasksWithBrazilianSeparators)
{
    // The defaults are the Brazilian ones: a comma before the decimals, a point between thousands.
    const Settings br;
    // Sections split at semicolons serve positive, negative and zero values. With a section of its
    // own -5 loses its sign and gives "(5,00)". A percent sign multiplies by 100 first: 0.12345
    // becomes 12.345, then "12,35%". In "Total:,0" the comma asks for grouping and isn't printed.
    const struct {
        const char* mask;
        double value;
        const char* text;
    } cases[] = {
        {"#,##0.00", 1234.5, "1.234,50"},
        {"#,##0.00", -1234567.891, "-1.234.567,89"},
        {"#,##0.00", 0.004, "0,00"},
        {"0.00", 2.675, "2,68"},
        {"0.00%", 0.12345, "12,35%"},
        {"Total:,0", 1234, "Total:1.234"},
        {"000", 7, "007"},
        {"#", 0, "0"},
        {"0.##", 1.5, "1,5"},
        {"0.##", 2, "2"},
        {"#,##0.00;(#,##0.00)", -5, "(5,00)"},
        {"#,##0.00;(#,##0.00);zero", 0, "zero"},
        {"", 0.1, "0,1"},
        {"", 1e20, "1e+20"},
        {"", 123456789.125, "123456789,125"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatFloat(QString::fromUtf8(c.mask), c.value, br), QString::fromUtf8(c.text))
            << c.mask << " " << c.value;
    // Halves in the decimal text round away from zero, so 0.125 gives 0.13, and a carry may
    // lengthen the number, as 9.995 does. The result has a point whatever the settings.
    EXPECT_EQ(FixedDecimal(0.125, 2), QStringLiteral("0.13"));
    EXPECT_EQ(FixedDecimal(9.995, 2), QStringLiteral("10.00"));
    EXPECT_EQ(FixedDecimal(1e-7, 3), QStringLiteral("0.000"));
}

TEST(Format, FixedNumbersRoundOnTheirDecimalFormAtTheGivenPrecision)
{
    const Settings br;
    const Settings us{u'.', u',', QStringLiteral("mm/dd/yyyy")};
    // The precision is the number of significant digits in the decimal form that is then rounded
    // to the given decimals. A result of zero drops its sign: -0.004 gives "0,00", while -0.005
    // gives "-0,01".
    const struct {
        long double value;
        int decimals;
        bool grouped;
        int precision;
        const Settings& settings;
        const char* text;
    } cases[] = {
        {1234567.125L, 2, true, 20, br, "1.234.567,13"},
        {1234567.125L, 2, true, 20, us, "1,234,567.13"},
        {1234567.125L, 0, false, 20, br, "1234567"},
        {-0.004L, 2, false, 20, br, "0,00"},
        {-0.005, 2, false, 15, br, "-0,01"},
        {999.995L, 2, true, 20, br, "1.000,00"},
        // The double nearest 2.675 lies below it: its 15-digit form rounds
        // up, its 20-digit form down.
        {2.675, 2, false, 15, br, "2,68"},
        {2.675, 2, false, 20, br, "2,67"},
        // A double that lies exactly halfway at 15 digits: its 15-digit form
        // is the nearest even one (as printf writes it), then rounded.
        {1234567890123465.0, 0, true, 15, br, "1.234.567.890.123.460"},
        {1234567890123475.0, 0, true, 15, br, "1.234.567.890.123.480"},
        {1e25L, 1, true, 20, br, "10.000.000.000.000.000.000.000.000,0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatFixed(c.value, c.decimals, c.grouped, c.settings, c.precision), QString::fromUtf8(c.text))
            << FormatFixed(c.value, c.decimals, c.grouped, c.settings, c.precision).toStdString();
    EXPECT_EQ(GroupThousands(QStringLiteral("1234567"), u' '), QStringLiteral("1 234 567"));
}

TEST(Format, DateTimeMasks)
{
    const Settings br;
    // One-digit parts show the padding, and month 3 differs from minute 7, so a mix-up of the two
    // would be seen.
    const QDateTime t(QDate(2024, 3, 5), QTime(14, 7, 9));
    EXPECT_EQ(FormatDateTime(QStringLiteral("dd/mm/yyyy hh:nn:ss"), t, br), QStringLiteral("05/03/2024 14:07:09"));
    // Right after the hours mm means minutes, here 07; between day and year it means the month.
    EXPECT_EQ(FormatDateTime(QStringLiteral("d/m/yy hh:mm"), t, br), QStringLiteral("5/3/24 14:07"));
    EXPECT_EQ(FormatDateTime(QStringLiteral("'Dia' dd"), t, br), QStringLiteral("Dia 05"));
    // An empty mask gives date and time, but the date alone at midnight.
    EXPECT_EQ(FormatDateTime(QString(), t, br), QStringLiteral("05/03/2024 14:07:09"));
    EXPECT_EQ(FormatDateTime(QString(), QDateTime(QDate(2024, 3, 5), QTime(0, 0)), br), QStringLiteral("05/03/2024"));
}

} // namespace
