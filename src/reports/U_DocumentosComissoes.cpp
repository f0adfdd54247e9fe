/*
 * Shows the invoice items and account movements behind one figure of the report in two grids, each
 * with its totals, and exports one of them to a workbook. The constructor ties the grids' data
 * sources to the queries, FormCreate attaches the grids, and Abrir then opens the queries and
 * writes the totals. The event filter notes which grid last had the focus, and the export button
 * acts on that one.
 */
#include "reports/U_DocumentosComissoes.h"

#include "platform/forms/Application.h"
#include "platform/forms/Cursor.h"
#include "platform/grid/DBGrid.h"
#include "platform/grid/GridPack.h"
#include "platform/report/Formatting.h"
#include "templates/C_Print_Form5.h"

#include <QHeaderView>
#include <QPointer>

using namespace orvex::forms;
using orvex::reports::LinhaComissoes;
using orvex::reports::ParametrosComissoes;

namespace {

// The part of the format after the semicolon serves negative values. With casas3, 1234.5 gets
// three decimals (1.234,500 where the decimal separator is a comma), otherwise two.
QString Numero(double valor, bool casas3 = false)
{
    return orvex::report::FormatNumber(casas3 ? QStringLiteral("#,0.000;-#,0.000") : QStringLiteral("#,0.00;-#,0.00"),
                                       valor);
}

// The figures of a list as the report prints them.
void Formatar(orvex::db::Query& q)
{
    // One routine serves both lists although their columns differ: FindField gives null for a
    // column the query lacks, and that name is skipped.
    for (const char* nome : {"QUANTIDADE", "PESO"})
        if (orvex::db::Field* f = q.FindField(QLatin1String(nome)))
            f->setDisplayFormat(QStringLiteral("#,0.000;-#,0.000"));
    for (const char* nome : {"VALOR_UNITARIO", "VALOR", "VALOR_BASE", "VALOR_COMISSAO"})
        if (orvex::db::Field* f = q.FindField(QLatin1String(nome)))
            f->setDisplayFormat(QStringLiteral("#,0.00;-#,0.00"));
}

} // namespace

TF_DocumentosComissoes::TF_DocumentosComissoes(QObject* Owner)
    : TF_Consult_Form5(Owner)
{
    // The grid reads its first rows as the query opens, before AfterOpen:
    // once the figures have their formats, it reads them again.
    Documentos.Q_Faturados.AfterOpen = [this](orvex::db::Query& q) {
        Formatar(q);
        // The grid pointers start as null and these handlers are set in the constructor, so an
        // opening without grids just sets the formats.
        if (grdFaturados)
            grdFaturados->SetDataSource(&DS_Faturados);
    };
    Documentos.Q_Liquidados.AfterOpen = [this](orvex::db::Query& q) {
        Formatar(q);
        if (grdLiquidados)
            grdLiquidados->SetDataSource(&DS_Liquidados);
    };
    // The data sources are declared after Documentos in the class, so they are destroyed before
    // the queries they point to.
    DS_Faturados.SetDataSet(&Documentos.Q_Faturados);
    DS_Liquidados.SetDataSet(&Documentos.Q_Liquidados);
}

TF_DocumentosComissoes::~TF_DocumentosComissoes() = default;

void TF_DocumentosComissoes::Declare(TFormDeclaration& D)
{
    TF_Consult_Form5::Declare(D);
    D.Resource(QStringLiteral("TF_DocumentosComissoes"));
    ORVEX_HANDLER(D, b_imprimeClick);
    ORVEX_MEMBER(D, pnFaturados);
    ORVEX_MEMBER(D, lbFaturados);
    ORVEX_MEMBER(D, lbTotalFaturado);
    ORVEX_MEMBER(D, grdFaturados);
    ORVEX_MEMBER(D, pnLiquidados);
    ORVEX_MEMBER(D, lbLiquidados);
    ORVEX_MEMBER(D, lbTotalLiquidado);
    ORVEX_MEMBER(D, grdLiquidados);
    ORVEX_MEMBER(D, SaveDialog1);
}

void TF_DocumentosComissoes::FormCreate(QObject* Sender)
{
    TF_Consult_Form5::FormCreate(Sender);
    // Without the filter on both grids, eventFilter would not see their focus changes and the
    // export would stay on the invoice items.
    for (orvex::grid::TDBGrid* lista : {grdFaturados, grdLiquidados}) {
        lista->horizontalHeader()->setStretchLastSection(true);
        lista->installEventFilter(this);
    }
    grdFaturados->SetDataSource(&DS_Faturados);
    grdLiquidados->SetDataSource(&DS_Liquidados);
    m_ultimaLista = grdFaturados;
}

bool TF_DocumentosComissoes::eventFilter(QObject* Watched, QEvent* Event)
{
    // The event is only observed: it goes on to the base class in every case, so the grid still
    // handles its own focus.
    if (Event->type() == QEvent::FocusIn)
        if (auto* lista = qobject_cast<orvex::grid::TDBGrid*>(Watched))
            m_ultimaLista = lista;
    return TF_Consult_Form5::eventFilter(Watched, Event);
}

void TF_DocumentosComissoes::Abrir(const ParametrosComissoes& Parametros, const LinhaComissoes& Linha)
{
    TWaitCursor hourglass;
    Documentos.Abrir(Parametros, Linha);
    // Totais moves through both queries, so it needs them open; it leaves each on its first row,
    // where the grids start.
    const orvex::reports::TotaisDocumentos t = Documentos.Totais();
    lbTotalFaturado->SetCaption(
        QStringLiteral("Quantidade: %1    Peso: %2    Valor: %3  ")
            .arg(Numero(t.QuantidadeFaturado, true), Numero(t.PesoFaturado, true), Numero(t.ValorFaturado)));
    lbTotalLiquidado->SetCaption(
        QStringLiteral("Recebido: %1    Comissão: %2  ").arg(Numero(t.ValorRecebido), Numero(t.ValorComissao)));
}

void TF_DocumentosComissoes::b_imprimeClick(QObject*)
{
    orvex::grid::TDBGrid* lista = m_ultimaLista ? m_ultimaLista.data() : grdFaturados;
    SaveDialog1->FileName =
        lista == grdLiquidados ? QStringLiteral("Liquidacoes.xlsx") : QStringLiteral("Faturados.xlsx");
    // Cancelling the dialog returns here, before the hidden export form is created.
    if (!SaveDialog1->Execute())
        return;
    // The report template's export, on a hidden instance that lives for
    // the export only.
    QPointer<TF_Print_Form5> exportador = Application().CreateForm<TF_Print_Form5>(&Application());
    // Frees the export form on leaving the function, also when the export throws. The QPointer
    // turns null if the form is deleted earlier, which prevents a second release.
    struct Liberar {
        QPointer<TF_Print_Form5>& form;
        ~Liberar()
        {
            if (form)
                form->Free();
        }
    } liberar{exportador};
    exportador->exportar_excel2(lista->DataSet(), SaveDialog1->FileName);
}
