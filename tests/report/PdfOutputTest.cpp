// PDF files as the report writes them, read back with poppler's tools:
// the text is extractable with its accents, the paper is A4 in the
// report's orientation, the fonts are embedded. Printing goes through a
// printer that writes PDF, so the pages and copies printed can be read.

#include "platform/report/Devices.h"
#include "platform/report/ReportError.h"
#include "platform/report/Viewer.h"
#include "report/ReportFixture.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gmock/gmock.h>

using namespace orvex::report;
using namespace orvex::report::test;
using ::testing::HasSubstr;

namespace {

// Writes reports and hand-built documents to PDF files in a temporary directory, then has
// command-line tools read them back. Most checks go through run(), which returns a tool's output,
// or its error text in angle brackets so that a failed match shows the cause; qpdf is started
// directly where its exit code matters. likeness() also compares a page of the file with the
// picture RenderPage() draws of the same document. The printing tests hook in a printer and a
// dialog of their own, which must be taken off again after each test. The last test follows a
// document's outline entries into the file.
QString run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    // waitForFinished() is also false when the program could not be started, so a tool that is not
    // installed ends up here, with nothing after "failed:".
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return QStringLiteral("<%1 failed: %2>").arg(program, QString::fromUtf8(p.readAllStandardError()));
    return QString::fromUtf8(p.readAllStandardOutput());
}

QString layoutFor(const char* orientation)
{
    // Later tests count on these measures. The grey shape at left 160 starts at 160 + 6.35 =
    // 166.35 mm on the paper, and the band heights decide how many rows fit a page. The shape
    // stands before the VEN111 label so that the text is drawn over it.
    return QStringLiteral(R"({"name": "rel", "page": {"paper": "A4", "orientation": "%1", "margins": 6.35},
      "pipeline": "dados", "bands": [
      {"type": "pageHeader", "name": "cab", "height": 12, "components": [
        {"type": "label", "name": "titulo", "caption": "Relatório Análise Comissões Faturamento x Liquidação",
         "width": 150, "height": 6, "font": {"size": 14, "bold": true}},
        {"type": "shape", "left": 160, "width": 13, "height": 5, "fill": "#c0c0c0", "outline": false},
        {"type": "label", "caption": "VEN111", "left": 160, "width": 13, "height": 5, "align": "right", "font": {"name": "Times New Roman", "size": 9}}]},
      {"type": "detail", "name": "det", "height": 5, "components": [
        {"type": "dbText", "name": "nome", "field": "nome", "width": 80, "height": 4},
        {"type": "dbText", "name": "valor", "field": "valor", "format": "#,0.00;-#,0.00", "left": 90, "width": 30, "height": 4, "align": "right"}]},
      {"type": "pageFooter", "name": "rod", "height": 5, "components": [
        {"type": "systemVariable", "name": "pag", "variable": "pageNofM", "width": 60, "height": 4}]}]})")
        .arg(QLatin1String(orientation));
}

class PdfOutputTest : public ReportFixture {
protected:
    void SetUp() override
    {
        ReportFixture::SetUp();
        // A failed ASSERT in SetUp() keeps the test body from running, so no test writes to a
        // directory that was never made.
        ASSERT_TRUE(m_dir.isValid());
        exec(QStringLiteral("create table clientes (nome varchar2(40), valor number)"));
        // The values test rounding to two decimals: 1234.565 must print as 1.234,57 and -0.456 as
        // -0,46, sign kept. The names bring accents and an ampersand.
        exec(QStringLiteral("insert into clientes values ('Açougue São João', 1234.565)"));
        exec(QStringLiteral("insert into clientes values ('Frigorífico Ávila & Irmãos', -0.456)"));
    }
    QTemporaryDir m_dir;
};

