#include "errors/U_ProcessarContabilizacaoInconsistencia.h"

#include "data/U_Datamodule_Library.h"
#include "data/U_Funcoes.h"
#include "platform/db/DateTime.h"
#include "platform/format/Format.h"
#include "platform/grid/DBGrid.h"
#include "platform/grid/DataSource.h"
#include "platform/report/Report.h"

#include <QHeaderView>

TF_ProcessarContabilizacaoInconsistencia* F_ProcessarContabilizacaoInconsistencia = nullptr;

namespace {

// A server date as the short date format writes it.
QString DataCurta(double data)
{
    const orvex::format::Settings& s = orvex::format::ProcessSettings();
    return orvex::format::FormatDateTime(s.ShortDateFormat, orvex::db::QDateTimeFromDateTime(data), s);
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

    DS_Inconsistencia = new orvex::grid::TDataSource(this);
    DS_Inconsistencia->SetDataSet(&Q_Inconsistencia);
    cxGrid1 = new orvex::grid::TDBGrid(this);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->setGeometry(0, 37, 885, 523);
    cxGrid1->SetDataSource(DS_Inconsistencia);
    const struct {
        const char* campo;
        const char* titulo;
        int largura; // 0: the rest
    } colunas[] = {{"CODIGO_EMPRESA", "Empresa", 76}, {"DATA", "Data", 74}, {"CHAVE", "Chave", 69},
        {"ESPECIE", "Espécie", 126}, {"DOCUMENTO", "Documento", 146}, {"DESCRICAO", "Descrição", 0}};
    for (const auto& c : colunas) {
        orvex::grid::TColumn& coluna = cxGrid1->AddColumn(QString::fromLatin1(c.campo));
        coluna.SetTitle(QString::fromUtf8(c.titulo));
        coluna.SetTitleAlignment(Qt::AlignCenter);
        if (c.largura > 0)
            coluna.SetWidth(c.largura);
    }
    cxGrid1->horizontalHeader()->setStretchLastSection(true);
    cxGrid1->Columns(0).SetFooter(orvex::grid::TSummaryKind::Count, QStringLiteral("Total:,0"));
    cxGrid1->SetFooterVisible(true);

    Relatorio = orvex::report::Report::load(QStringLiteral(":/reports/ProcessarContabilizacaoInconsistencia.json"));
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
