/*
 * Offers a modal lookup with an optional active/inactive filter and optional marking of several
 * rows, and returns the chosen keys as strings. The caller fills parametrosPesquisa and calls
 * Open, which binds the statement's columns to a fixed grid view and shows the form; FormShow then
 * runs the first filtered search. Searches rebuild the statement from parametrosPesquisa, so the
 * parameters must survive until the dialog closes. They are reset after the call, and the next
 * caller starts from the defaults.
 */
#include "lookup/C_PesquisaGlobal5Report.h"

#include "data/U_Datamodule_Library.h"
#include "lookup/Pesquisa.h"
#include "platform/forms/Abort.h"
#include "platform/forms/Application.h"
#include "platform/forms/Cursor.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/Resource.h"
#include "platform/grid/GridPack.h"

#include <cmath>
#include <stdexcept>

using namespace orvex;

TF_PesquisaGlobal5Report* F_PesquisaGlobal5Report = nullptr;

namespace {

// A parameter that must hold a whole number.
int NumeroInteiro(const db::Value& v, const char* nome)
{
    const double d = v.toDouble();
    // Rejects 2.5 because truncation changes it, and NaN because it never equals itself. Infinity
    // passes the first test and fails the second, which also keeps the value well inside the range
    // of int for the cast below.
    if (d != std::trunc(d) || std::fabs(d) > 1e9)
        throw std::invalid_argument(std::string("parametrosPesquisa.") + nome + " is not a whole number");
    return int(d);
}

} // namespace

TF_PesquisaGlobal5Report::TF_PesquisaGlobal5Report(QObject* Owner)
    : TForm(Owner)
    , TPesquisaComum(static_cast<TForm&>(*this))
    , Query(QString::fromLatin1(DataBaseAlias))
{
    DataSource1.SetDataSet(&Query);
}

TF_PesquisaGlobal5Report::~TF_PesquisaGlobal5Report()
{
    if (F_PesquisaGlobal5Report == this)
        F_PesquisaGlobal5Report = nullptr;
}

void TF_PesquisaGlobal5Report::Declare(forms::TFormDeclaration& D)
{
    TForm::Declare(D);
    D.Resource(QStringLiteral("TF_PesquisaGlobal5Report"));
    DeclaraComuns(D);
    ORVEX_HANDLER(D, cxGrid1DBTableView1DblClick);
    ORVEX_HANDLER(D, Pesquisar1Click);
    ORVEX_HANDLER(D, B_LocalizaClick);
    ORVEX_HANDLER(D, Localizar1Click);
    ORVEX_HANDLER(D, Word_SearchChange);
    ORVEX_HANDLER(D, Word_SearchKeyDown);
    ORVEX_HANDLER(D, chkAtivosClick);
    ORVEX_HANDLER(D, chkInativosClick);
    ORVEX_HANDLER(D, b_SelecionarTodosClick);
    ORVEX_HANDLER(D, b_DesmarcarTodosClick);
    ORVEX_HANDLER(D, b_InverterSelecaoClick);
    ORVEX_HANDLER(D, FormCloseQuery);
    ORVEX_HANDLER(D, cxGrid1DBTableView1CustomDrawCell);
    ORVEX_MEMBER(D, Localizar1);
    ORVEX_MEMBER(D, ToolBar2);
    ORVEX_MEMBER(D, Panel2);
    ORVEX_MEMBER(D, B_Localiza);
    ORVEX_MEMBER(D, Panel3);
    ORVEX_MEMBER(D, RadioMaiuscula);
    ORVEX_MEMBER(D, RadioMinuscula);
    ORVEX_MEMBER(D, RadioIdentico);
    ORVEX_MEMBER(D, Panel4);
    ORVEX_MEMBER(D, Panel5);
    ORVEX_MEMBER(D, ComboBox1);
    ORVEX_MEMBER(D, ComboBox2);
    ORVEX_MEMBER(D, pnlAtivo);
    ORVEX_MEMBER(D, chkAtivos);
    ORVEX_MEMBER(D, chkInativos);
    ORVEX_MEMBER(D, pnlMultiplasSelecao);
    ORVEX_MEMBER(D, b_SelecionarTodos);
    ORVEX_MEMBER(D, b_DesmarcarTodos);
    ORVEX_MEMBER(D, b_InverterSelecao);
    ORVEX_MEMBER(D, cxGrid1DBTableView1);
}

