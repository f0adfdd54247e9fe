#pragma once
// The spreadsheet application as automation reaches it: workbooks, their
// worksheets, cells addressed from 1 as the application counts them,
// column widths, save as, quit. A value put into a cell as text is read
// the way the application reads what a user types (TextValue.h), under the
// regional settings the application was started with. Cells may be
// written in any order; they are kept until the workbook is saved, which
// writes it through the xlsx writer.

#include "platform/automation/TextValue.h"

#include <QString>

#include <map>
#include <memory>
#include <vector>

namespace orvex::automation {

class Worksheet {
public:
    // The width of a column nobody has set (characters of the default font).
    static constexpr double DefaultColumnWidth = 8.43;

    // A number, else a date, else the text itself; an empty text leaves an
    // empty cell.
    void setValue(int row, int column, const QString& text);
    void setNumber(int row, int column, double value);
    void setText(int row, int column, const QString& text);

    double columnWidth(int column) const;
    void setColumnWidth(int column, double width);

    QString name() const { return m_name; }

private:
    friend class SpreadsheetWorkbook;
    struct Cell {
        enum Kind { Number, DateTime, Text } kind;
        double number;
        QString text;
    };
    Worksheet(QString name, const RegionalSettings& settings)
        : m_name(std::move(name))
        , m_settings(settings)
    {
    }
    void put(int row, int column, Cell cell);

    QString m_name;
    const RegionalSettings& m_settings;
    std::map<int, std::map<int, Cell>> m_rows;
    std::map<int, double> m_widths;
};

class SpreadsheetWorkbook {
public:
    // 1-based, as the application counts its sheets.
    Worksheet& worksheet(int index);
    int worksheetCount() const { return int(m_sheets.size()); }
    // Writes the workbook as an xlsx file (replacing one that exists).
    void saveAs(const QString& fileName);

private:
    friend class SpreadsheetApplication;
    SpreadsheetWorkbook(int sheets, const RegionalSettings& settings);
    const RegionalSettings& m_settings;
    std::vector<std::unique_ptr<Worksheet>> m_sheets;
};

class SpreadsheetApplication {
public:
    // The template argument of a new workbook that holds one worksheet.
    static constexpr int SingleWorksheet = -4167;

    explicit SpreadsheetApplication(const RegionalSettings& settings);
    ~SpreadsheetApplication();

    // A new workbook: SingleWorksheet gives one worksheet, anything else three.
    SpreadsheetWorkbook& addWorkbook(int templateKind = 0);
    // 1-based.
    SpreadsheetWorkbook& workbook(int index);
    int workbookCount() const { return int(m_books.size()); }
    // Closes every workbook without saving.
    void quit();

private:
    RegionalSettings m_settings;
    std::vector<std::unique_ptr<SpreadsheetWorkbook>> m_books;
};

} // namespace orvex::automation
