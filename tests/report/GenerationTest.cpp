// Page generation over SQLite queries, asserted on the display lists:
// groups and sums, band visibility from events, repeated values, page
// breaks that keep groups whole, memos, sub-reports and page numbering.

#include "platform/format/Format.h"
#include "platform/report/Formatting.h"
#include "platform/report/Generator.h"
#include "platform/report/ReportError.h"
#include "platform/report/TextMetrics.h"
#include "report/ReportFixture.h"

#include <QDir>
#include <QFile>
#include <QImage>

#include <chrono>
#include <map>

using namespace orvex::report;
using namespace orvex::report::test;

namespace {

// A narrow page: content from 15 to 90 mm (75 mm, fifteen 5 mm lines).
const char* const PageSetup = R"("page": {"paper": "custom", "width": 100, "height": 100,
    "orientation": "portrait", "margins": 5})";

const char* const PageBands = R"(
    {"type": "pageHeader", "name": "cabecalho", "height": 10, "beforePrint": "cabecalhoAntes", "components": [
      {"type": "label", "name": "titulo", "caption": "Relatório", "left": 0, "top": 0, "width": 40, "height": 4},
      {"type": "systemVariable", "name": "pagina", "variable": "pageNofM", "left": 40, "top": 0, "width": 50, "height": 4, "align": "right"},
      {"type": "image", "name": "logo", "left": 0, "top": 5, "width": 10, "height": 4}]},
    {"type": "pageFooter", "name": "rodape", "height": 5, "components": [
      {"type": "line", "left": 0, "top": 0, "width": 90},
      {"type": "label", "caption": "Rodapé", "left": 0, "top": 1, "width": 40, "height": 4}]})";

// Teams and agents: sums per agent, per team and overall; the agent's
// subtotal shows only for agents with more than one line (event).
QString groupedLayout(const QString& groupOptions = QString())
{
    return QStringLiteral(R"({"name": "rel", %1, "pipeline": "dados",
  "groups": [{"name": "gEquipe", "field": "EQUIPE" %2},
             {"name": "gAgente", "field": "agente"}],
  "bands": [%3,
    {"type": "detail", "name": "detalhe", "height": 5, "beforePrint": "detalheAntes", "components": [
      {"type": "dbText", "name": "tEquipe", "field": "equipe", "suppressRepeated": true, "left": 0, "width": 20, "height": 4},
      {"type": "dbText", "name": "tAgente", "field": "AGENTE", "suppressRepeated": true, "left": 20, "width": 30, "height": 4},
      {"type": "dbText", "name": "tValor", "field": "Valor", "format": "#,0.00;-#,0.00", "align": "right", "left": 60, "width": 30, "height": 4},
      {"type": "line", "position": "left", "left": 0, "top": 0, "height": 5, "stretchWithBand": true}]},
    {"type": "groupFooter", "group": "gAgente", "name": "rodapeAgente", "height": 5, "components": [
      {"type": "label", "caption": "Subtotal", "left": 20, "width": 30, "height": 4},
      {"type": "dbCalc", "name": "somaAgente", "field": "valor", "resetGroup": "gAgente", "format": "#,0.00;-#,0.00", "align": "right", "left": 60, "width": 30, "height": 4, "font": {"bold": true}}]},
    {"type": "groupFooter", "group": "gEquipe", "name": "rodapeEquipe", "height": 5, "components": [
      {"type": "label", "caption": "Total equipe", "left": 0, "width": 30, "height": 4},
      {"type": "dbCalc", "name": "somaEquipe", "field": "valor", "resetGroup": "gEquipe", "format": "#,0.00;-#,0.00", "align": "right", "left": 60, "width": 30, "height": 4}]},
    {"type": "summary", "name": "resumo", "height": 5, "components": [
      {"type": "label", "caption": "Total geral", "left": 0, "width": 30, "height": 4},
      {"type": "dbCalc", "name": "total", "field": "valor", "format": "#,0.00;-#,0.00", "align": "right", "left": 60, "width": 30, "height": 4}]}
  ]})")
        .arg(QString::fromUtf8(PageSetup), groupOptions, QString::fromUtf8(PageBands));
}

class GenerationTest : public ReportFixture {
protected:
    void SetUp() override
    {
        ReportFixture::SetUp();
        exec(QStringLiteral("create table linhas (seq integer, equipe varchar2(20), agente varchar2(20), "
                            "qtd number, valor number)"));
        orvex::format::ProcessSettings() = orvex::format::Settings{};
    }

    void addRows(const QString& equipe, const QString& agente, int qtd, std::initializer_list<double> valores)
    {
        for (double v : valores)
            exec(QStringLiteral("insert into linhas values (%1, '%2', '%3', %4, %5)")
                     .arg(++m_seq)
                     .arg(equipe, agente)
                     .arg(qtd)
                     .arg(v, 0, 'g', 17));
    }

    // Binds the usual handlers: the agent subtotal follows the line count,
    // the header counts its runs.
    void bindStandard(Report& r)
    {
        r.bindHandlers({
            {QStringLiteral("detalheAntes"),
             [&r](ReportObject&) {
                 r.bandNamed(QStringLiteral("rodapeAgente")).Visible =
                     r.pipeline(QStringLiteral("dados")).asFloat(QStringLiteral("QTD")) > 1;
             }},
            {QStringLiteral("cabecalhoAntes"), [this](ReportObject&) { ++m_headerRuns; }},
        });
        r.setPipeline(QStringLiteral("dados"), &open(QStringLiteral("select * from linhas order by seq")));
    }

