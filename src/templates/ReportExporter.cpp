/*
 * Exports the rows of a query to a workbook, either with the writer held in m_workbook or through
 * the spreadsheet application, prints a report to a PDF file and opens workbooks for the user.
 * toWorkbook turns its failures into a message and a false result, while throughSpreadsheet and
 * toPdf let exceptions out and return quietly when the user refuses to overwrite. openWorkbook
 * tries openInSpreadsheet first and openWithDesktop second, taking an exception as the sign to go
 * on.
 */
#include "templates/ReportExporter.h"

#include "platform/automation/AutomationError.h"
#include "platform/automation/Spreadsheet.h"
#include "platform/db/Query.h"
#include "platform/format/Format.h"
#include "platform/forms/Cursor.h"
#include "platform/forms/Dialogs.h"
#include "platform/report/Report.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

using namespace orvex::forms;
using orvex::automation::ExternalApplication;
using orvex::db::Field;
using orvex::db::FieldType;
using orvex::db::Query;

namespace {

const QString ArquivoExiste =
    QStringLiteral("O Arquivo informado já existe. \r\nDeseja sobrescrever o arquivo existente?");
const QString ExportadoComSucesso = QStringLiteral("Relatório exportado com sucesso");

// False when the file exists and the user declines to replace it.
bool PodeGravar(const QString& Caminho)
{
    // The question comes up only when the file exists; for a new file the first test already
    // decides.
    return !QFileInfo::exists(Caminho)
        || MessageDlg(ArquivoExiste, TMsgDlgType::Warning, TMsgDlgButtons::YesNo) == mrYes;
}

// Throws when the query or report is null. In toWorkbook the throw falls inside the try and ends
// as its error message; in throughSpreadsheet and toPdf it reaches the caller.
void Exige(const void* Objeto, const char* Nome)
{
    if (!Objeto)
        throw std::invalid_argument(std::string("exportação sem ") + Nome);
}

// A date-time cell's format: the short date, with the time when there is one.
QString FormatoData(double Valor)
{
    QString formato = orvex::format::ProcessSettings().ShortDateFormat;
    // The time of day is the fraction of the value: 45000.5 is noon and gets the time, 45000.0 is
    // midnight and shows the date alone.
    if (Valor != std::floor(Valor))
        formato += QStringLiteral(" hh:mm:ss");
    return formato;
}

// Column widths of a workbook fitted to what the columns show: the title
// and the longest text or number written, in characters.
class LargurasDasColunas {
public:
    // Keeps a reference to the query, which must outlive this object. The extremes start at 0.0,
    // so a column without numbers measures a plain zero, which the minimum width covers unless its
    // format is long.
    explicit LargurasDasColunas(const Query& Q)
        : m_campos(Q)
        , m_texto(std::size_t(Q.FieldCount()), 0)
        , m_maior(std::size_t(Q.FieldCount()), 0.0)
        , m_menor(std::size_t(Q.FieldCount()), 0.0)
    {
        for (int c = 0; c < Q.FieldCount(); ++c)
            m_texto[std::size_t(c)] = int(Q.Fields(c).DisplayLabel().size());
    }
    void Texto(int Coluna, const QString& Texto)
    {
        int& n = m_texto[std::size_t(Coluna)];
        n = std::max(n, int(Texto.size()));
    }
    // Numbers are measured once, at their extremes, in their format.
    void Numero(int Coluna, double Valor)
    {
        // Keeping the two extremes avoids formatting each number of a long report; the smallest is
        // kept as well because a minus sign can make it the longer text.
        m_maior[std::size_t(Coluna)] = std::max(m_maior[std::size_t(Coluna)], Valor);
        m_menor[std::size_t(Coluna)] = std::min(m_menor[std::size_t(Coluna)], Valor);
    }
    double Largura(int Coluna) const
    {
        const std::size_t c = std::size_t(Coluna);
        int n = m_texto[c];
        const QString formato = m_campos.Fields(Coluna).DisplayFormat();
        for (const double valor : {m_maior[c], m_menor[c]}) {
            const QString texto = formato.isEmpty()
                ? QString::number(valor, 'g', 15)
                : orvex::format::FormatFloat(formato, valor, orvex::format::ProcessSettings());
            n = std::max(n, int(texto.size()));
        }
        // Two characters of margin are added and the result is held between 8 and 80. A title of 5
        // characters over a largest value of 1234567.25 without a format gives 10 + 2 = 12; a text
        // of 100 characters gives 80.
        return std::clamp(n + 2, 8, 80);
    }

private:
    const Query& m_campos;
    std::vector<int> m_texto;
    std::vector<double> m_maior, m_menor;
};

} // namespace

