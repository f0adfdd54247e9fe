// TF_Print_Form5's export routines: the window hands them to its exporter
// (ReportExporter.h) and opens the export dialog.

#include "templates/C_Print_Form5.h"

#include "platform/forms/Application.h"
#include "templates/U_RelatorioExportar.h"

#include <QPointer>

using namespace orvex::forms;
using orvex::db::Query;

bool TF_Print_Form5::exportar_excel2(Query* Q_Registro, const QString& caminho)
{
    // The rows go through the exporter's own workbook, the one XLS refers to, so what this call
    // wrote can still be reached through XLS afterwards.
    return Exportacao.toWorkbook(Q_Registro, caminho);
}

void TF_Print_Form5::exportar_excel(Query* Q_Registro, const QString& caminho, qint32 NumeroTotalColunas)
{
    Exportacao.throughSpreadsheet(Q_Registro, caminho, NumeroTotalColunas);
}

void TF_Print_Form5::exportar_pdf(orvex::report::Report* ppRelatorio, const QString& caminho)
{
    Exportacao.toPdf(ppRelatorio, caminho);
}

void TF_Print_Form5::exportar_relatorio(Query* Q_Registro, orvex::report::Report* ppRelatorio,
                                        qint32 NumeroTotalColunas)
{
    // The dialog is reached through the global F_RelatorioExportar while it is open, so the global
    // has to be set before ShowModal and reset when this method ends.
    F_RelatorioExportar = Application().CreateForm<TF_RelatorioExportar>(&Application());
    struct Release {
        // A QPointer turns null if the dialog is destroyed while it is shown, so the destructor
        // frees it only when it still exists, also when ShowModal throws.
        QPointer<TF_RelatorioExportar> dialog;
        ~Release()
        {
            if (dialog)
                dialog->Free();
            F_RelatorioExportar = nullptr;
        }
    } release{F_RelatorioExportar};
    // The dialog gets its query, report and column count before ShowModal, which returns only once
    // it is closed.
    F_RelatorioExportar->Q_Registro = Q_Registro;
    F_RelatorioExportar->ppRelatorio = ppRelatorio;
    F_RelatorioExportar->NumeroTotalColunas = NumeroTotalColunas;
    F_RelatorioExportar->ShowModal();
}

void TF_Print_Form5::abrir_planilha(const QString& Arquivo) { Exportacao.openWorkbook(Arquivo); }

void TF_Print_Form5::abrir_excel(const QString& Arquivo) { Exportacao.openInSpreadsheet(Arquivo); }

void TF_Print_Form5::abrir_openoffice(const QString& Arquivo) { Exportacao.openWithDesktop(Arquivo); }
