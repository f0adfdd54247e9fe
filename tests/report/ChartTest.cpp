// Bar charts as the generator lays them out: bars, axis, legend and
// category labels as display-list items, placed below what printed before
// them, on a page of their own when they do not fit.

#include "platform/format/Format.h"
#include "platform/report/ChartLayout.h"
#include "report/ReportFixture.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

using namespace orvex::report;
using namespace orvex::report::test;

namespace {

// A landscape 160 x 120 page, content from 15 to 115 mm; no page footer.
// The lines of "dados", then the summary: a sub-report listing "vendas"
// with its total, and a chart of "vendas" whose place in the band (top 2)
// lies inside what the sub-report prints.
QString chartLayout(double chartHeight)
{
    return QStringLiteral(R"({"name": "rel",
  "page": {"paper": "custom", "width": 160, "height": 120, "orientation": "landscape", "margins": 5},
  "pipeline": "dados", "bands": [
    {"type": "pageHeader", "name": "cab", "height": 10, "components": [
      {"type": "label", "caption": "Relatório", "width": 40, "height": 4}]},
    {"type": "detail", "name": "det", "height": 5, "components": [
      {"type": "dbText", "field": "valor", "width": 30, "height": 4}]},
    {"type": "summary", "name": "sumario", "height": 3, "components": [
      {"type": "subReport", "name": "sub", "top": 1, "report": {"pipeline": "vendas", "bands": [
        {"type": "detail", "name": "subDet", "height": 5, "components": [
          {"type": "dbText", "field": "tabela", "width": 20, "height": 4},
          {"type": "dbText", "field": "fat", "left": 30, "width": 30, "height": 4, "format": "#,0.00;-#,0.00"}]},
        {"type": "summary", "name": "subTotal", "height": 5, "components": [
          {"type": "label", "caption": "Total", "width": 20, "height": 4}]}]}},
      {"type": "chart", "name": "grafico", "top": 2, "width": 150, "height": %1, "pipeline": "vendas",
       "title": "Vendas por tabela", "categoryField": "TABELA", "categoryCaption": "Tabela",
       "format": "#,0.00;-#,0.00", "valueLabels": true,
       "series": [{"field": "fat", "caption": "Faturado"}, {"field": "rec", "caption": "Recebido"},
                  {"field": "com", "caption": "Comissão"}]}]}]})")
        .arg(chartHeight);
}

struct Venda {
    const char* tabela; // SQL literal
    double fat, rec, com;
    const char* shown[3]; // at the bars' ends
};
// A returned sale gives a negative commission; a sale without a table
// shows as "(em branco)"; zeros draw no bar and no value.
const Venda Vendas[] = {{"10", 1000, 800, 40, {"1.000,00", "800,00", "40,00"}},
                        {"20", 500, 250, -60, {"500,00", "250,00", "-60,00"}},
                        {"null", 125, 0, 0, {"125,00", "", ""}}};

class ChartTest : public ReportFixture {
protected:
    void SetUp() override
    {
        ReportFixture::SetUp();
        orvex::format::ProcessSettings() = orvex::format::Settings{};
        exec(QStringLiteral("create table linhas (seq integer, valor number)"));
        exec(QStringLiteral("create table vendas (seq integer, tabela integer, fat number, rec number, com number)"));
        int seq = 0;
        for (const Venda& v : Vendas)
            exec(QStringLiteral("insert into vendas values (%1, %2, %3, %4, %5)")
                     .arg(++seq)
                     .arg(QLatin1String(v.tabela))
                     .arg(v.fat)
                     .arg(v.rec)
                     .arg(v.com));
    }

    std::shared_ptr<Document> generate(int lines, double chartHeight)
    {
        for (int i = 1; i <= lines; ++i)
            exec(QStringLiteral("insert into linhas values (%1, %1)").arg(i));
        m_report = layout(chartLayout(chartHeight));
        m_report->setPipeline(QStringLiteral("dados"), &open(QStringLiteral("select * from linhas order by seq")));
        m_report->setPipeline(QStringLiteral("vendas"), &open(QStringLiteral("select * from vendas order by seq")));
        return m_report->generate();
    }

    std::unique_ptr<Report> m_report;
};

