// The export routines of TF_Print_Form5: workbooks read back with openpyxl,
// PDF files with pdftotext, the messages and questions as the user sees
// them, and the programs started to open a workbook.

#include "templates/ExportFixture.h"

#include "platform/forms/Application.h"
#include "support/FileSizeLimit.h"
#include "templates/C_Print_Form5.h"

#include <QFileInfo>
#include <QUrl>

using namespace orvex::forms;
using orvex::templates::test::Concluida;
using orvex::templates::test::ExportFixture;
using orvex::templates::test::Sucesso;
using orvex::test::ReadXlsx;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

const QString ErroAoGerar =
    QStringLiteral("Erro ao Gerar Arquivo! Por favor verifique se esta instalado o programa: Office ou OpenOffice.");
const QString JaExiste = QStringLiteral("O Arquivo informado já existe. \r\nDeseja sobrescrever o arquivo existente?");

class ExportTest : public ExportFixture {
protected:
    void SetUp() override
    {
        ExportFixture::SetUp();
        form = Application().CreateForm<TF_Print_Form5>(nullptr);
    }
    void TearDown() override
    {
        form->Free();
        ExportFixture::TearDown();
    }
    TF_Print_Form5* form = nullptr;
};

TEST_F(ExportTest, Excel2WritesTypedCellsUnderTheDisplayNames)
{
    orvex::db::Query& q = query();
    q.FieldByName(QStringLiteral("nome")).setDisplayLabel(QStringLiteral("Razão Social"));
    q.FieldByName(QStringLiteral("valor")).setDisplayFormat(QStringLiteral("#,0.00;-#,0.00"));
    q.FieldByName(QStringLiteral("total")).setDisplayFormat(QStringLiteral("#,##0"));
    q.Last(); // the routine starts from the first record itself
    form->exportar_excel2(&q, path(QStringLiteral("itens.xlsx")));
    EXPECT_TRUE(q.Eof());

    ASSERT_EQ(m_boxes.Shown().size(), 1u);
    EXPECT_EQ(m_boxes.Shown()[0].Caption, QStringLiteral(".:: Processo Concluído ::."));
    EXPECT_EQ(m_boxes.Shown()[0].Text, Concluida);
    EXPECT_EQ(m_boxes.Shown()[0].Buttons, TMsgDlgButtons::YesNo);

    const auto sheets = ReadXlsx(path(QStringLiteral("itens.xlsx")));
    ASSERT_EQ(sheets.size(), 1u);
    EXPECT_EQ(sheets[0].Name, QStringLiteral("Relatório"));
    // Texts (codes, names, booleans and 64-bit integers with their display
    // format) stay texts; numbers, 32-bit integers and dates are typed;
    // null numbers are 0, a null date and a null text empty cells.
    EXPECT_THAT(
        sheets[0].lines(),
        ElementsAre(
            QStringLiteral("s:CODIGO | s:Razão Social | s:VALOR | s:QUANTIDADE | s:EMISSAO | s:ATIVO | s:TOTAL"),
            QStringLiteral(
                "s:00123 | s:Açougue São João | n:1234.565 | n:42 | d:2024-01-31T00:00:00 | s:True | s:9.000.000.000"),
            QStringLiteral("s:31/01/2024 | s:Frigorífico Ávila & Irmãos Comércio de Carnes | n:-0.5 | n:-7 | "
                           "d:2024-02-01T18:30:00 | s:False | s:-1"),
            QStringLiteral("null | null | n:0 | n:0 | null | null | null")));
    // Numbers are shown as the field shows them; dates as dates.
    for (int r = 1; r <= 3; ++r)
        EXPECT_EQ(sheets[0].Rows[r][2].Format, QStringLiteral("#,0.00;-#,0.00")) << "row " << r;
    EXPECT_EQ(sheets[0].Rows[1][3].Format, QStringLiteral("General"));
    EXPECT_EQ(sheets[0].Rows[1][4].Format, QStringLiteral("dd/mm/yyyy"));
    EXPECT_EQ(sheets[0].Rows[2][4].Format, QStringLiteral("dd/mm/yyyy hh:mm:ss"));
    // Each column as wide as its longest title or text, two more.
    const struct {
        const char* column;
        double width;
    } larguras[] = {
        {"A", 12}, // "31/01/2024"
        {"B", 47}, // the long name
        {"C", 10}, // "1.234,57" is shorter than the minimum
        {"E", 21}, // "dd/mm/yyyy hh:mm:ss"
    };
    // (The file holds the width with the writer's padding for its font.)
    for (const auto& l : larguras) {
        const double lida = sheets[0].Widths[QLatin1String(l.column)].toDouble();
        EXPECT_GE(lida, l.width) << l.column;
        EXPECT_LT(lida, l.width + 1) << l.column;
    }
}