    int m_seq = 0;
    int m_headerRuns = 0;
};

TEST_F(GenerationTest, GroupFootersSumTheirLinesAndTheEventHidesASingleLineSubtotal)
{
    addRows(QStringLiteral("Norte"), QStringLiteral("Ana"), 2, {10.005, 5.0});
    addRows(QStringLiteral("Norte"), QStringLiteral("Bia"), 1, {7.5});
    addRows(QStringLiteral("Sul"), QStringLiteral("Bia"), 1, {1.0});
    addRows(QStringLiteral("Sul"), QStringLiteral("Caio"), 2, {1234.565, -0.456});
    auto r = layout(groupedLayout());
    bindStandard(*r);

    const auto doc = r->generate();
    ASSERT_EQ(doc->pageCount(), 1);
    EXPECT_EQ(Lines(*doc, 0),
              (QStringList{
                  QStringLiteral("Relatório | Página 1 de 1"),
                  QStringLiteral("Norte | Ana | 10,01"),
                  QStringLiteral("5,00"),
                  QStringLiteral("Subtotal | 15,01"),
                  // Bia has one line: no subtotal; the team total follows.
                  QStringLiteral("Bia | 7,50"),
                  QStringLiteral("Total equipe | 22,51"),
                  // A new team prints its agent again, though Bia did not change.
                  QStringLiteral("Sul | Bia | 1,00"),
                  QStringLiteral("Caio | 1.234,57"),
                  QStringLiteral("-0,46"),
                  QStringLiteral("Subtotal | 1.234,11"),
                  QStringLiteral("Total equipe | 1.235,11"),
                  QStringLiteral("Total geral | 1.257,61"),
                  QStringLiteral("Rodapé"),
              }));
    // The last sums stay readable after the run (handlers of a summary use them).
    EXPECT_NEAR(r->calc(QStringLiteral("total")).Value(), 1257.614, 1e-9);
    EXPECT_EQ(m_headerRuns, 1);
}

TEST_F(GenerationTest, RepeatedValuesComeBackAtTheTopOfEachPageAndPagesAreNumbered)
{
    // 20 lines of one agent: 15 fit the first page.
    for (int i = 1; i <= 20; ++i)
        addRows(QStringLiteral("Norte"), QStringLiteral("Ana"), 20, {double(i)});
    auto r = layout(groupedLayout());
    bindStandard(*r);

    const auto doc = r->generate();
    ASSERT_EQ(doc->pageCount(), 2);
    const QStringList p1 = Lines(*doc, 0), p2 = Lines(*doc, 1);
    EXPECT_EQ(p1.first(), QStringLiteral("Relatório | Página 1 de 2"));
    EXPECT_EQ(p1.at(1), QStringLiteral("Norte | Ana | 1,00"));
    EXPECT_EQ(p1.at(2), QStringLiteral("2,00"));
    EXPECT_EQ(p1.at(15), QStringLiteral("15,00"));
    EXPECT_EQ(p1.last(), QStringLiteral("Rodapé"));
    EXPECT_EQ(p2.first(), QStringLiteral("Relatório | Página 2 de 2"));
    EXPECT_EQ(p2.at(1), QStringLiteral("Norte | Ana | 16,00"));
    EXPECT_EQ(p2.at(2), QStringLiteral("17,00"));
    // The header event ran once for each page.
    EXPECT_EQ(m_headerRuns, 2);
    // The page footer sits at the foot of every page.
    EXPECT_DOUBLE_EQ(TopOf(*doc, 1, QStringLiteral("Rodapé")), 100 - 5 - 5 + 1);
}

TEST_F(GenerationTest, ACancelledRunKeepsItsFinishedPagesNumberedAmongThemselves)
{
    // 50 lines of one agent: pages of 15, 15, 15 and 5 lines.
    for (int i = 1; i <= 50; ++i)
        addRows(QStringLiteral("Norte"), QStringLiteral("Ana"), 50, {double(i)});
    auto r = layout(groupedLayout());
    bindStandard(*r);
    std::vector<int> made;
    r->OnPage = [&made](const Document& doc, int index) {
        EXPECT_EQ(index, doc.pageCount() - 1);
        made.push_back(index);
    };
    const auto full = r->generate();
    ASSERT_EQ(full->pageCount(), 4);
    EXPECT_TRUE(full->Complete);
    EXPECT_EQ(made, (std::vector<int>{0, 1, 2, 3}));

    const struct {
        int line; // the detail line whose event asks for the cancel
        int kept; // pages kept
    } cases[] = {
        {1, 0}, // the first page never ends
        {15, 0}, // its lines are made, its footer is not
        {16, 1}, // the line that opens page 2
        {40, 2}, {50, 3}, // the last page has all its lines but no footer yet
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        made.clear();
        r->ResetCancel();
        const Pipeline& rows = r->pipeline(QStringLiteral("dados"));
        r->bindHandlers({
            {QStringLiteral("detalheAntes"),
             [&, line = c.line](ReportObject&) {
                 if (rows.asFloat(QStringLiteral("valor")) == line)
                     r->Cancel();
             }},
            {QStringLiteral("cabecalhoAntes"), [](ReportObject&) {}},
        });
        const auto doc = r->generate();
        EXPECT_FALSE(doc->Complete);
        ASSERT_EQ(doc->pageCount(), c.kept);
        EXPECT_EQ(int(made.size()), c.kept);
        for (int p = 0; p < c.kept; ++p) {
            QStringList expected = Lines(*full, p);
            expected.first().replace(QStringLiteral(" de 4"), QStringLiteral(" de %1").arg(c.kept));
            EXPECT_EQ(Lines(*doc, p), expected);
        }
        // A cancelled run prints nothing.
        r->DeviceType = orvex::report::OutputDevice::PDFFile;
        r->TextFileName = QDir::temp().filePath(QStringLiteral("orvex_cancelado_%1.pdf").arg(c.line));
        EXPECT_THROW(r->Print(), Cancelled);
        EXPECT_FALSE(QFile::exists(r->TextFileName));
    }

    // A request made before the run starts is kept; a reset clears it.
    r->ResetCancel();
    r->Cancel();
    EXPECT_EQ(r->generate()->pageCount(), 0);
    r->ResetCancel();
    bindStandard(*r);
    EXPECT_EQ(r->generate()->pageCount(), 4);
}

