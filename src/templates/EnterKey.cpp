#include "templates/EnterKey.h"

#include "platform/forms/Controls.h"
#include "platform/forms/Form.h"

#include <QAbstractItemView>
#include <QTableView>

using namespace orvex::forms;

namespace {

// The platform's plain data grid (or a descendant); other grids are not.
QTableView* PlainGrid(QWidget* control)
{
    return control && control->inherits("orvex::grid::TDBGrid") ? qobject_cast<QTableView*>(control) : nullptr;
}

// Selects the next visible column of the current row, or the first.
void NextColumn(QTableView& grid)
{
    const QAbstractItemModel* model = grid.model();
    if (!model)
        return;
    const QModelIndex current = grid.currentIndex();
    const int columns = model->columnCount();
    int next = -1;
    for (int c = current.column() + 1; c < columns && next < 0; ++c)
        if (!grid.isColumnHidden(c))
            next = c;
    if (next < 0)
        next = 0;
    grid.setCurrentIndex(model->index(std::max(current.row(), 0), next));
}

} // namespace

void EnterMovesFocus(TForm& Form, QChar& Key)
{
    if (Key != QChar(13))
        return;
    QWidget* active = Form.ActiveControl();
    if (QTableView* grid = PlainGrid(active)) {
        NextColumn(*grid);
        return;
    }
    if (dynamic_cast<TMemo*>(active))
        return;
    Key = QChar(0);
    Form.SelectNext();
}
