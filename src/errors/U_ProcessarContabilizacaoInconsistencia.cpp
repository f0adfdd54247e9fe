#include "errors/U_ProcessarContabilizacaoInconsistencia.h"

#include "data/U_Datamodule_Library.h"
#include "data/U_Funcoes.h"
#include "platform/db/Format.h"
#include "platform/forms/FormatSettings.h"
#include "platform/report/Report.h"

TF_ProcessarContabilizacaoInconsistencia* F_ProcessarContabilizacaoInconsistencia = nullptr;

namespace {

// A server date as the short date format writes it.
QString DataCurta(double data)
{
    return orvex::db::FormatDateTime(
        orvex::forms::FormatSettings().ShortDateFormat, data, orvex::db::CurrentDisplaySettings());
}

} // namespace

TF_ProcessarContabilizacaoInconsistencia::TF_ProcessarContabilizacaoInconsistencia(QObject* Owner)
    : TForm(Owner)
    , Q_Inconsistencia(QString::fromLatin1(DataBaseAlias))
{
    setObjectName(QStringLiteral("F_ProcessarContabilizacaoInconsistencia"));
    SetCaption(QStringLiteral("Inconsistências Contábeis"));
    resize(885, 560);

    B_Imprime = new orvex::forms::TSpeedButton(QStringLiteral("&Imprime"), this);
    B_Imprime->setObjectName(QStringLiteral("B_Imprime"));
    B_Imprime->SetHint(QStringLiteral("Imprimir o relatório"));
    B_Imprime->setGeometry(73, 5, 65, 26);
    B_Imprime->OnClick = [this](QObject* s) { B_ImprimeClick(s); };

    Relatorio = orvex::report::Report::load(QStringLiteral(":/errors/Relatorio_Inconsistencia.json"));
    Relatorio->setPipeline(QStringLiteral("Q_Relatorio"), &Q_Relatorio);
    Relatorio->bindHandlers(
        {{QStringLiteral("RelatorioBeforePrint"), [this](orvex::report::ReportObject&) { RelatorioBeforePrint(this); }}});
    pplbEmpresa = &Relatorio->label(QStringLiteral("pplbEmpresa"));
    pplbPeriodo = &Relatorio->label(QStringLiteral("pplbPeriodo"));

    for (const char* linha : {"select i.*,", "       substr(i.descricao_erro, 1, 250) descricao",
             "  from orvex_fis.inconsistencia_contabilizacao i", "order by i.data,", "         i.especie", " "})
        Q_Inconsistencia.SQL().Add(QString::fromUtf8(linha));
    Q_Inconsistencia.Open();
}

TF_ProcessarContabilizacaoInconsistencia::~TF_ProcessarContabilizacaoInconsistencia()
{
    if (F_ProcessarContabilizacaoInconsistencia == this)
        F_ProcessarContabilizacaoInconsistencia = nullptr;
}

void TF_ProcessarContabilizacaoInconsistencia::FormCreate(QObject* Sender)
{
    TForm::FormCreate(Sender);
    sEmpresaContabil = NomeEmpresa(EmpresaPadrao().toDouble());
    const QString inicio = DataCurta(DataServidor());
    const QString fim = DataCurta(DataServidor());
    sPeriodoContabil = inicio + QStringLiteral(" a ") + fim;
}

void TF_ProcessarContabilizacaoInconsistencia::B_ImprimeClick(QObject*)
{
    Relatorio->DeviceType = QStringLiteral("Printer");
    Relatorio->Print();
}

void TF_ProcessarContabilizacaoInconsistencia::RelatorioBeforePrint(QObject*)
{
    pplbEmpresa->Caption = sEmpresaContabil;
    pplbPeriodo->Caption = sPeriodoContabil;
}
