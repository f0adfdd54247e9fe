// Layout faults give a message that names the element at fault, at the
// step that finds them: reading the file, binding handlers, generating.

#include "platform/report/Devices.h"
#include "platform/report/ReportError.h"
#include "report/ReportFixture.h"

#include <gmock/gmock.h>

#include <functional>

using namespace orvex::report;
using namespace orvex::report::test;
using ::testing::HasSubstr;

namespace {

// Puts a fault into a small report layout and checks the text of the ReportError it raises. base()
// gives the layout's JSON with gaps for the detail components, a further band and the group's
// field; errorOf() runs the step under test and turns the exception into a string to match. The
// cases follow a report's life: reading, binding handlers, generating, then looking up parts and
// printing. Before generate() a report needs both its handler and its pipeline, and bindAll() sets
// the two over a one-row table made in SetUp().
QString base(const QString& detailComponents, const QString& extraBand = QString(),
             const QString& groupField = QStringLiteral("equipe"))
{
    // The three texts go in with one arg() call, so a %1 inside an inserted text would not be
    // replaced in turn. The extra band lands right after the closing brace of the detail band: it
    // must bring its own leading comma, and an empty one leaves valid JSON.
    return QStringLiteral(R"({"name": "rel", "page": {"paper": "A4", "margins": 10}, "pipeline": "dados",
      "groups": [{"name": "gEquipe", "field": "%3"}],
      "bands": [
        {"type": "detail", "name": "det", "height": 5, "beforePrint": "detalheAntes", "components": [%1]}%2]})")
        .arg(detailComponents, extraBand, groupField);
}

// The faultless component, for cases whose fault lies elsewhere. The cases on duplicate names and
// on lookups count on its being called tValor.
const QString okText = QStringLiteral(R"({"type": "dbText", "name": "tValor", "field": "valor", "width": 20})");

// Only a ReportError becomes text; another exception passes through and fails the test. When
// nothing is thrown the result is a phrase that holds none of the expected messages, so a missing
// error fails the match and shows why.
std::string errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const ReportError& e) {
        return e.what();
    }
    return "no error";
}

class LayoutErrorTest : public ReportFixture {
public:
    void SetUp() override
    {
        ReportFixture::SetUp();
        // Has the columns that base() and okText name, equipe and valor, so a missing field comes
        // only from the case at hand.
        exec(QStringLiteral("create table linhas (equipe varchar2(10), valor number)"));
        exec(QStringLiteral("insert into linhas values ('Norte', 1)"));
    }
    // Public because the cases call it through a LayoutErrorTest reference from inside a class
    // derived by TEST_F, where a protected member could not be reached that way.
    void bindAll(Report& r)
    {
        r.bindHandlers({{QStringLiteral("detalheAntes"), [](ReportObject&) {}}});
        r.setPipeline(QStringLiteral("dados"), &open(QStringLiteral("select * from linhas")));
    }
};

TEST_F(LayoutErrorTest, ReadingTheFileNamesTheFaultyElement)
{
    struct Case {
        QString json;
        // A part of the message is enough: the first case spells out the path from the layout
        // down, the others start further in.
        const char* message;
    } cases[] = {
        {base(R"({"type": "dbText", "name": "tValor", "fild": "valor"})"),
         R"(Report layout test: band det, component tValor: unknown property "fild")"},
        {base(R"({"type": "gauge", "name": "medidor"})"), R"(component medidor: unknown component type "gauge")"},
        {base(R"({"type": "chart", "name": "grafico", "series": [{"field": "valor"}]})"),
         R"(component grafico: no "categoryField")"},
        {base(R"({"type": "chart", "name": "grafico", "categoryField": "equipe", "series": []})"),
         R"(component grafico: "series" must be a list of at least one series)"},
        {base(R"({"type": "chart", "name": "grafico", "categoryField": "equipe", "series": [{"caption": "Valor"}]})"),
         R"(component grafico, series: no "field")"},
        {base(R"({"type": "chart", "name": "grafico", "categoryField": "equipe", "series": [{"field": "valor"}]})"),
         R"(component grafico: a chart needs a width and a height)"},
        {base(okText, R"(, {"type": "groupFooter", "name": "rod", "group": "gNada"})"),
         R"(band rod: unknown group "gNada")"},
        {base(okText, R"(, {"type": "sideBar", "name": "lado"})"), R"(band lado: unknown band type "sideBar")"},
        {base(okText + QStringLiteral(R"(, {"type": "label", "name": "TVALOR"})")),
         R"(component TVALOR: the name "TVALOR" is used twice)"},
        {base(R"({"type": "dbText", "name": "tValor", "field": "valor", "align": "justify"})"),
         R"(component tValor: align must be left, center or right, not "justify")"},
        {base(R"({"type": "dbText", "name": "tValor", "field": "valor", "font": {"size": "big"}})"),
         R"(component tValor, font: "size" must be a number)"},
        {base(R"({"type": "dbText", "name": "tValor", "field": "valor", "font": {"color": 7}})"),
         R"(component tValor, font: "color" must be a colour name or #rrggbb)"},
        {base(R"({"type": "line", "name": "traco", "color": "azulado"})"), R"(component traco: bad colour "azulado")"},
        {base(R"({"type": "chart", "name": "grafico", "categoryField": "equipe", "series": [{"field": "valor"}],
                  "width": 90, "height": 40, "titleFont": "Arial"})"),
         R"(component grafico: "titleFont" must be an object)"},
        {base(R"({"type": "chart", "name": "grafico", "categoryField": "equipe", "series": [{"field": "valor"}],
                  "width": 90, "height": 40, "titleFont": {"size": 0}})"),
         R"(component grafico, titleFont: size must be positive)"},
        {QStringLiteral(R"({"name": "rel", "page": {"paper": "A4"}, "bands": [)"), "not valid JSON"},
        {QStringLiteral(R"({"name": "rel", "page": {"paper": "A5"}, "bands": []})"),
         R"(page set-up: unknown paper "A5")"},
    };
    for (const Case& c : cases)
        EXPECT_THAT(errorOf([&] { layout(c.json); }), HasSubstr(c.message)) << c.json.toStdString();
}

