/*
 * Collects the company, teams, agent and invoicing period for the commission report, checks them,
 * and previews or prints the result. AbrirRelatorio is the common path: it validates the editors,
 * writes the teams to the scratch table, fills the header texts and opens the queries held by
 * Relatorio. The scratch rows have to be written before a query that filters by team runs, and the
 * agent search depends on them too. From the preview, activating a line leads to
 * MostrarDocumentos, which opens the documents behind it with the parameters of the last run.
 */
#include "reports/U_RComissoesFaturamentoLiquidacao.h"

#include "controls/NumEditKind.h"
#include "data/Clock.h"
#include "data/U_Datamodule_Library.h"
#include "data/U_Funcoes.h"
#include "lookup/C_PesquisaGlobal5.h"
#include "platform/db/DateTime.h"
#include "platform/forms/Abort.h"
#include "platform/forms/Application.h"
#include "platform/forms/Cursor.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/Dispatch.h"
#include "platform/forms/FormStatement.h"
#include "platform/grid/DateEdit.h"
#include "platform/grid/DateEditKind.h"
#include "reports/U_DocumentosComissoes.h"

#include <QDir>
#include <QPointer>
#include <QStandardPaths>

#include <cmath>

using orvex::forms::Abort;
using orvex::forms::ShowInformation;

TF_RComissoesFaturamentoLiquidacao* F_RComissoesFaturamentoLiquidacao = nullptr;

namespace {

// The key of the window's rows in ORVEX.CLAUSULA_IN.
constexpr int ChaveEquipes = 10;

// Midnight of the date, so the report receives a day count without a time fraction.
double DiaDe(const QDate& data) { return orvex::db::DateTimeFromQDateTime(QDateTime(data, QTime(0, 0))); }

// The floor drops the time of day: 45000.75 becomes 45000 and gives the same date.
QDate DataDe(double dia) { return orvex::db::QDateTimeFromDateTime(std::floor(dia)).date(); }

// A statement of this window (src/resources/forms/<window>/<Name>.sql).
QStringList Instrucao(const QString& Nome)
{
    return orvex::forms::FormStatement(QStringLiteral("TF_RComissoesFaturamentoLiquidacao"), Nome);
}

} // namespace

TF_RComissoesFaturamentoLiquidacao::TF_RComissoesFaturamentoLiquidacao(QObject* Owner)
    : TF_Print_Form5(Owner)
    , Q_Empresa(QString::fromLatin1(DataBaseAlias))
{
    setObjectName(QStringLiteral("F_RComissoesFaturamentoLiquidacao"));
    Q_Empresa.SQL().Add(QStringLiteral("select emp.codigo_empresa,"));
    // The list shows the code before the name; to_char keeps a blank for the sign, so company 1
    // reads "( 01) " followed by its name. The plain name remains available as nome_empresa.
    Q_Empresa.SQL().Add(
        QStringLiteral("       '('||to_char(emp.codigo_empresa,'09')||') '||emp.razao_social razao_social,"));
    Q_Empresa.SQL().Add(QStringLiteral("       emp.uf,"));
    Q_Empresa.SQL().Add(QStringLiteral("       emp.cidade ||' - ' ||emp.uf cidade,"));
    Q_Empresa.SQL().Add(QStringLiteral("       emp.razao_social nome_empresa,"));
    Q_Empresa.SQL().Add(QStringLiteral("       p.filtro_digitacao_pedido"));
    Q_Empresa.SQL().Add(QStringLiteral("  from ORVEX_FIS.EMPRESA emp,"));
    Q_Empresa.SQL().Add(QStringLiteral("       ORVEX_VEN.PARAMETROS p"));
    Q_Empresa.SQL().Add(QStringLiteral(" where p.codigo_empresa = emp.codigo_empresa"));
    // Limits the list to companies the permission function grants to the user; FormShow relies on
    // this to leave the session's company unselected when it is not among them.
    Q_Empresa.SQL().Add(QStringLiteral("   and orvex.permissao_empresa(emp.codigo_empresa) = 1"));
    // The name here resolves to the select alias, not the table column, so the order follows the
    // text with the code in front.
    Q_Empresa.SQL().Add(QStringLiteral(" order by razao_social"));

    // A borrowed pointer: Relatorio owns the report through its unique_ptr, so this one must not
    // be deleted.
    ppRelatorio = Relatorio.ppRelatorio.get();
    ppRelatorio->DefaultFileName = QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
                                       .filePath(QStringLiteral("Report.pdf"));
}