// A page of 15 lines; the first team fills `before` lines (subtotals
// hidden, team footer 5 mm), then a team of `lines` lines starts.
struct BreakCase {
    const char* name;
    const char* groupOptions;
    int before; // lines of the first team
    int lines; // lines of the second team
    int firstPage; // page (1-based) of the second team's first line
    int lastPage; // page of its last line
};

class PageBreakTest : public GenerationTest, public ::testing::WithParamInterface<BreakCase> { };

TEST_P(PageBreakTest, GroupStartsWhereTheLayoutAsks)
{
    const BreakCase& c = GetParam();
    for (int i = 0; i < c.before; ++i)
        addRows(QStringLiteral("Norte"), QStringLiteral("Ana %1").arg(i), 1, {1.0});
    for (int i = 0; i < c.lines; ++i)
        addRows(QStringLiteral("Sul"), QStringLiteral("Bia"), 1, {2.0});
    auto r = layout(groupedLayout(QString::fromUtf8(c.groupOptions)));
    bindStandard(*r);
    const auto doc = r->generate();

    int first = 0, last = 0;
    for (int p = 0; p < doc->pageCount(); ++p)
        for (const QString& line : Lines(*doc, p))
            if (line.endsWith(QStringLiteral("2,00"))) {
                if (!first)
                    first = p + 1;
                last = p + 1;
            }
    EXPECT_EQ(first, c.firstPage) << AllLines(*doc).join(u'\n').toStdString();
    EXPECT_EQ(last, c.lastPage);
}

INSTANTIATE_TEST_SUITE_P(Groups, PageBreakTest,
                         ::testing::Values(
                             // 13 lines + team footer leave one line: the team's first line would be alone.
                             BreakCase{"OrphanAllowed", "", 13, 3, 1, 2},
                             BreakCase{"OrphanPrevented", R"(, "preventOrphans": true)", 13, 3, 2, 2},
                             // A one-line team whose footer would not follow it stays whole too.
                             BreakCase{"SingleLineWithItsFooter", R"(, "preventOrphans": true)", 13, 1, 2, 2},
                             // 11 lines + footer leave three lines: a four-line team moves whole.
                             BreakCase{"SplitWithoutKeepTogether", "", 11, 4, 1, 2},
                             BreakCase{"KeptTogether", R"(, "keepTogether": true)", 11, 4, 2, 2},
                             // Too long for any page: it starts where it is.
                             BreakCase{"TooLongToKeep", R"(, "keepTogether": true)", 11, 20, 1, 3}),
                         [](const ::testing::TestParamInfo<BreakCase>& i) { return std::string(i.param.name); });

TEST_F(GenerationTest, ANameThatIsNotTheBreakFieldPrintsOnlyOnTheFirstLineOfItsGroup)
{
    // The team group breaks on a code and prints the name: the name belongs
    // to the team group, so a new agent does not print it again, and a new
    // team prints it even when the name is the same.
    addRows(QStringLiteral("Norte"), QStringLiteral("Ana"), 2, {1, 2});
    addRows(QStringLiteral("Norte"), QStringLiteral("Bia"), 1, {3});
    addRows(QStringLiteral("Norte"), QStringLiteral("Caio"), 1, {4});
    exec(QStringLiteral("alter table linhas add column id_equipe integer"));
    exec(QStringLiteral("update linhas set id_equipe = case when seq <= 3 then 1 else 2 end"));
    QString json = groupedLayout();
    json.replace(QStringLiteral(R"("name": "gEquipe", "field": "EQUIPE")"),
                 QStringLiteral(R"("name": "gEquipe", "field": "ID_EQUIPE")"));
    json.replace(QStringLiteral(R"("field": "equipe", "suppressRepeated": true)"),
                 QStringLiteral(R"("field": "equipe", "suppressRepeated": true, "suppressGroup": "gEquipe")"));
    auto r = layout(json);
    bindStandard(*r);
    const auto doc = r->generate();
    EXPECT_EQ(Lines(*doc, 0).mid(1, 8),
              (QStringList{
                  QStringLiteral("Norte | Ana | 1,00"),
                  QStringLiteral("2,00"),
                  QStringLiteral("Subtotal | 3,00"),
                  QStringLiteral("Bia | 3,00"),
                  QStringLiteral("Total equipe | 6,00"),
                  QStringLiteral("Norte | Caio | 4,00"),
                  QStringLiteral("Total equipe | 4,00"),
                  QStringLiteral("Total geral | 10,00"),
              }));

    json.replace(QStringLiteral(R"("suppressGroup": "gEquipe")"), QStringLiteral(R"("suppressGroup": "gNada")"));
    EXPECT_THROW(layout(json)->bindHandlers({}), LayoutError);
}

