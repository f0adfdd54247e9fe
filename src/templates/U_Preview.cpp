/*
 * Shows a report in a modal window, with paging, zoom, text search, copying, printing and export
 * around the viewer ppViewer1. Execute hands over the report and shows the window; the focus
 * arriving in NumEdit1 starts the generation, and the viewer's callbacks then refresh buttons,
 * progress bar and status line through MostraProgresso and MostraOcorrencias. Printing and
 * exporting ask first when the generation was stopped, and such an export makes the report whole
 * before it calls OnExportar. OnExportar has to be set before Execute, which reads it to show or
 * hide the export controls.
 */
#include "templates/U_Preview.h"

#include "controls/NumEditKind.h"
#include "data/U_Datamodule_Library.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/Dispatch.h"
#include "platform/report/Report.h"
#include "platform/report/ViewerKind.h"

#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <utility>

using namespace orvex::forms;
using orvex::controls::TNumEdit;
using orvex::lang::TLangTexts;
using orvex::report::Viewer;
using orvex::report::ZoomSetting;

TF_Preview* F_Preview = nullptr;

void TF_Preview::Declare(TFormDeclaration& D)
{
    TForm::Declare(D);
    D.Resource(QStringLiteral("TF_Preview"));
    ORVEX_HANDLER(D, NumEdit1Enter);
    ORVEX_HANDLER(D, NumEdit1Exit);
    ORVEX_HANDLER(D, NumEdit1KeyDown);
    ORVEX_HANDLER(D, ppViewer1PageChange);
    ORVEX_HANDLER(D, ppViewer1StatusChange);
    ORVEX_HANDLER(D, AdrockComboBox1Change);
    ORVEX_HANDLER(D, SpeedButton3Click);
    ORVEX_HANDLER(D, SpeedButton4Click);
    ORVEX_HANDLER(D, SpeedButton5Click);
    ORVEX_HANDLER(D, SpeedButton6Click);
    ORVEX_HANDLER(D, B_ImprimeClick);
    ORVEX_HANDLER(D, B_ExportarClick);
    ORVEX_HANDLER(D, B_CancelarClick);
    ORVEX_HANDLER(D, Exportar1Click);
    ORVEX_HANDLER(D, B_SairClick);
    ORVEX_HANDLER(D, Imprime1Click);
    ORVEX_HANDLER(D, Irparapgina1Click);
    ORVEX_HANDLER(D, Zoom1Click);
    ORVEX_HANDLER(D, Sair1Click);
    ORVEX_HANDLER(D, B_LocalizaClick);
    ORVEX_HANDLER(D, B_MapaClick);
    ORVEX_HANDLER(D, E_LocalizaChange);
    ORVEX_HANDLER(D, CB_MaiusculasClick);
    ORVEX_HANDLER(D, B_AnteriorClick);
    ORVEX_HANDLER(D, B_ProximaClick);
    ORVEX_HANDLER(D, B_FechaLocalizaClick);
    ORVEX_HANDLER(D, Localizar1Click);
    ORVEX_HANDLER(D, Proxima1Click);
    ORVEX_HANDLER(D, Anterior1Click);
    ORVEX_HANDLER(D, Copiar1Click);
    // The members are filled from the resource by these entries; a control used in the code below
    // without its entry would not be set.
    ORVEX_MEMBER(D, ppViewer1);
    ORVEX_MEMBER(D, Panel1);
    ORVEX_MEMBER(D, L_Status);
    ORVEX_MEMBER(D, ToolBar1);
    ORVEX_MEMBER(D, B_Sair);
    ORVEX_MEMBER(D, B_Imprime);
    ORVEX_MEMBER(D, B_Exportar);
    ORVEX_MEMBER(D, B_Cancelar);
    ORVEX_MEMBER(D, PB_Geracao);
    ORVEX_MEMBER(D, Panel4);
    ORVEX_MEMBER(D, Panel2);
    ORVEX_MEMBER(D, Label2);
    ORVEX_MEMBER(D, SpeedButton3);
    ORVEX_MEMBER(D, SpeedButton4);
    ORVEX_MEMBER(D, NumEdit1);
    ORVEX_MEMBER(D, SpeedButton5);
    ORVEX_MEMBER(D, SpeedButton6);
    ORVEX_MEMBER(D, Panel3);
    ORVEX_MEMBER(D, Label3);
    ORVEX_MEMBER(D, AdrockComboBox1);
    ORVEX_MEMBER(D, PopupMenu1);
    ORVEX_MEMBER(D, Imprime1);
    ORVEX_MEMBER(D, Exportar1);
    ORVEX_MEMBER(D, Irparapgina1);
    ORVEX_MEMBER(D, Zoom1);
    ORVEX_MEMBER(D, Sair1);
    ORVEX_MEMBER(D, B_Localiza);
    ORVEX_MEMBER(D, B_Mapa);
    ORVEX_MEMBER(D, P_Localiza);
    ORVEX_MEMBER(D, L_Localiza);
    ORVEX_MEMBER(D, E_Localiza);
    ORVEX_MEMBER(D, B_Anterior);
    ORVEX_MEMBER(D, B_Proxima);
    ORVEX_MEMBER(D, CB_Maiusculas);
    ORVEX_MEMBER(D, L_Ocorrencias);
    ORVEX_MEMBER(D, B_FechaLocaliza);
    ORVEX_MEMBER(D, Localizar1);
    ORVEX_MEMBER(D, Proxima1);
    ORVEX_MEMBER(D, Anterior1);
    ORVEX_MEMBER(D, Copiar1);
    ORVEX_MEMBER(D, PopupMenu2);
}