// The chart's items: from its title to the end of its page (nothing
// prints after it in these layouts).
struct Drawn {
    int page = -1;
    std::vector<DisplayItem> items;
    double top = 1e9, bottom = -1e9;
};

Drawn chartOf(const Document& doc)
{
    Drawn d;
    for (int p = 0; p < doc.pageCount() && d.page < 0; ++p) {
        const Page& page = doc.page(p);
        const auto& items = page.items();
        const auto title = std::find_if(items.begin(), items.end(), [&](const DisplayItem& it) {
            return page.text(it) == QStringLiteral("Vendas por tabela");
        });
        if (title == items.end())
            continue;
        d.page = p;
        d.items.assign(title, items.end());
        for (const DisplayItem& it : d.items) {
            d.top = std::min(d.top, it.top());
            d.bottom = std::max(d.bottom, it.top() + it.height());
        }
    }
    return d;
}

double middleY(const DisplayItem& it) { return it.top() + it.height() / 2; }
double middleX(const DisplayItem& it) { return it.left() + it.width() / 2; }

TEST_F(ChartTest, BarsFollowTheAxisUnderALegendAndTheirCategories)
{
    const auto doc = generate(1, 65);
    const Drawn chart = chartOf(*doc);
    ASSERT_EQ(chart.page, 0);
    const Page& page = doc->page(0);
    // Texts by their alignment: the value axis' labels are right-aligned.
    std::map<QString, DisplayItem> texts, axisLabels;
    std::multimap<QString, DisplayItem> centred;
    std::vector<DisplayItem> rects, lines;
    for (const DisplayItem& it : chart.items) {
        if (it.kind == ItemKind::Text && it.align() == Align::Right)
            axisLabels.emplace(page.text(it), it);
        else if (it.kind == ItemKind::Text)
            texts.emplace(page.text(it), it);
        if (it.kind == ItemKind::Text && it.align() == Align::Center)
            centred.emplace(page.text(it), it);
        else if (it.kind == ItemKind::Rect)
            rects.push_back(it);
        else if (it.kind == ItemKind::Line)
            lines.push_back(it);
    }

    // Below the sub-report's last line, although its place in the band is
    // higher up.
    const double totalEnd = TopOf(*doc, 0, QStringLiteral("Total")) + 5;
    EXPECT_GE(chart.top, totalEnd - 0.005);
    EXPECT_LE(chart.bottom, totalEnd + 65 + 0.005);
    ASSERT_TRUE(texts.count(QStringLiteral("Tabela")));

    // The legend: each series' caption on one line, in order, after a
    // swatch of the series' colour.
    const QStringList captions{QStringLiteral("Faturado"), QStringLiteral("Recebido"), QStringLiteral("Comissão")};
    double legendX = 0;
    std::vector<DisplayItem> bars;
    for (int s = 0; s < 3; ++s) {
        ASSERT_TRUE(texts.count(captions[s])) << captions[s].toStdString();
        const DisplayItem& caption = texts.at(captions[s]);
        EXPECT_GT(caption.left(), legendX);
        legendX = caption.left();
        const auto swatch = std::find_if(rects.begin(), rects.end(), [&](const DisplayItem& r) {
            return r.ref == ChartColor(s) && std::abs(middleY(r) - middleY(caption)) < 0.02
                && r.left() + r.width() <= caption.left() && r.left() + r.width() > caption.left() - 2;
        });
        EXPECT_NE(swatch, rects.end()) << captions[s].toStdString();
        for (const DisplayItem& r : rects)
            if (r.ref == ChartColor(s) && r.top() > caption.top() + caption.height())
                bars.push_back(r);
    }
    // Zeros draw no bar: three categories of three series, but for two.
    ASSERT_EQ(bars.size(), 7u);

    // The value axis: round values in the report's format, each centred
    // on a rule across the plot.
    const QStringList ticks{QStringLiteral("1.000,00"), QStringLiteral("500,00"), QStringLiteral("0,00"),
                            QStringLiteral("-500,00")};
    std::map<QString, double> rules; // the rule of each label
    for (const QString& t : ticks) {
        ASSERT_TRUE(axisLabels.count(t)) << t.toStdString();
        const auto rule = std::find_if(lines.begin(), lines.end(), [&](const DisplayItem& l) {
            return l.height() == 0 && std::abs(l.top() - middleY(axisLabels.at(t))) < 0.02 && l.width() > 100;
        });
        ASSERT_NE(rule, lines.end()) << t.toStdString();
        rules[t] = rule->top();
    }
    EXPECT_EQ(axisLabels.size(), std::size_t(ticks.size()));
    const double zero = rules[QStringLiteral("0,00")];
    const double mmPerUnit = (zero - rules[QStringLiteral("1.000,00")]) / 1000.0;
    EXPECT_NEAR(rules[QStringLiteral("-500,00")] - zero, 500 * mmPerUnit, 0.01);

    // Bars, category by category in the rows' order, series by series
    // within a category: as long as their values on that axis, standing
    // on zero or hanging from it.
    std::sort(bars.begin(), bars.end(), [](const DisplayItem& a, const DisplayItem& b) { return a.x < b.x; });
    const QStringList categories{QStringLiteral("10"), QStringLiteral("20"), QStringLiteral("(em branco)")};
    std::size_t next = 0;
    for (int c = 0; c < 3; ++c) {
        const double values[] = {Vendas[c].fat, Vendas[c].rec, Vendas[c].com};
        double groupLeft = 1e9, groupRight = -1e9;
        for (int s = 0; s < 3; ++s) {
            if (values[s] == 0)
                continue;
            ASSERT_LT(next, bars.size());
            const DisplayItem& bar = bars[next++];
            SCOPED_TRACE(testing::Message() << "category " << c << " series " << s);
            EXPECT_EQ(bar.ref, ChartColor(s));
            EXPECT_NEAR(bar.height(), std::abs(values[s]) * mmPerUnit, 0.02);
            EXPECT_NEAR(values[s] > 0 ? bar.top() + bar.height() : bar.top(), zero, 0.02);
            // Its value over its end: above a bar that stands, below one that hangs.
            const auto [from, to] = centred.equal_range(QString::fromUtf8(Vendas[c].shown[s]));
            EXPECT_TRUE(std::any_of(from, to, [&](const auto& shown) {
                const DisplayItem& t = shown.second;
                const double gap =
                    values[s] > 0 ? bar.top() - (t.top() + t.height()) : t.top() - (bar.top() + bar.height());
                return std::abs(middleX(t) - middleX(bar)) < 0.02 && gap >= -0.01 && gap < 1;
            })) << Vendas[c].shown[s];
            groupLeft = std::min(groupLeft, bar.left());
            groupRight = std::max(groupRight, bar.left() + bar.width());
        }
        ASSERT_TRUE(texts.count(categories[c])) << categories[c].toStdString();
        const DisplayItem& label = texts.at(categories[c]);
        EXPECT_GT(label.top(), rules[QStringLiteral("-500,00")]);
        if (c < 2) { // the third group's Recebido and Comissão draw nothing
            EXPECT_NEAR(middleX(label), (groupLeft + groupRight) / 2, 0.02) << categories[c].toStdString();
        }
    }

    // What it drew, as the rows gave it.
    const ChartData& data = m_report->chart(QStringLiteral("grafico")).Data();
    EXPECT_EQ(data.Categories, categories);
    ASSERT_EQ(data.Values.size(), 3u);
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ((std::vector<double>{data.Values[0][c], data.Values[1][c], data.Values[2][c]}),
                  (std::vector<double>{Vendas[c].fat, Vendas[c].rec, Vendas[c].com}));
}

