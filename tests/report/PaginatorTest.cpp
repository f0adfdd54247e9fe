// Where bands land on pages, from their heights and the page's frame alone.

#include "platform/report/Paginator.h"

#include <gtest/gtest.h>

#include <vector>

using namespace orvex::report;

namespace {

// A 100 mm page with 10 mm margins and a 10 mm footer: bands go from the
// top margin (below the header) down to 80 mm.
constexpr PageFrame Framed{100, 10, 10, 10};
constexpr PageFrame Bare{100, 10, 10, 0}; // no footer: down to 90 mm

struct Landing {
    int page;
    double top;
    bool operator==(const Landing&) const = default;
};

void PrintTo(const Landing& l, std::ostream* os) { *os << "page " << l.page << " at " << l.top; }

// Lays the bands out as the generator does: a header on every page, a new
// page when a band asks for one.
std::vector<Landing> layOut(const PageFrame& frame, double header, const std::vector<double>& heights)
{
    Paginator pages;
    int page = 0;
    pages.startPage(frame);
    pages.putPageBand(header);
    std::vector<Landing> out;
    for (double h : heights) {
        if (pages.breaksBefore(h)) {
            ++page;
            pages.startPage(frame);
            pages.putPageBand(header);
        }
        out.push_back(Landing{page, pages.put(h)});
    }
    return out;
}

struct LayOutCase {
    const char* name;
    PageFrame frame;
    double header;
    std::vector<double> heights;
    std::vector<Landing> expected;
};

class PaginatorLayOut : public ::testing::TestWithParam<LayOutCase> { };

TEST_P(PaginatorLayOut, BandsLandWhereTheyFit)
{
    const LayOutCase& c = GetParam();
    EXPECT_EQ(layOut(c.frame, c.header, c.heights), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Bands, PaginatorLayOut,
    ::testing::Values(LayOutCase{"FillAPageThenGoOn", Framed, 10, {30, 30, 30}, {{0, 20}, {0, 50}, {1, 20}}},
                      // 20.1 + 39.2 + 0.7 adds up to a hair over 60: the page takes them.
                      LayOutCase{"FitToTheLastDigit",
                                 Framed,
                                 10,
                                 {20.1, 39.2, 0.7, 0.1},
                                 {{0, 20}, {0, 40.1}, {0, 20 + 20.1 + 39.2}, {1, 20}}},
                      LayOutCase{"TallerThanAPageOnAnEmptyPage", Framed, 10, {70, 5}, {{0, 20}, {1, 20}}},
                      LayOutCase{"TallerThanAPageAfterABand", Framed, 10, {5, 70, 5}, {{0, 20}, {1, 20}, {2, 20}}},
                      // A band of no height leaves the page empty for a tall one.
                      LayOutCase{"NothingPrintedYet", Framed, 10, {0, 70}, {{0, 20}, {0, 20}}},
                      LayOutCase{"NoHeaderNoFooter", Bare, 0, {40, 40, 1}, {{0, 10}, {0, 50}, {1, 10}}}),
    [](const ::testing::TestParamInfo<LayOutCase>& i) { return std::string(i.param.name); });

// A group kept together after a band `before` high, with a page header
// `header` high on the next page.
struct KeepCase {
    const char* name;
    double before;
    double header;
    double group;
    bool moves;
};

class PaginatorKeep : public ::testing::TestWithParam<KeepCase> { };

TEST_P(PaginatorKeep, AGroupKeptTogetherMovesOnlyWhenAFreshPageHoldsIt)
{
    const KeepCase& c = GetParam();
    Paginator pages;
    pages.startPage(Framed);
    pages.putPageBand(10);
    pages.put(c.before);
    EXPECT_EQ(pages.keepsTogetherBefore(c.group, c.header), c.moves);
}

INSTANTIATE_TEST_SUITE_P(Groups, PaginatorKeep,
                         ::testing::Values(KeepCase{"FitsTheRest", 30, 10, 30, false},
                                           KeepCase{"FitsAFreshPage", 30, 10, 40, true},
                                           KeepCase{"FillsAFreshPage", 30, 10, 60, true},
                                           KeepCase{"LongerThanAFreshPage", 30, 10, 60.5, false},
                                           KeepCase{"TallerHeaderOnTheNextPage", 30, 25, 50, false},
                                           KeepCase{"AlreadyAtTheTop", 0, 10, 70, false}),
                         [](const ::testing::TestParamInfo<KeepCase>& i) { return std::string(i.param.name); });

} // namespace