TF_RComissoesFaturamentoLiquidacao::~TF_RComissoesFaturamentoLiquidacao()
{
    // The global is cleared only when it points to this window, so destroying one instance does
    // not lose another.
    if (F_RComissoesFaturamentoLiquidacao == this)
        F_RComissoesFaturamentoLiquidacao = nullptr;
}

void TF_RComissoesFaturamentoLiquidacao::Declare(orvex::forms::TFormDeclaration& D)
{
    TF_Print_Form5::Declare(D);
    D.Resource(QStringLiteral("TF_RComissoesFaturamentoLiquidacao"));
    ORVEX_HANDLER(D, mmEquipeKeyDown);
    ORVEX_HANDLER(D, edtRepKeyDown);
    ORVEX_HANDLER(D, SpeedButton1Click);
    ORVEX_HANDLER(D, B_AgenteClick);
    ORVEX_HANDLER(D, mmEquipeExit);
    ORVEX_HANDLER(D, edtRepExit);
    ORVEX_HANDLER(D, edtDataFatExit);
    ORVEX_MEMBER(D, Label9);
    ORVEX_MEMBER(D, cmbEmpresa);
    ORVEX_MEMBER(D, Label7);
    ORVEX_MEMBER(D, mmEquipe);
    ORVEX_MEMBER(D, SpeedButton1);
    ORVEX_MEMBER(D, lnlEquipeVenda);
    ORVEX_MEMBER(D, Label2);
    ORVEX_MEMBER(D, edtRep);
    ORVEX_MEMBER(D, B_Agente);
    ORVEX_MEMBER(D, lblRep);
    ORVEX_MEMBER(D, Label5);
    ORVEX_MEMBER(D, edtDataFatIni);
    ORVEX_MEMBER(D, edtDataFatFim);
}

void TF_RComissoesFaturamentoLiquidacao::Exibir(bool Modal)
{
    const double servidor = DataServidor();
    const double local = orvex::data::LocalNow();

    // A window shown without Modal outlives this call, so it returns before the guard that frees
    // it is set up.
    if (!Modal) {
        Show();
        return;
    }

    // Freed on every path once shown or refused, also when showing fails.
    struct Liberar {
        // If the window is destroyed while it is shown, the QPointer becomes null and Free is not
        // called on a dead object.
        QPointer<TF_RComissoesFaturamentoLiquidacao> janela;
        ~Liberar()
        {
            if (janela)
                janela->Free();
        }
    } liberar{this};

    // A refused window is never shown, but the guard above still frees it when the function ends.
    if (orvex::data::ClocksTooFarApart(servidor, local))
        orvex::forms::ShowWarning(QStringLiteral("Data/hora do servidor é muito diferente do computador local."));
    else
        ShowModal();
}

double TF_RComissoesFaturamentoLiquidacao::CodigoEmpresa() const
{
    // No selection gives 0, which AbrirRelatorio treats as a missing company.
    return cmbEmpresa->currentIndex() < 0 ? 0.0 : cmbEmpresa->currentData().toDouble();
}

// Blanks and empty lines alone count as no team. The caption, the agent search, the scratch rows
// and the filter flag all go by this test, so they agree with one another.
bool TF_RComissoesFaturamentoLiquidacao::EquipesInformadas() const { return !mmEquipe->Text().trimmed().isEmpty(); }

