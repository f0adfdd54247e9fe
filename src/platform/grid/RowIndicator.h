#pragma once
// Inside the grid only: the row indicator column at the grid's left.
#include <QHeaderView>

namespace orvex::grid {

// The row indicator column: its width is fixed, so the view need not ask
// every row's header for its size each time its geometry is updated.
class RowIndicator : public QHeaderView {
public:
    explicit RowIndicator(QWidget* parent)
        : QHeaderView(Qt::Vertical, parent)
    {
    }
    QSize sizeHint() const override { return {minimumWidth(), defaultSectionSize()}; }
};

} // namespace orvex::grid