TEST_F(GenerationTest, KeepTogetherCountsOnlyTheFootersTheGroupWillPrint)
{
    // Ana's 13 lines and her subtotal leave one line free; Bia has one line
    // and no subtotal, so she fits there, though Ana's subtotal was shown.
    for (int i = 1; i <= 13; ++i)
        addRows(QStringLiteral("Norte"), QStringLiteral("Ana"), 13, {1.0});
    addRows(QStringLiteral("Norte"), QStringLiteral("Bia"), 1, {2.0});
    addRows(QStringLiteral("Norte"), QStringLiteral("Caio"), 2, {3.0, 3.0});
    QString json = groupedLayout();
    json.replace(QStringLiteral(R"("field": "agente"})"),
                 QStringLiteral(R"("field": "agente", "keepTogether": true})"));
    auto r = layout(json);
    bindStandard(*r);
    const auto doc = r->generate();
    ASSERT_EQ(doc->pageCount(), 2);
    const QStringList p1 = Lines(*doc, 0), p2 = Lines(*doc, 1);
    EXPECT_EQ(p1.at(15), QStringLiteral("Bia | 2,00")) << AllLines(*doc).join(u'\n').toStdString();
    // Caio's two lines and subtotal do not fit what is left: they move
    // whole, under the team's name again.
    EXPECT_EQ(p2.mid(1, 3),
              (QStringList{QStringLiteral("Norte | Caio | 3,00"), QStringLiteral("3,00"),
                           QStringLiteral("Subtotal | 6,00")}));
}

TEST_F(GenerationTest, TheReportsBeforePrintRunsBeforeTheFirstPageHeader)
{
    addRows(QStringLiteral("Norte"), QStringLiteral("Ana"), 1, {1.0});
    auto r = layout(QStringLiteral(R"({"name": "antes", %1, "pipeline": "dados", "beforePrint": "relatorioAntes",
      "bands": [
      {"type": "pageHeader", "name": "cab", "height": 5, "components": [
        {"type": "label", "name": "empresa", "caption": "-", "width": 40, "height": 4}]},
      {"type": "detail", "name": "det", "height": 5, "components": [
        {"type": "dbText", "name": "agente", "field": "agente", "width": 30, "height": 4}]}]})")
                        .arg(QString::fromUtf8(PageSetup)));
    r->setPipeline(QStringLiteral("dados"), &open(QStringLiteral("select * from linhas order by seq")));
    int calls = 0;
    r->bindHandlers({{QStringLiteral("relatorioAntes"), [&](ReportObject&) {
                          ++calls;
                          r->label(QStringLiteral("empresa")).Caption = QStringLiteral("FRIGORÍFICO");
                      }}});
    const auto doc = r->generate();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(Lines(*doc, 0), (QStringList{QStringLiteral("FRIGORÍFICO"), QStringLiteral("Ana")}));
}

TEST_F(GenerationTest, TextsStayInTheirBoxesAndAutoSizedOnesInsideTheMargins)
{
    const QString nome = QStringLiteral("Distribuidora de Carnes e Derivados Nordeste Atacadista Ltda");
    addRows(QStringLiteral("Norte"), nome, 1, {12345678.9});
    auto r = layout(QStringLiteral(R"({"name": "caixas", %1, "pipeline": "dados", "bands": [
      {"type": "detail", "name": "det", "height": 5, "components": [
        {"type": "dbText", "name": "agente", "field": "agente", "left": 0, "width": 30, "height": 4},
        {"type": "dbText", "name": "valor", "field": "valor", "format": "#,0.00", "align": "right", "left": 30, "width": 10, "height": 4},
        {"type": "dbText", "name": "meio", "field": "agente", "align": "center", "left": 40, "width": 20, "height": 4}]},
      {"type": "pageFooter", "name": "rodape", "height": 5, "components": [
        {"type": "systemVariable", "name": "pagina", "variable": "pageNofM", "autoSize": true, "align": "right", "left": 85, "width": 5, "height": 4},
        {"type": "label", "name": "largo", "caption": "Texto que cresce para a direita", "autoSize": true, "left": 80, "width": 5, "height": 4}]}]})")
                        .arg(QString::fromUtf8(PageSetup)));
    r->setPipeline(QStringLiteral("dados"), &open(QStringLiteral("select * from linhas order by seq")));
    const auto doc = r->generate();
    std::map<double, TextRun> byLeft;
    for (const TextRun& t : doc->texts(0)) {
        EXPECT_LE(TextMetrics(t.Font).width(t.Text), t.Width + 0.01) << t.Text.toStdString();
        EXPECT_GE(t.Left, 5.0 - 1e-9) << t.Text.toStdString();
        EXPECT_LE(t.Left + t.Width, 95.0 + 0.01) << t.Text.toStdString();
        byLeft.emplace(t.Left, t);
    }
    ASSERT_EQ(byLeft.size(), 5u);
    auto it = byLeft.begin();
    // Left-aligned: the start of the name. A figure is never cut: it is
    // printed whole in a smaller size that fits its box.
    EXPECT_TRUE(nome.startsWith(it->second.Text) && it->second.Text.size() > 5);
    const TextRun valor = (++it)->second;
    EXPECT_EQ(valor.Text, QStringLiteral("12.345.678,90"));
    EXPECT_LT(valor.Font.Size, 8.0);
    EXPECT_LE(TextMetrics(valor.Font).width(valor.Text), 10.0 + 0.01);
    const QString meio = (++it)->second.Text;
    EXPECT_TRUE(nome.contains(meio) && !nome.startsWith(meio) && !nome.endsWith(meio));
    // Auto-sized: whole texts; the page description grew to the left and
    // ends where its box ended; the caption moved back inside the margin.
    const TextRun largo = (++it)->second, pagina = (++it)->second;
    EXPECT_EQ(largo.Text, QStringLiteral("Texto que cresce para a direita"));
    EXPECT_NEAR(largo.Left + largo.Width, 95.0, 0.01);
    EXPECT_EQ(pagina.Text, QStringLiteral("Página 1 de 1"));
    EXPECT_NEAR(pagina.Left + pagina.Width, 95.0, 0.01);
    EXPECT_LT(pagina.Left, 90.0 - 5.0);
}

