/*
 * Turns the texts inside an area of a page into rows and columns of cells, and writes these as
 * tab-separated text or HTML. Both public entry points go through selectTexts, so the boxes
 * highlighted and the cells copied come from the same choice of texts. fromArea first derives the
 * columns from the boxes, then assigns each text its column, then groups rows by height and fills
 * the cells. It keeps pointers into its list of texts, so that list must not be sorted or resized
 * while they are in use.
 */
#include "platform/report/TextTable.h"

#include "platform/report/TextMetrics.h"

#include <algorithm>
#include <memory>

namespace orvex::report {

namespace {

struct Selected {
    QString text;
    double left, right; // the box
    double top, bottom;
    QRectF ink; // what it prints
    int column = 0;
};

// Less than this is two boxes touching, not overlapping (mm).
constexpr double Touch = 0.1;

std::vector<Selected> selectTexts(const Document& doc, int pageIndex, const QRectF& area)
{
    // One slot per font, indexed by the item's style and filled when a text first uses it, so a
    // font is measured through one TextMetrics a call.
    std::vector<std::unique_ptr<TextMetrics>> metrics(std::size_t(doc.fontCount()));
    const Page& page = doc.page(pageIndex);
    std::vector<Selected> out;
    for (const DisplayItem& it : page.items()) {
        if (it.kind != ItemKind::Text)
            continue;
        QString text = page.text(it);
        auto& m = metrics[it.style];
        if (!m)
            m = std::make_unique<TextMetrics>(doc.font(it.style));
        // Limited to the box. A right-aligned text 20 mm wide in a box from 100 to 150 mm then has
        // its ink from 130 to 150.
        const double width = std::min(m->width(text), it.width());
        double inkLeft = it.left();
        if (it.align() == Align::Right)
            inkLeft = it.left() + it.width() - width;
        else if (it.align() == Align::Center)
            inkLeft = it.left() + (it.width() - width) / 2;
        const QRectF ink(inkLeft, it.top(), width, it.height());
        if (!area.contains(ink.center()))
            continue;
        // Tabs and line breaks within a text would split its cell in the tab-separated form.
        text.replace(QLatin1Char('\t'), QLatin1Char(' '));
        text.replace(QLatin1Char('\n'), QLatin1Char(' '));
        text.replace(QLatin1Char('\r'), QLatin1Char(' '));
        out.push_back(Selected{text, it.left(), it.left() + it.width(), it.top(), it.top() + it.height(), ink});
    }
    return out;
}

// Boxes from 0 to 30 and from 29.95 to 60 share 0.05 mm, less than Touch, and so remain two
// columns.
bool overlaps(double l1, double r1, double l2, double r2) { return std::min(r1, r2) - std::max(l1, l2) > Touch; }

} // namespace

std::vector<QRectF> TextTable::selectedBoxes(const Document& doc, int page, const QRectF& areaMm)
{
    std::vector<QRectF> boxes;
    for (const Selected& s : selectTexts(doc, page, areaMm))
        boxes.push_back(s.ink);
    return boxes;
}

TextTable TextTable::fromArea(const Document& doc, int page, const QRectF& areaMm)
{
    TextTable table;
    std::vector<Selected> texts = selectTexts(doc, page, areaMm);
    if (texts.empty())
        return table;

    // Columns: the narrowest boxes first, so that a caption over several
    // columns finds them already there.
    std::vector<Selected*> byWidth;
    for (Selected& s : texts)
        byWidth.push_back(&s);
    std::stable_sort(byWidth.begin(), byWidth.end(),
                     [](const Selected* a, const Selected* b) { return a->right - a->left < b->right - b->left; });
    std::vector<std::pair<double, double>> columns;
    // A box opens a column when it overlaps none so far. Boxes 0 to 30 and 30 to 60 make two, and
    // a caption from 0 to 60 adds no third.
    for (const Selected* s : byWidth)
        if (std::none_of(columns.begin(), columns.end(),
                         [s](const auto& c) { return overlaps(c.first, c.second, s->left, s->right); }))
            columns.emplace_back(s->left, s->right);
    std::sort(columns.begin(), columns.end());
    for (Selected& s : texts) {
        // The column its print is in; else the nearest one its box overlaps.
        const double middle = s.ink.center().x();
        int best = -1;
        double bestDistance = 0;
        for (std::size_t c = 0; c < columns.size(); ++c) {
            const auto [l, r] = columns[c];
            if (!overlaps(l, r, s.left, s.right))
                continue;
            // Zero when the middle lies within the column, else the gap to its nearer edge; on a
            // tie the column further left stays.
            const double distance = middle < l ? l - middle : middle > r ? middle - r : 0.0;
            if (best < 0 || distance < bestDistance) {
                best = int(c);
                bestDistance = distance;
            }
        }
        // A box no wider than Touch overlaps nothing, not even the column it opened, and goes to
        // the first one.
        s.column = std::max(best, 0);
    }

    // Rows: texts whose middles fall within the first text of the row.
    std::stable_sort(texts.begin(), texts.end(),
                     [](const Selected& a, const Selected& b) { return a.top + a.bottom < b.top + b.bottom; });
    std::vector<std::pair<int, const Selected*>> placed; // (row, text)
    const Selected* rowStart = nullptr;
    int row = -1;
    for (const Selected& s : texts) {
        // Sorted by middle, so the row's lower edge is the one limit to test. If the first text
        // spans 10 to 14 mm, a middle at 13 joins its row and one at 15 starts the next.
        if (!rowStart || (s.top + s.bottom) / 2 > rowStart->bottom) {
            rowStart = &s;
            ++row;
        }
        // The address is taken after the last sort of texts; sorting them again would put other
        // texts behind these pointers.
        placed.emplace_back(row, &s);
    }
    // Texts that share a cell read left to right.
    std::stable_sort(placed.begin(), placed.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first < b.first : a.second->ink.left() < b.second->ink.left();
    });
    table.m_rows.assign(std::size_t(row + 1), QStringList());
    // Rows get the full number of cells, so a column without a text in this row still holds its
    // place as an empty cell.
    for (QStringList& cells : table.m_rows)
        cells.resize(qsizetype(columns.size()));
    for (const auto& [r, s] : placed) {
        QString& cell = table.m_rows[std::size_t(r)][s->column];
        if (!cell.isEmpty())
            cell += QLatin1Char(' ');
        cell += s->text;
    }
    return table;
}

QString TextTable::toTabSeparated() const
{
    QString out;
    for (const QStringList& row : m_rows)
        out += row.join(QLatin1Char('\t')) + QLatin1Char('\n');
    return out;
}

QString TextTable::toHtml() const
{
    QString out = QStringLiteral("<table>");
    for (const QStringList& row : m_rows) {
        out += QStringLiteral("<tr>");
        for (const QString& cell : row)
            out += QStringLiteral("<td>") + cell.toHtmlEscaped() + QStringLiteral("</td>");
        out += QStringLiteral("</tr>");
    }
    out += QStringLiteral("</table>");
    return out;
}

} // namespace orvex::report
