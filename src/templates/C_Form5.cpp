#include "templates/C_Form5.h"

#include "platform/forms/Application.h"
#include "templates/EnterKey.h"

using namespace orvex::forms;

void TF_Single_Form5::Declare(TFormDeclaration& D)
{
    TF_Global_Form5::Declare(D);
    D.Resource(QStringLiteral("TF_Single_Form5"));
    D.Handler(QStringLiteral("FormKeyPress"), &TF_Single_Form5::FormKeyPress);
    D.Handler(QStringLiteral("B_SairClick"), &TF_Single_Form5::B_SairClick);
    D.Handler(QStringLiteral("Sair1Click"), &TF_Single_Form5::Sair1Click);
    D.Member(QStringLiteral("B_Sair"), B_Sair);
    D.Member(QStringLiteral("PopupMenu3"), PopupMenu3);
    D.Member(QStringLiteral("Sair1"), Sair1);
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
