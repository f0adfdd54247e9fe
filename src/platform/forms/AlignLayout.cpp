/*
 * Places child widgets by edge alignment or by anchors inside a container. Add fills the item
 * list, and setGeometry first cuts slices off the rectangle for aligned children, then moves or
 * stretches the anchored ones against the design recorded on its first call. Anchored children
 * must therefore be added and sized before that call. LayOutTree runs the same placement down a
 * widget tree.
 */
#include "platform/forms/AlignLayout.h"

#include <QWidget>
#include <QWidgetItem>

namespace orvex::forms {

TAlignLayout::TAlignLayout(QWidget* parent)
    : QLayout(parent)
{
    setContentsMargins(0, 0, 0, 0);
    // Size hints here are zero, so the layout must not impose them on the window.
    setSizeConstraint(QLayout::SetNoConstraint);
}

TAlignLayout::~TAlignLayout()
{
    // Frees the layout items only; the widgets belong to their parent widget.
    for (Item& i : m_items)
        delete i.item;
}

void TAlignLayout::Add(QWidget* w, TAlign align, int anchors)
{
    // Makes w a child of the container. Insertion order matters later: of two children on one
    // edge, the first added lies outermost.
    addChildWidget(w);
    m_items.push_back({new QWidgetItem(w), align, anchors, {}});
    invalidate();
}

void TAlignLayout::addItem(QLayoutItem* item) { m_items.push_back({item, TAlign::None, akLeft | akTop, {}}); }

// Ownership of the item passes to the caller, as QLayout expects.
QLayoutItem* TAlignLayout::takeAt(int i)
{
    if (i < 0 || i >= count())
        return nullptr;
    QLayoutItem* item = m_items[size_t(i)].item;
    m_items.erase(m_items.begin() + i);
    return item;
}

void TAlignLayout::setGeometry(const QRect& r)
{
    QLayout::setGeometry(r);
    if (!m_designed) {
        // Anchors keep the distances of the first (designed) size.
        m_design = r;
        for (Item& i : m_items)
            i.design = i.item->widget() ? i.item->widget()->geometry() : QRect();
        m_designed = true;
    }
    QRect rest = r;
    for (TAlign pass : {TAlign::Top, TAlign::Bottom, TAlign::Left, TAlign::Right, TAlign::Client}) {
        for (Item& i : m_items) {
            QWidget* w = i.item->widget();
            // Hidden children take no space, so the others close up.
            if (i.align != pass || !w || w->isHidden())
                continue;
            switch (pass) {
            case TAlign::Top:
                w->setGeometry(rest.left(), rest.top(), rest.width(), w->height());
                rest.setTop(rest.top() + w->height());
                break;
            case TAlign::Bottom:
                // QRect's bottom() is top + height - 1, hence the +1: in a rest of rows 0 to 99, a
                // child 10 high starts at 90 and leaves 0 to 89.
                w->setGeometry(rest.left(), rest.bottom() + 1 - w->height(), rest.width(), w->height());
                rest.setBottom(rest.bottom() - w->height());
                break;
            case TAlign::Left:
                w->setGeometry(rest.left(), rest.top(), w->width(), rest.height());
                rest.setLeft(rest.left() + w->width());
                break;
            case TAlign::Right:
                w->setGeometry(rest.right() + 1 - w->width(), rest.top(), w->width(), rest.height());
                rest.setRight(rest.right() - w->width());
                break;
            default:
                w->setGeometry(rest);
                break;
            }
        }
    }
    // Measured from the design size, not the last one, so repeated resizing adds up no drift.
    const int dx = r.width() - m_design.width(), dy = r.height() - m_design.height();
    for (Item& i : m_items) {
        QWidget* w = i.item->widget();
        if (i.align != TAlign::None || !w)
            continue;
        // With the container 60 wider than designed, a child anchored right only moves by 60, and
        // one anchored left and right widens by 60.
        QRect g = i.design;
        if (i.anchors & akRight)
            (i.anchors & akLeft) ? g.setWidth(g.width() + dx) : g.translate(dx, 0);
        if (i.anchors & akBottom)
            (i.anchors & akTop) ? g.setHeight(g.height() + dy) : g.translate(0, dy);
        w->setGeometry(g);
    }
}

TAlignLayout* TAlignLayout::Of(QWidget* container)
{
    if (auto* l = dynamic_cast<TAlignLayout*>(container->layout()))
        return l;
    if (container->layout())
        return nullptr; // a control with a layout of its own (a toolbar)
    return new TAlignLayout(container);
}

void TAlignLayout::LayOutTree(QWidget* w)
{
    // The parent goes first because it sets the sizes its child containers are then laid out in.
    if (auto* l = dynamic_cast<TAlignLayout*>(w->layout()))
        l->setGeometry(w->contentsRect());
    for (QObject* c : w->children())
        if (c->isWidgetType() && !static_cast<QWidget*>(c)->isWindow())
            LayOutTree(static_cast<QWidget*>(c));
}

} // namespace orvex::forms