TEST_F(PdfOutputTest, TextIsExtractableWithAccentsOnA4InBothOrientations)
{
    struct Case {
        const char* orientation;
        // A4 in points: 297 mm x 72 / 25.4 = 842 and 210 mm gives 595, the width first as pdfinfo
        // prints it.
        const char* size;
    } cases[] = {{"landscape", "842 x 595 pts (A4)"}, {"portrait", "595 x 842 pts (A4)"}};
    for (const Case& c : cases) {
        auto r = Report::fromJson(layoutFor(c.orientation).toUtf8(), QStringLiteral("pdf"));
        r->setPipeline(QStringLiteral("dados"), &open(QStringLiteral("select * from clientes")));
        const QString file = m_dir.filePath(QStringLiteral("relatório %1.pdf").arg(QLatin1String(c.orientation)));
        // The device and the file name must be set before Print(), which takes both from the
        // report.
        r->DeviceType = orvex::report::OutputDevice::PDFFile;
        r->TextFileName = file;
        r->Print();

        const QString text = run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
        EXPECT_THAT(text.toStdString(), HasSubstr("Relatório Análise Comissões Faturamento x Liquidação"));
        EXPECT_THAT(text.toStdString(), HasSubstr("Açougue São João"));
        EXPECT_THAT(text.toStdString(), HasSubstr("Frigorífico Ávila & Irmãos"));
        // The comma and the point in the layout's format mark the grouping and the decimals; the
        // characters printed are the Portuguese ones.
        EXPECT_THAT(text.toStdString(), HasSubstr("1.234,57"));
        EXPECT_THAT(text.toStdString(), HasSubstr("-0,46"));
        EXPECT_THAT(text.toStdString(), HasSubstr("Página 1 de 1"));

        const QString info = run(QStringLiteral("pdfinfo"), {file});
        EXPECT_THAT(info.toStdString(), HasSubstr(c.size)) << c.orientation;
        EXPECT_THAT(info.toStdString(), HasSubstr("Pages:           1"));

        // Every font is embedded (the "emb" column of pdffonts says yes).
        const QStringList fonts = run(QStringLiteral("pdffonts"), {file}).split(u'\n', Qt::SkipEmptyParts);
        // pdffonts prints two heading lines, so three lines mean at least one font. Without this
        // check an empty list would pass the loop below unnoticed.
        ASSERT_GE(fonts.size(), 3) << fonts.join(u'\n').toStdString();
        for (const QString& line : fonts.mid(2))
            EXPECT_THAT(line.toStdString(), HasSubstr(" yes ")) << line.toStdString();
        EXPECT_THAT(fonts.join(u'\n').toStdString(), HasSubstr("LiberationSans"));
        // Comes from the VEN111 label, the one text that asks for Times New Roman.
        EXPECT_THAT(fonts.join(u'\n').toStdString(), HasSubstr("LiberationSerif"));
    }
}

// How the first page of a PDF file, drawn at 96 dpi, compares with the
// screen's picture of the document's first page: the pixels that are not
// white-ish, and those that no pixel of the screen's at most one pixel
// away matches.
struct Likeness {
    // Both stay zero when the pages cannot be compared, so the callers' lower limit on inked fails
    // as well.
    long inked = 0, differing = 0;
};

