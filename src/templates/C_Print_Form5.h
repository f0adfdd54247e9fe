#pragma once
// TF_Print_Form5 - the report-filter window template: the toolbar strip
// with "&Visualiza", "&Imprime" and "&Sair", Enter moving to the next
// field, and the guard on both report buttons: the field being edited is
// committed first and a second click while an action runs is refused.
// A report's statements run aside (ExecutarConsultas): the window shows
// that it works and offers "Cancelar" (Esc) meanwhile.
// A report window overrides B_VisualizaClick (calling this one first) or
// binds the buttons to handlers of its own in its resource; the handler
// gets the clicked button as sender.

#include "platform/forms/Controls.h"
#include "platform/forms/Form.h"
#include "platform/forms/Resource.h"
#include "platform/lang/LangDispatcher.h"
#include "platform/report/PrintDialog.h"
#include "templates/ReportExporter.h"
#include "templates/ToolBarStrip.h"

#include <functional>

namespace orvex::db {
class Query;
}
namespace orvex::report {
class Report;
}

class TF_Print_Form5 : public orvex::forms::TForm, public TToolBarStrip {
    Q_OBJECT
public:
    using TForm::TForm;

    orvex::forms::TSpeedButton* B_Visualiza = nullptr;
    orvex::forms::TSpeedButton* B_Imprime = nullptr;
    orvex::forms::TSpeedButton* B_Exportar = nullptr;
    orvex::forms::TSpeedButton* B_Envia = nullptr;
    orvex::forms::TSpeedButton* B_Sair = nullptr;
    orvex::forms::TToolDivider* ToolButton1 = nullptr;
    orvex::forms::TSpeedButton* B_Cancelar = nullptr;
    orvex::forms::TProgressBar* PB_Consultas = nullptr;
    orvex::report::TPrintDialog* PrintDialog1 = nullptr;
    // Portuguese, Spanish and English texts of the window and the captions
    // of the standard message dialogs; follows the data module's language
    // dispatcher.
    orvex::lang::TLangComponent siLang_F_Print_Form5;

    // The rows of the report (the preview's "Exportar" exports them with
    // the report); the template reads no other of these.
    orvex::db::Query* MainTable = nullptr;
    orvex::report::Report* ppRelatorio = nullptr;
    qint32 QuantidadeColunas = 0;
    qint32 forma_exportar = 0;
    QString caminho;

    // Shows Report in the preview window, owned by the application and
    // released afterwards, also when an error was raised. With MainTable
    // set, the preview offers "Exportar": the export dialog for both.
    void Preview(QObject* Sender, orvex::report::Report* Report);

    // The exports, and the programs that opened a workbook for the user,
    // which stay open as long as the window lives.
    ReportExporter Exportacao;
    // The spreadsheet writer of exportar_excel2 (the exporter's).
    orvex::xls::Workbook& XLS = Exportacao.workbook();

    // The rows of Q_Registro (from its first record; it is left at its end)
    // to the workbook caminho with a sheet "Relatório", cells typed by the
    // fields' types, then offers to open it. Any error is reported here and
    // ends the export; false tells the caller that no workbook was written
    // (a workbook that was there before stays as it was).
    bool exportar_excel2(orvex::db::Query* Q_Registro, const QString& caminho);
    // The same through the spreadsheet application, cells typed from their
    // texts under the regional settings; the first NumeroTotalColunas fields
    // (0: all). Asks before replacing a file; errors reach the caller.
    void exportar_excel(orvex::db::Query* Q_Registro, const QString& caminho, qint32 NumeroTotalColunas);
    // Prints ppRelatorio to the PDF file caminho. Asks before replacing a
    // file; errors reach the caller.
    void exportar_pdf(orvex::report::Report* ppRelatorio, const QString& caminho);
    // Runs Consultas (a report's statements) on a thread of its own while
    // the window shows a busy bar and "Cancelar" (Esc), and nothing else of
    // it answers but "&Sair"; returns when they have run. A cancel stops
    // the statement running (Relatorio's Cancel, through the database's
    // interrupt) and ends the action silently; closing the window cancels
    // and closes it once the statements have stopped. Relatorio's cancel
    // request is cleared first: a run begins here. Consultas may touch no
    // widget; their errors reach the caller.
    void ExecutarConsultas(orvex::report::Report* Relatorio, const std::function<void()>& Consultas);

    // Opens the export dialog modally for the query and the report.
    void exportar_relatorio(orvex::db::Query* Q_Registro, orvex::report::Report* ppRelatorio,
                            qint32 NumeroTotalColunas);

protected:
    void Declare(orvex::forms::TFormDeclaration& D) override;

    // Runs the pending window messages once, then puts the guards in front
    // of the handlers the resource bound to B_Visualiza and B_Imprime.
    void FormCreate(QObject* Sender) override;
    void FormShow(QObject* Sender) override;
    virtual void FormKeyPress(QObject* Sender, QChar& Key);
    virtual void B_VisualizaClick(QObject* Sender);
    virtual void B_ImprimeClick(QObject* Sender);
    virtual void B_SairClick(QObject* Sender);
    // Printer and page-range set-up (PrintDialog1); bound by no control here.
    virtual void B_ConfiguraClick(QObject* Sender);
    // Closes the window; bound by no control here.
    virtual void ToolButton6Click(QObject* Sender);
    // Stops the statements running (ExecutarConsultas).
    virtual void B_CancelarClick(QObject* Sender);
    void closeEvent(QCloseEvent* event) override;

private:
    void Traducoes();
    void VisualizaProtegido(QObject* Sender);
    void ImprimeProtegido(QObject* Sender);
    void Protegido(const orvex::forms::TNotifyEvent& Filho, QObject* Sender);

    // Opens a workbook for the user in the spreadsheet application, else
    // with the desktop's opener, else warns; errors end here.
    void abrir_planilha(const QString& Arquivo);
    void abrir_excel(const QString& Arquivo);
    void abrir_openoffice(const QString& Arquivo);

    // Closes the window, or while statements run, cancels them and closes
    // it once they have stopped.
    void Fechar();

    bool BotaoClicado = false;
    // The report whose statements run (ExecutarConsultas), and whether the
    // window closes when they have stopped.
    orvex::report::Report* RelatorioEmExecucao = nullptr;
    bool FecharAoTerminar = false;
    orvex::forms::TNotifyEvent EventoVisualizaFilho;
    orvex::forms::TNotifyEvent EventoImprimeFilho;
};

extern TF_Print_Form5* F_Print_Form5;