void TF_Preview::FormCreate(QObject* Sender)
{
    TForm::FormCreate(Sender);
    // These three callbacks are bound in code and need the controls, so they are set after the
    // base class has run its own FormCreate.
    ppViewer1->OnSearchChange = [this](QObject*) { MostraOcorrencias(); };
    ppViewer1->OnSelectionChange = [this](QObject*) { Copiar1->setEnabled(ppViewer1->HasSelection()); };
    ppViewer1->OnProgress = [this](QObject*) { MostraProgresso(); };
    // The viewer reports changes of the selection only, so the state before the first one is set
    // by hand.
    Copiar1->setEnabled(false);
    Traducoes();
    MostraOcorrencias();
}

void TF_Preview::Traducoes()
{
    // Each set of texts is in the order Portuguese, Spanish, English, the order that Idioma()
    // indexes. A text added here must keep it.
    auto& t = siLang_F_Preview;
    t.AddCaption(B_Localiza, {QStringLiteral("Localizar"), QStringLiteral("Buscar"), QStringLiteral("Find")});
    t.AddHint(B_Localiza,
              {QStringLiteral("Localizar um texto no relatório (Ctrl+F)"),
               QStringLiteral("Buscar un texto en el informe (Ctrl+F)"),
               QStringLiteral("Find a text in the report (Ctrl+F)")});
    t.AddCaption(B_Exportar, {QStringLiteral("Exportar"), QStringLiteral("Exportar"), QStringLiteral("Export")});
    t.AddHint(B_Exportar,
              {QStringLiteral("Exportar o relatório (Ctrl+E)"), QStringLiteral("Exportar el informe (Ctrl+E)"),
               QStringLiteral("Export the report (Ctrl+E)")});
    t.AddCaption(B_Cancelar, {QStringLiteral("Cancelar"), QStringLiteral("Cancelar"), QStringLiteral("Cancel")});
    t.AddHint(B_Cancelar,
              {QStringLiteral("Parar a geração do relatório (Esc)"),
               QStringLiteral("Detener la generación del informe (Esc)"),
               QStringLiteral("Stop generating the report (Esc)")});
    t.AddCaption(B_Mapa, {QStringLiteral("Mapa"), QStringLiteral("Mapa"), QStringLiteral("Map")});
    t.AddHint(B_Mapa,
              {QStringLiteral("Mapa do Relatório"), QStringLiteral("Mapa del informe"), QStringLiteral("Report map")});
    t.Add([this](const QString& s) { ppViewer1->SetMapCaption(s); },
          {QStringLiteral("Mapa do Relatório"), QStringLiteral("Mapa del informe"), QStringLiteral("Report map")});
    t.AddCaption(L_Localiza, {QStringLiteral("Localizar:"), QStringLiteral("Buscar:"), QStringLiteral("Find:")});
    t.AddHint(B_Anterior,
              {QStringLiteral("Ocorrência anterior (Shift+F3)"), QStringLiteral("Coincidencia anterior (Shift+F3)"),
               QStringLiteral("Previous match (Shift+F3)")});
    t.AddHint(B_Proxima,
              {QStringLiteral("Próxima ocorrência (F3)"), QStringLiteral("Siguiente coincidencia (F3)"),
               QStringLiteral("Next match (F3)")});
    t.AddCaption(CB_Maiusculas,
                 {QStringLiteral("Diferenciar maiúsculas"), QStringLiteral("Distinguir mayúsculas"),
                  QStringLiteral("Match case")});
    t.AddHint(B_FechaLocaliza,
              {QStringLiteral("Fechar a busca (Esc)"), QStringLiteral("Cerrar la búsqueda (Esc)"),
               QStringLiteral("Close the search (Esc)")});
    const struct {
        TMenuItem* item;
        TLangTexts texts;
    } itens[] = {
        {Exportar1, {QStringLiteral("Exportar"), QStringLiteral("Exportar"), QStringLiteral("Export")}},
        {Localizar1, {QStringLiteral("Localizar"), QStringLiteral("Buscar"), QStringLiteral("Find")}},
        {Proxima1,
         {QStringLiteral("Próxima ocorrência"), QStringLiteral("Siguiente coincidencia"),
          QStringLiteral("Next match")}},
        {Anterior1,
         {QStringLiteral("Ocorrência anterior"), QStringLiteral("Coincidencia anterior"),
          QStringLiteral("Previous match")}},
        {Copiar1, {QStringLiteral("Copiar"), QStringLiteral("Copiar"), QStringLiteral("Copy")}},
    };
    for (const auto& i : itens) {
        // The pointer is copied to a local so that the callback holds it by value; the table is
        // gone when this method returns, while the callback stays registered.
        TMenuItem* item = i.item;
        t.Add([item](const QString& s) { item->SetCaption(s); }, i.texts);
    }
    // This callback ignores the text it gets. It is registered so that the captions put together
    // at run time, with their counts and states, are built again when the language changes.
    t.Add(
        [this](const QString&) {
            MostraOcorrencias();
            MostraProgresso();
        },
        {QString(), QString(), QString()});
    // The dispatcher comes last, when the texts are all registered. Without a data module the
    // window works with no dispatcher.
    t.SetDispatcher(DataModule_Library ? &DataModule_Library->siLangDispatcher_Main : nullptr);
}