Likeness likeness(const QString& file, const Document& doc, const QString& dir)
{
    // With -singlefile the tool adds no page number to the name, so the picture is exactly
    // pdf.png. The result of run() is not looked at: a failure shows as a null image below.
    run(QStringLiteral("pdftoppm"),
        {QStringLiteral("-r"), QStringLiteral("96"), QStringLiteral("-png"), QStringLiteral("-singlefile"),
         QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"), file,
         QDir(dir).filePath(QStringLiteral("pdf"))});
    const QImage printed = QImage(QDir(dir).filePath(QStringLiteral("pdf.png"))).convertToFormat(QImage::Format_RGB32);
    // Page 0 is the first, and a zoom of 100 means 96 dpi, the same scale as -r 96 above.
    const QImage screen = RenderPage(doc, 0, 100).convertToFormat(QImage::Format_RGB32);
    Likeness l;
    // An A4 side of 297 mm is 1122.5 pixels at 96 dpi, so two renderers may round it to sizes one
    // pixel apart.
    if (printed.isNull() || std::abs(printed.width() - screen.width()) > 1
        || std::abs(printed.height() - screen.height()) > 1) {
        // ADD_FAILURE and not an ASSERT, which cannot be used in a function that returns a value.
        ADD_FAILURE() << "the PDF's page is not the screen's page size";
        return l;
    }
    const int w = std::min(printed.width(), screen.width()), h = std::min(printed.height(), screen.height());
    // The largest difference among the three channels: 0 for equal colours, 255 for black against
    // white.
    auto distance = [](QRgb a, QRgb b) {
        return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
    };
    // The outermost pixels are left out because each pixel is compared with its eight neighbours
    // too.
    for (int y = 1; y < h - 1; ++y)
        for (int x = 1; x < w - 1; ++x) {
            const QRgb a = printed.pixel(x, y);
            // Adds 1 for a dark enough pixel. The grey c0c0c0 box has a grey value of 192 and
            // counts; the pale ffe0e0 one, at 234, does not.
            l.inked += qGray(a) < 200;
            // Starts at the greatest possible distance and keeps the best match of the 3 x 3
            // square, so edges smoothed differently or moved by one pixel do not count.
            int best = 255;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    best = std::min(best, distance(a, screen.pixel(x + dx, y + dy)));
            l.differing += best > 100;
        }
    return l;
}

// A page of every kind of item, written as PDF and drawn on screen.
std::unique_ptr<Document> everyKindOfItem()
{
    auto doc = std::make_unique<Document>();
    Page& page = doc->appendPage();
    PageBuilder b(*doc, page);
    FontSpec plain;
    plain.Size = 10;
    FontSpec bold = plain;
    bold.Bold = true;
    bold.Size = 14;
    bold.Color = qRgb(0x20, 0x40, 0xa0);
    FontSpec other = plain;
    other.Name = QStringLiteral("Times New Roman");
    other.Italic = true;
    other.Underline = true;
    b.text(10, 10, 120, 8, QStringLiteral("Relatório Análise Comissões"), bold, Align::Left);
    // The euro sign and the omega lie outside Latin-1, so they come back from the file only if its
    // fonts map glyphs to Unicode.
    b.text(10, 20, 120, 5, QStringLiteral("Açougue São João € Ω"), plain, Align::Right);
    b.text(10, 30, 120, 5, QStringLiteral("Frigorífico Ávila & Irmãos"), other, Align::Center);
    b.text(10, 40, 120, 5, QStringLiteral("1.234,57"), plain, Align::Right);
    const PenSpec pen{1.5, qRgb(0, 0, 0)};
    b.line(10, 50, 130, 50, pen);
    b.line(70, 52, 70, 80, pen);
    // Without a pen here and with one in the next box, so a bare fill and a fill with an outline
    // are both drawn.
    b.rect(140, 10, 40, 20, qRgb(0xc0, 0xc0, 0xc0), nullptr);
    b.rect(140, 40, 40, 20, qRgb(0xff, 0xe0, 0xe0), &pen);
    // Green on the left half, transparent on the right. If the file lost the transparency, the
    // right half would turn dark there and the likeness would fail.
    QImage logo(60, 30, QImage::Format_ARGB32);
    logo.fill(Qt::transparent);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x)
            logo.setPixel(x, y, qRgb(0x00, 0x80, 0x00));
    b.image(140, 70, 40, 20, logo);
    b.finish();
    return doc;
}

