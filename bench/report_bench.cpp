// Report engine benchmark: a long report of 40 detail lines a page with two
// group levels (one team a page, four agents of ten lines each), laid out
// like the commission report (A4 landscape, eleven columns, column rules,
// subtotals, page N of M).
//
//   bench_report [PAGES] [PDF FILE] [all]
//
// Prints key=value lines: pages generated per second, display-list bytes
// per page and peak memory, PDF pages written per second, and the time to
// render one page to a QImage at 150 %, all in process CPU time. With
// "all", the other PDF writers that were measured against the report's
// own (QPdfWriter, Cairo's PDF surface) write the same pages to FILE with
// "-qpdfwriter.pdf" and "-cairo.pdf" in place of ".pdf". bench/report_bench.sh runs it next
// to the same table written by ReportLab and prints the ratio.

#include "pdf_candidates.h"
#include "platform/report/Devices.h"
#include "platform/report/Report.h"
#include "platform/report/TextSearch.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>

using namespace orvex::report;

namespace {

// The page count rests on these. At nominal band heights a page has 210 - 2 * 6.35 = 197.3 mm and
// a team takes 30 + 40 * 3 + 4 * 4 + 5 + 5 = 176 mm with page header and footer. The 21 mm left
// cannot hold another team's 141 mm.
constexpr int AgentsPerTeam = 4;
constexpr int LinesPerAgent = 10;
constexpr int LinesPerPage = AgentsPerTeam * LinesPerAgent;

// Entry ci shares its index with NumberCols and the header captions, and is field ci + 3 in
// SyntheticRows. Reordering one list means reordering all of them.
const char* const NumberFields[] = {"QUANTIDADE_FATURADO", "PESO_FATURADO",     "VALOR_FATURADO",
                                    "QUANTIDADE_RECEBIDO", "PESO_RECEBIDO",     "VALOR_RECEBIDO",
                                    "NUMERO_TABELA",       "ALIQUOTA_COMISSAO", "VALOR_COMISSAO"};
// Left edge and width in millimetres. Each column ends just short of the next rule: 136.525 +
// 14.023 = 150.548, with the rule at 151.035.
const double NumberCols[][2] = {{136.525, 14.023}, {152.657, 15.610}, {170.129, 15.610},
                                {188.119, 14.817}, {204.523, 16.669}, {223.309, 16.404},
                                {243.296, 10.576}, {256.646, 8.203},  {267.746, 15.338}};
// The last rule sits just inside the 284.3 mm that the margins leave on a landscape A4 sheet.
const double Rules[] = {0, 134.336, 151.035, 169.040, 187.356, 203.770, 221.735, 242.766, 255.127, 266.223, 284.035};
// Columns that get subtotals, as indexes into NumberFields. Table number (6) and percentage (7)
// are left out, since adding them up means nothing.
const int SumCols[] = {0, 1, 2, 3, 4, 5, 8};

// Rows computed from their number: the same figures as report_reportlab.py.
class SyntheticRows : public RowSource {
public:
    explicit SyntheticRows(long rows)
        : m_rows(rows)
    {
    }
    bool isOpen() const override { return true; }
    // The position of a name here is the field number that value() switches on: three text and
    // count fields first, then the nine of NumberFields as 3 to 11.
    QStringList fieldNames() const override
    {
        QStringList f{QStringLiteral("EQUIPE"), QStringLiteral("AGENTE"), QStringLiteral("QUANTIDADE_ALIQUOTAS")};
        for (const char* n : NumberFields)
            f << QLatin1String(n);
        return f;
    }
    // No row is stored, so rewinding is a counter reset and a second pass yields identical values.
    void first() override { m_i = 0; }
    void next() override { ++m_i; }
    bool eof() const override { return m_i >= m_rows; }
    QVariant value(int field) const override
    {
        // Row 57 is on page 57 / 40 = 1 with agent 57 / 10 % 4 = 1, which makes its agent name "11
        // Agente 00001-1".
        const long page = m_i / LinesPerPage, agent = m_i / LinesPerAgent % AgentsPerTeam;
        // 7919 has no factor in common with 100000, so base scatters over 0 to 99999 and repeats
        // only after 100000 rows. Row 13 gives 102947 % 100000 = 2947.
        const double base = double((m_i * 7919) % 100000);
        switch (field) {
        case 0:
            return QStringLiteral("Equipe %1").arg(page, 5, 10, QLatin1Char('0'));
        case 1:
            return QStringLiteral("%1 Agente %2-%3")
                .arg(page * 10 + agent)
                .arg(page, 5, 10, QLatin1Char('0'))
                .arg(agent);
        case 2:
            // The same for each row, and above the limit of 1 that the handler in main tests, so
            // the agent footers stay visible.
            return double(LinesPerAgent);
        case 3:
            return base / 7.0;
        case 4:
            return base / 3.0 + 0.005;
        case 5:
            return base * 1.25;
        case 6:
            return base / 11.0;
        case 7:
            return base / 5.0;
        case 8:
            // Negative while base is below about 1333, so the negative half of the number format
            // is used too.
            return base * 0.75 - 1000.0;
        case 9:
            return qlonglong(1 + m_i % 9);
        case 10:
            return double(m_i % 500) / 100.0;
        case 11:
            return base * 0.031;
        }
        return {};
    }

private:
    long m_rows;
    long m_i = 0;
};

QJsonObject font(double size, bool bold = false)
{
    return QJsonObject{{"name", "Arial"}, {"size", size}, {"bold", bold}};
}

// Common part of the text components. The caller adds the key its type needs: caption for a label,
// field for dbText and dbCalc, variable for systemVariable.
QJsonObject text(const char* type, double left, double top, double width, double height, const QJsonObject& f,
                 const char* align)
{
    return QJsonObject{{"type", type},     {"left", left}, {"top", top},    {"width", width},
                       {"height", height}, {"font", f},    {"align", align}};
}

QJsonObject hline(double left, double top, double width)
{
    return QJsonObject{{"type", "line"}, {"left", left}, {"top", top}, {"width", width}, {"weight", 0.75}};
}

// One vertical rule per entry of Rules, for bands whose height is passed in. The header builds its
// own because its rules start lower down and do not stretch.
QJsonArray columnRules(double height)
{
    QJsonArray a;
    for (double x : Rules)
        a.append(QJsonObject{{"type", "line"},
                             {"position", "left"},
                             {"left", x},
                             {"height", height},
                             {"weight", 0.75},
                             {"stretchWithBand", true}});
    return a;
}

// One running total per SumCols entry. group must be a name from the "groups" list in layout(), as
// it says where the totals start again.
QJsonArray sums(const char* group, bool bold)
{
    QJsonArray a;
    for (int ci : SumCols) {
        QJsonObject s = text("dbCalc", NumberCols[ci][0], 0.3, NumberCols[ci][1], 3, font(7, bold), "right");
        s["field"] = NumberFields[ci];
        s["resetGroup"] = group;
        // Quantities (columns 0 and 3) have three decimals and the rest two, the same split as in
        // the detail band. The part after the semicolon formats negative numbers.
        s["format"] = ci == 0 || ci == 3 ? "#,0.000;-#,0.000" : "#,0.00;-#,0.00";
        a.append(s);
    }
    return a;
}

// Builds the report definition as JSON for Report::fromJson. Three names in it are repeated in
// main and must stay equal there: the pipeline "linhas", the handler "detalheAntes" and the band
// "rodapeAgente".
QByteArray layout()
{
    QJsonArray header;
    // append stores the object as it is at that moment, so captions and fonts have to be set
    // before add is called.
    auto add = [](QJsonArray& a, const QJsonObject& o) { a.append(o); };
    QJsonObject title = text("label", 148.961, 8.202, 135.467, 6, font(14, true), "right");
    title["caption"] = QStringLiteral("Relatório Análise Comissões Faturamento x Liquidação");
    add(header, title);
    add(header,
        QJsonObject{{"type", "image"},
                    {"name", "logo"},
                    {"left", 0.265},
                    {"top", 0.794},
                    {"width", 36.513},
                    {"height", 13.228}});
    add(header, hline(0, 14.817, 284.035));
    const char* captions[] = {"Empresa:", "Agente:", "Período:", "Equipes:"};
    // Four caption and value pairs 2.5 mm apart, with tops at 16, 18.5, 21 and 23.5 mm.
    for (int k = 0; k < 4; ++k) {
        QJsonObject l = text("label", 0, 16 + k * 2.5, 27.257, 3.5, font(8), "right");
        l["caption"] = QString::fromUtf8(captions[k]);
        // font() has no italic argument, so the whole font object is replaced.
        l["font"] = QJsonObject{{"name", "Arial"}, {"size", 8}, {"italic", true}};
        add(header, l);
        QJsonObject v = text("label", 28.839, 16 + k * 2.5, 100, 3.5, font(8), "left");
        v["caption"] = QStringLiteral("(1) FRIGORÍFICO EXEMPLO LTDA");
        add(header, v);
    }
    add(header,
        QJsonObject{{"type", "shape"},
                    {"left", 271.467},
                    {"top", 12},
                    {"width", 13.229},
                    {"height", 5.821},
                    {"fill", "#c0c0c0"},
                    {"outline", false}});
    QJsonObject ven = text("label", 271.467, 12.5, 13.229, 4, font(9, true), "right");
    ven["caption"] = "VEN111";
    add(header, ven);
    add(header, hline(0, 20, 284.035));
    const char* colCaptions[] = {"Qtde", "Peso", "Valor", "Qtde", "Peso", "Valor", "Tabela", "%", "Valor"};
    for (int ci = 0; ci < 9; ++ci) {
        QJsonObject l =
            text("label", NumberCols[ci][0], 25, NumberCols[ci][1], 3.5, font(8, true), ci == 6 ? "center" : "right");
        l["caption"] = QString::fromUtf8(colCaptions[ci]);
        add(header, l);
    }
    // These run from the line at 20 mm down to the one at 29.5 mm, hence the height of 9.5.
    for (double x : Rules)
        add(header, QJsonObject{{"type", "line"}, {"position", "left"}, {"left", x}, {"top", 20}, {"height", 9.5}});
    add(header, hline(0, 29.5, 284.035));

    QJsonArray detail = columnRules(3.0);
    QJsonObject team = text("dbText", 1.323, 0.2, 64.294, 3, font(8), "left");
    team["field"] = "EQUIPE";
    team["suppressRepeated"] = true;
    detail.append(team);
    QJsonObject agent = text("dbText", 67.186, 0.2, 63.765, 3, font(8), "left");
    agent["field"] = "AGENTE";
    agent["suppressRepeated"] = true;
    detail.append(agent);
    for (int ci = 0; ci < 9; ++ci) {
        QJsonObject t =
            text("dbText", NumberCols[ci][0], 0.3, NumberCols[ci][1], 3, font(7), ci == 6 ? "center" : "right");
        t["field"] = NumberFields[ci];
        // The table number is a whole number, so it is centred and printed without a format.
        if (ci != 6)
            t["format"] = ci == 0 || ci == 3 ? "#,0.000;-#,0.000" : "#,0.00;-#,0.00";
        detail.append(t);
    }

    QJsonArray agentFooter = sums("gAgente", true);
    // Appended one by one, because appending the array itself would nest it as a single element.
    for (const QJsonValue& v : columnRules(4.0))
        agentFooter.append(v);
    QJsonArray teamFooter = sums("gEquipe", true);
    teamFooter.append(hline(0, 0, 284.035));
    teamFooter.append(hline(0, 4.763, 284.035));

    QJsonArray footer;
    footer.append(hline(0, 0, 284.035));
    QJsonObject vantoris = text("label", 0, 0.53, 60, 3.5, font(8), "left");
    vantoris["caption"] = "VANTORIS - Software";
    footer.append(vantoris);
    QJsonObject when = text("systemVariable", 246.207, 0.53, 26, 3.5, font(8), "left");
    when["variable"] = "printDateTime";
    footer.append(when);
    QJsonObject pageNo = text("systemVariable", 273.452, 0.53, 25, 3.5, font(8), "left");
    pageNo["variable"] = "pageNofM";
    footer.append(pageNo);

    // The groups go from outer to inner: EQUIPE changes every 40 rows and AGENTE every 10.
    const QJsonObject root{
        {"name", "bench"},
        {"page", QJsonObject{{"paper", "A4"}, {"orientation", "landscape"}, {"margins", 6.35}}},
        {"pipeline", "linhas"},
        {"groups",
         QJsonArray{
             QJsonObject{{"name", "gEquipe"}, {"field", "EQUIPE"}, {"keepTogether", true}, {"preventOrphans", true}},
             QJsonObject{{"name", "gAgente"}, {"field", "AGENTE"}}}},
        {"bands",
         QJsonArray{
             QJsonObject{{"type", "pageHeader"}, {"name", "cabecalho"}, {"height", 30}, {"components", header}},
             QJsonObject{{"type", "detail"},
                         {"name", "detalhe"},
                         {"height", 3.0},
                         {"stretch", true},
                         {"beforePrint", "detalheAntes"},
                         {"components", detail}},
             QJsonObject{{"type", "groupFooter"},
                         {"group", "gAgente"},
                         {"name", "rodapeAgente"},
                         {"height", 4.0},
                         {"components", agentFooter}},
             QJsonObject{{"type", "groupFooter"}, {"group", "gEquipe"}, {"height", 5.0}, {"components", teamFooter}},
             QJsonObject{{"type", "pageFooter"}, {"height", 5.0}, {"components", footer}}}}};
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

// Finds the first line starting with key and reads the number behind it: "VmRSS:   12345 kB" gives
// 12345, as atol skips the blanks and stops at the unit. Gives 0 when the file or the key is
// absent.
long statusKb(const char* key)
{
    std::ifstream f("/proc/self/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind(key, 0) == 0)
            return std::atol(line.c_str() + std::strlen(key));
    return 0;
}

// Process CPU time: the machine is shared, so wall time says more about the
// neighbours than about the engine. The ReportLab script measures the same.
double cpuNow()
{
    // The clock adds up the CPU time of all threads in the process, so work spread over threads is
    // counted in full.
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

} // namespace

int main(int argc, char** argv)
{
    // Lets the benchmark run without a display while leaving a platform chosen by the user in
    // force. It has to come before QGuiApplication, which picks its platform plugin when
    // constructed.
    if (!std::getenv("QT_QPA_PLATFORM"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    const long pages = argc > 1 ? std::atol(argv[1]) : 10000;
    const QString pdf = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("/tmp/bench_report.pdf");

    // The report gets the address of rows, so rows is declared first and therefore destroyed after
    // it.
    SyntheticRows rows(pages * LinesPerPage);
    auto report = Report::fromJson(layout(), QStringLiteral("bench"));
    report->setPipeline(QStringLiteral("linhas"), &rows);
    Report* r = report.get();
    // Bound under the name in the detail band's beforePrint. It brings a pipeline lookup, a field
    // read and a band change into the time measured for generate().
    r->bindHandlers({{QStringLiteral("detalheAntes"), [r](ReportObject&) {
                          r->bandNamed(QStringLiteral("rodapeAgente")).Visible =
                              r->pipeline(QStringLiteral("linhas")).asFloat(QStringLiteral("quantidade_aliquotas")) > 1;
                      }}});

    // Read directly around generate(), so the growth is that of layout and display lists. The peak
    // is also taken before any PDF or image is made and leaves those out.
    const long rssBefore = statusKb("VmRSS:");
    double t0 = cpuNow();
    const auto doc = r->generate();
    const double genSeconds = (cpuNow() - t0);
    const long rssAfter = statusKb("VmRSS:");
    const long peak = statusKb("VmHWM:");
    // The figures below divide by the number of pages asked for. A layout change that spills a
    // team onto a second page would falsify them, so the run stops here.
    if (doc->pageCount() != pages) {
        std::fprintf(stderr, "expected %ld pages, got %d\n", pages, doc->pageCount());
        return 1;
    }
    std::size_t items = 0;
    for (int p = 0; p < doc->pageCount(); ++p)
        items += doc->page(p).items().size();

    t0 = cpuNow();
    PdfDevice::write(*doc, pdf);
    const double pdfSeconds = (cpuNow() - t0);

    // One page on screen at 150 %, warm (fonts loaded), averaged.
    RenderPage(*doc, 0, 150);
    constexpr int renders = 40;
    double worst = 0;
    t0 = cpuNow();
    for (int i = 0; i < renders; ++i) {
        const double one = cpuNow();
        // The modulo lets short reports fill the 40 renders: with 10 pages each is rendered four
        // times.
        const QImage img = RenderPage(*doc, i % doc->pageCount(), 150);
        worst = std::max(worst, (cpuNow() - one));
    }
    const double renderMs = (cpuNow() - t0) * 1000.0 / renders;

    std::printf("pages=%ld detail_lines=%ld\n", pages, pages * LinesPerPage);
    std::printf("generate_seconds=%.3f generate_pages_per_second=%.1f\n", genSeconds, pages / genSeconds);
    std::printf("display_list_bytes_per_page=%.0f items_per_page=%.1f\n", double(doc->memoryBytes()) / double(pages),
                double(items) / double(pages));
    std::printf("rss_growth_kb_per_page=%.2f peak_rss_mb=%.1f\n", double(rssAfter - rssBefore) / double(pages),
                peak / 1024.0);
    std::printf("pdf_seconds=%.3f pdf_pages_per_second=%.1f pdf_bytes_per_page=%.0f\n", pdfSeconds, pages / pdfSeconds,
                double(QFileInfo(pdf).size()) / double(pages));
    // Layout and PDF writing taken together: 1000 pages with 2 s and 3 s give 200 pages per
    // second.
    std::printf("engine_pages_per_second=%.1f\n", pages / (genSeconds + pdfSeconds));
    if (argc > 3 && std::strcmp(argv[3], "all") == 0) {
        // "/tmp/bench_report.pdf" becomes "/tmp/bench_report-cairo.pdf". A name without ".pdf" is
        // kept whole and gets the suffix added.
        const QString stem = pdf.endsWith(QLatin1String(".pdf")) ? pdf.chopped(4) : pdf;
        // Both writers have the same signature, so one loop times them alike. The name serves as
        // file suffix and as prefix of the printed keys.
        const struct {
            const char* name;
            void (*write)(const Document&, const QString&);
        } candidates[] = {{"qpdfwriter", WriteWithQPdfWriter}, {"cairo", WriteWithCairo}};
        for (const auto& c : candidates) {
            const QString file = stem + QLatin1Char('-') + QLatin1String(c.name) + QStringLiteral(".pdf");
            t0 = cpuNow();
            c.write(*doc, file);
            const double seconds = cpuNow() - t0;
            std::printf("%s_pdf_seconds=%.3f %s_pdf_pages_per_second=%.1f %s_pdf_bytes_per_page=%.0f\n", c.name,
                        seconds, c.name, pages / seconds, c.name, double(QFileInfo(file).size()) / double(pages));
        }
    }
    std::printf("render_150_ms_mean=%.2f render_150_ms_worst=%.2f\n", renderMs, worst * 1000.0);

    // Paging as the viewer does it: every page painted at 150 % into the
    // same window-sized surface, the first paint of the run included.
    QImage surface(1700, 1200, QImage::Format_ARGB32_Premultiplied);
    // The window's surface exists before its first page: touching a new
    // surface's memory the first time costs more than a page's drawing (and
    // is what RenderPage's worst figure above measures, with a new image
    // each time).
    t0 = cpuNow();
    surface.fill(Qt::white);
    std::printf("surface_first_touch_ms=%.2f\n", (cpuNow() - t0) * 1000.0);
    // About 5.67 pixels per millimetre, which makes a landscape A4 page 1684 x 1191 pixels and
    // lets it fit the 1700 x 1200 surface.
    const double pxPerMm = 96.0 / 25.4 * 1.5;
    // What the first paint at a zoom costs apart from drawing: the fonts
    // at that size (TextRangeBox makes them as a paint does).
    double t1 = cpuNow();
    // The returned boxes are dropped; the calls are made for the fonts they create. This must stay
    // ahead of the paint loop, which would otherwise have made those fonts already.
    const auto& firstItems = doc->page(0).items();
    for (std::size_t k = 0; k < firstItems.size(); ++k)
        if (firstItems[k].kind == ItemKind::Text)
            TextRangeBox(*doc, 0, int(k), 0, 1, pxPerMm);
    std::printf("fonts_150_ms=%.2f\n", (cpuNow() - t1) * 1000.0);
    double paintTotal = 0, paintWorst = 0, firstPaint = 0, laterWorst = 0;
    int worstPage = 0;
    // Capped so that a long report does not spend most of the run on painting; the mean below
    // divides by this number, not by the page count.
    const int painted = std::min(doc->pageCount(), 2000);
    for (int i = 0; i < painted; ++i) {
        const double one = cpuNow();
        QPainter painter(&surface);
        // The surface still shows the previous page, so it is cleared each time, and the clearing
        // counts as part of the paint.
        painter.fillRect(surface.rect(), Qt::white);
        PaintPage(painter, *doc, i, pxPerMm);
        // Ended by hand so that the painter's closing work falls before the clock is read; its
        // destructor would run after.
        painter.end();
        const double ms = (cpuNow() - one) * 1000.0;
        // The first paint is kept apart from the later ones. With a single page laterWorst stays
        // 0.
        if (i == 0)
            firstPaint = ms;
        else
            laterWorst = std::max(laterWorst, ms);
        paintTotal += ms;
        // On a tie the earlier page is kept; worstPage counts from 1.
        if (ms > paintWorst) {
            paintWorst = ms;
            worstPage = i + 1;
        }
    }
    std::printf("paint_150_ms_first=%.2f paint_150_ms_mean=%.2f paint_150_ms_worst=%.2f worst_page=%d "
                "paint_150_ms_worst_after_first=%.2f pages_painted=%d\n",
                firstPaint, paintTotal / painted, paintWorst, worstPage, laterWorst, painted);

    // Searching every page. The viewer readies the pages for searching
    // while it is idle; a search typed before that is done readies the
    // rest itself (the first line), later ones read what is ready.
    const char* queries[] = {"agente 00042-3", "EQUIPE", "1.234", "inexistente", "AGENTE 00042-3"};
    TextSearch search;
    t0 = cpuNow();
    // Readies all pages up front, so the query times below do not include that work.
    search.prepare(*doc, doc->pageCount());
    const double prepareMs = (cpuNow() - t0) * 1000.0;
    std::printf("search_prepare_ms=%.1f pages=%d per_page_us=%.1f\n", prepareMs, doc->pageCount(),
                prepareMs * 1000.0 / doc->pageCount());
    for (const char* q : queries) {
        t0 = cpuNow();
        // Compares addresses, not text, so the index must follow when the list changes. The rows
        // spell the name "Agente", so the capitals of the last query do not match it in exact
        // case, while the first query does when case is ignored.
        search.setQuery(QString::fromUtf8(q), q == queries[4]); // the last one in exact case
        search.update(*doc);
        std::printf("search_ms=%.1f pages=%d query=\"%s\" hits=%zu%s\n", (cpuNow() - t0) * 1000.0, doc->pageCount(), q,
                    search.hits().size(), search.limited() ? " (limit)" : "");
    }
    return 0;
}
