#pragma once
// The exports of the report windows, apart from any window: the rows of a
// query to a workbook (written directly, or through the spreadsheet
// application), a report to a PDF file, and opening a workbook for the
// user. The report-filter template (TF_Print_Form5) calls it; the
// questions and messages are the template's.

#include "platform/automation/ExternalApplication.h"
#include "platform/xls/Workbook.h"

#include <QString>

#include <optional>

namespace orvex::db {
class Query;
}
namespace orvex::report {
class Report;
}

class ReportExporter {
public:
    // The rows of Q_Registro (from its first record; it is left at its end)
    // to the workbook caminho with a sheet "Relatório", cells typed by the
    // fields' types, then offers to open it. Any error is reported here and
    // ends the export; false tells the caller that no workbook was written
    // (a workbook that was there before stays as it was).
    bool toWorkbook(orvex::db::Query* Q_Registro, const QString& caminho);
    // The same through the spreadsheet application, cells typed from their
    // texts under the regional settings; the first NumeroTotalColunas fields
    // (0: all). Asks before replacing a file; errors reach the caller.
    void throughSpreadsheet(orvex::db::Query* Q_Registro, const QString& caminho, qint32 NumeroTotalColunas);
    // Prints ppRelatorio to the PDF file caminho. Asks before replacing a
    // file; errors reach the caller.
    void toPdf(orvex::report::Report* ppRelatorio, const QString& caminho);

    // Opens a workbook for the user in the spreadsheet application, else
    // with the desktop's opener, else warns; errors end here.
    void openWorkbook(const QString& Arquivo);
    void openInSpreadsheet(const QString& Arquivo);
    void openWithDesktop(const QString& Arquivo);

    // The spreadsheet writer of toWorkbook.
    orvex::xls::Workbook& workbook() { return m_workbook; }

private:
    orvex::xls::Workbook m_workbook;
    // The programs that opened a workbook for the user, and the address
    // the desktop's opener was given; empty until then. They stay open for
    // the user as long as this object lives.
    std::optional<orvex::automation::ExternalApplication> m_spreadsheet;
    std::optional<orvex::automation::ExternalApplication> m_desktop;
    QString m_openedAddress;
};
