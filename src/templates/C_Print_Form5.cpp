/*
 * Runs a report window's view and print actions one at a time and keeps the window answering while
 * their queries run. FormCreate puts a guard in front of both buttons' handlers; the guard commits
 * the focused field, then calls the descendant's handler, which can hand its statements to
 * ExecutarConsultas and its report to Preview. While statements run, RelatorioEmExecucao points to
 * their report, and both cancelling and closing go through it: a close request first cancels the
 * run and is carried out once the run has unwound.
 */
#include "templates/C_Print_Form5.h"

#include "data/U_Datamodule_Library.h"
#include "platform/db/Connection.h"
#include "platform/forms/Abort.h"
#include "platform/forms/Application.h"
#include "platform/forms/Aside.h"
#include "platform/forms/Cursor.h"
#include "platform/forms/Dialogs.h"
#include "platform/report/Report.h"
#include "templates/EnterKey.h"
#include "templates/U_Preview.h"

#include <QCloseEvent>
#include <QPointer>
#include <QShortcut>
#include <QTimer>

#include <utility>
#include <vector>

using namespace orvex::forms;

TF_Print_Form5* F_Print_Form5 = nullptr;

void TF_Print_Form5::Declare(TFormDeclaration& D)
{
    TForm::Declare(D);
    D.Resource(QStringLiteral("TF_Print_Form5"));
    ORVEX_HANDLER(D, FormKeyPress);
    ORVEX_HANDLER(D, B_VisualizaClick);
    ORVEX_HANDLER(D, B_ImprimeClick);
    ORVEX_HANDLER(D, B_SairClick);
    ORVEX_HANDLER(D, B_ConfiguraClick);
    ORVEX_HANDLER(D, ToolButton6Click);
    ORVEX_HANDLER(D, B_CancelarClick);
    DeclareStrip(D);
    ORVEX_MEMBER(D, B_Visualiza);
    ORVEX_MEMBER(D, B_Imprime);
    ORVEX_MEMBER(D, B_Exportar);
    ORVEX_MEMBER(D, B_Envia);
    ORVEX_MEMBER(D, B_Sair);
    ORVEX_MEMBER(D, ToolButton1);
    ORVEX_MEMBER(D, B_Cancelar);
    ORVEX_MEMBER(D, PB_Consultas);
    ORVEX_MEMBER(D, PrintDialog1);
}

void TF_Print_Form5::FormCreate(QObject* Sender)
{
    TForm::FormCreate(Sender);
    Application().ProcessMessages();
    // The bound handlers are saved before the guards replace them. In the other order the guard
    // would call itself, find BotaoClicado already set and abort, and the real handler would never
    // run. A handler assigned to OnClick after this point bypasses the guard.
    EventoVisualizaFilho = B_Visualiza->OnClick;
    EventoImprimeFilho = B_Imprime->OnClick;
    B_Visualiza->OnClick = [this](QObject* s) { VisualizaProtegido(s); };
    B_Imprime->OnClick = [this](QObject* s) { ImprimeProtegido(s); };
    BotaoClicado = false;
    Traducoes();
}