TEST_F(ChartTest, AChartThatDoesNotFitTheRestOfThePageGoesToAPageOfItsOwn)
{
    // Content runs from 15 to 115 mm: a line is 5 mm, the sub-report 20.
    struct Case {
        int lines;
        double height; // asked for
        int page; // where it prints
        double top, drawnHeight; // its box
    } cases[] = {
        {1, 60, 0, 41, 60}, // 41 + 60 fits above 115
        {12, 60, 1, 15, 60}, // the sub-report ends at 96
        {1, 150, 1, 15, 100}, // taller than a page: as tall as a page's room
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lines << " lines, height " << c.height);
        TearDown();
        SetUp();
        const auto doc = generate(c.lines, c.height);
        const Drawn chart = chartOf(*doc);
        ASSERT_EQ(chart.page, c.page);
        EXPECT_EQ(doc->pageCount(), c.page + 1);
        EXPECT_GE(chart.top, c.top - 0.005);
        EXPECT_LT(chart.top, c.top + 3);
        EXPECT_LE(chart.bottom, c.top + c.drawnHeight + 0.005);
        EXPECT_GT(chart.bottom, c.top + c.drawnHeight - 3);
        if (c.page > 0) {
            // The page before ends with the sub-report; none of the chart.
            EXPECT_EQ(Lines(*doc, c.page - 1).last(), QStringLiteral("Total"));
            for (const DisplayItem& it : doc->page(c.page - 1).items())
                EXPECT_NE(it.kind, ItemKind::Rect);
        }
    }
}