void TF_RComissoesFaturamentoLiquidacao::FormCreate(QObject* Sender)
{
    TF_Print_Form5::FormCreate(Sender);
    // The teams memo always shows its vertical scroll bar.
    mmEquipe->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The preview exports the detail rows as the spreadsheet export does.
    MainTable = &Relatorio.Q_Relatorio;
    // A double click on a line, subtotal or total of the preview opens the
    // documents behind it.
    Relatorio.ppRelatorio->OnRegionActivate = [this](const QString& Chave) {
        orvex::forms::Dispatch(this, [&] { MostrarDocumentos(Chave); });
    };
}

void TF_RComissoesFaturamentoLiquidacao::MostrarDocumentos(const QString& Chave)
{
    // A key holds level, team, agent, rate and price table: "3|12|45|2.5|7" is the single line of
    // team 12, agent 45, rate 2.5 and table 7. Text that does not parse this way is ignored.
    const std::optional<orvex::reports::LinhaComissoes> linha = orvex::reports::LinhaComissoes::DaChave(Chave);
    if (!linha)
        return;
    auto* documentos = orvex::forms::Application().CreateForm<TF_DocumentosComissoes>(this);
    // Frees the documents window when it closes, and also when opening its queries throws.
    struct Liberar {
        TF_DocumentosComissoes* form;
        ~Liberar() { form->Free(); }
    } liberar{documentos};
    // Takes the parameters of the last opening, not the editors, whose contents may have changed
    // since the report ran.
    documentos->Abrir(Relatorio.Parametros(), *linha);
    documentos->ShowModal();
}

void TF_RComissoesFaturamentoLiquidacao::FormShow(QObject* Sender)
{
    TF_Print_Form5::FormShow(Sender);

    const orvex::forms::TWaitCursor ampulheta;
    // Closing first makes each showing of the window read the company list anew.
    Q_Empresa.Close();
    Q_Empresa.Open();
    cmbEmpresa->clear();
    // The code is stored with each item as a double; the search for the session's company below
    // uses the same type, and CodigoEmpresa reads it back.
    for (Q_Empresa.First(); !Q_Empresa.Eof(); Q_Empresa.Next())
        cmbEmpresa->addItem(Q_Empresa.FieldByName(QStringLiteral("razao_social")).AsString(),
                            Q_Empresa.FieldByName(QStringLiteral("codigo_empresa")).AsFloat());
    // The session's company. When the user may not see it the list shows
    // none, and the report asks for one instead of running for another.
    cmbEmpresa->SetItemIndex(cmbEmpresa->findData(double(EmpresaPadrao().toInt())));

    // Agent 0, all agents: the field shows nothing.
    edtRep->clear();
    // The period starts as the server's current day at both ends, whatever the local clock says.
    edtDataFatIni->SetDate(DataDe(DataServidor()));
    edtDataFatFim->SetDate(DataDe(DataServidor()));
}

void TF_RComissoesFaturamentoLiquidacao::mmEquipeKeyDown(QObject*, int& Key, Qt::KeyboardModifiers)
{
    if (Key == Qt::Key_F3)
        SpeedButton1->Click();
}

void TF_RComissoesFaturamentoLiquidacao::edtRepKeyDown(QObject*, int& Key, Qt::KeyboardModifiers)
{
    if (Key == Qt::Key_F3)
        B_Agente->Click();
}

void TF_RComissoesFaturamentoLiquidacao::SpeedButton1Click(QObject* Sender)
{
    mmEquipe->setFocus();
    const orvex::db::Value equipe = F_PesquisaGlobal5->Open(Instrucao(QStringLiteral("PesquisaEquipes")).join(u'\n'), 1,
                                                            2, 2, pgWordSearch, QString());
    // A clear value means nothing was chosen, and the memo keeps its text.
    if (equipe.isClear())
        return;
    // Each chosen team goes on a line of its own, so repeated searches build up a list that
    // CarregarEquipes later splits by line.
    mmEquipe->appendPlainText(equipe.toString());
    mmEquipe->setFocus();
    // The focus stays in the memo, so no exit event comes; the call refreshes the caption straight
    // away.
    mmEquipeExit(Sender);
}

