/*
 * Shows the rows of orvex_fis.inconsistencia_contabilizacao in a grid and prints them as a report.
 * The constructor loads the report and opens the query; FormCreate runs later, ties the grid to
 * the rows and builds the company and period strings. Grid and report both read Q_Inconsistencia,
 * so a change to its SQL reaches both. RelatorioBeforePrint puts the two strings on the report's
 * labels.
 */
#include "errors/U_ProcessarContabilizacaoInconsistencia.h"

#include "data/U_Datamodule_Library.h"
#include "data/U_Funcoes.h"
#include "platform/db/DateTime.h"
#include "platform/format/Format.h"
#include "platform/grid/DBGrid.h"
#include "platform/grid/GridPack.h"
#include "platform/report/Report.h"

#include <QHeaderView>

using orvex::forms::TFormDeclaration;

TF_ProcessarContabilizacaoInconsistencia* F_ProcessarContabilizacaoInconsistencia = nullptr;

namespace {

// A server date as the short date format writes it.
QString DataCurta(double data)
{
    // Pattern and settings come from the same process-wide object, so the text follows the
    // ShortDateFormat that CarregarBiblioteca sets.
    const orvex::format::Settings& s = orvex::format::ProcessSettings();
    return orvex::format::FormatDateTime(s.ShortDateFormat, orvex::db::QDateTimeFromDateTime(data), s);
}

} // namespace

TF_ProcessarContabilizacaoInconsistencia::TF_ProcessarContabilizacaoInconsistencia(QObject* Owner)
    : TF_Single_Form5(Owner)
    , Q_Inconsistencia(QString::fromLatin1(DataBaseAlias))
{
    Relatorio = orvex::report::Report::load(QStringLiteral(":/reports/ProcessarContabilizacaoInconsistencia.json"));
    Relatorio->setPipeline(QStringLiteral("Q_Relatorio"), &Q_Relatorio);
    Relatorio->bindHandlers({{QStringLiteral("RelatorioBeforePrint"),
                              [this](orvex::report::ReportObject&) { RelatorioBeforePrint(this); }}});
    // Both labels belong to Relatorio; the pointers hold only while that report object lives.
    pplbEmpresa = &Relatorio->label(QStringLiteral("pplbEmpresa"));
    pplbPeriodo = &Relatorio->label(QStringLiteral("pplbPeriodo"));

    // i.* keeps the full descricao_erro; descricao adds its first 250 characters, so a
    // 400-character error gives a descricao of 250.
    for (const char* linha :
         {"select i.*,", "       substr(i.descricao_erro, 1, 250) descricao",
          "  from orvex_fis.inconsistencia_contabilizacao i", "order by i.data,", "         i.especie", " "})
        Q_Inconsistencia.SQL().Add(QString::fromUtf8(linha));
    DS_Inconsistencia.SetDataSet(&Q_Inconsistencia);
    Q_Inconsistencia.Open();
}

TF_ProcessarContabilizacaoInconsistencia::~TF_ProcessarContabilizacaoInconsistencia()
{
    // If the global already points to a newer window, that pointer must survive this one's end.
    if (F_ProcessarContabilizacaoInconsistencia == this)
        F_ProcessarContabilizacaoInconsistencia = nullptr;
}

void TF_ProcessarContabilizacaoInconsistencia::Declare(TFormDeclaration& D)
{
    TF_Single_Form5::Declare(D);
    D.Resource(QStringLiteral("TF_ProcessarContabilizacaoInconsistencia"));
    ORVEX_HANDLER(D, B_ImprimeClick);
    ORVEX_MEMBER(D, ToolButton1);
    ORVEX_MEMBER(D, B_Imprime);
    ORVEX_MEMBER(D, cxGrid1);
}

void TF_ProcessarContabilizacaoInconsistencia::FormCreate(QObject* Sender)
{
    // The grid shows the rows opened with the window; its last column takes
    // the rest of the width.
    cxGrid1->SetDataSource(&DS_Inconsistencia);
    cxGrid1->horizontalHeader()->setStretchLastSection(true);

    TF_Single_Form5::FormCreate(Sender);
    sEmpresaContabil = NomeEmpresa(EmpresaPadrao().toDouble());
    // Both ends take the server's date, so the period names one day twice unless the date changes
    // between the two calls.
    const QString inicio = DataCurta(DataServidor());
    const QString fim = DataCurta(DataServidor());
    sPeriodoContabil = inicio + QStringLiteral(" a ") + fim;
}

void TF_ProcessarContabilizacaoInconsistencia::FormShow(QObject* Sender) { TF_Single_Form5::FormShow(Sender); }

void TF_ProcessarContabilizacaoInconsistencia::B_ImprimeClick(QObject*)
{
    // Set on each click, before Print, so an earlier choice of device cannot carry over.
    Relatorio->DeviceType = orvex::report::OutputDevice::Printer;
    Relatorio->Print();
}

void TF_ProcessarContabilizacaoInconsistencia::RelatorioBeforePrint(QObject*)
{
    pplbEmpresa->Caption = sEmpresaContabil;
    pplbPeriodo->Caption = sPeriodoContabil;
}
