/*
 * Moves the focus on Enter, or the selected column when a grid has the focus. EnterMovesFocus
 * picks the case by the type of the active control.
 */
#include "templates/EnterKey.h"

#include "platform/forms/Controls.h"
#include "platform/forms/Form.h"
#include "platform/grid/DBGrid.h"
#include "platform/grid/DataSource.h" // DBGrid.h needs it whole

using namespace orvex::forms;
using orvex::grid::TDBGrid;

namespace {

// Selects the next visible column, or column 0 after the last.
void NextColumn(TDBGrid& grid)
{
    // With column 2 hidden, Enter goes from column 1 to column 3.
    for (int c = grid.SelectedIndex() + 1; c < grid.ColumnCount(); ++c) {
        if (grid.Columns(c).Visible()) {
            grid.SetSelectedIndex(c);
            return;
        }
    }
    grid.SetSelectedIndex(0);
}

} // namespace

void EnterMovesFocus(TForm& Form, QChar& Key)
{
    if (Key != QChar(13))
        return;
    QWidget* active = Form.ActiveControl();
    if (auto* grid = dynamic_cast<TDBGrid*>(active)) {
        NextColumn(*grid);
        return;
    }
    if (dynamic_cast<TMemo*>(active))
        return;
    // Key is cleared in this case alone; the grid and the memo still find the 13 in it.
    Key = QChar(0);
    Form.SelectNext();
}