// Turns the language number 1 to 3 into an index 0 to 2 for the text tables. Numbers outside are
// pulled to the nearest end: 0 gives index 0, and 7 gives index 2, so indexing never leaves a
// table.
std::size_t TF_Preview::Idioma() { return std::size_t(std::clamp(siLang_F_Preview.Language(), 1, 3) - 1); }

void TF_Preview::MostraProgresso()
{
    // Everything below follows from this one state, so the method can be called at any moment, by
    // the viewer's progress or by a change of language, and sets the controls right for both
    // cases.
    const bool gerando = ppViewer1->Generating();
    B_Cancelar->setVisible(gerando);
    PB_Geracao->setVisible(gerando);
    // Printing and exporting want the whole report.
    for (QWidget* w : {static_cast<QWidget*>(B_Imprime), static_cast<QWidget*>(B_Exportar)})
        w->setEnabled(!gerando);
    Imprime1->setEnabled(!gerando);
    Exportar1->setEnabled(!gerando);
    if (gerando) {
        static const TLangTexts linhas{QStringLiteral("%v de %m linhas"), QStringLiteral("%v de %m filas"),
                                       QStringLiteral("%v of %m rows")};
        const orvex::report::Viewer::Progress p = ppViewer1->GenerationProgress();
        // Counted progress needs a known total and no statement running. The bar itself puts its
        // value and maximum in place of %v and %m: 250 rows of 1000 read "250 de 1000 linhas".
        if (p.RowsTotal > 0 && !p.Statement) {
            PB_Geracao->setRange(0, p.RowsTotal);
            // A progress bar ignores a value beyond its maximum, so a row count that runs past the
            // total is held at the total.
            PB_Geracao->setValue(std::min(p.Rows, p.RowsTotal));
            PB_Geracao->setFormat(linhas[Idioma()]);
        } else {
            PB_Geracao->setRange(0, 0); // a statement runs, or the rows are not counted
        }
    }
    // The status line also tells how the run goes, so it is rebuilt with each progress report.
    ppViewer1StatusChange(ppViewer1);
    // The report made whole for an export: the export follows, once the
    // run's own callback has returned. A run stopped again exports nothing.
    if (!gerando && std::exchange(ExportarAoCompletar, false)) {
        const orvex::report::Document* doc = ppViewer1->document();
        if (doc && doc->Complete)
            QTimer::singleShot(0, this, [this] {
                // The timer is tied to this window, so nothing is called if the window is
                // destroyed first. The conditions are tested again because another run may have
                // begun in the meantime.
                orvex::forms::Dispatch(this, [this] {
                    if (OnExportar && !ppViewer1->Generating())
                        OnExportar();
                });
            });
    }
}