TEST_F(GenerationTest, MemoWrapsAtWordsKeepsEmptyLinesAndGrowsItsBand)
{
    exec(QStringLiteral("create table erros (seq integer, texto varchar2(4000))"));
    const QString longText = QStringLiteral(
        "Lançamento sem conta contábil definida para o histórico padrão da operação\n\nVerifique o cadastro");
    exec(QStringLiteral("insert into erros values (1, '%1')").arg(longText));
    exec(QStringLiteral("insert into erros values (2, 'Curto')"));
    auto r = layout(QStringLiteral(R"({"name": "memo", %1, "pipeline": "erros", "bands": [
      {"type": "detail", "name": "det", "height": 3.704, "stretch": true, "components": [
        {"type": "dbText", "name": "seq", "field": "seq", "left": 0, "width": 8, "height": 3.5},
        {"type": "dbMemo", "name": "texto", "field": "TEXTO", "left": 10, "width": 40, "height": 3.5},
        {"type": "line", "position": "left", "left": 55, "height": 3.704, "stretchWithBand": true}]}]})")
                        .arg(QString::fromUtf8(PageSetup)));
    r->setPipeline(QStringLiteral("erros"), &open(QStringLiteral("select * from erros order by seq")));
    const auto doc = r->generate();

    const TextMetrics m(FontSpec{});
    const QStringList wrapped = m.wrap(longText, 40);
    ASSERT_GE(wrapped.size(), 4);
    EXPECT_TRUE(wrapped.contains(QString())) << "the empty line is kept";

    // Every printed line fits the box and is made of whole words of the text.
    const QStringList words = QString(longText).replace(u'\n', u' ').split(u' ', Qt::SkipEmptyParts);
    std::vector<TextRun> memo;
    for (const TextRun& t : doc->texts(0))
        if (t.Left > 14 && t.Left < 16)
            memo.push_back(t);
    ASSERT_EQ(memo.size(), std::size_t(wrapped.size()) - 1 + 1) << "empty line drawn as nothing, plus 'Curto'";
    for (std::size_t i = 0; i + 1 < memo.size(); ++i) {
        EXPECT_LE(m.width(memo[i].Text), 40.0 + 1e-6) << memo[i].Text.toStdString();
        for (const QString& w : memo[i].Text.split(u' '))
            EXPECT_TRUE(words.contains(w)) << w.toStdString();
    }
    // "Verifique" sits two line heights below the line before the empty one.
    const double lh = m.lineHeight();
    const double verifique = TopOf(*doc, 0, QStringLiteral("Verifique o cadastro"));
    EXPECT_NEAR(verifique - memo[memo.size() - 3].Top, 2 * lh, 0.011);
    // The next row starts below the grown band, and the column rule runs
    // the full height of both rows as one line.
    const double grown = double(wrapped.size()) * lh;
    EXPECT_NEAR(TopOf(*doc, 0, QStringLiteral("2")), 5 + grown, 0.011);
    int rules = 0;
    for (const DisplayItem& it : doc->page(0).items())
        if (it.kind == ItemKind::Line) {
            ++rules;
            EXPECT_NEAR(it.left(), 60.0, 0.011);
            EXPECT_NEAR(it.height(), grown + 3.704, 0.03);
        }
    EXPECT_EQ(rules, 1);
}