TEST_F(PdfOutputTest, APageLooksAsOnScreenAndTheFileIsSound)
{
    const auto doc = everyKindOfItem();
    const QString file = m_dir.filePath(QStringLiteral("página.pdf"));
    PdfDevice::write(*doc, file);

    const Likeness l = likeness(file, *doc, m_dir.path());
    // The grey box alone, 40 x 20 mm, is about 151 x 76 = 11,400 pixels at 96 dpi.
    EXPECT_GT(l.inked, 8000); // the grey box, the rules, the logo and the texts
    // Half a percent of the inked pixels may differ: of 11,400 that is 57.
    EXPECT_LT(l.differing, l.inked / 200) << "inked " << l.inked; // a text 2 mm off fails

    const QString text = run(QStringLiteral("pdftotext"), {file, QStringLiteral("-")});
    EXPECT_THAT(text.toStdString(), HasSubstr("Açougue São João € Ω"));
    EXPECT_THAT(text.toStdString(), HasSubstr("Frigorífico Ávila & Irmãos"));
    // Every font embedded as a subset, with its map back to text.
    const QStringList fonts = run(QStringLiteral("pdffonts"), {file}).split(u'\n', Qt::SkipEmptyParts);
    // Two heading lines and three fonts: the regular, the bold and the italic Times New Roman one.
    ASSERT_EQ(fonts.size(), 5) << fonts.join(u'\n').toStdString();
    // simplified() squeezes the column padding to single spaces, so the encoding and the three yes
    // columns (embedded, subset, Unicode map) match as one text.
    for (const QString& line : fonts.mid(2))
        EXPECT_THAT(line.simplified().toStdString(), HasSubstr("Identity-H yes yes yes")) << line.toStdString();
    QProcess qpdf;
    // qpdf --check also ends with a code other than 0 for mere warnings, so those fail the test
    // too.
    qpdf.start(QStringLiteral("qpdf"), {QStringLiteral("--check"), file});
    ASSERT_TRUE(qpdf.waitForFinished(30000));
    EXPECT_EQ(qpdf.exitCode(), 0) << qpdf.readAllStandardOutput().toStdString();
}

TEST_F(PdfOutputTest, AChartIsDrawnInVectorsAsOnScreen)
{
    // The chart is as wide as the paper allows: 210 mm less two margins of 10 is 190.
    auto r = Report::fromJson(QStringLiteral(R"({"name": "rel", "page": {"paper": "A4", "margins": 10},
      "pipeline": "dados", "bands": [
      {"type": "summary", "name": "sumario", "height": 0, "components": [
        {"type": "chart", "name": "grafico", "width": 190, "height": 90, "title": "Valores por cliente",
         "categoryField": "nome", "format": "#,0.00;-#,0.00",
         "series": [{"field": "valor", "caption": "Valor"}, {"field": "dobro", "caption": "Dobro"}]}]}]})")
                                  .toUtf8(),
                              QStringLiteral("pdf"));
    // The second series is worked out in the query, and the order by fixes the order of the
    // categories.
    r->setPipeline(QStringLiteral("dados"),
                   &open(QStringLiteral("select nome, valor, valor * 2 as dobro from clientes order by nome")));
    const QString file = m_dir.filePath(QStringLiteral("gráfico.pdf"));
    r->DeviceType = orvex::report::OutputDevice::PDFFile;
    r->TextFileName = file;
    r->Print();

    QProcess qpdf;
    qpdf.start(QStringLiteral("qpdf"), {QStringLiteral("--check"), file});
    ASSERT_TRUE(qpdf.waitForFinished(30000));
    EXPECT_EQ(qpdf.exitCode(), 0) << qpdf.readAllStandardOutput().toStdString();
    // No picture: pdfimages lists its two heading lines and nothing else.
    EXPECT_EQ(run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), file}).split(u'\n', Qt::SkipEmptyParts).size(),
              2);
    const std::string text = run(QStringLiteral("pdftotext"), {file, QStringLiteral("-")}).toStdString();
    // None of the rows' values contains "0,00", neither valor nor dobro, so that text can only
    // come from the chart's scale, in the layout's format.
    for (const char* shown :
         {"Valores por cliente", "Valor", "Dobro", "Açougue São João", "Frigorífico Ávila & Irmãos", "0,00"})
        EXPECT_THAT(text, HasSubstr(shown));

    // Print() leaves the document it generated in the report, so the screen's picture is of the
    // very pages that went into the file.
    const Likeness l = likeness(file, *r->document(), m_dir.path());
    EXPECT_GT(l.inked, 8000); // the bars, the rules and the texts
    EXPECT_LT(l.differing, l.inked / 200) << "inked " << l.inked;
}

