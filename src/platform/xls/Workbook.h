#pragma once
// A spreadsheet workbook written as an Office Open XML file (.xlsx): a list
// of sheets that lives between saves, and typed cells (number, integer,
// date-time with its display format, text) that stream to the file being
// written, so that a sheet of a million rows never sits in memory.
//
// Cells are written row by row: within a sheet a row may be filled in any
// column order, but once a later row of that sheet has been written an
// earlier one can no longer be. Sheet names are fixed when the first cell
// of a pending file is written. save() finishes the pending file under the
// workbook's file name; an existing file is replaced only once the new one
// is complete. Errors raise XlsError.

#include <QString>
#include <QStringList>

#include <memory>
#include <stdexcept>
#include <vector>

struct lxw_worksheet;
struct lxw_format;

namespace orvex::xls {

class XlsError : public std::runtime_error {
public:
    explicit XlsError(const QString& message);
    QString message() const { return QString::fromUtf8(what()); }
};

class Workbook {
public:
    // One sheet named "Sheet1".
    Workbook();
    ~Workbook();
    Workbook(const Workbook&) = delete;
    Workbook& operator=(const Workbook&) = delete;

    const QString& fileName() const { return m_fileName; }
    void setFileName(const QString& fileName);

    int sheetCount() const { return int(m_sheets.size()); }
    QString sheetName(int sheet) const;
    // Appends an empty sheet named "SheetN" (the first such name not taken)
    // and returns its index.
    int appendSheet();
    void renameSheet(int sheet, const QString& name);
    // Forgets the sheet's cells and column widths. Cells of a pending file
    // cannot be taken back one sheet at a time: clearing a sheet that has
    // cells pending starts the pending file over, empty.
    void clearSheet(int sheet);

    // Column and row numbers start at 0. format is the cell's number
    // format ("#,0.00"); empty: the general format.
    void writeNumber(int sheet, int column, int row, double value, const QString& format = {});
    void writeInteger(int sheet, int column, int row, qint64 value, const QString& format = {});
    // dayCount counts days since 30/12/1899 (the fraction is the time of
    // day); format is the cell's display format, such as "dd/mm/yyyy".
    void writeDateTime(int sheet, int column, int row, double dayCount, const QString& format);
    void writeText(int sheet, int column, int row, const QString& text);
    // Width in characters of the default font; kept until the sheet is cleared.
    void setColumnWidth(int sheet, int column, double width);

    // Writes the workbook (an empty sheet stays an empty sheet).
    void save();

private:
    struct Sheet;
    struct Pending;
    struct Target {
        lxw_worksheet* sheet;
        unsigned row;
        unsigned short column;
    };
    // The sheet's worksheet in the pending file, once the row is known to
    // be writable there.
    Target target(int sheet, int column, int row);
    Pending& pending();
    // The pending file's format for a number format; none for empty.
    lxw_format* numberFormat(const QString& format);
    void discardPending() noexcept;
    Sheet& sheetAt(int sheet);

    QString m_fileName;
    std::vector<std::unique_ptr<Sheet>> m_sheets;
    std::unique_ptr<Pending> m_pending;
};

} // namespace orvex::xls
