#pragma once
// TF_Print_Form5 - the report-filter window template: the toolbar strip
// with "&Visualiza", "&Imprime" and "&Sair", Enter moving to the next
// field, and the guard on both report buttons: the field being edited is
// committed first and a second click while an action runs is refused.
// A report window overrides B_VisualizaClick (calling this one first) or
// binds the buttons to handlers of its own in its resource; the handler
// gets the clicked button as sender.

#include "platform/forms/Controls.h"
#include "platform/forms/Form.h"
#include "platform/forms/Resource.h"
#include "platform/report/PrintDialog.h"
#include "templates/ToolBarStrip.h"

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
    orvex::report::TPrintDialog* PrintDialog1 = nullptr;

    // Declared for descendants; the template does not read them.
    orvex::db::Query* MainTable = nullptr;
    orvex::report::Report* ppRelatorio = nullptr;
    qint32 QuantidadeColunas = 0;
    qint32 forma_exportar = 0;
    QString caminho;

    // Shows Report in the preview window, owned by the application and
    // released afterwards, also when an error was raised.
    void Preview(QObject* Sender, orvex::report::Report* Report);

    // The export routines (exportar_excel, exportar_excel2, exportar_pdf,
    // exportar_relatorio) and the automation references they use join here.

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

private:
    void VisualizaProtegido(QObject* Sender);
    void ImprimeProtegido(QObject* Sender);
    void Protegido(const orvex::forms::TNotifyEvent& Filho, QObject* Sender);

    bool BotaoClicado = false;
    orvex::forms::TNotifyEvent EventoVisualizaFilho;
    orvex::forms::TNotifyEvent EventoImprimeFilho;
};

extern TF_Print_Form5* F_Print_Form5;