bool ReportExporter::toWorkbook(Query* Q_Registro, const QString& caminho)
{
    // What went wrong with the file, after the routine's own message: which
    // file and why (a full disk, a read-only folder).
    QString causa;
    try {
        Exige(Q_Registro, "consulta");
        // The workbook is a member and is used again by the next export, so the sheet is cleared
        // before new rows are written.
        m_workbook.clearSheet(0);
        m_workbook.setFileName(caminho);
        // The writer's extra empty sheet is left out: the workbook holds the
        // report's sheet alone.
        m_workbook.renameSheet(0, QStringLiteral("Relatório"));
        Q_Registro->First();
        const int campos = Q_Registro->FieldCount();
        LargurasDasColunas larguras(*Q_Registro);
        for (int c = 0; c < campos; ++c)
            m_workbook.writeText(0, c, 0, Q_Registro->Fields(c).DisplayLabel());
        // Row 0 holds the titles, so r is raised before a record is written and the first record
        // lands in row 1. An empty query leaves the titles alone.
        int r = 0;
        while (!Q_Registro->Eof()) {
            ++r;
            for (int c = 0; c < campos; ++c) {
                const Field& f = Q_Registro->Fields(c);
                // Numbers and dates keep the format they are shown with.
                switch (f.DataType()) {
                case FieldType::Float: {
                    // A null number is written as 0, unlike a null date, whose cell is skipped.
                    const double valor = f.IsNull() ? 0.0 : f.AsFloat();
                    m_workbook.writeNumber(0, c, r, valor, f.DisplayFormat());
                    larguras.Numero(c, valor);
                    break;
                }
                case FieldType::Integer: {
                    const qint32 valor = f.IsNull() ? 0 : f.AsInteger();
                    m_workbook.writeInteger(0, c, r, valor, f.DisplayFormat());
                    larguras.Numero(c, valor);
                    break;
                }
                case FieldType::DateTime:
                    // A date that is not there leaves its cell empty.
                    if (!f.IsNull()) {
                        const double valor = f.AsDateTime();
                        // The width is measured on the format and not on the value: with
                        // dd/mm/yyyy as the short date, a value with a time counts 19 characters.
                        const QString formato = FormatoData(valor);
                        m_workbook.writeDateTime(0, c, r, valor, formato);
                        larguras.Texto(c, formato);
                    }
                    break;
                default: {
                    const QString texto = f.DisplayText();
                    m_workbook.writeText(0, c, r, texto);
                    larguras.Texto(c, texto);
                    break;
                }
                }
            }
            Q_Registro->Next();
        }
        // Widths can be set only now, since any record may have widened its column.
        for (int c = 0; c < campos; ++c)
            m_workbook.setColumnWidth(0, c, larguras.Largura(c));
        // The question below is reached only when saving raised no error. openWorkbook deals
        // itself with programs that do not start, so the export still counts as done when nothing
        // can open the file.
        m_workbook.save();
        if (MessageDlg(QStringLiteral("Exportação concluída! \r\nDeseja visualizar a planilha?"),
                       TMsgDlgType::Confirmation, TMsgDlgButtons::YesNo, QStringLiteral(".:: Processo Concluído ::."))
            == mrYes)
            openWorkbook(m_workbook.fileName());
        return true;
    } catch (const orvex::xls::XlsError& e) {
        // Only the writer's own errors carry a text for the user; other exceptions leave causa
        // empty and the message goes out without a reason.
        causa = QStringLiteral("\r\n\r\n") + e.message();
    } catch (...) {
    }
    MessageDlg(
        QStringLiteral("Erro ao Gerar Arquivo! Por favor verifique se esta instalado o programa: Office ou OpenOffice.")
            + causa,
        TMsgDlgType::Information, TMsgDlgButtons::Ok);
    return false;
}

