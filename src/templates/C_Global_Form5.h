#pragma once
// TF_Global_Form5 - the general window template: the white toolbar strip
// across the top of the window. Its descendants add the buttons.

#include "platform/forms/Form.h"
#include "templates/ToolBarStrip.h"

class TF_Global_Form5 : public orvex::forms::TForm, public TToolBarStrip {
    Q_OBJECT
public:
    using TForm::TForm;

    orvex::forms::TPanel* Panel_Separator_1 = nullptr;

protected:
    void Declare(orvex::forms::TFormDeclaration& D) override;
};
