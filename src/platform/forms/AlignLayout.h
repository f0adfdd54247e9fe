#pragma once
// The layout of a window's containers, as the suite's windows lay out:
// aligned children take the container's edges in the order top, bottom,
// left, right, then the client one the rest; anchored ones keep their
// distance from the edges they are anchored to.

#include <QLayout>
#include <QRect>

#include <vector>

namespace orvex::forms {

enum class TAlign { None, Top, Bottom, Left, Right, Client };
enum TAnchor { akLeft = 1, akTop = 2, akRight = 4, akBottom = 8 };

class TAlignLayout : public QLayout {
public:
    explicit TAlignLayout(QWidget* parent);
    ~TAlignLayout() override;

    void Add(QWidget* w, TAlign align, int anchors);

    void addItem(QLayoutItem* item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem* itemAt(int i) const override { return i >= 0 && i < count() ? m_items[size_t(i)].item : nullptr; }
    QLayoutItem* takeAt(int i) override;
    QSize sizeHint() const override { return {0, 0}; }
    QSize minimumSize() const override { return {0, 0}; }
    void setGeometry(const QRect& r) override;

    // The container's layout, made on first use; null for a control that
    // places its children itself (a toolbar).
    static TAlignLayout* Of(QWidget* container);
    // Lays out w and the containers in it at their present sizes.
    static void LayOutTree(QWidget* w);

private:
    struct Item {
        QLayoutItem* item;
        TAlign align;
        int anchors;
        QRect design;
    };
    std::vector<Item> m_items;
    QRect m_design;
    bool m_designed = false;
};

} // namespace orvex::forms