TEST_F(ExportTest, Excel2OnTheSameWindowReplacesTheWorkbookAndTheFileWithoutAsking)
{
    const QString file = path(QStringLiteral("itens.xlsx"));
    form->exportar_excel2(&query(), file);
    form->exportar_excel2(&query(QStringLiteral("where 1 = 0")), file); // an empty query: the header alone
    EXPECT_EQ(m_boxes.Texts(), (QStringList{Concluida, Concluida}));
    const auto sheets = ReadXlsx(file);
    ASSERT_EQ(sheets.size(), 1u);
    EXPECT_EQ(sheets[0].Name, QStringLiteral("Relatório"));
    ASSERT_EQ(sheets[0].Rows.size(), 1u);
    EXPECT_EQ(sheets[0].Rows[0].size(), 7u);
    EXPECT_THAT(files(), ElementsAre(QStringLiteral("itens.xlsx")));
}

TEST_F(ExportTest, Excel2ReportsAnyFailureAndReturnsFalse)
{
    orvex::db::Query closed(QStringLiteral("Export_Test"));
    closed.SQL().Add(QStringLiteral("select * from itens"));
    const QString semPasta = path(QStringLiteral("sem pasta/itens.xlsx"));
    const struct {
        const char* why;
        orvex::db::Query* q;
        QString file;
        QString cause; // after the routine's own message
    } cases[] = {
        {"no folder", &query(), semPasta,
         QStringLiteral("\r\n\r\nNão foi possível gravar o arquivo %1: No such file or directory").arg(semPasta)},
        {"closed query", &closed, path(QStringLiteral("itens.xlsx")), QString()},
        {"no query", nullptr, path(QStringLiteral("itens.xlsx")), QString()}};
    std::size_t shown = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_FALSE(form->exportar_excel2(c.q, c.file));
        ASSERT_EQ(m_boxes.Shown().size(), ++shown);
        EXPECT_EQ(m_boxes.Shown().back().Text, ErroAoGerar + c.cause);
        EXPECT_EQ(m_boxes.Shown().back().Type, TMsgDlgType::Information);
    }
    EXPECT_TRUE(files().isEmpty());
}

TEST_F(ExportTest, Excel2OnAFullDiskSaysWhyAndKeepsTheOlderWorkbook)
{
    const QString file = path(QStringLiteral("itens.xlsx"));
    ASSERT_TRUE(form->exportar_excel2(&query(), file));
    QFile before(file);
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    const QByteArray older = before.readAll();
    bool written = true;
    {
        const orvex::test::FileSizeLimit full(1024);
        written = form->exportar_excel2(&query(), file);
    }
    EXPECT_FALSE(written);
    ASSERT_EQ(m_boxes.Shown().size(), 2u);
    EXPECT_THAT(
        m_boxes.Shown().back().Text.toStdString(),
        HasSubstr(
            (ErroAoGerar + QStringLiteral("\r\n\r\nNão foi possível gravar o arquivo %1: ").arg(file)).toStdString()));
    QFile after(file);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_TRUE(after.readAll() == older);
    EXPECT_THAT(files(), ElementsAre(QStringLiteral("itens.xlsx")));
}

