#include "templates/C_Consult_Form5.h"

#include "lookup/Pesquisa.h"
#include "platform/db/Query.h"
#include "platform/forms/Cursor.h"
#include "platform/grid/DBGrid.h"
#include "platform/grid/DataSource.h" // DBGrid.h needs it whole

using namespace orvex::forms;
using namespace orvex::lookup;

void TF_Consult_Form5::Declare(TFormDeclaration& D)
{
    TF_Single_Form5::Declare(D);
    D.Resource(QStringLiteral("TF_Consult_Form5"));
    ORVEX_HANDLER(D, B_LocalizaClick);
    ORVEX_HANDLER(D, CliqueTitulo);
    ORVEX_MEMBER(D, ToolButton1);
    ORVEX_MEMBER(D, B_Localiza);
    ORVEX_MEMBER(D, b_detalhe);
    ORVEX_MEMBER(D, b_imprime);
    ORVEX_MEMBER(D, b_grafico);
    ORVEX_MEMBER(D, PrintDialog1);
}

void TF_Consult_Form5::B_LocalizaClick(QObject*) { SetActiveControl(nullptr); }

void TF_Consult_Form5::CliqueTitulo(orvex::grid::TColumn& Column)
{
    TWaitCursor hourglass;
    // Taken first: changing the statement closes the query, and the grid
    // may drop the column with it.
    const QString field = Column.FieldName();
    orvex::db::Query* query = Column.Grid()->DataSet();
    if (!query)
        return;
    orvex::db::SqlLines& sql = query->SQL();
    // A marker on the first line counts as none.
    const int marker = MarkerLine(sql, OrderByMarker);
    if (marker > 0) {
        while (sql.Count() > marker)
            sql.Delete(marker);
    } else {
        sql.Add(WhereMarker);
    }
    sql.Add(OrderByMarker);
    sql.Add(QStringLiteral("ORDER BY ") + QuotedName(field));
    query->Open();
}
