#pragma once
// TF_DocumentosComissoes - "Documentos": the invoice items and the agent
// current-account movements behind a line of VEN111, an agent's subtotal
// or a team's total, each list with its totals, sortable by a column
// title, exportable to a workbook. Opened from the preview of the report
// and released when closed.

#include "platform/forms/SaveDialog.h"
#include "platform/grid/DataSource.h"
#include "reports/DocumentosComissoes.h"
#include "templates/C_Consult_Form5.h"

#include <QPointer>

namespace orvex::grid {
class TDBGrid;
}

class TF_DocumentosComissoes : public TF_Consult_Form5 {
    Q_OBJECT
public:
    explicit TF_DocumentosComissoes(QObject* Owner);
    ~TF_DocumentosComissoes() override;

    // Opens both lists for the line and writes their totals; database
    // errors reach the caller.
    void Abrir(const orvex::reports::ParametrosComissoes& Parametros, const orvex::reports::LinhaComissoes& Linha);

    orvex::forms::TPanel* pnFaturados = nullptr;
    orvex::forms::TLabel* lbFaturados = nullptr;
    orvex::forms::TLabel* lbTotalFaturado = nullptr;
    orvex::grid::TDBGrid* grdFaturados = nullptr;
    orvex::forms::TPanel* pnLiquidados = nullptr;
    orvex::forms::TLabel* lbLiquidados = nullptr;
    orvex::forms::TLabel* lbTotalLiquidado = nullptr;
    orvex::grid::TDBGrid* grdLiquidados = nullptr;
    orvex::forms::TSaveDialog* SaveDialog1 = nullptr;

    orvex::reports::DocumentosComissoes Documentos;
    orvex::grid::TDataSource DS_Faturados;
    orvex::grid::TDataSource DS_Liquidados;

protected:
    void Declare(orvex::forms::TFormDeclaration& D) override;
    void FormCreate(QObject* Sender) override;
    // Remembers which list had the focus last.
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    // Asks for a workbook's name and exports the list that last had the
    // focus (the invoice items unless the movements had it) with the
    // report template's spreadsheet export.
    void b_imprimeClick(QObject* Sender);

private:
    // Cleared when the list goes, also while the window's widgets are freed.
    QPointer<orvex::grid::TDBGrid> m_ultimaLista;
};