TEST_F(ExportTest, AnsweringYesOpensTheWorkbookInCalcElseTheDesktopOpenerElseWarns)
{
    const QString file = path(QStringLiteral("Relatório de março.xlsx"));
    // Nothing to open it with: the warning, and the export still succeeded.
    m_boxes.Answer(mrYes);
    form->exportar_excel2(&query(), file);
    ASSERT_EQ(m_boxes.Shown().size(), 2u);
    EXPECT_EQ(m_boxes.Shown()[1].Caption, QStringLiteral(".:: Advertência ::."));
    EXPECT_EQ(m_boxes.Shown()[1].Text,
              QStringLiteral("Não foi possível iniciar o Microsoft Excel ou o OpenOffice.\r\n"
                             "Verifique se algum destes softwares estão instalado!"));
    EXPECT_EQ(m_boxes.Shown()[1].Type, TMsgDlgType::Warning);
    EXPECT_TRUE(QFileInfo::exists(file));

    // The opener gets the file's whole address, percent-encoded, also for
    // a bare file name (the working folder's).
    m_programs.add(QStringLiteral("xdg-open"));
    m_boxes.Answer(mrYes);
    form->exportar_excel2(&query(), QFileInfo(file).fileName());
    const QStringList recebido = m_programs.received(QStringLiteral("xdg-open"), 1);
    ASSERT_EQ(recebido.size(), 1);
    EXPECT_EQ(recebido[0], QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded));
    EXPECT_TRUE(recebido[0].startsWith(QStringLiteral("file:///"))) << recebido[0].toStdString();
    EXPECT_TRUE(recebido[0].endsWith(QStringLiteral("/Relat%C3%B3rio%20de%20mar%C3%A7o.xlsx")))
        << recebido[0].toStdString();
    EXPECT_EQ(m_boxes.Shown().size(), 3u); // no further warning

    // An opener that cannot open it: the warning.
    m_programs.add(QStringLiteral("xdg-open"), 4);
    m_boxes.Answer(mrYes);
    form->exportar_excel2(&query(), file);
    ASSERT_EQ(m_boxes.Shown().size(), 5u);
    EXPECT_EQ(m_boxes.Shown()[4].Caption, QStringLiteral(".:: Advertência ::."));

    m_programs.add(QStringLiteral("localc"));
    m_boxes.Answer(mrYes);
    form->exportar_excel2(&query(), file);
    EXPECT_THAT(m_programs.received(QStringLiteral("localc"), 1), ElementsAre(file));
    EXPECT_EQ(m_boxes.Shown().size(), 6u); // no further warning
}

TEST_F(ExportTest, ExcelTypesCellsFromTheirTextsAndWidensColumns)
{
    orvex::db::Query& q = query();
    q.FieldByName(QStringLiteral("quantidade")).setDisplayLabel(QStringLiteral("Quantidade vendida no mês"));
    form->exportar_excel(&q, path(QStringLiteral("app.xlsx")), 0);
    EXPECT_TRUE(q.Eof());
    EXPECT_EQ(m_boxes.Texts(), QStringList{Sucesso});

    const auto sheets = ReadXlsx(path(QStringLiteral("app.xlsx")));
    ASSERT_EQ(sheets.size(), 1u);
    EXPECT_THAT(
        sheets[0].lines(),
        ElementsAre(
            QStringLiteral("s:CODIGO | s:NOME | s:VALOR | s:Quantidade vendida no mês | s:EMISSAO | s:ATIVO | s:TOTAL"),
            QStringLiteral(
                "n:123 | s:Açougue São João | n:1234.565 | n:42 | d:2024-01-31T00:00:00 | s:True | n:9000000000"),
            QStringLiteral("d:2024-01-31T00:00:00 | s:Frigorífico Ávila & Irmãos Comércio de Carnes | n:-0.5 | n:-7 | "
                           "d:2024-02-01T18:30:00 | s:False | n:-1")));
    // The record of nulls leaves empty cells: no row at all in the file.
    // Widths: a header longer than the default width gets its length + 3, a
    // longer value its length + 10; short columns keep the default.
    const QJsonObject w = sheets[0].Widths;
    EXPECT_EQ(w.keys(),
              (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("D"), QStringLiteral("E"),
                           QStringLiteral("G")}));
    EXPECT_NEAR(w[QLatin1String("A")].toDouble(), 10 + 10, 1); // "31/01/2024"
    EXPECT_NEAR(w[QLatin1String("B")].toDouble(), 45 + 10, 1); // the long name
    EXPECT_NEAR(w[QLatin1String("D")].toDouble(), 25 + 3, 1); // the long header
    EXPECT_NEAR(w[QLatin1String("E")].toDouble(), 10 + 10, 1); // "31/01/2024"; the longer date-time fits
    EXPECT_NEAR(w[QLatin1String("G")].toDouble(), 10 + 10, 1); // "9000000000"
}

