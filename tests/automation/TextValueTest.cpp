// Texts read as a spreadsheet application reads what a user types.

#include "platform/automation/TextValue.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace orvex::automation;

namespace {

struct Case {
    const char* text;
    double number; // NAN: not a number
    double date; // NAN: not a date
};

void check(const RegionalSettings& s, const std::vector<Case>& cases)
{
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto n = NumberFromText(QString::fromUtf8(c.text), s);
        const auto d = DateTimeFromText(QString::fromUtf8(c.text), s);
        EXPECT_EQ(n.has_value(), !std::isnan(c.number));
        if (n && !std::isnan(c.number)) {
            EXPECT_DOUBLE_EQ(*n, c.number);
        }
        EXPECT_EQ(d.has_value(), !std::isnan(c.date));
        if (d && !std::isnan(c.date)) {
            EXPECT_DOUBLE_EQ(*d, c.date);
        }
    }
}

TEST(TextValue, BrazilianSettings)
{
    check(RegionalSettings{},
          {{"00123", 123, NAN},
           {" 42 ", 42, NAN},
           {"1234,5", 1234.5, NAN},
           {"-1,5e3", -1500, NAN},
           {"+,5", 0.5, NAN},
           {"1.234,56", NAN, NAN}, // grouping is not read
           {"1234.5", NAN, NAN},
           {",", NAN, NAN},
           {"12%", NAN, NAN},
           {"1e", NAN, NAN},
           {"", NAN, NAN},
           {"31/01/2024", NAN, 45322},
           {"31/01/2024 18:00:00", NAN, 45322.75},
           {"31/01/2024 06:30", NAN, 45322 + 6.5 / 24},
           {"1/2/24", NAN, 45323},
           {"31/02/2024", NAN, NAN},
           {"31/01/2024 25:00", NAN, NAN},
           {"31/01", NAN, NAN},
           {"31-01-2024", NAN, NAN},
           {"Açougue", NAN, NAN}});
}

TEST(TextValue, OtherSettings)
{
    check(RegionalSettings{QChar('.'), QChar(','), QStringLiteral("mm-dd-yyyy")},
          {{"1234.5", 1234.5, NAN}, {"1234,5", NAN, NAN}, {"01-31-2024", NAN, 45322}, {"31-01-2024", NAN, NAN}});
}

} // namespace