bool TF_Preview::ConfirmaIncompleto(const TLangTexts& Texto)
{
    const orvex::report::Document* doc = ppViewer1->document();
    // With no document or a complete one there is nothing to ask, and the caller goes on.
    if (!doc || doc->Complete)
        return true;
    // The %1 in the question becomes the number of pages that were made.
    return AskYesNo(Texto[Idioma()].arg(doc->pageCount()));
}

void TF_Preview::MostraOcorrencias()
{
    const int total = ppViewer1->SearchHitCount();
    // A query of blanks alone counts as no search, which clears the label instead of saying that
    // nothing was found.
    const bool buscando = !ppViewer1->SearchResult().query().trimmed().isEmpty();
    Proxima1->setEnabled(total > 0);
    Anterior1->setEnabled(total > 0);
    static const TLangTexts nenhuma{QStringLiteral("Nenhuma ocorrência"), QStringLiteral("Ninguna coincidencia"),
                                    QStringLiteral("No matches")};
    static const TLangTexts contagem{QStringLiteral("%1 de %2 ocorrências"), QStringLiteral("%1 de %2 coincidencias"),
                                     QStringLiteral("%1 of %2 matches")};
    // Hits that came with later pages are counted; none is shown yet.
    static const TLangTexts uma{QStringLiteral("1 ocorrência"), QStringLiteral("1 coincidencia"),
                                QStringLiteral("1 match")};
    static const TLangTexts varias{QStringLiteral("%1 ocorrências"), QStringLiteral("%1 coincidencias"),
                                   QStringLiteral("%1 matches")};
    const std::size_t idioma = Idioma();
    // A plus sign marks a search that stopped at its limit. With the third hit shown out of 57 in
    // a limited search, the label reads "3 de 57+ ocorrências", since the current hit counts from
    // 0.
    const QString quantas =
        QString::number(total) + (ppViewer1->SearchResult().limited() ? QStringLiteral("+") : QString());
    if (!buscando)
        L_Ocorrencias->SetCaption(QString());
    else if (total == 0)
        L_Ocorrencias->SetCaption(nenhuma[idioma]);
    else if (ppViewer1->CurrentSearchHit() < 0)
        L_Ocorrencias->SetCaption(total == 1 ? uma[idioma] : varias[idioma].arg(quantas));
    else
        L_Ocorrencias->SetCaption(contagem[idioma].arg(ppViewer1->CurrentSearchHit() + 1).arg(quantas));
}

TF_Preview::~TF_Preview()
{
    // The global is cleared only when it still points here, so destroying one preview does not
    // lose another that has taken its place.
    if (F_Preview == this)
        F_Preview = nullptr;
}

// Prepares the window and returns when it is closed. No page is made at this point: ShowModal
// leads to FormShow, which puts the focus in NumEdit1, and NumEdit1Enter starts the generation.
void TF_Preview::Execute(orvex::report::Report* Report)
{
    B_Exportar->setVisible(bool(OnExportar));
    Exportar1->setVisible(bool(OnExportar));
    ppViewer1->SetReport(Report);
    ShowModal();
}

