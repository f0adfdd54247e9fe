/*
 * Runs a modal lookup window over Query and returns one column of the row the user accepts. Open
 * shows the window, and FormShow resets the search box and opens the query. Each search goes
 * through AplicaPadrao, which sets the WordSearch parameter and reopens the query. After an OK,
 * Open copies the current row to Results, where GetResults finds it. OrdenaColuna sorts by
 * rewriting the SQL text itself, so the present sort direction is kept in that text and nowhere
 * else.
 */
#include "lookup/C_PesquisaGlobal.h"

#include "data/U_Datamodule_Library.h"
#include "lookup/Pesquisa.h"
#include "platform/forms/Abort.h"
#include "platform/forms/Cursor.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/Resource.h"
#include "platform/grid/GridPack.h"

#include <stdexcept>
#include <utility>

using namespace orvex;

TF_PesquisaGlobal* F_PesquisaGlobal = nullptr;

TF_PesquisaGlobal::TF_PesquisaGlobal(QObject* Owner)
    : TForm(Owner)
    , TPesquisaComum(static_cast<TForm&>(*this))
    , Query(QString::fromLatin1(DataBaseAlias))
{
    DataSource1.SetDataSet(&Query);
}

TF_PesquisaGlobal::~TF_PesquisaGlobal()
{
    if (F_PesquisaGlobal == this)
        F_PesquisaGlobal = nullptr;
}

void TF_PesquisaGlobal::Declare(forms::TFormDeclaration& D)
{
    TForm::Declare(D);
    D.Resource(QStringLiteral("TF_PesquisaGlobal"));
    DeclaraComuns(D);
    ORVEX_HANDLER(D, B_PesquisaClick);
    ORVEX_HANDLER(D, DBGrid1DblClick);
    ORVEX_HANDLER(D, Pesquisar1Click);
    ORVEX_HANDLER(D, DBGrid1TitleClick);
    ORVEX_HANDLER(D, Pesquisar2Click);
    ORVEX_MEMBER(D, B_Pesquisa);
    ORVEX_MEMBER(D, DBGrid1);
    ORVEX_MEMBER(D, Label1);
    ORVEX_MEMBER(D, RadioButton1);
    ORVEX_MEMBER(D, RadioButton2);
    ORVEX_MEMBER(D, RadioButton3);
    ORVEX_MEMBER(D, ToolBar1);
    ORVEX_MEMBER(D, Pesquisar2);
}

void TF_PesquisaGlobal::FormCreate(QObject* Sender)
{
    TForm::FormCreate(Sender);
    DBGrid1->SetDataSource(&DataSource1);
}

db::Value TF_PesquisaGlobal::Open()
{
    lookup::FechaAoSair fecha(Query);
    // Leaving without OK returns Null and keeps the Results of the last accepted row.
    if (ShowModal() != forms::mrOk)
        return db::Value::Null();
    // ResultField counts from 1 and Fields from 0, so ResultField 1 reads the first column.
    db::Value resultado = Query.Fields(ResultField - 1).AsValue();
    // Built aside and moved in at the end, so a field that fails to read leaves Results unchanged.
    std::vector<db::Value> linha;
    for (int i = 0; i < Query.FieldCount(); ++i)
        linha.push_back(Query.Fields(i).AsValue());
    Results = std::move(linha);
    return resultado;
}

db::Value TF_PesquisaGlobal::GetResults(int index) const
{
    // index counts from 1; the test for less than 1 comes first, so the cast to size_t never sees
    // a negative number.
    if (index < 1 || size_t(index) > Results.size())
        throw std::out_of_range("GetResults: no column " + std::to_string(index) + " in the accepted row");
    return Results[size_t(index - 1)];
}

void TF_PesquisaGlobal::AplicaPadrao()
{
    // Typing " ana " gives %ANA%, ANA% or %ANA for the three buttons. An empty box gives %% or %.
    // The text is upper-cased here, so the SQL has to compare it with upper-case data.
    const QString t = Word_Search->Text().toUpper().trimmed();
    QString padrao;
    if (RadioButton1->Checked())
        padrao = QLatin1Char('%') + t + QLatin1Char('%');
    else if (RadioButton2->Checked())
        padrao = t + QLatin1Char('%');
    else
        padrao = QLatin1Char('%') + t;
    Query.ParamByName(QStringLiteral("WordSearch")).setAsString(padrao);
    // The new parameter value takes effect only when the query is run again.
    Query.Close();
    Query.Open();
}

