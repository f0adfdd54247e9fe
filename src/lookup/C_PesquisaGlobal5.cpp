/*
 * Shows the rows of a caller's SELECT in a modal grid and returns one field of the row accepted
 * with B_OK. Open builds and runs the statement, sets up the search controls for the chosen style
 * and leaves that style in Tag, which FormShow reads to place the focus. While the dialog is up,
 * searches and title sorts work on the same Query that Open reads the result from afterwards.
 */
#include "lookup/C_PesquisaGlobal5.h"

#include "data/U_Datamodule_Library.h"
#include "lookup/Pesquisa.h"
#include "platform/forms/Cursor.h"
#include "platform/forms/Resource.h"
#include "platform/grid/GridPack.h"

using namespace orvex;

TF_PesquisaGlobal5* F_PesquisaGlobal5 = nullptr;

TF_PesquisaGlobal5::TF_PesquisaGlobal5(QObject* Owner)
    : TForm(Owner)
    , TPesquisaComum(static_cast<TForm&>(*this))
    , Query(QString::fromLatin1(DataBaseAlias))
{
    DataSource1.SetDataSet(&Query);
}

TF_PesquisaGlobal5::~TF_PesquisaGlobal5()
{
    if (F_PesquisaGlobal5 == this)
        F_PesquisaGlobal5 = nullptr;
}

void TF_PesquisaGlobal5::Declare(forms::TFormDeclaration& D)
{
    TForm::Declare(D);
    D.Resource(QStringLiteral("TF_PesquisaGlobal5"));
    DeclaraComuns(D);
    ORVEX_HANDLER(D, DBGrid1DblClick);
    ORVEX_HANDLER(D, Pesquisar1Click);
    ORVEX_HANDLER(D, DBGrid1TitleClick);
    ORVEX_HANDLER(D, B_LocalizaClick);
    ORVEX_HANDLER(D, Localizar1Click);
    ORVEX_HANDLER(D, Word_SearchChange);
    ORVEX_HANDLER(D, Word_SearchKeyDown);
    ORVEX_MEMBER(D, DBGrid1);
    ORVEX_MEMBER(D, ComboBox1);
    ORVEX_MEMBER(D, ComboBox2);
    ORVEX_MEMBER(D, Localizar1);
    ORVEX_MEMBER(D, RadioMaiuscula);
    ORVEX_MEMBER(D, RadioMinuscula);
    ORVEX_MEMBER(D, RadioIdentico);
    ORVEX_MEMBER(D, ToolBar2);
    ORVEX_MEMBER(D, Panel2);
    ORVEX_MEMBER(D, B_Localiza);
}

void TF_PesquisaGlobal5::FormCreate(QObject* Sender)
{
    TForm::FormCreate(Sender);
    move(209, 128);
    DBGrid1->SetDataSource(&DataSource1);
    // Hooked on the query and not called from Open, so that the reopening in B_LocalizaClick hides
    // the ROWID column as well. Query is a member, so the captured this stays valid for as long as
    // the query exists.
    Query.AfterOpen = [this](db::Query& DataSet) { QueryAfterOpen(DataSet); };
}