void TF_PesquisaGlobal5Report::FormCreate(QObject* Sender)
{
    TForm::FormCreate(Sender);
    move(209, 128);
    // Open, the double click and the cell drawing address the view's columns by fixed index, so a
    // view of another size is refused at once.
    if (cxGrid1DBTableView1->ColumnCount() != ViewColumns)
        throw std::logic_error("TF_PesquisaGlobal5Report: the grid view must have eleven columns");
    cxGrid1DBTableView1->SetDataSource(&DataSource1);
    LimpaParametros();
}

void TF_PesquisaGlobal5Report::LimpaParametros()
{
    // Unset parameters therefore mean the first column as result, the second search column and the
    // third operator, with the other members back at their initial values.
    parametrosPesquisa = TParametrosPesquisa{};
    parametrosPesquisa.ResultField = db::Value::fromInt32(1);
    parametrosPesquisa.DefaultField = db::Value::fromInt32(2);
    parametrosPesquisa.DefaultOperator = db::Value::fromInt32(3);
}

void TF_PesquisaGlobal5Report::MontaConsultaBase()
{
    Query.Close();
    lookup::Envolve(Query.SQL(), QStringLiteral("SELECT T.*  FROM ("), parametrosPesquisa.Sql, QStringLiteral(") T "));
    Query.Open();
}

// The caller owns the list. It is null when the dialog is cancelled or something fails before
// acceptance; after OK it exists but can be empty, for example when none of several rows is
// marked. ResultField is checked only after OK, so a bad value there also gives an empty list.
std::unique_ptr<QStringList> TF_PesquisaGlobal5Report::Open()
{
    std::unique_ptr<QStringList> lista;
    try {
        TParametrosPesquisa& p = parametrosPesquisa;
        const bool multipla = p.utilizaMultiplasSelecao;
        cxGrid1DBTableView1->ClearSort(); // a sort by title click lasts for one call
        pnlMultiplasSelecao->setVisible(multipla);
        grdColunSelecionado().SetVisible(multipla);
        // The comparison is on the upper-cased statement, so a caller whose status column is
        // called ATIVO gets the filter in any letter case without naming the field.
        if (p.nomeCampoAtivo.isEmpty() && p.Sql.toUpper().contains(QLatin1String("ATIVO")))
            p.nomeCampoAtivo = QStringLiteral("ATIVO");
        pnlAtivo->setVisible(!p.nomeCampoAtivo.isEmpty());
        if (!p.nomeCampoAtivo.isEmpty())
            grdAtivo().SetFieldName(p.nomeCampoAtivo);

        MontaConsultaBase();
        B_Localiza->setVisible(true);
        Panel1->setVisible(true);
        Pesquisar1->setEnabled(true);

        ComboBox1->clear();
        ComboBox1->addItems(Query.FieldNames());
        int ativo = -1;
        int sel = -1;
        for (int i = 0; i < ComboBox1->count(); ++i) {
            const QString nome = ComboBox1->itemText(i);
            if (nome.toUpper() == p.nomeCampoAtivo)
                ativo = i;
            // View column 0 holds the mark. With multiple selection the statement supplies it as
            // its first column, SEL, so field i goes to column i; otherwise the fields move up by
            // one. That leaves room for 11 fields in the first case and 10 in the second, and one
            // more raises before the dialog shows.
            const int coluna = multipla ? i : i + 1;
            if (coluna >= ViewColumns)
                throw std::out_of_range("the statement has more columns than the lookup's grid takes");
            if (multipla && nome.toUpper() == QLatin1String("SEL"))
                sel = i;
            cxGrid1DBTableView1->Columns(coluna).SetFieldName(nome);
        }
        if (ativo >= 0)
            ComboBox1->removeItem(ativo);
        // Columns bound by this call are shown, the rest up to 9 hidden.
        const int n = ComboBox1->count();
        // For SEL, ID, NOME, ATIVO, n is 3 once ATIVO is removed: columns 1 and 2 are shown and
        // column 3, bound to ATIVO, is hidden. Without SEL, n is 2 for ID, NOME, ATIVO and the
        // same two columns are shown.
        for (int c = 1; c < ViewColumns - 1; ++c)
            cxGrid1DBTableView1->Columns(c).SetVisible(c < (multipla ? n : n + 1));
        if (multipla)
            grdColunSelecionado().SetTitle(QString());
        if (ComboBox1->count() > 3)
            cxGrid1DBTableView1->ApplyBestFit();
        else
            cxGrid1DBTableView1->SetAutoWidth(true);
        // SEL leaves the search list only now because n had to count it. DefaultField therefore
        // counts the columns without SEL and the status field: in the example above, 2 selects
        // NOME.
        if (sel >= 0)
            ComboBox1->removeItem(sel);
        ComboBox1->SetItemIndex(NumeroInteiro(p.DefaultField, "DefaultField") - 1);
        ComboBox2->SetItemIndex(NumeroInteiro(p.DefaultOperator, "DefaultOperator") - 1);
        Tag = 1;

        lookup::FechaAoSair fecha(Query);
        if (ShowModal() == forms::mrOk) {
            lista = std::make_unique<QStringList>();
            const int resultado = NumeroInteiro(p.ResultField, "ResultField");
            Query.First();
            if (multipla) {
                db::Field& marca = Query.FieldByName(QStringLiteral("SEL"));
                // SEL occupies field 0, so the 1-based ResultField is used as it is: 1 reads the
                // first field after SEL. The single-row branch has no SEL and subtracts one.
                db::Field& chave = Query.Fields(resultado);
                QString primeira;
                int linhas = 0;
                for (; !Query.Eof(); Query.Next(), ++linhas) {
                    if (linhas == 0)
                        primeira = chave.AsString();
                    if (marca.AsInteger() == 1)
                        lista->append(chave.AsString());
                }
                // A lone row counts as chosen even when it is not marked, so the user need not
                // tick the only result.
                if (linhas == 1)
                    *lista = QStringList{primeira};
            } else {
                cxGrid1DBTableView1->SetRow(cxGrid1DBTableView1->Row()); // the query on the grid's row
                lista->append(Query.Fields(resultado - 1).AsString());
            }
            LimpaParametros();
        }
    } catch (const forms::EAbort&) {
        LimpaParametros();
    } catch (const std::exception& e) {
        // A failed call returns what it made so far; the user learns why
        // through the application's exception event, the caller gets no
        // exception.
        LimpaParametros();
        forms::Application().HandleException(this, e);
    } catch (...) {
        LimpaParametros();
    }
    return lista;
}

