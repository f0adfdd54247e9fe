#include "templates/U_RelatorioExportar.h"

#include "platform/forms/Application.h"
#include "platform/forms/Dialogs.h"
#include "templates/C_Print_Form5.h"

using namespace orvex::forms;

TF_RelatorioExportar* F_RelatorioExportar = nullptr;

namespace {
constexpr int FormatoExcel = 0;
}

void TF_RelatorioExportar::Declare(TFormDeclaration& D)
{
    TF_Consult_Form5::Declare(D);
    D.Resource(QStringLiteral("TF_RelatorioExportar"));
    ORVEX_HANDLER(D, b_arquivoClick);
    ORVEX_HANDLER(D, B_LocalizaClick);
    ORVEX_MEMBER(D, Label1);
    ORVEX_MEMBER(D, cxComboFormaExportar);
    ORVEX_MEMBER(D, Label11);
    ORVEX_MEMBER(D, caminho);
    ORVEX_MEMBER(D, b_arquivo);
    ORVEX_MEMBER(D, SaveDialog1);
}

void TF_RelatorioExportar::FormCreate(QObject* Sender)
{
    TF_Consult_Form5::FormCreate(Sender);
    F_Print_Form5 = Application().CreateForm<TF_Print_Form5>(&Application());
}

void TF_RelatorioExportar::FormShow(QObject* Sender)
{
    TF_Consult_Form5::FormShow(Sender);
    cxComboFormaExportar->SetItemIndex(FormatoExcel);
}

void TF_RelatorioExportar::FormDestroy(QObject* Sender)
{
    TF_Consult_Form5::FormDestroy(Sender);
    if (F_Print_Form5) {
        F_Print_Form5->Free();
        F_Print_Form5 = nullptr;
    }
}

void TF_RelatorioExportar::b_arquivoClick(QObject*)
{
    // A PDF export appends ".pdf" to the path: for PDF the name is offered
    // and taken without it.
    const bool excel = cxComboFormaExportar->ItemIndex() == FormatoExcel;
    SaveDialog1->DefaultExt = excel ? QStringLiteral("xlsx") : QString();
    if (!SaveDialog1->Execute())
        return;
    QString nome = SaveDialog1->FileName;
    if (!excel && nome.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        nome.chop(4);
    caminho->SetText(nome);
}

void TF_RelatorioExportar::B_LocalizaClick(QObject* Sender)
{
    TF_Consult_Form5::B_LocalizaClick(Sender);
    if (caminho->Text().isEmpty()) {
        MessageDlg(QStringLiteral("Não foi informado o caminho para salvar o arquivo. Por favor, verifique!"),
                   TMsgDlgType::Information, TMsgDlgButtons::Ok);
        SetActiveControl(caminho);
        return;
    }
    if (cxComboFormaExportar->ItemIndex() == FormatoExcel)
        F_Print_Form5->exportar_excel2(Q_Registro, caminho->Text());
    else
        F_Print_Form5->exportar_pdf(ppRelatorio, caminho->Text() + QStringLiteral(".pdf"));
}