TEST_F(LayoutErrorTest, BindingNamesAnEventWithoutHandler)
{
    auto r = layout(base(okText));
    EXPECT_THAT(errorOf([&] {
                    // The error names the event that the layout uses and the map lacks, not the
                    // unused outroEvento. The same report then takes a good map, so a refused one
                    // does not spoil it.
                    r->bindHandlers({{QStringLiteral("outroEvento"), [](ReportObject&) {}}});
                }),
                HasSubstr(R"(band det: unknown handler "detalheAntes")"));
    // Handler names match without regard to case, like every name of a layout.
    EXPECT_EQ(errorOf([&] { r->bindHandlers({{QStringLiteral("DETALHEANTES"), [](ReportObject&) {}}}); }), "no error");
}

TEST_F(LayoutErrorTest, GeneratingChecksFieldsPipelinesAndHandlersBeforePrinting)
{
    struct Case {
        QString json;
        // Leaves out or spoils one thing the report needs, or binds everything when the fault is
        // in the layout itself.
        std::function<void(LayoutErrorTest&, Report&)> bind;
        const char* message;
    } cases[] = {
        {base(R"({"type": "dbText", "name": "tNada", "field": "NADA"})"),
         [](LayoutErrorTest& t, Report& r) { t.bindAll(r); },
         R"(band det, component tNada: pipeline dados has no field "NADA")"},
        {base(okText, QString(), QStringLiteral("EQUIPA")), [](LayoutErrorTest& t, Report& r) { t.bindAll(r); },
         R"(group gEquipe: pipeline dados has no field "EQUIPA")"},
        {base(okText),
         [](LayoutErrorTest&, Report& r) {
             // No setPipeline() here, so the layout's pipeline dados has nothing behind it.
             r.bindHandlers({{QStringLiteral("detalheAntes"), [](ReportObject&) {}}});
         },
         "pipeline dados has no data source"},
        {base(okText),
         [](LayoutErrorTest& t, Report& r) {
             r.setPipeline(QStringLiteral("dados"), &t.open(QStringLiteral("select * from linhas")));
         },
         "band det: no handler bound for event detalheAntes"},
        {base(okText),
         [](LayoutErrorTest& t, Report& r) {
             // The report was given a pointer to the query that open() put last in m_queries, so
             // closing it afterwards is seen by generate().
             t.bindAll(r);
             t.m_queries.back()->Close();
         },
         "Pipeline dados: its query is not open"},
        {base(
             R"({"type": "chart", "name": "grafico", "categoryField": "equipe", "series": [{"field": "VALORES"}], "width": 90, "height": 40})"),
         [](LayoutErrorTest& t, Report& r) { t.bindAll(r); },
         R"(band det, component grafico: pipeline dados has no field "VALORES")"},
        {base(R"({"type": "dbCalc", "name": "soma", "field": "valor", "resetGroup": "gAgente"})"),
         [](LayoutErrorTest& t, Report& r) { t.bindAll(r); }, R"(component soma: unknown reset group "gAgente")"},
    };
    for (Case& c : cases) {
        // A new report for each case, so that nothing bound for one hides the fault of the next.
        auto r = layout(c.json);
        c.bind(*this, *r);
        EXPECT_THAT(errorOf([&] { r->generate(); }), HasSubstr(c.message)) << c.message;
    }
}

TEST_F(LayoutErrorTest, LookingUpAComponentNamesIt)
{
    auto r = layout(base(okText));
    EXPECT_THAT(errorOf([&] { r->label(QStringLiteral("ppEquipes")); }), HasSubstr("rel has no component ppEquipes"));
    // tvalor finds tValor, as case does not count, so the complaint is about its kind and not
    // about a missing component.
    EXPECT_THAT(errorOf([&] { r->label(QStringLiteral("tvalor")); }), HasSubstr("component tvalor is not a label"));
    EXPECT_THAT(errorOf([&] { r->bandNamed(QStringLiteral("cabecalho")); }), HasSubstr("rel has no band cabecalho"));
    EXPECT_THAT(errorOf([&] { r->pipeline(QStringLiteral("outro")); }), HasSubstr("pipeline outro has no data source"));
}

TEST_F(LayoutErrorTest, PrintingWithoutAPrinterSaysSo)
{
    if (PrinterDevice::available())
        GTEST_SKIP() << "this machine has a printer";
    auto r = layout(base(okText));
    bindAll(*r);
    r->DeviceType = orvex::report::OutputDevice::Printer;
    EXPECT_THAT(errorOf([&] { r->Print(); }), HasSubstr("Nenhuma impressora está instalada"));
    // Nothing was generated for a job that could not be printed.
    EXPECT_EQ(r->document(), nullptr);
}

} // namespace
