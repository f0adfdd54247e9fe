#include "templates/C_Consult_Form5.h"

using namespace orvex::forms;

void TF_Consult_Form5::Declare(TFormDeclaration& D)
{
    TF_Single_Form5::Declare(D);
    D.Resource(QStringLiteral("TF_Consult_Form5"));
    D.Handler(QStringLiteral("B_LocalizaClick"), &TF_Consult_Form5::B_LocalizaClick);
    D.Member(QStringLiteral("ToolButton1"), ToolButton1);
    D.Member(QStringLiteral("B_Localiza"), B_Localiza);
    D.Member(QStringLiteral("b_detalhe"), b_detalhe);
    D.Member(QStringLiteral("b_imprime"), b_imprime);
    D.Member(QStringLiteral("b_grafico"), b_grafico);
    D.Member(QStringLiteral("PrintDialog1"), PrintDialog1);
}

void TF_Consult_Form5::B_LocalizaClick(QObject*) { SetActiveControl(nullptr); }