void TF_PesquisaGlobal::FormShow(QObject* Sender)
{
    TForm::FormShow(Sender);
    // WordSearch says whether the query has the search parameter; without it the menu search is
    // disabled and the panel hidden, so that AplicaPadrao is not reached from them.
    Pesquisar1->setEnabled(WordSearch);
    Word_Search->SetText(QString());
    if (WordSearch) {
        Panel1->setVisible(true);
        SetActiveControl(Word_Search);
        AplicaPadrao();
    } else {
        Panel1->setVisible(false);
    }
    // Needed when WordSearch is off, since AplicaPadrao has not opened the query then.
    Query.Close();
    Query.Open();
}

void TF_PesquisaGlobal::B_PesquisaClick(QObject*) { AplicaPadrao(); }

void TF_PesquisaGlobal::DBGrid1DblClick(QObject*) { B_OK->Click(); }

void TF_PesquisaGlobal::Pesquisar1Click(QObject*) { B_Pesquisa->Click(); }

void TF_PesquisaGlobal::DBGrid1TitleClick(grid::TColumn& Column) { OrdenaColuna(DBGrid1, Column); }

void TF_PesquisaGlobal::Pesquisar2Click(QObject*)
{
    B_Pesquisa->Click();
    SetActiveControl(DBGrid1);
}

namespace {

// Delphi's Copy: from a 0-based start, count characters; nothing for a
// negative count.
QString Trecho(const QString& s, qsizetype inicio, qsizetype quantos)
{
    // The guard is needed because QString::mid takes a count of -1 as "up to the end".
    return quantos <= 0 || inicio >= s.size() ? QString() : s.mid(inicio, quantos);
}

} // namespace

// Sorts the grid by the clicked column: cuts the SQL at its first "where" and first "order by",
// then joins the parts again with a new order. Repeated clicks on one column give ASC, DESC, ASC
// and so on. The bound parameters are carried over to the new text, and a query that fails to open
// is put back as it was.
void OrdenaColuna(grid::TDBGrid* Grid, grid::TColumn& Column)
{
    forms::TWaitCursor wait;
    db::Query* query = Grid->DataSet();
    if (!query)
        return;
    const QString texto = query->SQL().Text();
    // Copied out before the SQL is touched; unbound parameters are left out, so they stay unbound.
    // They go back by name, and a name absent from the new text is passed over.
    std::vector<std::pair<QString, db::Value>> parametros;
    for (int i = 0; i < query->Params().Count(); ++i)
        if (const db::Param& p = query->Params()[i]; p.Bound())
            parametros.emplace_back(p.Name(), p.AsValue());
    auto devolveParametros = [&] {
        for (const auto& [nome, valor] : parametros)
            if (db::Param* p = query->Params().FindParam(nome))
                p->setValue(valor);
    };

    // Text up to its final line break.
    const qsizetype fim = texto.endsWith(QLatin1Char('\n')) ? texto.size() - 1 : texto.size();
    const QString minusculo = texto.toLower();
    const qsizetype pw = minusculo.indexOf(QLatin1String("where"));
    const qsizetype po = minusculo.indexOf(QLatin1String("order by"));
    QString base = texto.left(fim);
    QString condicao;
    QString ordem;
    // "order by" and one separator take 9 characters, "where" and one separator 6. In "select a
    // from t where b = 1 order by a", pw is 16 and po 28, so condicao is "b = 1 " and ordem is
    // "a".
    if (po >= 0)
        ordem = Trecho(texto, po + 9, fim - (po + 9));
    if (pw >= 0) {
        condicao = Trecho(texto, pw + 6, (po >= 0 ? po : fim) - (pw + 6));
        base = texto.left(pw);
    } else if (po >= 0) {
        base = texto.left(po);
    }

    QString novo = base;
    if (!condicao.isEmpty())
        novo += QStringLiteral(" where ") + condicao.trimmed();
    const QString q = lookup::QuotedName(Column.FieldName());
    // The SQL comment after ASC marks an order written here; only that exact text for this column
    // turns the next click into DESC.
    const QString direcao = texto.contains(QStringLiteral(" order by ") + q + QStringLiteral(" ASC /* ORDER ASC */"))
        ? QStringLiteral(" DESC /* ORDER DESC */")
        : QStringLiteral(" ASC /* ORDER ASC */");
    if (ordem != q)
        novo += QStringLiteral(" order by ") + q + direcao;

    query->SQL().Clear();
    query->SQL().Add(novo);
    // Must follow the new text and precede Open, which runs with these values.
    devolveParametros();
    try {
        query->Close();
        query->Open();
    } catch (const std::exception&) {
        forms::MessageDlg(QStringLiteral("Erro no filtro!"), forms::TMsgDlgType::Error, forms::TMsgDlgButtons::Ok);
        // Restores text, values and rows before Abort ends the click silently. If the old query
        // cannot be reopened either, that error leaves instead.
        query->SQL().setText(texto);
        devolveParametros();
        query->Close();
        query->Open();
        forms::Abort();
    }
}