// Ten lines and a summary sub-report of eight table rows read from a
// pipeline of its own.
class SummaryReport : public GenerationTest {
protected:
    void SetUp() override
    {
        GenerationTest::SetUp();
        addRows(QStringLiteral("Norte"), QStringLiteral("Ana"), 1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
        exec(QStringLiteral("create table resumo (tabela integer, valor number)"));
        for (int i = 1; i <= 8; ++i)
            exec(QStringLiteral("insert into resumo values (%1, %2)").arg(i).arg(i * 100.25));
    }
    // The report with the summary read from `resumo`.
    std::unique_ptr<Report> report(RowSource& resumo)
    {
        auto r = layout(QStringLiteral(R"({"name": "rel", %1, "pipeline": "dados", "bands": [%2,
      {"type": "detail", "name": "det", "height": 5, "components": [
        {"type": "dbText", "name": "v", "field": "valor", "format": "#,0.00", "left": 0, "width": 30, "height": 4}]},
      {"type": "summary", "name": "sumario", "height": 7.408, "stretch": true, "components": [
        {"type": "subReport", "name": "sub", "top": 2, "report": {"pipeline": "resumo", "bands": [
          {"type": "title", "name": "subTitulo", "height": 5, "components": [
            {"type": "label", "caption": "Resumo", "left": 0, "width": 30, "height": 4}]},
          {"type": "detail", "name": "subDet", "height": 5, "components": [
            {"type": "dbText", "name": "tab", "field": "tabela", "left": 0, "width": 10, "height": 4, "align": "center"},
            {"type": "dbText", "name": "val", "field": "valor", "format": "#,0.00;-#,0.00", "left": 40, "width": 30, "height": 4, "align": "right"}]},
          {"type": "summary", "name": "subTotal", "height": 5, "beforePrint": "subTotalAntes", "components": [
            {"type": "label", "caption": "Total Geral:", "left": 0, "width": 30, "height": 4},
            {"type": "dbCalc", "name": "calcTotal", "field": "valor", "format": "#,0.00", "left": 40, "width": 30, "height": 4, "align": "right"},
            {"type": "variable", "name": "media", "left": 72, "width": 18, "height": 4, "align": "right"}]}]}}]}]})")
                            .arg(QString::fromUtf8(PageSetup), QString::fromUtf8(PageBands)));
        r->setPipeline(QStringLiteral("dados"), &open(QStringLiteral("select * from linhas order by seq")));
        r->setPipeline(QStringLiteral("resumo"), &resumo);
        Report* self = r.get();
        r->bindHandlers({{QStringLiteral("cabecalhoAntes"), [](ReportObject&) {}},
                         {QStringLiteral("subTotalAntes"), [self](ReportObject&) {
                              self->variable(QStringLiteral("media")).Value = FormatNumber(
                                  QStringLiteral("#,##0.00"), self->calc(QStringLiteral("calcTotal")).Value() / 8);
                          }}});
        return r;
    }
    // A query, closed, opening when the report asks for it.
    QueryRowSource& onDemand(const QString& sql = QStringLiteral("select * from resumo order by tabela"))
    {
        auto q = std::make_unique<orvex::db::Query>(QStringLiteral("Report_Test"));
        q->SQL().Add(sql);
        m_sources.push_back(std::make_unique<QueryRowSource>(*q));
        orvex::db::Query* query = q.get();
        m_sources.back()->setOpener([query] { query->Open(); });
        m_queries.push_back(std::move(q));
        return *m_sources.back();
    }
};

TEST_F(SummaryReport, SubReportInTheSummaryFlowsOntoTheNextPage)
{
    auto r = report(open(QStringLiteral("select * from resumo order by tabela")));
    const auto doc = r->generate();

    // Ten lines, the title and four summary lines on page 1; the rest after the page break.
    ASSERT_EQ(doc->pageCount(), 2);
    const QStringList p1 = Lines(*doc, 0), p2 = Lines(*doc, 1);
    EXPECT_EQ(p1.mid(11, 4),
              (QStringList{QStringLiteral("Resumo"), QStringLiteral("1 | 100,25"), QStringLiteral("2 | 200,50"),
                           QStringLiteral("3 | 300,75")}));
    EXPECT_EQ(p1.size(), 1 + 10 + 1 + 3 + 1);
    EXPECT_EQ(p2,
              (QStringList{QStringLiteral("Relatório | Página 2 de 2"), QStringLiteral("4 | 401,00"),
                           QStringLiteral("5 | 501,25"), QStringLiteral("6 | 601,50"), QStringLiteral("7 | 701,75"),
                           QStringLiteral("8 | 802,00"), QStringLiteral("Total Geral: | 3.609,00 | 451,13"),
                           QStringLiteral("Rodapé")}));
    // Lines continue right under the page header.
    EXPECT_DOUBLE_EQ(TopOf(*doc, 1, QStringLiteral("401,00")), 15.0);
}

