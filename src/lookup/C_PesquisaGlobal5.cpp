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
    D.Handler(QStringLiteral("B_OKClick"), &TF_PesquisaGlobal5::B_OKClick);
    D.Handler(QStringLiteral("B_CancelaClick"), &TF_PesquisaGlobal5::B_CancelaClick);
    D.Handler(QStringLiteral("DBGrid1DblClick"), &TF_PesquisaGlobal5::DBGrid1DblClick);
    D.Handler(QStringLiteral("Pesquisar1Click"), &TF_PesquisaGlobal5::Pesquisar1Click);
    D.Handler(QStringLiteral("OK1Click"), &TF_PesquisaGlobal5::OK1Click);
    D.Handler(QStringLiteral("Cancela1Click"), &TF_PesquisaGlobal5::Cancela1Click);
    D.Handler(QStringLiteral("DBGrid1TitleClick"), &TF_PesquisaGlobal5::DBGrid1TitleClick);
    D.Handler(QStringLiteral("B_LocalizaClick"), &TF_PesquisaGlobal5::B_LocalizaClick);
    D.Handler(QStringLiteral("Localizar1Click"), &TF_PesquisaGlobal5::Localizar1Click);
    D.Handler(QStringLiteral("Word_SearchChange"), &TF_PesquisaGlobal5::Word_SearchChange);
    D.Handler(QStringLiteral("Word_SearchKeyDown"), &TF_PesquisaGlobal5::Word_SearchKeyDown);
    D.Member(QStringLiteral("Panel1"), Panel1);
    D.Member(QStringLiteral("Word_Search"), Word_Search);
    D.Member(QStringLiteral("DBGrid1"), DBGrid1);
    D.Member(QStringLiteral("PopupMenu1"), PopupMenu1);
    D.Member(QStringLiteral("Pesquisar1"), Pesquisar1);
    D.Member(QStringLiteral("OK1"), OK1);
    D.Member(QStringLiteral("Cancela1"), Cancela1);
    D.Member(QStringLiteral("N1"), N1);
    D.Member(QStringLiteral("ComboBox1"), ComboBox1);
    D.Member(QStringLiteral("ComboBox2"), ComboBox2);
    D.Member(QStringLiteral("PopupMenu2"), PopupMenu2);
    D.Member(QStringLiteral("Localizar1"), Localizar1);
    D.Member(QStringLiteral("RadioMaiuscula"), RadioMaiuscula);
    D.Member(QStringLiteral("RadioMinuscula"), RadioMinuscula);
    D.Member(QStringLiteral("RadioIdentico"), RadioIdentico);
    D.Member(QStringLiteral("Panel_ToolBar"), Panel_ToolBar);
    D.Member(QStringLiteral("Panel_TopToolBar"), Panel_TopToolBar);
    D.Member(QStringLiteral("ToolBar2"), ToolBar2);
    D.Member(QStringLiteral("Panel2"), Panel2);
    D.Member(QStringLiteral("B_OK"), B_OK);
    D.Member(QStringLiteral("B_Cancela"), B_Cancela);
    D.Member(QStringLiteral("B_Localiza"), B_Localiza);
    D.Member(QStringLiteral("B_Tabela"), B_Tabela);
}

void TF_PesquisaGlobal5::FormCreate(QObject* Sender)
{
    TForm::FormCreate(Sender);
    move(209, 128);
    DBGrid1->SetDataSource(&DataSource1);
    Query.AfterOpen = [this](db::Query& DataSet) { QueryAfterOpen(DataSet); };
}

db::Value TF_PesquisaGlobal5::Open(const QString& SQL, int ResultField, int DefaultField, int DefaultOperator,
                                   pgStyle Style, const QString& OrderField)
{
    lookup::FechaAoSair fecha(Query);
    Query.Close();
    lookup::Envolve(Query.SQL(), QStringLiteral("SELECT * FROM ("), SQL, QStringLiteral(")"));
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
        ComboBox1->SetItemIndex(DefaultField - 1);
        if (rowId >= 0) {
            // The selection stays on its column; on the ROWID itself none is left.
            const int selected = ComboBox1->ItemIndex();
            ComboBox1->removeItem(rowId);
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
    return Query.Fields(ResultField - 1).AsValue();
}

QString TF_PesquisaGlobal5::Predicado(const QString& operador, const QString& valor)
{
    return lookup::Predicado(operador, valor);
}

void TF_PesquisaGlobal5::B_OKClick(QObject*) { SetModalResult(forms::mrOk); }

void TF_PesquisaGlobal5::B_CancelaClick(QObject*) { SetModalResult(forms::mrCancel); }

void TF_PesquisaGlobal5::DBGrid1DblClick(QObject*) { B_OK->Click(); }

void TF_PesquisaGlobal5::Pesquisar1Click(QObject*) { B_Localiza->Click(); }

void TF_PesquisaGlobal5::OK1Click(QObject*) { B_OK->Click(); }

void TF_PesquisaGlobal5::Cancela1Click(QObject*) { B_Cancela->Click(); }

void TF_PesquisaGlobal5::DBGrid1TitleClick(grid::TColumn& Column)
{
    lookup::OrdenaPorTitulo(Query, Column.FieldName());
}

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
