// Display lists as the generator builds them: texts stored once per page
// and read back as given (accents, other scripts, characters outside the
// basic plane), and column rules of consecutive bands joined into one line.

#include "platform/report/DisplayList.h"

#include <gtest/gtest.h>

#include <map>

using namespace orvex::report;

namespace {

TEST(DisplayListTest, TextsComeBackAsGivenAndEachIsStoredOncePerPage)
{
    Document doc;
    Page& page = doc.appendPage();
    PageBuilder b(doc, page);
    QStringList texts{QStringLiteral("Relatório Análise Comissões"), QStringLiteral("€ Ω 漢字"),
                      QString::fromUtf8("Emoji \xF0\x9F\x98\x80 fim"), QStringLiteral("ASCII")};
    // Enough distinct texts to make the page's table of strings grow.
    for (int i = 0; i < 500; ++i)
        texts << QStringLiteral("%1,%2").arg(i * 7919).arg(i % 100, 2, 10, QLatin1Char('0'));
    FontSpec font;
    for (int round = 0; round < 2; ++round)
        for (const QString& t : texts)
            b.text(10, 10, 50, 4, t, font, Align::Left);
    b.finish();

    const auto& items = page.items();
    ASSERT_EQ(items.size(), std::size_t(texts.size()) * 2);
    std::map<std::uint32_t, QString> byRef;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const QString& expected = texts[qsizetype(i % std::size_t(texts.size()))];
        EXPECT_EQ(page.text(items[i]), expected) << i;
        EXPECT_EQ(page.utf8(items[i]), expected.toUtf8().toStdString()) << i;
        if (i >= std::size_t(texts.size())) { // the second round reuses the first's strings
            EXPECT_EQ(items[i].ref, items[i - std::size_t(texts.size())].ref) << i;
        }
        auto [it, added] = byRef.emplace(items[i].ref, expected);
        EXPECT_EQ(it->second, expected) << "two texts share one string";
    }
    EXPECT_EQ(byRef.size(), std::size_t(texts.size()));
}

TEST(DisplayListTest, RulesThatContinueOneAnotherBecomeOneLine)
{
    Document doc;
    Page& page = doc.appendPage();
    PageBuilder b(doc, page);
    const PenSpec pen, thick{2.0};
    // Two columns band after band (10-13, 13-16, 16-19), interleaved.
    for (double y : {10.0, 13.0, 16.0}) {
        b.line(20, y, 20, y + 3, pen);
        b.line(40, y, 40, y + 3, pen);
    }
    b.line(20, 25, 20, 28, pen); // after a gap: a line of its own
    b.line(40, 19, 40, 22, thick); // another pen: a line of its own
    b.line(20, 30, 60, 30, pen); // horizontal: kept as it is
    b.finish();

    std::vector<std::tuple<double, double, double, double>> lines;
    for (const DisplayItem& it : page.items())
        lines.emplace_back(it.left(), it.top(), it.width(), it.height());
    const std::vector<std::tuple<double, double, double, double>> expected{
        {20, 10, 0, 9}, {40, 10, 0, 9}, {20, 25, 0, 3}, {40, 19, 0, 3}, {20, 30, 40, 0}};
    EXPECT_EQ(lines, expected);
}

} // namespace

TEST(DisplayListTest, TheMapNodeInForceIsTheLastOneStartedBeforeTheSpotAsked)
{
    Document doc;
    for (int i = 0; i < 4; ++i)
        doc.appendPage();
    doc.addOutline({QStringLiteral("Norte"), 0, 1, 50});
    doc.addOutline({QStringLiteral("Ana"), 1, 1, 50});
    doc.addOutline({QStringLiteral("Bia"), 3, 1, 120}); // deeper than one below Ana: one below
    doc.addOutline({QStringLiteral("Sul"), 0, 3, 20});
    EXPECT_EQ(doc.outline()[2].Level, 2); // Ana's child at most
    EXPECT_EQ(doc.outlineParent(2), 1);
    EXPECT_EQ(doc.outlineParent(3), -1);
    struct Case {
        int page;
        double top;
        int node;
    } cases[] = {
        {0, 0, -1}, // before any group
        {1, 0, 0}, // nothing before on the page: the first node that starts on it
        {1, 50, 1}, {1, 119.9, 1}, {1, 120, 2}, {2, 0, 2}, // a page without a start: the group that goes on
        {3, 10, 2}, {3, 20, 3},    {3, 290, 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(doc.outlineAt(c.page, c.top), c.node) << c.page << " " << c.top;
}
