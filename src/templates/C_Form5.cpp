/*
 * Adds closing and Enter-key handling to the general template; the toolbar button and the
 * context-menu item both end in Close(), the item by clicking the button.
 */
#include "templates/C_Form5.h"

#include "platform/forms/Application.h"
#include "templates/EnterKey.h"

using namespace orvex::forms;

void TF_Single_Form5::Declare(TFormDeclaration& D)
{
    // The base declares first, so this class's resource name and bindings come after those of the
    // general template.
    TF_Global_Form5::Declare(D);
    D.Resource(QStringLiteral("TF_Single_Form5"));
    ORVEX_HANDLER(D, FormKeyPress);
    ORVEX_HANDLER(D, B_SairClick);
    ORVEX_HANDLER(D, Sair1Click);
    ORVEX_MEMBER(D, B_Sair);
    ORVEX_MEMBER(D, PopupMenu3);
    ORVEX_MEMBER(D, Sair1);
}

void TF_Single_Form5::FormCreate(QObject* Sender)
{
    TF_Global_Form5::FormCreate(Sender);
    Application().ProcessMessages();
}

void TF_Single_Form5::FormShow(QObject* Sender) { TF_Global_Form5::FormShow(Sender); }

void TF_Single_Form5::FormDestroy(QObject* Sender) { TF_Global_Form5::FormDestroy(Sender); }

void TF_Single_Form5::FormKeyPress(QObject*, QChar& Key) { EnterMovesFocus(*this, Key); }

void TF_Single_Form5::B_SairClick(QObject*) { Close(); }

void TF_Single_Form5::Sair1Click(QObject*) { B_Sair->Click(); }