void TF_RComissoesFaturamentoLiquidacao::B_AgenteClick(QObject* Sender)
{
    // Has to run before the search, because the condition added below reads the teams from the
    // scratch table and would otherwise see those of an earlier call.
    CarregarEquipes();
    QStringList sql = Instrucao(QStringLiteral("PesquisaAgentes"));
    // Left out when no team is given: the scratch table then has no rows under the key, and the
    // condition would match no agent.
    if (EquipesInformadas())
        sql << QStringLiteral(
            "   AND EV.CODIGO_EQUIPE_VENDA in (select c.caracter from orvex.clausula_in c where c.chave = 10) ");
    const orvex::db::Value agente = F_PesquisaGlobal5->Open(sql.join(u'\n'), 1, 2, 3, pgWordSearch, QString());
    if (agente.isClear())
        return;
    edtRep->SetValue(agente.toDouble());
    // Setting the value does not fill in the name; the exit handler looks the agent up and writes
    // it beside the field.
    edtRepExit(Sender);
}

void TF_RComissoesFaturamentoLiquidacao::mmEquipeExit(QObject*)
{
    lnlEquipeVenda->SetCaption(EquipesInformadas() ? QString() : QStringLiteral("<Todas>"));
}

void TF_RComissoesFaturamentoLiquidacao::edtRepExit(QObject*)
{
    // 0 stands for all agents, so there is nothing to look up.
    if (edtRep->Value() == 0) {
        lblRep->SetCaption(QStringLiteral("< Todos >"));
        return;
    }

    const orvex::forms::TWaitCursor ampulheta;
    orvex::db::Query q(QString::fromLatin1(DataBaseAlias));
    for (const QString& linha : Instrucao(QStringLiteral("AgenteInformado")))
        q.SQL().Add(linha);
    // The agent is looked up together with the selected company, so the same code can be accepted
    // for one company and refused for another.
    q.ParamByName(QStringLiteral("codigo_representante")).setAsFloat(double(edtRep->Value()));
    q.ParamByName(QStringLiteral("codigo_empresa")).setAsFloat(CodigoEmpresa());
    q.Open();

    if (!q.Eof()) {
        lblRep->SetCaption(q.FieldByName(QStringLiteral("Descrição")).AsString());
        return;
    }
    // Closed before the warning, so the query does not stay open while the message waits for the
    // user.
    q.Close();
    orvex::forms::ShowWarning(
        QStringLiteral("Representante Inválido! Não Cadastrado no Sistema ou não pertence a esta equipe!"));
    edtRep->setFocus();
    lblRep->SetCaption(QString());
    edtRep->SetValue(0);
}

void TF_RComissoesFaturamentoLiquidacao::edtDataFatExit(QObject* Sender)
{
    // Both date fields can share this handler, since the sender tells which one to check; a sender
    // of another type is ignored.
    if (auto* data = dynamic_cast<orvex::grid::TcxDateEdit*>(Sender))
        RecusarDataInvalida(data);
}

void TF_RComissoesFaturamentoLiquidacao::RecusarDataInvalida(orvex::grid::TcxDateEdit* Data)
{
    // An empty field passes, so the user can leave it blank while moving around; AbrirRelatorio
    // refuses empty dates itself. Only text that is not a date is stopped here.
    if (Data->IsEmpty() || Data->HasDate())
        return;
    ShowInformation(QStringLiteral("Data inválida!"));
    Data->setFocus();
    Abort();
}

void TF_RComissoesFaturamentoLiquidacao::CarregarEquipes()
{
    v_equipes_cabecalho.clear();
    // Removes the teams of the previous run first; otherwise they would still take part in the
    // filter.
    LimparClausulaIn(ChaveEquipes);
    if (!EquipesInformadas()) {
        v_equipes_cabecalho = QStringLiteral("< Todas >");
    } else {
        // One team per line, trimmed, with blank lines skipped: "12", an empty line and " 7 " give
        // two scratch rows and the header text "12, 7".
        for (const QString& linha : mmEquipe->Text().split(u'\n')) {
            const QString equipe = linha.trimmed();
            if (equipe.isEmpty())
                continue;
            InserirClausulaIn(ChaveEquipes, orvex::db::Value::fromString(equipe));
            v_equipes_cabecalho += (v_equipes_cabecalho.isEmpty() ? QString() : QStringLiteral(", ")) + equipe;
        }
    }
    Relatorio.Cabecalho.Equipes = v_equipes_cabecalho;
}

