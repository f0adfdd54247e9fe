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
    , Query(QString::fromLatin1(DataBaseAlias))
{
    DataSource1.SetDataSet(&Query);
}

TF_PesquisaGlobal2::~TF_PesquisaGlobal2()
{
    if (F_PesquisaGlobal2 == this)
        F_PesquisaGlobal2 = nullptr;
}

void TF_PesquisaGlobal2::Declare(forms::TFormDeclaration& D)
{
    TForm::Declare(D);
    D.Resource(QStringLiteral("TF_PesquisaGlobal2"));
    D.Handler(QStringLiteral("B_PesquisaClick"), &TF_PesquisaGlobal2::B_PesquisaClick);
    D.Handler(QStringLiteral("B_OKClick"), &TF_PesquisaGlobal2::B_OKClick);
    D.Handler(QStringLiteral("B_CancelaClick"), &TF_PesquisaGlobal2::B_CancelaClick);
    D.Handler(QStringLiteral("DBGrid1DblClick"), &TF_PesquisaGlobal2::DBGrid1DblClick);
    D.Handler(QStringLiteral("Pesquisar1Click"), &TF_PesquisaGlobal2::Pesquisar1Click);
    D.Handler(QStringLiteral("OK1Click"), &TF_PesquisaGlobal2::OK1Click);
    D.Handler(QStringLiteral("Cancela1Click"), &TF_PesquisaGlobal2::Cancela1Click);
    D.Handler(QStringLiteral("DBGrid1TitleClick"), &TF_PesquisaGlobal2::DBGrid1TitleClick);
    D.Handler(QStringLiteral("Localizar1Click"), &TF_PesquisaGlobal2::Localizar1Click);
    D.Handler(QStringLiteral("Word_SearchKeyDown"), &TF_PesquisaGlobal2::Word_SearchKeyDown);
    D.Handler(QStringLiteral("DBGrid1KeyDown"), &TF_PesquisaGlobal2::DBGrid1KeyDown);
    D.Member(QStringLiteral("Panel1"), Panel1);
    D.Member(QStringLiteral("DBGrid1"), DBGrid1);
    D.Member(QStringLiteral("PopupMenu1"), PopupMenu1);
    D.Member(QStringLiteral("Pesquisar1"), Pesquisar1);
    D.Member(QStringLiteral("OK1"), OK1);
    D.Member(QStringLiteral("Cancela1"), Cancela1);
    D.Member(QStringLiteral("N1"), N1);
    D.Member(QStringLiteral("ComboBox1"), ComboBox1);
    D.Member(QStringLiteral("ComboBox2"), ComboBox2);
    D.Member(QStringLiteral("Word_Search"), Word_Search);
    D.Member(QStringLiteral("RadioMinuscula"), RadioMinuscula);
    D.Member(QStringLiteral("RadioMaiuscula"), RadioMaiuscula);
    D.Member(QStringLiteral("RadioIdentico"), RadioIdentico);
    D.Member(QStringLiteral("B_Pesquisa"), B_Pesquisa);
    D.Member(QStringLiteral("PopupMenu2"), PopupMenu2);
    D.Member(QStringLiteral("Localizar1"), Localizar1);
    D.Member(QStringLiteral("Panel_ToolBar"), Panel_ToolBar);
    D.Member(QStringLiteral("Panel_TopToolBar"), Panel_TopToolBar);
    D.Member(QStringLiteral("ToolBar1"), ToolBar1);
    D.Member(QStringLiteral("B_OK"), B_OK);
    D.Member(QStringLiteral("B_Cancela"), B_Cancela);
    D.Member(QStringLiteral("B_Tabela"), B_Tabela);
}

void TF_PesquisaGlobal2::FormCreate(QObject* Sender)
{
    TForm::FormCreate(Sender);
    DBGrid1->SetDataSource(&DataSource1);
}

db::Value TF_PesquisaGlobal2::Open(const QString& SQL, int ResultField, int DefaultField, int DefaultOperator,
                                   C_PesquisaGlobal2::pgStyle Style)
{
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

void TF_PesquisaGlobal2::B_OKClick(QObject*) { SetModalResult(forms::mrOk); }

void TF_PesquisaGlobal2::B_CancelaClick(QObject*) { SetModalResult(forms::mrCancel); }

void TF_PesquisaGlobal2::DBGrid1DblClick(QObject*) { B_OK->Click(); }

void TF_PesquisaGlobal2::Pesquisar1Click(QObject*) { B_Pesquisa->Click(); }

void TF_PesquisaGlobal2::OK1Click(QObject*) { B_OK->Click(); }

void TF_PesquisaGlobal2::Cancela1Click(QObject*) { B_Cancela->Click(); }

void TF_PesquisaGlobal2::DBGrid1TitleClick(grid::TColumn& Column)
{
    lookup::OrdenaPorTitulo(Query, Column.FieldName());
}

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
    if (!Panel1->isHidden())
        SetActiveControl(Word_Search);
}