void TF_Preview::FormShow(QObject* Sender)
{
    TForm::FormShow(Sender);
    // Has to come before the focus is set below, as NumEdit1Enter tests it. Left true from an
    // earlier showing, it would keep the report from being generated.
    Executed = false;
    AdrockComboBox1->SetItemIndex(0); // the viewer already starts in page width
    SetActiveControl(NumEdit1);
}

void TF_Preview::NumEdit1Enter(QObject*)
{
    // The field gets the focus again after a zoom change or a closed search; the report must not
    // be generated anew each time.
    if (Executed)
        return;
    ppViewer1->GenerateReport();
    // Set after the call, so when GenerateReport throws the flag stays false and the next entry
    // into the field tries again.
    Executed = true;
}

void TF_Preview::NumEdit1Exit(QObject*)
{
    // Takes the number typed to the viewer, on leaving the field or on Enter. A 999 typed in a
    // report of 12 pages is replaced below by the page really shown.
    ppViewer1->GotoPage(int(std::lround(double(NumEdit1->Value()))));
    // The viewer keeps to its pages: the field shows the page shown, also
    // when the viewer stayed where it was.
    NumEdit1->SetValue(ppViewer1->AbsolutePageNo());
}

// The page field has the focus while the user reads, so its keys scroll and turn the pages.
void TF_Preview::NumEdit1KeyDown(QObject* Sender, int& Key, Qt::KeyboardModifiers Shift)
{
    QScrollBar* v = ppViewer1->VerticalScrollBar();
    QScrollBar* h = ppViewer1->HorizontalScrollBar();
    // An exact comparison: Ctrl together with another modifier does not count as Ctrl here.
    const bool ctrl = Shift == Qt::ControlModifier;
    // The scroll position that shows the end of the page: a page 1500 high in an area of 600 gives
    // 900.
    const int bottom = ppViewer1->VertRange() - ppViewer1->PageAreaHeight();
    switch (Key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter goes to the page typed without the focus leaving the field.
        NumEdit1Exit(Sender);
        break;
    case Qt::Key_Up:
        v->setValue(v->value() - v->singleStep());
        break;
    case Qt::Key_Down:
        v->setValue(v->value() + v->singleStep());
        break;
    case Qt::Key_Left:
        h->setValue(h->value() - h->singleStep());
        break;
    case Qt::Key_Right:
        h->setValue(h->value() + h->singleStep());
        break;
    case Qt::Key_PageUp:
        // At the top of a page the key turns back to the end of the previous one, so that reading
        // goes on without a gap.
        if (v->value() == 0) {
            ppViewer1->PriorPage();
            // Worked out again after the page was turned, because the range may differ on the new
            // page and bottom was taken from the old one.
            v->setValue(ppViewer1->VertRange() - ppViewer1->PageAreaHeight());
        } else {
            // The scroll bar holds the value within its range: from 150 with a step of 20 this
            // stops at 0, and only the next press turns the page.
            v->setValue(v->value() - 10 * v->singleStep());
        }
        break;
    case Qt::Key_PageDown:
        // The page turns only from its very end; the press before it stops there, so the last
        // lines are not skipped.
        if (v->value() == bottom) {
            ppViewer1->NextPage();
            v->setValue(0);
        } else {
            v->setValue(v->value() + 10 * v->singleStep());
        }
        break;
    case Qt::Key_Home:
        // Home and End stay within the page; with Ctrl they go to the first or last page of the
        // report.
        if (ctrl)
            ppViewer1->FirstPage();
        else
            v->setValue(0);
        break;
    case Qt::Key_End:
        if (ctrl)
            ppViewer1->LastPage();
        else
            v->setValue(bottom);
        break;
    default:
        break;
    }
}

// Keeps the field in step however the page was changed, by buttons, keys, or a search hit.
void TF_Preview::ppViewer1PageChange(QObject*) { NumEdit1->SetValue(ppViewer1->AbsolutePageNo()); }