TEST_F(PdfOutputTest, AFileThatCannotBeWrittenIsReportedAndNothingIsLeftBehind)
{
    auto r = Report::fromJson(layoutFor("portrait").toUtf8(), QStringLiteral("pdf"));
    r->setPipeline(QStringLiteral("dados"), &open(QStringLiteral("select * from clientes")));
    r->DeviceType = orvex::report::OutputDevice::PDFFile;
    // The directory "sem pasta" does not exist in the fresh m_dir, so the file cannot be created.
    r->TextFileName = m_dir.filePath(QStringLiteral("sem pasta/Report.pdf"));
    try {
        r->Print();
        FAIL() << "no error";
    } catch (const ReportError& e) {
        EXPECT_THAT(e.what(), HasSubstr("sem pasta/Report.pdf"));
    }
    // m_dir belongs to this test alone, so a file found in it would be a leftover of the failed
    // Print().
    EXPECT_TRUE(QDir(m_dir.path()).entryList(QDir::Files | QDir::NoDotAndDotDot).isEmpty());
}

TEST_F(PdfOutputTest, TheScreenShowsThePageAtAnyZoom)
{
    auto r = Report::fromJson(layoutFor("landscape").toUtf8(), QStringLiteral("pdf"));
    r->setPipeline(QStringLiteral("dados"), &open(QStringLiteral("select * from clientes")));
    const auto doc = r->generate();
    const QImage full = RenderPage(*doc, 0, 100);
    const QImage half = RenderPage(*doc, 0, 50);
    EXPECT_EQ(full.size(), QSize(1123, 794)); // A4 landscape at 96 dpi
    // The width at half zoom is rounded on its own, hence the one pixel of leeway.
    EXPECT_NEAR(half.width(), full.width() / 2, 1);
    // The grey box of "VEN111" is drawn where the layout puts it (166.35 mm, 6.35 mm).
    const double px = 96 / 25.4;
    // The point (167, 11) mm lies near the lower left corner of the box, which ends at 179.35 and
    // 11.35 mm, clear of the right-aligned text.
    EXPECT_EQ(QColor(full.pixel(int(167 * px), int(11 * px))), QColor(0xc0, 0xc0, 0xc0));
    // Blank paper: the two rows end at 6.35 + 12 + 2 x 5 = 28.35 mm, far above 100.
    EXPECT_EQ(QColor(full.pixel(int(200 * px), int(100 * px))), QColor(Qt::white));
}

// A printer that writes PDF stands in for the system's; the print dialog
// is answered as a user would.
class PrintingTest : public PdfOutputTest {
protected:
    void SetUp() override
    {
        PdfOutputTest::SetUp();
        // With the two rows of the base class this makes 120. A portrait page has 297 - 12.7 - 12
        // - 5 = 267.3 mm for rows of 5 mm, so 53 fit: 53 + 53 + 14 rows fill three pages. The
        // tests below count on that total.
        for (int i = 0; i < 118; ++i)
            exec(QStringLiteral("insert into clientes values ('Cliente %1', %1)").arg(i));
        // The function holds this and reads the file name whenever a printer is asked for, so it
        // must not outlive the test.
        SetPrinterProvider([this] {
            auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
            printer->setOutputFormat(QPrinter::PdfFormat);
            printer->setOutputFileName(file);
            return printer;
        });
    }
    void TearDown() override
    {
        // Both hooks are set outside the fixture and refer to objects of the test, so they are
        // cleared here, even when a check has failed.
        SetPrinterProvider({});
        SetPrintDialog({});
        PdfOutputTest::TearDown();
    }
    // The page footers of the printed file, in order: "1 2 3".
    QString printedPages() const
    {
        // A cancelled job writes no file. This holds only if the caller has removed the file of
        // the job before.
        if (!QFile::exists(file))
            return QStringLiteral("<nothing printed>");
        const QString text = run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
        QStringList pages;
        // The total stays 3 when only some pages are printed, since the footers are numbered for
        // the whole report: page 2 of a partial job still reads "Página 2 de 3".
        static const QRegularExpression footer(QStringLiteral("Página (\\d+) de 3"));
        for (auto it = footer.globalMatch(text); it.hasNext();)
            pages << it.next().captured(1);
        return pages.join(u' ');
    }
    // Initialised after the base class is built, so m_dir already has its path.
    QString file = m_dir.filePath(QStringLiteral("impressora.pdf"));
};

