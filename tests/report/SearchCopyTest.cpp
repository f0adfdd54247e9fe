// Reading generated pages back: searching their texts (accents and case
// ignored unless asked, pages searched as they come) and copying an area
// of a page as a table.

#include "platform/report/TextSearch.h"
#include "platform/report/TextTable.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <ostream>

using namespace orvex::report;

namespace {

struct Text {
    double x, y, w;
    const char* text;
    Align align = Align::Left;
};

void addPage(Document& doc, std::initializer_list<Text> texts)
{
    Page& page = doc.appendPage();
    PageBuilder b(doc, page);
    const FontSpec font;
    for (const Text& t : texts)
        b.text(t.x, t.y, t.w, 4, QString::fromUtf8(t.text), font, t.align);
    b.finish();
}

// What a hit shows: page, the text found (cut from the item's text by
// the hit's range) and the item's whole text.
QString describe(const Document& doc, const TextSearch& s, const SearchHit& h)
{
    const Page& page = doc.page(h.Page);
    const QString text = page.text(page.items().at(std::size_t(h.Item)));
    const auto [first, count] = s.range(doc, h);
    return QStringLiteral("%1: [%2] in %3").arg(h.Page + 1).arg(text.mid(first, count), text);
}

QStringList find(const Document& doc, const QString& query, bool matchCase)
{
    TextSearch s;
    s.setQuery(query, matchCase);
    s.update(doc);
    QStringList out;
    for (const SearchHit& h : s.hits())
        out << describe(doc, s, h);
    return out;
}

Document customers()
{
    Document doc;
    addPage(doc,
            {{10, 10, 60, "Açougue São João"},
             {80, 10, 30, "1.234,57", Align::Right},
             {10, 20, 60, "Frigorífico Ávila & Irmãos"},
             {10, 30, 60, "ana e ANA e Ana"},
             {10, 40, 60, "Açougue São João"}, // the same text again: stored once, found twice
             {10, 50, 60, "Emoji \xF0\x9F\x98\x80 fim"}});
    addPage(doc, {{10, 10, 60, "AÇOUGUE BOM PREÇO"}, {10, 20, 60, "Straße"}, {10, 30, 60, "Página 2 de 2"}});
    return doc;
}

TEST(SearchTest, FindsTextsIgnoringAccentsAndCaseUnlessAskedWithTheirPlaces)
{
    const Document doc = customers();
    struct Case {
        const char* query;
        bool matchCase;
        QStringList hits;
    } cases[] = {
        {"acougue",
         false,
         {"1: [Açougue] in Açougue São João", "1: [Açougue] in Açougue São João", "2: [AÇOUGUE] in AÇOUGUE BOM PREÇO"}},
        {"SAO JOAO", false, {"1: [São João] in Açougue São João", "1: [São João] in Açougue São João"}},
        {"preco", false, {"2: [PREÇO] in AÇOUGUE BOM PREÇO"}},
        {"ávila & irmãos", false, {"1: [Ávila & Irmãos] in Frigorífico Ávila & Irmãos"}},
        {"ana", false, {"1: [ana] in ana e ANA e Ana", "1: [ANA] in ana e ANA e Ana", "1: [Ana] in ana e ANA e Ana"}},
        {"ANA", true, {"1: [ANA] in ana e ANA e Ana"}},
        {"Açougue", true, {"1: [Açougue] in Açougue São João", "1: [Açougue] in Açougue São João"}},
        {"acougue", true, {}},
        {"1.234,5", false, {"1: [1.234,5] in 1.234,57"}},
        {"fim", false, {"1: [fim] in Emoji \xF0\x9F\x98\x80 fim"}}, // after a character of two units
        {"STRASSE", false, {"2: [Straße] in Straße"}},
        {"de 2", false, {"2: [de 2] in Página 2 de 2"}},
        {"joao1.234", false, {}}, // nothing runs from one text into the next
        {"  ", false, {}},
        {"", false, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(find(doc, QString::fromUtf8(c.query), c.matchCase), c.hits) << c.query;
}

TEST(SearchTest, GoesOnOverPagesThatCameAfterItStartedAndTellsTheLineOfEachHit)
{
    Document doc;
    addPage(doc, {{10, 10, 40, "Norte"}, {60, 10, 20, "Ana"}, {100, 10, 20, "10,00", Align::Right}});
    TextSearch s;
    EXPECT_TRUE(s.prepare(doc, 5)); // readied before any search
    s.setQuery(QStringLiteral("norte"), false);
    EXPECT_TRUE(s.update(doc));
    ASSERT_EQ(s.hits().size(), 1u);
    EXPECT_FALSE(s.update(doc)); // nothing new
    EXPECT_EQ(s.searchedPages(), 1);

    // The figure is drawn before the names, one of them a little higher:
    // the line still reads left to right.
    addPage(doc,
            {{100, 30.5, 20, "7,50", Align::Right},
             {10, 30, 40, "Norte"},
             {60, 30.3, 20, "Bia"},
             {10, 40, 40, "Sul"},
             {10, 26, 40, "Nordeste"}});
    EXPECT_FALSE(s.prepare(doc, 0)); // the new page is not ready yet
    EXPECT_TRUE(s.prepare(doc, 1));
    EXPECT_TRUE(s.update(doc));
    ASSERT_EQ(s.hits().size(), 2u);
    EXPECT_EQ(s.hits()[1].Page, 1);
    EXPECT_EQ(TextSearch::lineAround(doc, s.hits()[0]), QStringLiteral("Norte Ana 10,00"));
    EXPECT_EQ(TextSearch::lineAround(doc, s.hits()[1]), QStringLiteral("Norte Bia 7,50"));

    // Another query searches every page again, from the first.
    s.setQuery(QStringLiteral("sul"), false);
    EXPECT_EQ(s.searchedPages(), 0);
    s.update(doc);
    ASSERT_EQ(s.hits().size(), 1u);
    EXPECT_EQ(describe(doc, s, s.hits()[0]), QStringLiteral("2: [Sul] in Sul"));
}

TEST(SearchTest, StopsAtTheLimitOfHitsKept)
{
    Document doc;
    const int perPage = 1000;
    const int pages = int(TextSearch::MaxHits / perPage) + 2;
    for (int p = 0; p < pages; ++p) {
        Page& page = doc.appendPage();
        PageBuilder b(doc, page);
        for (int i = 0; i < perPage; ++i)
            b.text(10, 10, 20, 4, QStringLiteral("x%1").arg(i), FontSpec(), Align::Left);
        b.finish();
    }
    TextSearch s;
    s.setQuery(QStringLiteral("X"), false);
    s.update(doc);
    EXPECT_TRUE(s.limited());
    EXPECT_EQ(s.hits().size(), TextSearch::MaxHits);
    EXPECT_EQ(s.hits().back().Page, int(TextSearch::MaxHits / perPage) - 1);
    EXPECT_EQ(s.hits().back().Item, perPage - 1);
}

// A grid like the commission report's: names left-aligned, figures
// right-aligned in wide boxes, a caption centred over two columns and a
// total in a box wider than its column.
Document grid()
{
    Document doc;
    addPage(doc,
            {{0, 10, 40, "Equipe"},
             {52, 10, 68, "Faturado", Align::Center},
             {50, 15, 30, "Qtde", Align::Right},
             {85, 15, 35, "Valor", Align::Right},
             {0, 20, 40, "Norte"},
             {50, 20, 30, "1,000", Align::Right},
             {85, 20, 35, "1.234,57", Align::Right},
             {0, 25, 40, "A & B <c>"},
             {50, 25.2, 30, "12,500", Align::Right},
             {85, 25, 35, "-0,46", Align::Right},
             {60, 30, 60, "9.999,99", Align::Right},
             {0, 40, 40, "Rodapé"}});
    return doc;
}

TEST(CopyTest, AnAreaBecomesRowsAndColumnsAsPrinted)
{
    const Document doc = grid();
    struct Case {
        const char* name;
        QRectF area;
        const char* tsv;
    } cases[] = {
        {"the whole grid", QRectF(0, 8, 125, 30),
         "Equipe\t\tFaturado\n\tQtde\tValor\nNorte\t1,000\t1.234,57\nA & B <c>\t12,500\t-0,46\n\t\t9.999,99\n"},
        // A figure is taken by where it prints, not by its wide box.
        {"two figures", QRectF(70, 18, 50, 10), "1,000\t1.234,57\n12,500\t-0,46\n"},
        {"one name", QRectF(0, 19, 30, 5), "Norte\n"},
        {"nothing", QRectF(130, 0, 20, 20), ""},
    };
    for (const Case& c : cases) {
        const TextTable t = TextTable::fromArea(doc, 0, c.area);
        EXPECT_EQ(t.toTabSeparated(), QString::fromUtf8(c.tsv)) << c.name;
        EXPECT_EQ(t.isEmpty(), *c.tsv == 0) << c.name;
    }
}

TEST(CopyTest, TheHtmlTableHoldsTheSameCellsEscaped)
{
    const Document doc = grid();
    const TextTable t = TextTable::fromArea(doc, 0, QRectF(0, 18, 125, 10));
    EXPECT_EQ(t.toHtml(),
              QStringLiteral("<table><tr><td>Norte</td><td>1,000</td><td>1.234,57</td></tr>"
                             "<tr><td>A &amp; B &lt;c&gt;</td><td>12,500</td><td>-0,46</td></tr></table>"));
    // The boxes shown as selected are the texts taken.
    EXPECT_EQ(TextTable::selectedBoxes(doc, 0, QRectF(0, 18, 125, 10)).size(), 6u);
}

} // namespace
