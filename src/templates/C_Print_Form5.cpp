#include "templates/C_Print_Form5.h"

#include "platform/forms/Abort.h"
#include "platform/forms/Application.h"
#include "templates/EnterKey.h"
#include "templates/U_Preview.h"

#include <QPointer>

using namespace orvex::forms;

TF_Print_Form5* F_Print_Form5 = nullptr;

void TF_Print_Form5::Declare(TFormDeclaration& D)
{
    TForm::Declare(D);
    D.Resource(QStringLiteral("TF_Print_Form5"));
    D.Handler(QStringLiteral("FormKeyPress"), &TF_Print_Form5::FormKeyPress);
    D.Handler(QStringLiteral("B_VisualizaClick"), &TF_Print_Form5::B_VisualizaClick);
    D.Handler(QStringLiteral("B_ImprimeClick"), &TF_Print_Form5::B_ImprimeClick);
    D.Handler(QStringLiteral("B_SairClick"), &TF_Print_Form5::B_SairClick);
    D.Handler(QStringLiteral("B_ConfiguraClick"), &TF_Print_Form5::B_ConfiguraClick);
    D.Handler(QStringLiteral("ToolButton6Click"), &TF_Print_Form5::ToolButton6Click);
    DeclareStrip(D);
    D.Member(QStringLiteral("B_Visualiza"), B_Visualiza);
    D.Member(QStringLiteral("B_Imprime"), B_Imprime);
    D.Member(QStringLiteral("B_Exportar"), B_Exportar);
    D.Member(QStringLiteral("B_Envia"), B_Envia);
    D.Member(QStringLiteral("B_Sair"), B_Sair);
    D.Member(QStringLiteral("ToolButton1"), ToolButton1);
    D.Member(QStringLiteral("PrintDialog1"), PrintDialog1);
}

void TF_Print_Form5::FormCreate(QObject* Sender)
{
    TForm::FormCreate(Sender);
    Application().ProcessMessages();
    EventoVisualizaFilho = B_Visualiza->OnClick;
    EventoImprimeFilho = B_Imprime->OnClick;
    B_Visualiza->OnClick = [this](QObject* s) { VisualizaProtegido(s); };
    B_Imprime->OnClick = [this](QObject* s) { ImprimeProtegido(s); };
    BotaoClicado = false;
}

void TF_Print_Form5::FormShow(QObject* Sender) { TForm::FormShow(Sender); }

void TF_Print_Form5::FormKeyPress(QObject*, QChar& Key) { EnterMovesFocus(*this, Key); }

void TF_Print_Form5::B_VisualizaClick(QObject*) {}

void TF_Print_Form5::B_ImprimeClick(QObject*) {}

void TF_Print_Form5::B_SairClick(QObject*) { Close(); }

void TF_Print_Form5::B_ConfiguraClick(QObject*) { PrintDialog1->Execute(); }

void TF_Print_Form5::ToolButton6Click(QObject*) { Close(); }

void TF_Print_Form5::VisualizaProtegido(QObject* Sender) { Protegido(EventoVisualizaFilho, Sender); }

void TF_Print_Form5::ImprimeProtegido(QObject* Sender) { Protegido(EventoImprimeFilho, Sender); }

void TF_Print_Form5::Protegido(const TNotifyEvent& Filho, QObject* Sender)
{
    // The focused field's exit handling runs now; when it raises, the
    // action stops here.
    SetActiveControl(nullptr);
    if (BotaoClicado)
        Abort();
    BotaoClicado = true;
    // Reset on every path; the handler may have freed the window.
    struct Reset {
        QPointer<TF_Print_Form5> form;
        ~Reset()
        {
            if (form)
                form->BotaoClicado = false;
        }
    } reset{this};
    Fire(Filho, Sender);
}

void TF_Print_Form5::Preview(QObject*, orvex::report::Report* Report)
{
    F_Preview = Application().CreateForm<TF_Preview>(&Application());
    struct Release {
        QPointer<TF_Preview> preview;
        ~Release()
        {
            if (preview)
                preview->Free();
        }
    } release{F_Preview};
    F_Preview->Execute(Report);
}