// Registers each text in the order Portuguese, Spanish, English. It compares against the texts
// already on the widgets, so it has to run after the resource has been loaded.
void TF_Print_Form5::Traducoes()
{
    using orvex::lang::TLangTexts;
    auto& t = siLang_F_Print_Form5;
    // A text a descendant's resource changed is its own: left as it is.
    auto texto = [&t](QObject* target, const char* property, const TLangTexts& texts) {
        // The match is exact, ampersand included: a button reading "&Sair" is registered, one
        // reading "Sair" is not.
        if (target->property(property).toString() == texts[0])
            t.Add(target, property, texts);
    };
    texto(this, "windowTitle", {QStringLiteral("Relatorio"), QStringLiteral("Reporte"), QStringLiteral("Report")});
    texto(B_Visualiza, "text", {QStringLiteral("&Visualiza"), QStringLiteral("&Ver"), QStringLiteral("&View")});
    texto(B_Imprime, "text", {QStringLiteral("&Imprime"), QStringLiteral("&Imprime"), QStringLiteral("&Print")});
    texto(B_Envia, "text", {QStringLiteral("&Envia"), QStringLiteral("&Envia"), QStringLiteral("&Send")});
    texto(B_Sair, "text", {QStringLiteral("&Sair"), QStringLiteral("&Salir"), QStringLiteral("E&xit")});
    texto(B_Visualiza, "toolTip",
          {QStringLiteral("Exibir o relatório em vídeo"), QStringLiteral("Vea el informe en video"),
           QStringLiteral("View the report on video")});
    texto(B_Imprime, "toolTip",
          {QStringLiteral("Imprimir o relatório"), QStringLiteral("Imprimir el informe"),
           QStringLiteral("Print the report")});
    texto(B_Envia, "toolTip",
          {QStringLiteral("Enviar E-mail"), QStringLiteral("Enviar correo"), QStringLiteral("Send E-mail")});
    texto(B_Sair, "toolTip",
          {QStringLiteral("Fechar a janela"), QStringLiteral("Cierre la ventana"), QStringLiteral("Close the window")});
    texto(B_Cancelar, "text", {QStringLiteral("Cancelar"), QStringLiteral("Cancelar"), QStringLiteral("Cancel")});
    texto(B_Cancelar, "toolTip",
          {QStringLiteral("Parar as consultas do relatório (Esc)"),
           QStringLiteral("Detener las consultas del informe (Esc)"),
           QStringLiteral("Stop the report's queries (Esc)")});

    // The standard message dialogs: Spanish texts, English ones otherwise.
    struct Dialogo {
        QString TMessageDlgTexts::*text;
        const char16_t* es;
    };
    static const Dialogo dialogos[] = {
        {&TMessageDlgTexts::Warning, u"Advertencia"},
        {&TMessageDlgTexts::Error, u"Error"},
        {&TMessageDlgTexts::Information, u"Información"},
        {&TMessageDlgTexts::Confirmation, u"Confirmar"},
        {&TMessageDlgTexts::Yes, u"&Sí"},
        {&TMessageDlgTexts::No, u"&No"},
        {&TMessageDlgTexts::Ok, u"OK"},
        {&TMessageDlgTexts::Cancel, u"Cancelar"},
        {&TMessageDlgTexts::Abort, u"&Abortar"},
        {&TMessageDlgTexts::Retry, u"&Reintente"},
        {&TMessageDlgTexts::Ignore, u"&Pasar por alto"},
        {&TMessageDlgTexts::All, u"&Todo"},
        {&TMessageDlgTexts::NoToAll, u"N&o a todo"},
        {&TMessageDlgTexts::YesToAll, u"Sí &a todo"},
        {&TMessageDlgTexts::Help, u"&Ayudar"},
    };
    // A fresh instance supplies the default texts, whatever language an earlier window has already
    // written into MessageDlgTexts().
    static const TMessageDlgTexts english;
    for (const Dialogo& d : dialogos) {
        const QString en = english.*d.text;
        // The default text fills both the first and the third slot: for Cancel the entry is the
        // default, "Cancelar", the default.
        t.Add([text = d.text](const QString& s) { MessageDlgTexts().*text = s; },
              TLangTexts{en, QString::fromUtf16(d.es), en});
    }
    t.SetDispatcher(DataModule_Library ? &DataModule_Library->siLangDispatcher_Main : nullptr);
}

void TF_Print_Form5::FormShow(QObject* Sender) { TForm::FormShow(Sender); }

void TF_Print_Form5::FormKeyPress(QObject*, QChar& Key) { EnterMovesFocus(*this, Key); }

// Does nothing here; a descendant's override supplies the output.
void TF_Print_Form5::B_VisualizaClick(QObject*) { }

void TF_Print_Form5::B_ImprimeClick(QObject*) { }

void TF_Print_Form5::B_SairClick(QObject*) { Fechar(); }

void TF_Print_Form5::B_ConfiguraClick(QObject*) { PrintDialog1->Execute(); }

void TF_Print_Form5::ToolButton6Click(QObject*) { Fechar(); }

void TF_Print_Form5::B_CancelarClick(QObject*)
{
    // Null when no statements are running, and then the click has no effect.
    if (RelatorioEmExecucao)
        RelatorioEmExecucao->Cancel();
}

// Closes at once when idle. During a run it only notes the wish and cancels; the end of
// ExecutarConsultas calls it again, and by then RelatorioEmExecucao is null, so that second call
// closes.
void TF_Print_Form5::Fechar()
{
    if (!RelatorioEmExecucao) {
        Close();
        return;
    }
    FecharAoTerminar = true;
    RelatorioEmExecucao->Cancel();
}

void TF_Print_Form5::closeEvent(QCloseEvent* event)
{
    if (!RelatorioEmExecucao) {
        TForm::closeEvent(event);
        return;
    }
    // The window must outlive the running statements, so the close is refused now and repeated by
    // Fechar when they have ended.
    event->ignore();
    Fechar();
}