void TF_Preview::ppViewer1StatusChange(QObject*)
{
    // The viewer's "Página N de M", and how the run goes or went.
    static const TLangTexts paginas{QStringLiteral("%1 páginas geradas"), QStringLiteral("%1 páginas generadas"),
                                    QStringLiteral("%1 pages generated")};
    static const TLangTexts consulta{QStringLiteral("executando consulta..."), QStringLiteral("ejecutando consulta..."),
                                     QStringLiteral("running a query...")};
    static const TLangTexts incompleto{QStringLiteral("relatório incompleto (geração interrompida)"),
                                       QStringLiteral("informe incompleto (generación interrumpida)"),
                                       QStringLiteral("report incomplete (generation stopped)")};
    // The parts that apply are joined at the end. On page 2 of 12 with a statement running, the
    // line reads "Página 2 de 12 - executando consulta..."; with no part at all it reads "...".
    QStringList partes;
    if (!ppViewer1->Status().isEmpty())
        partes << ppViewer1->Status();
    const orvex::report::Document* doc = ppViewer1->document();
    if (ppViewer1->Generating()) {
        const orvex::report::Viewer::Progress p = ppViewer1->GenerationProgress();
        // While a statement runs no pages are being made, so the line names the query instead of a
        // page count.
        partes << (p.Statement ? consulta[Idioma()] : paginas[Idioma()].arg(p.Pages));
    } else if (doc && !doc->Complete) {
        partes << incompleto[Idioma()];
    }
    L_Status->SetCaption(partes.isEmpty() ? QStringLiteral("...") : partes.join(QStringLiteral(" - ")));
}

void TF_Preview::AdrockComboBox1Change(QObject*)
{
    const QString item = AdrockComboBox1->Text();
    // The choice is recognised by the Portuguese text of the item, so a text changed in the list
    // has to be changed here too. The remaining items are percentages: "75%" loses its sign and
    // gives 75.
    if (item == QStringLiteral("Largura da Página"))
        ppViewer1->SetZoomSetting(ZoomSetting::PageWidth);
    else if (item == QStringLiteral("Página Inteira"))
        ppViewer1->SetZoomSetting(ZoomSetting::WholePage);
    else if (item == QStringLiteral("Tamanho Normal"))
        ppViewer1->SetZoomPercentage(100);
    else
        ppViewer1->SetZoomPercentage(QString(item).remove(u'%').toInt());
    // The focus goes back to the page field, where the arrow and page keys scroll the report; in
    // the list they would change the zoom.
    SetActiveControl(NumEdit1);
}

void TF_Preview::SpeedButton3Click(QObject*) { ppViewer1->FirstPage(); }
void TF_Preview::SpeedButton4Click(QObject*) { ppViewer1->PriorPage(); }
void TF_Preview::SpeedButton5Click(QObject*) { ppViewer1->NextPage(); }
void TF_Preview::SpeedButton6Click(QObject*) { ppViewer1->LastPage(); }
void TF_Preview::B_ImprimeClick(QObject*)
{
    static const TLangTexts pergunta{
        QStringLiteral("O relatório está incompleto: a geração foi interrompida com %1 páginas. "
                       "Imprimir essas páginas?"),
        QStringLiteral("El informe está incompleto: la generación se interrumpió con %1 páginas. "
                       "¿Imprimir esas páginas?"),
        QStringLiteral("The report is incomplete: generation stopped at %1 pages. Print those pages?")};
    // A report stopped halfway can still be printed, but only the pages made so far and only after
    // the user agrees.
    if (ConfirmaIncompleto(pergunta))
        ppViewer1->Print();
}

// Only asks the viewer to stop. The buttons come back through MostraProgresso once the viewer
// reports that it no longer generates.
void TF_Preview::B_CancelarClick(QObject*) { ppViewer1->CancelGeneration(); }
void TF_Preview::B_SairClick(QObject*) { Close(); }
// Goes through the button, so menu and button share one handler with its tests.
void TF_Preview::Exportar1Click(QObject*) { B_Exportar->Click(); }