QString TF_PesquisaGlobal5Report::Predicado(const QString& operador, const QString& valor)
{
    return lookup::Predicado(operador, valor);
}

void TF_PesquisaGlobal5Report::cxGrid1DBTableView1DblClick(QObject*)
{
    if (!Query.Active() || Query.IsEmpty())
        return;
    // Open collects marked rows only, so the clicked row is marked before accepting; rows marked
    // earlier are returned with it.
    if (parametrosPesquisa.utilizaMultiplasSelecao)
        cxGrid1DBTableView1->SetCellValue(cxGrid1DBTableView1->Row(), 0, db::Value::fromInt32(1));
    B_OK->Click();
}

void TF_PesquisaGlobal5Report::Pesquisar1Click(QObject*) { B_Localiza->Click(); }

void TF_PesquisaGlobal5Report::B_LocalizaClick(QObject*)
{
    const bool situacao = !pnlAtivo->isHidden();
    if (situacao && !chkAtivos->Checked() && !chkInativos->Checked()) {
        forms::MessageDlg(QStringLiteral("Informe uma das situações, \"Ativo\" ou \"Inativo\" !"),
                          forms::TMsgDlgType::Information, forms::TMsgDlgButtons::Ok);
        return;
    }
    // Starting again from the base statement drops the status condition added by the previous
    // search, which would otherwise contradict a changed check box.
    MontaConsultaBase();
    {
        forms::TWaitCursor wait;
        lookup::ColocaPesquisa(Query.SQL(), *ComboBox1, *ComboBox2, *Word_Search, *RadioMaiuscula, *RadioMinuscula);
        if (situacao) {
            const QString& campo = parametrosPesquisa.nomeCampoAtivo;
            // With both boxes ticked no status condition is added, so rows whose status is Null
            // appear as well; neither = 1 nor = 0 matches them. The conditions begin with AND and
            // so need the statement to have a WHERE clause by this point.
            if (chkAtivos->Checked() && chkInativos->Checked())
                Query.SQL().Add(QString());
            else if (chkAtivos->Checked())
                Query.SQL().Add(QStringLiteral(" AND ") + campo + QStringLiteral(" = 1 "));
            else
                Query.SQL().Add(QStringLiteral(" AND ") + campo + QStringLiteral(" = 0 "));
        }
        Query.Close();
        Query.Open();
    }
    lookup::RegraDeUmaLinha(Query, *B_OK);
}

