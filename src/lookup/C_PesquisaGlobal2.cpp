/*
 * Runs a modal lookup over a caller's SELECT and hands back one field of the accepted row. Open
 * writes the wrapped statement into Query, whose rows reach DBGrid1 through DataSource1, then
 * blocks in ShowModal while the handlers work on that same Query. A search edits the statement
 * text in place and reopens it, without rebuilding it from the caller's SQL. Double click and
 * Enter in the grid both end in B_OK.
 */
#include "lookup/C_PesquisaGlobal2.h"

#include "data/U_Datamodule_Library.h"
#include "lookup/Pesquisa.h"
#include "platform/forms/Cursor.h"
#include "platform/forms/Resource.h"
#include "platform/grid/GridPack.h"

using namespace orvex;

TF_PesquisaGlobal2* F_PesquisaGlobal2 = nullptr;

TF_PesquisaGlobal2::TF_PesquisaGlobal2(QObject* Owner)
    : TForm(Owner)
    , TPesquisaComum(static_cast<TForm&>(*this))
    , Query(QString::fromLatin1(DataBaseAlias))
{
    DataSource1.SetDataSet(&Query);
}

TF_PesquisaGlobal2::~TF_PesquisaGlobal2()
{
    // Only the instance the global points to clears it, so destroying a second dialog leaves the
    // pointer to the first intact.
    if (F_PesquisaGlobal2 == this)
        F_PesquisaGlobal2 = nullptr;
}

void TF_PesquisaGlobal2::Declare(forms::TFormDeclaration& D)
{
    TForm::Declare(D);
    D.Resource(QStringLiteral("TF_PesquisaGlobal2"));
    DeclaraComuns(D);
    ORVEX_HANDLER(D, B_PesquisaClick);
    ORVEX_HANDLER(D, DBGrid1DblClick);
    ORVEX_HANDLER(D, Pesquisar1Click);
    ORVEX_HANDLER(D, DBGrid1TitleClick);
    ORVEX_HANDLER(D, Localizar1Click);
    ORVEX_HANDLER(D, Word_SearchKeyDown);
    ORVEX_HANDLER(D, DBGrid1KeyDown);
    ORVEX_MEMBER(D, DBGrid1);
    ORVEX_MEMBER(D, ComboBox1);
    ORVEX_MEMBER(D, ComboBox2);
    ORVEX_MEMBER(D, RadioMinuscula);
    ORVEX_MEMBER(D, RadioMaiuscula);
    ORVEX_MEMBER(D, RadioIdentico);
    ORVEX_MEMBER(D, B_Pesquisa);
    ORVEX_MEMBER(D, Localizar1);
    ORVEX_MEMBER(D, ToolBar1);
}

void TF_PesquisaGlobal2::FormCreate(QObject* Sender)
{
    TForm::FormCreate(Sender);
    DBGrid1->SetDataSource(&DataSource1);
}

db::Value TF_PesquisaGlobal2::Open(const QString& SQL, int ResultField, int DefaultField, int DefaultOperator,
                                   C_PesquisaGlobal2::pgStyle Style)
{
    // Constructed ahead of the calls that can throw, so its destructor runs on each way out; the
    // return expression has read the field by then.
    lookup::FechaAoSair fecha(Query);
    Query.Close();
    lookup::Envolve(Query.SQL(), QStringLiteral("SELECT * FROM ("), SQL, QStringLiteral(")"));
    Query.Open();
    const bool pesquisa = Style == C_PesquisaGlobal2::pgWordSearch;
    Panel1->setVisible(pesquisa);
    Pesquisar1->setEnabled(pesquisa);
    if (pesquisa) {
        ComboBox1->clear();
        ComboBox1->addItems(Query.FieldNames());
        // Both defaults count from 1 and item indexes from 0: a DefaultField of 2 selects item 1,
        // the second column.
        ComboBox1->SetItemIndex(DefaultField - 1);
        ComboBox2->SetItemIndex(DefaultOperator - 1);
    }
    if (ShowModal() != forms::mrOk)
        return db::Value::Null();
    return Query.Fields(ResultField - 1).AsValue();
}

QString TF_PesquisaGlobal2::Predicado(const QString& operador, const QString& valor)
{
    return lookup::Predicado(operador, valor);
}

void TF_PesquisaGlobal2::B_PesquisaClick(QObject*)
{
    forms::TWaitCursor wait;
    lookup::ColocaPesquisa(Query.SQL(), *ComboBox1, *ComboBox2, *Word_Search, *RadioMaiuscula, *RadioMinuscula);
    Query.Open();
}

void TF_PesquisaGlobal2::DBGrid1DblClick(QObject*) { B_OK->Click(); }

void TF_PesquisaGlobal2::Pesquisar1Click(QObject*) { B_Pesquisa->Click(); }

void TF_PesquisaGlobal2::DBGrid1TitleClick(grid::TColumn& Column)
{
    lookup::OrdenaPorTitulo(Query, Column.FieldName());
}

// The search leaves focus on the grid, where DBGrid1KeyDown takes Enter as acceptance; Enter in
// Word_Search searches and does not move the focus.
void TF_PesquisaGlobal2::Localizar1Click(QObject*)
{
    B_Pesquisa->Click();
    SetActiveControl(DBGrid1);
}

void TF_PesquisaGlobal2::Word_SearchKeyDown(QObject*, int& Key, Qt::KeyboardModifiers)
{
    if (Key == Qt::Key_Return || Key == Qt::Key_Enter)
        B_Pesquisa->Click();
}

void TF_PesquisaGlobal2::DBGrid1KeyDown(QObject*, int& Key, Qt::KeyboardModifiers)
{
    if (Key == Qt::Key_Return || Key == Qt::Key_Enter)
        B_OK->Click();
}

void TF_PesquisaGlobal2::FormShow(QObject* Sender)
{
    TForm::FormShow(Sender);
    // isHidden reports whether Open switched the panel off; isVisible would also depend on the
    // form already being on screen.
    if (!Panel1->isHidden())
        SetActiveControl(Word_Search);
}