TEST_F(ChartTest, AChartOfTheRowsTheReportPrintsLeavesThemAllToIt)
{
    // The chart reads the report's own rows in its title band, where the
    // report has read the first of them already, and again in a group
    // footer, where it has read them all but the last group's.
    for (int i = 1; i <= 6; ++i)
        exec(QStringLiteral("insert into linhas values (%1, %2)").arg(i).arg(i * 10));
    const QString chart = QStringLiteral(R"({"type": "chart", "name": "%1", "width": 150, "height": 30,
        "categoryField": "seq", "series": [{"field": "valor"}]})");
    auto r = layout(QStringLiteral(R"({"name": "rel",
      "page": {"paper": "custom", "width": 160, "height": 400, "orientation": "portrait", "margins": 5},
      "pipeline": "dados", "groups": [{"name": "metade", "field": "metade"}], "bands": [
        {"type": "title", "name": "titulo", "height": 0, "components": [%1]},
        {"type": "detail", "name": "det", "height": 5, "components": [
          {"type": "dbText", "field": "valor", "width": 30, "height": 4}]},
        {"type": "groupFooter", "group": "metade", "name": "rodape", "height": 0, "components": [%2]}]})")
                        .arg(chart.arg(QStringLiteral("noTitulo")), chart.arg(QStringLiteral("noRodape"))));
    r->setPipeline(QStringLiteral("dados"),
                   &open(QStringLiteral(
                       "select seq, valor, case when seq <= 3 then 1 else 2 end as metade from linhas order by seq")));
    const auto doc = r->generate();
    QStringList values;
    for (const TextRun& t : doc->texts(0))
        if (t.Alignment == Align::Left && t.Left < 10)
            values << t.Text;
    EXPECT_EQ(values,
              (QStringList{QStringLiteral("10"), QStringLiteral("20"), QStringLiteral("30"), QStringLiteral("40"),
                           QStringLiteral("50"), QStringLiteral("60")}));
    for (const char* name : {"noTitulo", "noRodape"})
        EXPECT_EQ(r->chart(QString::fromLatin1(name)).Data().Categories,
                  (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"),
                               QStringLiteral("5"), QStringLiteral("6")}));
}

TEST_F(ChartTest, ValuesThatAreNoNumberDrawNothingAndStopNothing)
{
    // Rows computed in memory may hold what no database gives.
    MemoryRowSource rows({QStringLiteral("nome"), QStringLiteral("valor")},
                         {{QStringLiteral("a"), std::numeric_limits<double>::infinity()},
                          {QStringLiteral("b"), std::numeric_limits<double>::quiet_NaN()},
                          {QStringLiteral("c"), -std::numeric_limits<double>::infinity()},
                          {QStringLiteral("d"), 5.0}});
    auto r = layout(QStringLiteral(R"({"name": "rel", "page": {"paper": "A4", "margins": 10}, "bands": [
        {"type": "summary", "name": "sumario", "height": 0, "components": [
          {"type": "chart", "name": "grafico", "pipeline": "calculado", "width": 150, "height": 60,
           "categoryField": "nome", "series": [{"field": "valor"}]}]}]})"));
    r->setPipeline(QStringLiteral("calculado"), &rows);
    const auto doc = r->generate();
    int bars = 0;
    for (const DisplayItem& it : doc->page(0).items())
        bars += it.kind == ItemKind::Rect && it.ref == ChartColor(0);
    EXPECT_EQ(bars, 2); // the legend's swatch and d's bar
    EXPECT_EQ(r->chart(QStringLiteral("grafico")).Data().Categories.size(), 4);
}

} // namespace