void TF_Preview::B_ExportarClick(QObject*)
{
    static const TLangTexts pergunta{
        QStringLiteral("O relatório está incompleto: a geração foi interrompida com %1 páginas. "
                       "A exportação gera o relatório inteiro de novo. Continuar?"),
        QStringLiteral("El informe está incompleto: la generación se interrumpió con %1 páginas. "
                       "La exportación genera todo el informe de nuevo. ¿Continuar?"),
        QStringLiteral("The report is incomplete: generation stopped at %1 pages. "
                       "The export makes the whole report again. Go on?")};
    // The question is the last test, so the user is not asked about an export that could not start
    // anyway.
    if (!OnExportar || ppViewer1->Generating() || !ConfirmaIncompleto(pergunta))
        return;
    // The run that stopped asked the report to cancel; the export runs anew.
    if (orvex::report::Report* relatorio = ppViewer1->GetReport())
        relatorio->ResetCancel();
    const orvex::report::Document* doc = ppViewer1->document();
    // Reaching this point with an incomplete document means that the user agreed to have it
    // generated again.
    if (doc && !doc->Complete) {
        // Made whole here first, its statements where "Cancelar" stops them.
        ExportarAoCompletar = true;
        try {
            ppViewer1->GenerateReport();
        } catch (...) {
            // A run that failed to start must not leave the request behind, or the next run to
            // complete would be followed by an export nobody asked for.
            ExportarAoCompletar = false;
            throw;
        }
        return;
    }
    // Reached with a complete document, or with none, and then the export goes ahead at once.
    OnExportar();
}
void TF_Preview::Imprime1Click(QObject*) { B_Imprime->Click(); }
void TF_Preview::Irparapgina1Click(QObject*) { SetActiveControl(NumEdit1); }
void TF_Preview::Zoom1Click(QObject*) { SetActiveControl(AdrockComboBox1); }
void TF_Preview::Sair1Click(QObject*)
{
    // Esc stops a run first; once the pages are there it closes.
    if (ppViewer1->Generating())
        B_Cancelar->Click();
    else
        B_Sair->Click();
}

void TF_Preview::B_LocalizaClick(QObject*)
{
    // The panel is shown first because a hidden field cannot take the focus. Selecting the old
    // text lets the user type over it.
    P_Localiza->setVisible(true);
    SetActiveControl(E_Localiza);
    E_Localiza->selectAll();
}

void TF_Preview::B_MapaClick(QObject*) { ppViewer1->SetMapVisible(!ppViewer1->MapVisible()); }

void TF_Preview::E_LocalizaChange(QObject*)
{
    // Runs on each change of the text, so the hits follow the typing.
    ppViewer1->Search(E_Localiza->Text(), CB_Maiusculas->Checked());
    // The first hit from the page shown on.
    const auto& hits = ppViewer1->SearchResult().hits();
    const auto from = std::find_if(hits.begin(), hits.end(), [this](const orvex::report::SearchHit& h) {
        // A hit counts its page from 0, the viewer from 1. With page 5 shown, a hit with Page 4 is
        // taken and one with Page 3 is passed over.
        return h.Page + 1 >= ppViewer1->AbsolutePageNo();
    });
    // When no hit lies on the page shown or after it, the search wraps to the first hit of the
    // report.
    if (!hits.empty())
        ppViewer1->ShowSearchHit(from == hits.end() ? 0 : int(from - hits.begin()));
}

// The same text is searched again under the new setting, which also picks the hit to show afresh.
void TF_Preview::CB_MaiusculasClick(QObject* Sender) { E_LocalizaChange(Sender); }
void TF_Preview::B_AnteriorClick(QObject*) { ppViewer1->PriorSearchHit(); }
void TF_Preview::B_ProximaClick(QObject*) { ppViewer1->NextSearchHit(); }

void TF_Preview::B_FechaLocalizaClick(QObject*)
{
    // Searching for nothing drops the hits; hiding the panel alone would leave them in the viewer
    // and keep F3 stepping through them.
    ppViewer1->Search(QString(), CB_Maiusculas->Checked());
    P_Localiza->setVisible(false);
    // Hands the keys back to the page field, so scrolling works again at once.
    SetActiveControl(NumEdit1);
}

void TF_Preview::Localizar1Click(QObject*) { B_Localiza->Click(); }
void TF_Preview::Proxima1Click(QObject*) { B_Proxima->Click(); }
void TF_Preview::Anterior1Click(QObject*) { B_Anterior->Click(); }
// The item is enabled only while the viewer has a selection, as set up in FormCreate, so no test
// is needed here.
void TF_Preview::Copiar1Click(QObject*) { ppViewer1->CopySelection(); }
