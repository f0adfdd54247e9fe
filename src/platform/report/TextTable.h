#pragma once
// The texts of an area of a page as a table, rows and columns as printed,
// each text as it is shown (numbers with their separators): for copying to
// the clipboard as tab-separated text and as an HTML table, so that pasting
// into a spreadsheet gives cells.
//
// A text belongs to the area when the middle of what it prints (not of its
// box: a figure is right-aligned in a wide box) lies inside it. Texts that
// share their height make a row. Columns come from the texts' boxes: boxes
// that overlap are one column; a text wider than a column (a caption over
// several) goes to the column its alignment puts it in.

#include "platform/report/DisplayList.h"

#include <QRectF>
#include <QString>
#include <QStringList>

#include <vector>

namespace orvex::report {

class TextTable {
public:
    // The texts of page `page` inside areaMm (millimetres from the paper's
    // top-left corner).
    static TextTable fromArea(const Document& doc, int page, const QRectF& areaMm);
    // The printed extents (mm) of the texts that fromArea takes, to show
    // the selection.
    static std::vector<QRectF> selectedBoxes(const Document& doc, int page, const QRectF& areaMm);

    bool isEmpty() const { return m_rows.empty(); }
    // Rows of cells; every row has as many cells as the table has columns.
    const std::vector<QStringList>& rows() const { return m_rows; }
    // Cells separated by tabs, rows ended by a line break.
    QString toTabSeparated() const;
    // A <table> with one <td> a cell, texts escaped.
    QString toHtml() const;

private:
    std::vector<QStringList> m_rows;
};

} // namespace orvex::report
