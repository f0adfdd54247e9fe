#pragma once
// Inside the grid only: the footer under the grid's columns, with the
// columns' summaries.
#include "platform/grid/DBGrid.h"

#include <QHeaderView>
#include <QPainter>
#include <QStringList>
#include <QWidget>

namespace orvex::grid {

// The summary texts under their columns, scrolled with them.
class GridFooter : public QWidget {
public:
    explicit GridFooter(TDBGrid* grid)
        : QWidget(grid)
        , m_grid(grid)
    {
    }
    QStringList texts; // per column

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), palette().button());
        p.setPen(palette().mid().color());
        p.drawLine(0, 0, width(), 0);
        p.setPen(palette().buttonText().color());
        const QHeaderView* h = m_grid->horizontalHeader();
        const int x0 = m_grid->viewport()->x() - x();
        for (int c = 0; c < texts.size() && c < m_grid->ColumnCount(); ++c) {
            if (texts[c].isEmpty() || h->isSectionHidden(c))
                continue;
            const QRect r(x0 + h->sectionViewportPosition(c) + 3, 1, h->sectionSize(c) - 6, height() - 1);
            p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, texts[c]);
        }
    }

private:
    TDBGrid* m_grid;
};

} // namespace orvex::grid
