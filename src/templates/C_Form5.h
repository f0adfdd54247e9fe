#pragma once
// TF_Single_Form5 - the general template with the close button "&Sair",
// Esc (the context menu's "&Sair") and Enter moving to the next field.

#include "platform/forms/PopupMenu.h"
#include "templates/C_Global_Form5.h"

class TF_Single_Form5 : public TF_Global_Form5 {
    Q_OBJECT
public:
    using TF_Global_Form5::TF_Global_Form5;

    orvex::forms::TSpeedButton* B_Sair = nullptr;
    orvex::forms::TPopupMenu* PopupMenu3 = nullptr;
    orvex::forms::TMenuItem* Sair1 = nullptr;

protected:
    void Declare(orvex::forms::TFormDeclaration& D) override;

    // Runs the pending window messages once.
    void FormCreate(QObject* Sender) override;
    void FormShow(QObject* Sender) override;
    void FormDestroy(QObject* Sender) override;
    virtual void FormKeyPress(QObject* Sender, QChar& Key);
    virtual void B_SairClick(QObject* Sender);
    // Clicks B_Sair, which runs whatever is bound to it.
    virtual void Sair1Click(QObject* Sender);
};