void TF_Print_Form5::ExecutarConsultas(orvex::report::Report* Relatorio, const std::function<void()>& Consultas)
{
    // A cancel left over from an earlier run would otherwise end this one at once.
    Relatorio->ResetCancel();
    // The statements run on the library's connection: a cancel stops them there.
    if (DataModule_Library)
        if (orvex::db::Connection* conexao = DataModule_Library->Database1.Handle())
            Relatorio->Interrupt = conexao->interrupter();

    // Meanwhile the window answers "Cancelar" and "&Sair" only.
    struct Espera {
        TF_Print_Form5* janela;
        // Tells the destructor whether the window still exists; janela alone could dangle.
        QPointer<TF_Print_Form5> viva;
        std::vector<QPointer<QWidget>> desligados;
        orvex::forms::TWaitCursor ocupado{Qt::BusyCursor};
        QPointer<QShortcut> esc; // Esc: "Cancelar"
        explicit Espera(TF_Print_Form5* j)
            : janela(j)
            , viva(j)
            , esc(new QShortcut(QKeySequence(Qt::Key_Escape), j))
        {
            QObject::connect(esc, &QShortcut::activated, j, [j] { j->B_Cancelar->Click(); });
            // Qt disables a widget's children along with it, so the toolbar panel stays enabled
            // and its buttons are switched off one by one below.
            for (QWidget* w : j->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
                if (!w->isWindow() && w->isEnabled() && w != j->Panel_ToolBar)
                    desligar(w);
            for (QWidget* w : {static_cast<QWidget*>(j->B_Visualiza), static_cast<QWidget*>(j->B_Imprime),
                               static_cast<QWidget*>(j->B_Exportar), static_cast<QWidget*>(j->B_Envia)})
                if (w && w->isEnabled())
                    desligar(w);
            j->B_Cancelar->setVisible(true);
            // An empty range makes the bar show activity without a percentage.
            j->PB_Consultas->setRange(0, 0);
            j->PB_Consultas->setVisible(true);
        }
        void desligar(QWidget* w)
        {
            w->setEnabled(false);
            // Only widgets that were enabled get here, so those already disabled before the run
            // stay disabled after it.
            desligados.emplace_back(w);
        }
        ~Espera()
        {
            // The shortcut is a child of the window; if the window is gone, the pointer is null
            // and the delete does nothing.
            delete esc;
            if (!viva)
                return;
            for (const QPointer<QWidget>& w : desligados)
                if (w)
                    w->setEnabled(true);
            janela->B_Cancelar->setVisible(false);
            janela->PB_Consultas->setVisible(false);
            janela->RelatorioEmExecucao = nullptr;
            // Deferred to the event loop so that the window closes after this call has unwound,
            // not inside it. With the window as context, Qt drops the timer if the window is
            // destroyed first.
            if (std::exchange(janela->FecharAoTerminar, false))
                QTimer::singleShot(0, janela, [j = janela] { j->Fechar(); });
        }
    } espera(this);
    RelatorioEmExecucao = Relatorio;
    FecharAoTerminar = false;
    try {
        orvex::forms::RunAside(
            Consultas, [Relatorio] { return Relatorio->CancelRequested(); },
            [Relatorio] {
                // Empty when no connection supplied one; the cancel is then just the report's
                // flag.
                if (Relatorio->Interrupt)
                    Relatorio->Interrupt();
            });
    } catch (...) {
        // A statement stopped by a cancel raised its own error: nothing to say.
        if (Relatorio->CancelRequested())
            Abort();
        throw;
    }
    // A cancel can also arrive without making a statement fail, for instance as the last one
    // finishes; the output must not follow then either.
    if (Relatorio->CancelRequested())
        Abort();
}

void TF_Print_Form5::VisualizaProtegido(QObject* Sender) { Protegido(EventoVisualizaFilho, Sender); }

void TF_Print_Form5::ImprimeProtegido(QObject* Sender) { Protegido(EventoImprimeFilho, Sender); }

void TF_Print_Form5::Protegido(const TNotifyEvent& Filho, QObject* Sender)
{
    // The focused field's exit handling runs now; when it raises, the
    // action stops here.
    SetActiveControl(nullptr);
    // Both buttons share the flag: printing while a view action is still running ends here. The
    // check stands before Reset is built, so the refused click does not clear the flag of the
    // action in progress.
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
            // Runs when Execute returns or raises, so the preview window lives no longer than this
            // call; the QPointer skips it if it has already been freed.
            if (preview)
                preview->Free();
        }
    } release{F_Preview};
    // The rows the window reads for the report are what it exports.
    if (MainTable)
        F_Preview->OnExportar = [this, Report] { exportar_relatorio(MainTable, Report, QuantidadeColunas); };
    F_Preview->Execute(Report);
}