void TF_RComissoesFaturamentoLiquidacao::AbrirRelatorio(bool ComResumo)
{
    // The checks come before any change to the scratch table, the header or the queries. Each
    // failure ends in Abort, which must not return, since the code below counts on valid values.
    if (CodigoEmpresa() == 0) {
        ShowInformation(QStringLiteral("Informe a Empresa!"));
        Abort();
    }
    if (edtDataFatIni->IsEmpty() || edtDataFatFim->IsEmpty()) {
        ShowInformation(QStringLiteral("Informe a Data do Faturamento!"));
        Abort();
    }
    // Empty dates are already refused above, because this check lets them pass; it has to precede
    // the comparison, which needs two real dates.
    RecusarDataInvalida(edtDataFatIni);
    RecusarDataInvalida(edtDataFatFim);
    // Equal dates are accepted and give a period of one day.
    if (edtDataFatFim->Date() < edtDataFatIni->Date()) {
        ShowInformation(QStringLiteral("Data Inicial do Faturamento não pode ser maior que a final!"));
        Abort();
    }

    const orvex::forms::TWaitCursor ampulheta;
    // Comes before the queries open: with the team flag at 1 they take their teams from the rows
    // written here.
    CarregarEquipes();
    // The header prints the filters exactly as the editors show them.
    Relatorio.Cabecalho.Empresa = cmbEmpresa->Text();
    Relatorio.Cabecalho.Agente = edtRep->text() + u' ' + lblRep->Caption();
    Relatorio.Cabecalho.Periodo = edtDataFatIni->Text() + QStringLiteral(" a ") + edtDataFatFim->Text();
    // The editors are read once into this value and the lambda keeps its own copy. The flag is 1
    // only when a team is given, matching what CarregarEquipes has just stored.
    const orvex::reports::ParametrosComissoes parametros{CodigoEmpresa(), double(edtRep->Value()),
                                                         DiaDe(edtDataFatIni->Date()), DiaDe(edtDataFatFim->Date()),
                                                         EquipesInformadas() ? 1 : 0};
    ExecutarConsultas(ppRelatorio, [this, parametros, ComResumo] {
        Relatorio.Abrir(parametros);
        // Without detail rows Abrir has already closed the summary, and opening it here would run
        // its statement for nothing.
        if (ComResumo && Relatorio.TemDados())
            Relatorio.AbrirResumo();
    });
    // Stops before the caller previews or prints an empty report.
    if (!Relatorio.TemDados()) {
        ShowInformation(QStringLiteral("Não Existe Dados para Exibição"));
        Abort();
    }
}

void TF_RComissoesFaturamentoLiquidacao::B_VisualizaClick(QObject* Sender)
{
    TF_Print_Form5::B_VisualizaClick(Sender);
    // Printed at once, both statements run where "Cancelar" stops them.
    AbrirRelatorio(Sender != B_Visualiza);
    // The preview button shows the pages and leaves the summary to be awaited when they reach it;
    // any other sender prints directly, with the summary already open.
    if (Sender == B_Visualiza) {
        ppRelatorio->DeviceType = orvex::report::OutputDevice::Screen;
        ppRelatorio->AllowPrintToFile = true;
        Preview(Sender, ppRelatorio);
        // A preview left before its last page leaves no statement running.
        Relatorio.FecharResumoAoLado();
    } else {
        // No closing call is needed before printing, as the summary has been read; its connection,
        // if it had one of its own, lasts until the next opening or the end of Relatorio.
        ppRelatorio->DeviceType = orvex::report::OutputDevice::Printer;
        ppRelatorio->Print();
    }
}
