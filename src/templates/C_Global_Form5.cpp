/*
 * Declares the toolbar strip and its separator on top of TForm's declaration.
 */
#include "templates/C_Global_Form5.h"

void TF_Global_Form5::Declare(orvex::forms::TFormDeclaration& D)
{
    TForm::Declare(D);
    D.Resource(QStringLiteral("TF_Global_Form5"));
    DeclareStrip(D);
    ORVEX_MEMBER(D, Panel_Separator_1);
}
