#pragma once
// TF_RelatorioExportar - the export dialog: a format ("Excel" or "PDF")
// and a path, then "&Salvar" writes the rows of Q_Registro to a workbook or
// the report ppRelatorio to a PDF file, through a hidden TF_Print_Form5
// that lives as long as the dialog. The dialog stays open after an export.

#include "platform/forms/SaveDialog.h"
#include "templates/C_Consult_Form5.h"

namespace orvex::db {
class Query;
}
namespace orvex::report {
class Report;
}

class TF_RelatorioExportar : public TF_Consult_Form5 {
    Q_OBJECT
public:
    using TF_Consult_Form5::TF_Consult_Form5;

    orvex::forms::TLabel* Label1 = nullptr;
    orvex::forms::TComboBox* cxComboFormaExportar = nullptr;
    orvex::forms::TLabel* Label11 = nullptr;
    orvex::forms::TEdit* caminho = nullptr;
    orvex::forms::TSpeedButton* b_arquivo = nullptr;
    orvex::forms::TSaveDialog* SaveDialog1 = nullptr;

    // Set by the opener (exportar_relatorio).
    orvex::db::Query* Q_Registro = nullptr;
    orvex::report::Report* ppRelatorio = nullptr;
    qint32 NumeroTotalColunas = 0;

protected:
    void Declare(orvex::forms::TFormDeclaration& D) override;
    void FormCreate(QObject* Sender) override;
    void FormShow(QObject* Sender) override;
    void FormDestroy(QObject* Sender) override;
    // Asks for the file name; the name offered suits the selected format.
    virtual void b_arquivoClick(QObject* Sender);
    // "&Salvar": exports in the selected format to the path.
    void B_LocalizaClick(QObject* Sender) override;
};

extern TF_RelatorioExportar* F_RelatorioExportar;