void ReportExporter::throughSpreadsheet(Query* Q_Registro, const QString& caminho, qint32 NumeroTotalColunas)
{
    Exige(Q_Registro, "consulta");
    // Asked before the spreadsheet application is set up, so a refusal costs nothing and changes
    // nothing.
    if (!PodeGravar(caminho))
        return;
    orvex::automation::SpreadsheetApplication Excel(orvex::format::ProcessSettings());
    orvex::automation::SpreadsheetWorkbook& pasta =
        Excel.addWorkbook(orvex::automation::SpreadsheetApplication::SingleWorksheet);
    orvex::automation::Worksheet& planilha = pasta.worksheet(1);
    const int colunas = NumeroTotalColunas == 0 ? Q_Registro->FieldCount() : NumeroTotalColunas;
    // r numbers the records from 1. The titles go to row 1 while the first record is handled, and
    // record r goes to row r + 1, so a query without records writes no titles either.
    int r = 1;
    Q_Registro->First();
    {
        // The block ends the wait cursor before the file is saved and the message is shown.
        const TWaitCursor ampulheta;
        while (!Q_Registro->Eof()) {
            for (int c = 1; c <= colunas; ++c) {
                // Worksheet columns count from 1, the query's fields from 0.
                const Field& f = Q_Registro->Fields(c - 1);
                if (r == 1) {
                    const QString titulo = f.DisplayLabel();
                    // Columns are only ever widened. In a column 8 wide, a title of 12 characters
                    // sets 15; a later text of 15 fits and changes nothing, and one of 20 sets 30.
                    if (planilha.columnWidth(c) < titulo.size())
                        planilha.setColumnWidth(c, titulo.size() + 3);
                    planilha.setText(1, c, titulo);
                }
                if (f.IsNull()) {
                    planilha.setText(r + 1, c, QString());
                } else {
                    const QString texto = f.AsString();
                    if (planilha.columnWidth(c) < texto.size())
                        planilha.setColumnWidth(c, texto.size() + 10);
                    planilha.setValue(r + 1, c, texto);
                }
            }
            ++r;
            Q_Registro->Next();
        }
    }
    // The file is saved before the application quits, and success is reported only after both; an
    // exception on the way skips the message.
    pasta.saveAs(caminho);
    Excel.quit();
    MessageDlg(ExportadoComSucesso, TMsgDlgType::Information, TMsgDlgButtons::Ok);
}

void ReportExporter::toPdf(orvex::report::Report* ppRelatorio, const QString& caminho)
{
    Exige(ppRelatorio, "relatório");
    if (!PodeGravar(caminho))
        return;
    // Print takes its target from the report's properties, so they are set first. They are set on
    // the caller's own report, and this method does not put them back.
    ppRelatorio->DeviceType = orvex::report::OutputDevice::PDFFile;
    ppRelatorio->TextFileName = caminho;
    ppRelatorio->ShowPrintDialog = false;
    ppRelatorio->Print();
    MessageDlg(ExportadoComSucesso, TMsgDlgType::Information, TMsgDlgButtons::Ok);
}

void ReportExporter::openWorkbook(const QString& Arquivo)
{
    // The programs get the whole path: a bare name is the working folder's.
    const QString arquivo = QFileInfo(Arquivo).absoluteFilePath();
    // Kept outside the block so that the warning is shown after the wait cursor has gone.
    bool aberta = false;
    {
        const TWaitCursor ampulheta;
        try {
            openInSpreadsheet(arquivo);
            aberta = true;
        } catch (...) {
            try {
                openWithDesktop(arquivo);
                aberta = true;
            } catch (...) {
            }
        }
    }
    if (!aberta)
        MessageDlg(QStringLiteral("Não foi possível iniciar o Microsoft Excel ou o OpenOffice.\r\n"
                                  "Verifique se algum destes softwares estão instalado!"),
                   TMsgDlgType::Warning, TMsgDlgButtons::Ok, QStringLiteral(".:: Advertência ::."));
}

void ReportExporter::openInSpreadsheet(const QString& Arquivo)
{
    // Held in a member because a local object would end with this method, and the program is to
    // stay with the user. Opening another workbook replaces the object held before.
    m_spreadsheet = ExternalApplication::spreadsheet();
    m_spreadsheet->open(Arquivo);
}

void ReportExporter::openWithDesktop(const QString& Arquivo)
{
    m_desktop = ExternalApplication::desktopOpener();
    const QString endereco = orvex::automation::FileUrl(Arquivo);
    m_desktop->open(endereco);
    // Recorded only after open has returned; when it throws, the earlier address stays.
    m_openedAddress = endereco;
}