TEST_F(ExportTest, ExcelWithAColumnCountAndAnEmptyQuery)
{
    form->exportar_excel(&query(), path(QStringLiteral("duas.xlsx")), 2);
    const auto two = ReadXlsx(path(QStringLiteral("duas.xlsx")));
    ASSERT_EQ(two[0].Rows.size(), 3u); // the record of nulls left no cell
    EXPECT_EQ(two[0].Rows[0].size(), 2u);
    // No record, no header: it is written with the first record.
    form->exportar_excel(&query(QStringLiteral("where 1 = 0")), path(QStringLiteral("vazia.xlsx")), 0);
    const auto empty = ReadXlsx(path(QStringLiteral("vazia.xlsx")));
    ASSERT_EQ(empty.size(), 1u);
    EXPECT_TRUE(empty[0].Rows.empty());
}

TEST_F(ExportTest, PdfAndExcelAskBeforeReplacingAFile)
{
    const struct {
        const char* name;
        std::function<void(const QString&)> run;
    } cases[] = {{"pdf", [&](const QString& f) { form->exportar_pdf(&report(), f); }},
                 {"excel", [&](const QString& f) { form->exportar_excel(&query(), f, 0); }}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path(QString::fromLatin1(c.name) + QStringLiteral(".old"));
        QFile old(file);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("antigo");
        old.close();
        const qsizetype before = m_boxes.Texts().size();
        c.run(file); // answered No
        ASSERT_EQ(m_boxes.Texts().size(), before + 1);
        EXPECT_EQ(m_boxes.Shown().back().Text, JaExiste);
        EXPECT_EQ(m_boxes.Shown().back().Type, TMsgDlgType::Warning);
        ASSERT_TRUE(old.open(QIODevice::ReadOnly));
        EXPECT_EQ(old.readAll(), QByteArray("antigo"));
        old.close();
        m_boxes.Answer(mrYes);
        c.run(file);
        EXPECT_EQ(m_boxes.Texts().mid(before), (QStringList{JaExiste, JaExiste, Sucesso}));
        EXPECT_GT(QFileInfo(file).size(), 100);
    }
}

TEST_F(ExportTest, PdfPrintsTheReportToTheFile)
{
    orvex::report::Report& r = report();
    const QString file = path(QStringLiteral("relatório itens.pdf"));
    form->exportar_pdf(&r, file);
    EXPECT_EQ(m_boxes.Texts(), QStringList{Sucesso});
    EXPECT_EQ(r.DeviceType, orvex::report::OutputDevice::PDFFile);
    EXPECT_FALSE(r.ShowPrintDialog);
    const QString text = pdfText(file);
    EXPECT_THAT(text.toStdString(), HasSubstr("Frigorífico Ávila & Irmãos Comércio de Carnes"));
    EXPECT_THAT(text.toStdString(), HasSubstr("1.234,57"));

    // A report error reaches the caller (the application's error handling).
    EXPECT_THROW(form->exportar_pdf(&r, path(QStringLiteral("sem pasta/x.pdf"))), std::exception);
}

} // namespace
