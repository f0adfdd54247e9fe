#pragma once
// TF_ProcessarContabilizacaoInconsistencia - the inconsistencies of a
// failed online accounting posting (ORVEX_FIS.INCONSISTENCIA_CONTABILIZACAO)
// in a grid, printable as a report headed with the company and the period.
// Created, shown and released by the error window, once per failed posting.

#include "platform/db/Query.h"
#include "platform/forms/Controls.h"
#include "platform/grid/DataSource.h"
#include "platform/report/QueryRowSource.h"
#include "templates/C_Form5.h"

#include <memory>

namespace orvex::grid {
class TDBGrid;
} // namespace orvex::grid
namespace orvex::report {
class Label;
class Report;
} // namespace orvex::report

class TF_ProcessarContabilizacaoInconsistencia : public TF_Single_Form5 {
    Q_OBJECT
public:
    // Opens Q_Inconsistencia; a failure to open it aborts the creation.
    explicit TF_ProcessarContabilizacaoInconsistencia(QObject* Owner);
    ~TF_ProcessarContabilizacaoInconsistencia() override;

    orvex::forms::TToolDivider* ToolButton1 = nullptr;
    orvex::forms::TSpeedButton* B_Imprime = nullptr;
    orvex::grid::TDBGrid* cxGrid1 = nullptr;
    orvex::db::Query Q_Inconsistencia;
    orvex::grid::TDataSource DS_Inconsistencia;
    std::unique_ptr<orvex::report::Report> Relatorio;
    orvex::report::QueryRowSource Q_Relatorio{Q_Inconsistencia};
    orvex::report::Label* pplbEmpresa = nullptr;
    orvex::report::Label* pplbPeriodo = nullptr;

    // The header strings of the report, computed at creation.
    const QString& EmpresaContabil() const { return sEmpresaContabil; }
    const QString& PeriodoContabil() const { return sPeriodoContabil; }

protected:
    void Declare(orvex::forms::TFormDeclaration& D) override;
    void FormCreate(QObject* Sender) override;
    void FormShow(QObject* Sender) override;
    void B_ImprimeClick(QObject* Sender);
    void RelatorioBeforePrint(QObject* Sender);

private:
    QString sEmpresaContabil;
    QString sPeriodoContabil;
};

// The window of the failure being handled; cleared when it is freed.
extern TF_ProcessarContabilizacaoInconsistencia* F_ProcessarContabilizacaoInconsistencia;
