#pragma once
// TF_Consult_Form5 - the consultation template: buttons for search,
// details, printing and a chart, and the re-sort of a grid's query when a
// column title is clicked.

#include "platform/report/PrintDialog.h"
#include "templates/C_Form5.h"

namespace orvex::grid {
class TColumn;
}

class TF_Consult_Form5 : public TF_Single_Form5 {
    Q_OBJECT
public:
    using TF_Single_Form5::TF_Single_Form5;

    orvex::forms::TToolDivider* ToolButton1 = nullptr;
    orvex::forms::TSpeedButton* B_Localiza = nullptr;
    orvex::forms::TSpeedButton* b_detalhe = nullptr;
    orvex::forms::TSpeedButton* b_imprime = nullptr;
    orvex::forms::TSpeedButton* b_grafico = nullptr;
    orvex::report::TPrintDialog* PrintDialog1 = nullptr;

protected:
    void Declare(orvex::forms::TFormDeclaration& D) override;

    // Commits the focused field (its exit handling runs); descendants call
    // it first, then search.
    virtual void B_LocalizaClick(QObject* Sender);
    // Re-sorts the query behind the column's grid by the column's field,
    // ascending: everything from the statement's ORDER BY marker on is
    // replaced (without the marker, the WHERE and ORDER BY markers are
    // appended), then the query is opened again. A descendant binds it to
    // a grid's column-title click.
    virtual void CliqueTitulo(orvex::grid::TColumn& Column);
};