TEST_F(SummaryReport, ASummaryStatementRunsWhenTheSummaryIsReached)
{
    const auto whole = report(open(QStringLiteral("select * from resumo order by tabela")))->generate();
    const auto far = std::chrono::steady_clock::time_point::max();

    // In steps, the lines come first; then the run asks for the summary's
    // source, still closed, and goes on once it is open.
    QueryRowSource& resumo = onDemand();
    auto r = report(resumo);
    Generator g(*r);
    EXPECT_EQ(g.proceed(far), Generator::Step::Open);
    EXPECT_EQ(g.sourcesToOpen(), std::vector<RowSource*>{&resumo});
    EXPECT_FALSE(resumo.query().Active());
    EXPECT_EQ(g.rowsRead(), 10);
    EXPECT_EQ(g.proceed(far), Generator::Step::Open);
    resumo.open();
    EXPECT_EQ(g.proceed(far), Generator::Step::Done);
    EXPECT_EQ(AllLines(*g.result()), AllLines(*whole));

    // A whole run opens it itself.
    QueryRowSource& again = onDemand();
    EXPECT_EQ(AllLines(*report(again)->generate()), AllLines(*whole));
    EXPECT_TRUE(again.query().Active());

    // Cancelled while the run waits for it: no statement runs, and the
    // pages are those finished (page 1 was still being made).
    QueryRowSource& never = onDemand();
    auto c = report(never);
    Generator stopped(*c);
    EXPECT_EQ(stopped.proceed(far), Generator::Step::Open);
    c->Cancel();
    EXPECT_EQ(stopped.proceed(far), Generator::Step::Done);
    EXPECT_FALSE(never.query().Active());
    EXPECT_FALSE(stopped.result()->Complete);
    EXPECT_EQ(stopped.result()->pageCount(), 0);

    // A source that the pages read opens before anything is made.
    QueryRowSource& linhas = onDemand(QStringLiteral("select * from linhas order by seq"));
    auto d = report(again);
    d->setPipeline(QStringLiteral("dados"), &linhas);
    Generator first(*d);
    EXPECT_EQ(first.proceed(far), Generator::Step::Open);
    EXPECT_EQ(first.sourcesToOpen(), std::vector<RowSource*>{&linhas});
    EXPECT_EQ(first.document()->pageCount(), 0);
    linhas.open();
    EXPECT_EQ(first.proceed(far), Generator::Step::Done);
    EXPECT_EQ(AllLines(*first.result()), AllLines(*whole));
}

TEST_F(GenerationTest, ARunInStepsShowsItsPagesAsTheyComeAndEndsWithTheSamePages)
{
    // 50 lines of one agent: four pages.
    for (int i = 1; i <= 50; ++i)
        addRows(QStringLiteral("Norte"), QStringLiteral("Ana"), 50, {double(i)});
    auto r = layout(groupedLayout());
    bindStandard(*r);
    const auto whole = r->generate();
    ASSERT_EQ(whole->pageCount(), 4);

    bindStandard(*r);
    Generator g(*r);
    Document copy;
    Document::Had had;
    int steps = 0;
    // A deadline already passed: one row a step.
    while (g.proceed(std::chrono::steady_clock::now()) != Generator::Step::Done) {
        ASSERT_LT(++steps, 1000);
        // Each page as soon as it is finished, as it prints but for the
        // page count, not known yet.
        for (int p = copy.pageCount(); p < g.finishedPages(); ++p) {
            copy.append(g.document()->part(p, had));
            g.numberCopy(copy, p, 0);
            QStringList expected = Lines(*whole, p);
            expected.first().replace(QStringLiteral(" de 4"), QStringLiteral(" de ?"));
            EXPECT_EQ(Lines(copy, p), expected);
        }
    }
    EXPECT_GE(steps, 50);
    EXPECT_EQ(copy.pageCount(), 3); // all but the last came before the end
    EXPECT_EQ(g.rowsRead(), 50);
    EXPECT_EQ(g.rowsTotal(), 50);
    ASSERT_NE(g.result(), nullptr);
    EXPECT_EQ(AllLines(*g.result()), AllLines(*whole));
    EXPECT_EQ(r->document(), g.result());
}

TEST_F(GenerationTest, HeaderEventsSetCaptionsAndPicturesOnEveryPage)
{
    for (int i = 1; i <= 40; ++i)
        addRows(QStringLiteral("Norte"), QStringLiteral("Ana"), 1, {double(i)});
    auto r = layout(groupedLayout());
    r->bindHandlers({{QStringLiteral("detalheAntes"), [](ReportObject&) {}},
                     {QStringLiteral("cabecalhoAntes"), [&r, this](ReportObject& sender) {
                          // The band is the sender; the logo is read once per page.
                          EXPECT_EQ(sender.Name, QStringLiteral("cabecalho"));
                          ++m_headerRuns;
                          QImage logo(20, 8, QImage::Format_RGB32);
                          logo.fill(Qt::red);
                          r->image(QStringLiteral("logo")).Picture = logo;
                          r->label(QStringLiteral("titulo")).Caption = QStringLiteral("Execução %1").arg(m_headerRuns);
                      }}});
    r->setPipeline(QStringLiteral("dados"), &open(QStringLiteral("select * from linhas order by seq")));
    const auto doc = r->generate();
    ASSERT_EQ(doc->pageCount(), 3);
    for (int p = 0; p < 3; ++p) {
        EXPECT_TRUE(Lines(*doc, p).first().startsWith(QStringLiteral("Execução %1 |").arg(p + 1)));
        int images = 0;
        for (const DisplayItem& it : doc->page(p).items())
            images += it.kind == ItemKind::Image;
        EXPECT_EQ(images, 1);
    }
}

TEST_F(GenerationTest, AnEmptyQueryStillPrintsHeaderAndSummary)
{
    auto r = layout(groupedLayout());
    bindStandard(*r);
    const auto doc = r->generate();
    EXPECT_EQ(AllLines(*doc),
              (QStringList{QStringLiteral("== page 1"), QStringLiteral("Relatório | Página 1 de 1"),
                           QStringLiteral("Total geral | 0,00"), QStringLiteral("Rodapé")}));
}

struct FormatCase {
    double value;
    const char* mask;
    const char* brazil; // comma decimals, point thousands
    const char* point; // point decimals, comma thousands
};

class NumberFormatTest : public ::testing::TestWithParam<FormatCase> {
protected:
    void TearDown() override { orvex::format::ProcessSettings() = orvex::format::Settings{}; }
};