db::Value TF_PesquisaGlobal5::Open(const QString& SQL, int ResultField, int DefaultField, int DefaultOperator,
                                   pgStyle Style, const QString& OrderField)
{
    lookup::FechaAoSair fecha(Query);
    Query.Close();
    lookup::Envolve(Query.SQL(), QStringLiteral("SELECT * FROM ("), SQL, QStringLiteral(")"));
    // The order is added behind the inline view, so it can only name a column that the caller's
    // SELECT returns.
    if (!OrderField.isEmpty())
        Query.SQL().Add(QStringLiteral("ORDER BY ") + lookup::QuotedName(OrderField.trimmed()));
    Query.Open();

    if (Style == pgWordSearch) {
        B_Localiza->setVisible(true);
        Panel1->setVisible(true);
        Pesquisar1->setEnabled(true);
        ComboBox1->clear();
        ComboBox1->addItems(Query.FieldNames());
        int rowId = -1;
        for (int i = 0; i < ComboBox1->count(); ++i)
            if (ComboBox1->itemText(i).toUpper() == QLatin1String("ROWID"))
                rowId = i;
        // DefaultField counts all columns of the statement, ROWID included, so the item is
        // selected before ROWID leaves the list.
        ComboBox1->SetItemIndex(DefaultField - 1);
        if (rowId >= 0) {
            // The selection stays on its column; on the ROWID itself none is left.
            const int selected = ComboBox1->ItemIndex();
            ComboBox1->removeItem(rowId);
            // With ROWID, CODIGO, NOME and DefaultField 3, item 2 is selected and ROWID is item 0;
            // after the removal NOME has moved to item 1, so the index drops by one. A selection
            // in front of ROWID keeps its index.
            ComboBox1->SetItemIndex(selected == rowId ? -1 : selected > rowId ? selected - 1 : selected);
        }
        ComboBox2->SetItemIndex(DefaultOperator - 1);
        Tag = 1;
    } else {
        B_Localiza->setVisible(false);
        Panel1->setVisible(false);
        Pesquisar1->setEnabled(false);
        Tag = 0;
    }

    if (ShowModal() != forms::mrOk)
        return db::Value::Null();
    // A Null field gives the same result as a cancelled dialog, so a caller that must tell them
    // apart needs a ResultField that is never Null.
    return Query.Fields(ResultField - 1).AsValue();
}

QString TF_PesquisaGlobal5::Predicado(const QString& operador, const QString& valor)
{
    return lookup::Predicado(operador, valor);
}

void TF_PesquisaGlobal5::DBGrid1DblClick(QObject*) { B_OK->Click(); }

void TF_PesquisaGlobal5::Pesquisar1Click(QObject*) { B_Localiza->Click(); }

void TF_PesquisaGlobal5::DBGrid1TitleClick(grid::TColumn& Column)
{
    lookup::OrdenaPorTitulo(Query, Column.FieldName());
}

// The inner block ends the wait cursor before RegraDeUmaLinha runs, since that call is handed B_OK
// and can act on the dialog.
void TF_PesquisaGlobal5::B_LocalizaClick(QObject*)
{
    {
        forms::TWaitCursor wait;
        lookup::ColocaPesquisa(Query.SQL(), *ComboBox1, *ComboBox2, *Word_Search, *RadioMaiuscula, *RadioMinuscula);
        Query.Open();
    }
    lookup::RegraDeUmaLinha(Query, *B_OK);
}

void TF_PesquisaGlobal5::Localizar1Click(QObject*)
{
    B_Localiza->Click();
    SetActiveControl(DBGrid1);
}

// Spaces count as text here, so a search for blanks alone is allowed.
void TF_PesquisaGlobal5::Word_SearchChange(QObject*) { B_Localiza->setEnabled(!Word_Search->Text().isEmpty()); }

void TF_PesquisaGlobal5::Word_SearchKeyDown(QObject*, int& Key, Qt::KeyboardModifiers)
{
    if (Key == Qt::Key_Return || Key == Qt::Key_Enter)
        B_Localiza->Click();
}

void TF_PesquisaGlobal5::FormShow(QObject* Sender)
{
    TForm::FormShow(Sender);
    if (Tag == 1) {
        SetActiveControl(Word_Search);
        Word_Search->selectAll();
    } else {
        SetActiveControl(DBGrid1);
    }
}

void TF_PesquisaGlobal5::QueryAfterOpen(db::Query&)
{
    for (int i = 0; i < DBGrid1->ColumnCount(); ++i)
        if (DBGrid1->Columns(i).FieldName().toUpper() == QLatin1String("ROWID"))
            DBGrid1->Columns(i).SetVisible(false);
}
