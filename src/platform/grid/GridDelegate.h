/*
 * Draws the grid's cells and turns clicks and keys on tick boxes into model changes. Both painting
 * paths go through initStyleOption, where OnDrawCell may replace the colours, so tick-box cells
 * get them too. A tick goes the other way, from editorEvent to the model's setData, which writes
 * the query's cache through the grid.
 */
#pragma once
// Inside the grid only: how the grid's cells are drawn and ticked.
#include "platform/forms/Dispatch.h"
#include "platform/grid/DBGrid.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

namespace orvex::grid {

// The cell colours a handler (OnDrawCell) sets, and tick boxes in the
// middle of their cells.
class GridDelegate : public QStyledItemDelegate {
public:
    explicit GridDelegate(TDBGrid* grid)
        : QStyledItemDelegate(grid)
        , m_grid(grid)
    {
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if (!m_grid->OnDrawCell || !index.isValid())
            return;
        const bool selected = option->state & QStyle::State_Selected;
        TCellColors colors;
        // The handler starts from the colours in use for this cell's state, so one it leaves alone
        // keeps its usual look.
        colors.Text = option->palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
        colors.Background =
            selected ? option->palette.color(QPalette::Highlight) : option->palette.color(QPalette::Base);
        // A handler's fault shows as the error it is, the cell as the grid
        // would draw it.
        forms::Dispatch(m_grid, [&] {
            forms::Fire(m_grid->OnDrawCell, m_grid, index.row(), m_grid->Columns(index.column()), selected, colors);
        });
        // Text is drawn with one palette role or the other depending on selection, so both get the
        // handler's colour. The background likewise needs both the highlight role and the brush.
        option->palette.setColor(QPalette::Text, colors.Text);
        option->palette.setColor(QPalette::HighlightedText, colors.Text);
        option->palette.setColor(QPalette::Highlight, colors.Background);
        option->backgroundBrush = colors.Background;
    }

    // A tick box sits in the middle of its cell; a click anywhere in the
    // cell, or Space, turns it.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (!index.isValid() || !m_grid->Columns(index.column()).CheckBox()) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem o(option);
        // The base paint fills in its own copy of the option; this path bypasses it and must do so
        // itself, or the cell would lose its state and the handler's colours.
        initStyleOption(&o, index);
        QStyle* style = m_grid->style();
        // The background goes first, since the box is drawn over it.
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &o, painter, m_grid);
        QStyleOptionViewItem box(o);
        const int w = style->pixelMetric(QStyle::PM_IndicatorWidth, &o, m_grid);
        const int h = style->pixelMetric(QStyle::PM_IndicatorHeight, &o, m_grid);
        // For a cell 100 wide starting at x = 0, the centre is 49, so a box 16 wide starts at 41.
        box.rect = QRect(o.rect.center().x() - w / 2, o.rect.center().y() - h / 2, w, h);
        // Both flags are cleared so that exactly one of them is set below.
        box.state = o.state & ~(QStyle::State_On | QStyle::State_Off);
        box.state |= index.data(Qt::CheckStateRole).toInt() == Qt::Checked ? QStyle::State_On : QStyle::State_Off;
        style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &box, painter, m_grid);
    }

    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override
    {
        // Flags leave out read-only check boxes, so those get the default handling and do not turn
        // here.
        if (!index.isValid() || !(model->flags(index) & Qt::ItemIsUserCheckable))
            return QStyledItemDelegate::editorEvent(event, model, option, index);
        bool turn = false;
        if (event->type() == QEvent::MouseButtonRelease) {
            // The box turns on release, and only if the pointer is still inside the cell.
            const auto* e = static_cast<QMouseEvent*>(event);
            turn = e->button() == Qt::LeftButton && option.rect.contains(e->position().toPoint());
        } else if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            turn = key == Qt::Key_Space || key == Qt::Key_Select;
        } else if (event->type() == QEvent::MouseButtonPress) {
            return false;
        }
        if (!turn)
            return false;
        // A text equal to neither the ticked nor the unticked value reads as unticked, so the
        // first turn writes the ticked value.
        const bool checked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
        return model->setData(index, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
    }

private:
    TDBGrid* m_grid;
};

} // namespace orvex::grid