TEST_F(PrintingTest, ThePrintDialogChoosesPagesAndCopiesWhenTheReportShowsIt)
{
    const struct {
        const char* name;
        bool showDialog;
        bool viaViewer;
        bool accept;
        // A from of 0 leaves the printer's page range as it is. Two copies of pages 2 to 3 come
        // out as whole sets, "2 3 2 3".
        int from, to, copies;
        const char* pages;
        int dialogs;
    } cases[] = {
        {"pages 2 to 3, two copies", true, false, true, 2, 3, 2, "2 3 2 3", 1},
        {"all pages", true, false, true, 0, 0, 1, "1 2 3", 1},
        {"one page from the preview", true, true, true, 3, 3, 1, "3", 1},
        {"cancelled", true, false, false, 0, 0, 1, "<nothing printed>", 1},
        {"cancelled in the preview", true, true, false, 0, 0, 1, "<nothing printed>", 1},
        {"no dialog asked for", false, false, true, 2, 2, 2, "1 2 3", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Otherwise a cancelled case would find the pages of the case before it.
        QFile::remove(file);
        int dialogs = 0;
        int pageCount = 0;
        // Answers in place of the user: it notes the page count it is offered, makes the choices
        // on the printer and returns false to cancel. In the last case it must not be called, so
        // the range and copies given there have no effect.
        SetPrintDialog([&](QPrinter& printer, int count, QWidget*) {
            ++dialogs;
            pageCount = count;
            if (c.from > 0) {
                printer.setPrintRange(QPrinter::PageRange);
                printer.setFromTo(c.from, c.to);
            }
            printer.setCopyCount(c.copies);
            return c.accept;
        });
        auto r = Report::fromJson(layoutFor("portrait").toUtf8(), QStringLiteral("pdf"));
        r->setPipeline(QStringLiteral("dados"), &open(QStringLiteral("select * from clientes")));
        r->ShowPrintDialog = c.showDialog;
        // The preview prints through its own Print(), without DeviceType being set;
        // ShowPrintDialog is set for both ways. The viewer gets a bare pointer and goes out of
        // scope before the report.
        if (c.viaViewer) {
            Viewer viewer;
            viewer.SetReport(r.get());
            viewer.Print();
        } else {
            r->DeviceType = orvex::report::OutputDevice::Printer;
            r->Print();
        }
        EXPECT_EQ(dialogs, c.dialogs);
        if (c.dialogs > 0) {
            EXPECT_EQ(pageCount, 3);
        }
        EXPECT_EQ(printedPages(), QString::fromLatin1(c.pages));
    }
}

} // namespace

// Three pages of a grouped report, with or without its map.
Document groupedPages(bool withMap)
{
    Document doc;
    for (const char* text : {"Norte Ana", "Bia", "Sul é"}) {
        Page& page = doc.appendPage();
        PageBuilder b(doc, page);
        b.text(10, 10, 80, 5, QString::fromUtf8(text), FontSpec(), Align::Left);
        b.finish();
    }
    if (withMap) {
        // Title, depth, page counted from 0, and top in millimetres. An entry one level deeper
        // belongs to the last shallower one before it, so Bia hangs under Norte although it is on
        // the next page.
        doc.addOutline({QStringLiteral("Norte"), 0, 0, 15});
        doc.addOutline({QStringLiteral("Ana"), 1, 0, 15});
        doc.addOutline({QStringLiteral("Bia"), 1, 1, 30.5});
        doc.addOutline({QStringLiteral("Sul é <&>"), 0, 2, 100});
        doc.addOutline({QStringLiteral("Caio"), 1, 2, 280});
    }
    return doc;
}