TEST_P(NumberFormatTest, DecimalValueRoundsHalfAwayFromZeroWithTheLocaleSeparators)
{
    const FormatCase& c = GetParam();
    orvex::format::ProcessSettings() = orvex::format::Settings{};
    EXPECT_EQ(FormatNumber(QString::fromUtf8(c.mask), c.value), QString::fromUtf8(c.brazil));
    orvex::format::ProcessSettings().DecimalSeparator = u'.';
    orvex::format::ProcessSettings().ThousandSeparator = u',';
    EXPECT_EQ(FormatNumber(QString::fromUtf8(c.mask), c.value), QString::fromUtf8(c.point));
}

INSTANTIATE_TEST_SUITE_P(Masks, NumberFormatTest,
                         ::testing::Values(FormatCase{1234.565, "#,0.00;-#,0.00", "1.234,57", "1,234.57"},
                                           FormatCase{-0.456, "#,0.00;-#,0.00", "-0,46", "-0.46"},
                                           FormatCase{0.456, "#,0.00;-#,0.00", "0,46", "0.46"},
                                           FormatCase{-1234567.8915, "#,0.000;-#,0.000", "-1.234.567,892",
                                                      "-1,234,567.892"},
                                           FormatCase{2.675, "#,##0.00", "2,68", "2.68"},
                                           FormatCase{1.005, "#,0.00;-#,0.00", "1,01", "1.01"},
                                           FormatCase{0.0, "#,0.000;-#,0.000", "0,000", "0.000"},
                                           // A sum that cancels out but for binary dust prints as zero.
                                           FormatCase{-2.7755575615628914e-17, "#,0.00;-#,0.00", "0,00", "0.00"},
                                           FormatCase{999.995, "#,0.00;-#,0.00", "1.000,00", "1,000.00"}));

TEST(DisplayTextTest, ValuesWithoutMaskPrintAsDelivered)
{
    orvex::format::ProcessSettings() = orvex::format::Settings{};
    EXPECT_EQ(DisplayText(QVariant(qlonglong(12)), QString()), QStringLiteral("12"));
    EXPECT_EQ(DisplayText(QVariant(2.5), QString()), QStringLiteral("2,5"));
    EXPECT_EQ(DisplayText(QVariant(), QStringLiteral("#,0.00")), QString());
    EXPECT_EQ(DisplayText(QVariant(QDateTime(QDate(2024, 5, 9), QTime(0, 0))), QString()),
              QStringLiteral("09/05/2024"));
}

} // namespace

TEST_F(GenerationTest, TheMapHasANodeWhereEachGroupStartsAlsoAfterAPageBreak)
{
    // Thirteen one-line agents of Norte and its footer leave one line on
    // the first page: Sul, which never leaves its first line alone, starts
    // on the second page, and so must its node.
    for (int i = 0; i < 13; ++i)
        addRows(QStringLiteral("Norte"), QStringLiteral("Ana %1").arg(i, 2, 10, QLatin1Char('0')), 1, {1.0});
    addRows(QStringLiteral("Sul"), QStringLiteral("Bia"), 2, {2.0, 3.0});
    addRows(QStringLiteral("Sul"), QStringLiteral("Caio"), 1, {4.0});
    auto r = layout(groupedLayout(QStringLiteral(R"(, "preventOrphans": true)")));
    bindStandard(*r);
    const auto doc = r->generate();
    ASSERT_EQ(doc->pageCount(), 2);

    std::vector<OutlineEntry> expected{{QStringLiteral("Norte"), 0, 0, 15}};
    for (int i = 0; i < 13; ++i) // content from 15 mm, 5 mm a line
        expected.push_back({QStringLiteral("Ana %1").arg(i, 2, 10, QLatin1Char('0')), 1, 0, 15.0 + 5 * i});
    expected.push_back({QStringLiteral("Sul"), 0, 1, 15});
    expected.push_back({QStringLiteral("Bia"), 1, 1, 15});
    expected.push_back({QStringLiteral("Caio"), 1, 1, 30}); // after Bia's two lines and subtotal
    ASSERT_EQ(doc->outline().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const OutlineEntry& e = doc->outline()[i];
        EXPECT_EQ(e.Title, expected[i].Title) << i;
        EXPECT_EQ(e.Level, expected[i].Level) << i;
        EXPECT_EQ(e.Page, expected[i].Page) << i;
        EXPECT_NEAR(e.Top, expected[i].Top, 1e-9) << i;
        // The node points at the group's first line.
        EXPECT_NEAR(TopOf(*doc, e.Page, e.Title), e.Top, 1e-9) << i;
    }
    EXPECT_EQ(doc->outlineParent(14), -1);
    EXPECT_EQ(doc->outlineParent(16), 14); // Caio is Sul's

    // Another field can name the nodes; a blank value still gets a title.
    exec(QStringLiteral("update linhas set agente = ' ' where agente = 'Caio'"));
    r = layout(groupedLayout(QStringLiteral(R"(, "outlineField": "seq")")));
    bindStandard(*r);
    const auto named = r->generate();
    ASSERT_EQ(named->outline().size(), expected.size());
    EXPECT_EQ(named->outline()[0].Title, QStringLiteral("1"));
    EXPECT_EQ(named->outline()[14].Title, QStringLiteral("14"));
    EXPECT_EQ(named->outline()[16].Title, QStringLiteral("(em branco)"));
}