void TF_PesquisaGlobal5Report::Localizar1Click(QObject*)
{
    B_Localiza->Click();
    SetActiveControl(cxGrid1DBTableView1);
}

void TF_PesquisaGlobal5Report::Word_SearchChange(QObject*) { B_Localiza->setEnabled(!Word_Search->Text().isEmpty()); }

void TF_PesquisaGlobal5Report::Word_SearchKeyDown(QObject*, int& Key, Qt::KeyboardModifiers)
{
    if (Key == Qt::Key_Return || Key == Qt::Key_Enter)
        B_Localiza->Click();
}

// Calls the handler directly, so the filter does not depend on B_Localiza, which Word_SearchChange
// disables while the search text is empty.
void TF_PesquisaGlobal5Report::chkAtivosClick(QObject*) { B_LocalizaClick(chkAtivos); }

void TF_PesquisaGlobal5Report::chkInativosClick(QObject*) { B_LocalizaClick(chkInativos); }

void TF_PesquisaGlobal5Report::Marcar(const std::function<int(int)>& novo)
{
    if (!Query.Active() || Query.IsEmpty())
        return;
    // The loop leaves the query past its last row, so the grid's row is remembered here and
    // restored at the end. The function novo maps each row's old mark to its new one.
    const int atual = cxGrid1DBTableView1->Row();
    db::Field& marca = Query.FieldByName(QStringLiteral("SEL"));
    for (Query.First(); !Query.Eof(); Query.Next())
        marca.SetCachedValue(db::Value::fromInt32(novo(marca.AsInteger())));
    cxGrid1DBTableView1->SetRow(atual);
}

void TF_PesquisaGlobal5Report::b_SelecionarTodosClick(QObject*)
{
    Marcar([](int) { return 1; });
}

void TF_PesquisaGlobal5Report::b_DesmarcarTodosClick(QObject*)
{
    Marcar([](int) { return 0; });
}

void TF_PesquisaGlobal5Report::b_InverterSelecaoClick(QObject*)
{
    // Any nonzero mark becomes 0, and 0 becomes 1, the one value that Open collects.
    Marcar([](int sel) { return sel != 0 ? 0 : 1; });
}

// Never vetoes the close. On OK the parameters are kept, because Open still has to read
// ResultField and resets them itself afterwards.
void TF_PesquisaGlobal5Report::FormCloseQuery(QObject*, bool&)
{
    if (ModalResult() != forms::mrOk)
        LimpaParametros();
}

void TF_PesquisaGlobal5Report::FormShow(QObject* Sender)
{
    TForm::FormShow(Sender);
    SetActiveControl(Word_Search);
    Word_Search->selectAll();
    // Setting the boxes here runs no search of its own.
    const auto ativos = std::exchange(chkAtivos->OnClick, nullptr);
    const auto inativos = std::exchange(chkInativos->OnClick, nullptr);
    chkInativos->SetChecked(false);
    chkAtivos->SetChecked(true);
    chkAtivos->OnClick = ativos;
    chkInativos->OnClick = inativos;
    // Runs once the boxes hold their starting state, so the first rows shown are already limited
    // to active ones when the status panel is in use.
    B_LocalizaClick(this);
}

void TF_PesquisaGlobal5Report::cxGrid1DBTableView1CustomDrawCell(grid::TDBGrid* Sender, int Row, grid::TColumn&,
                                                                 bool Selected, grid::TCellColors& Colors)
{
    // Selection takes precedence over status. For the other rows, column 10 holds the status text:
    // "1" is drawn black and anything else, empty text included, red, unless the status panel is
    // hidden, when all are black.
    if (Selected) {
        Colors.Text = Qt::white;
        Colors.Background = QColor(10, 36, 106);
    } else if (Sender->CellText(Row, 10) == QLatin1String("1") || pnlAtivo->isHidden()) {
        Colors.Text = Qt::black;
    } else {
        Colors.Text = Qt::red;
    }
}