// The outline as qpdf reads it: "title -> page, top" a node, children
// indented under their parent.
void readOutline(const QJsonArray& nodes, int depth, QStringList& out)
{
    for (const QJsonValue& v : nodes) {
        const QJsonObject node = v.toObject();
        // A destination is the list page, /XYZ, left, top, zoom: item 1 is the kind and item 3 the
        // top.
        const QJsonArray dest = node.value(QStringLiteral("dest")).toArray();
        out << QStringLiteral("%1%2 -> page %3, %4 %5")
                   .arg(QString(depth * 2, QLatin1Char(' ')), node.value(QStringLiteral("title")).toString())
                   .arg(node.value(QStringLiteral("destpageposfrom1")).toInt())
                   .arg(dest.at(1).toString())
                   .arg(dest.at(3).toDouble(), 0, 'f', 1);
        // An entry without children gives an empty list, which ends the recursion.
        readOutline(node.value(QStringLiteral("kids")).toArray(), depth + 1, out);
    }
}

TEST_F(PdfOutputTest, TheReportMapBecomesTheOutlineWithItsDestinations)
{
    const QString file = m_dir.filePath(QStringLiteral("mapa.pdf"));
    const QString plain = m_dir.filePath(QStringLiteral("sem mapa.pdf"));
    PdfDevice::write(groupedPages(true), file);
    PdfDevice::write(groupedPages(false), plain);

    QProcess qpdf;
    qpdf.start(QStringLiteral("qpdf"), {QStringLiteral("--json"), QStringLiteral("--json-key=outlines"), file});
    ASSERT_TRUE(qpdf.waitForFinished(30000));
    const QByteArray json = qpdf.readAllStandardOutput();
    QStringList outline;
    // For Bia, 30.5 mm is 30.5 x 72 / 25.4 = 86.5 points, and 842 - 86.5 gives 755.5.
    readOutline(QJsonDocument::fromJson(json).object().value(QStringLiteral("outlines")).toArray(), 0, outline);
    // Tops in points from the foot of an A4 page (842 high): 15 mm is 42.5 pt.
    EXPECT_EQ(outline,
              (QStringList{
                  QStringLiteral("Norte -> page 1, /XYZ 799.5"),
                  QStringLiteral("  Ana -> page 1, /XYZ 799.5"),
                  QStringLiteral("  Bia -> page 2, /XYZ 755.5"),
                  QStringLiteral("Sul é <&> -> page 3, /XYZ 558.5"),
                  QStringLiteral("  Caio -> page 3, /XYZ 48.3"),
              }))
        << json.toStdString();

    // The same QProcess serves all three runs; each must have finished before the next start().
    qpdf.start(QStringLiteral("qpdf"), {QStringLiteral("--check"), file});
    ASSERT_TRUE(qpdf.waitForFinished(30000));
    EXPECT_EQ(qpdf.exitCode(), 0) << qpdf.readAllStandardOutput().toStdString();
    // The texts are the same with and without the outline.
    const QString text = run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    EXPECT_THAT(text.toStdString(), HasSubstr("Sul é"));
    EXPECT_EQ(text, run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), plain, QStringLiteral("-")}));
    // A file without a map has no outline at all.
    qpdf.start(QStringLiteral("qpdf"), {QStringLiteral("--json"), QStringLiteral("--json-key=outlines"), plain});
    ASSERT_TRUE(qpdf.waitForFinished(30000));
    EXPECT_TRUE(QJsonDocument::fromJson(qpdf.readAllStandardOutput())
                    .object()
                    .value(QStringLiteral("outlines"))
                    .toArray()
                    .isEmpty());
}
