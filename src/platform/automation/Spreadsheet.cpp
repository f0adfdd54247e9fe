/*
 * Keeps workbooks in memory and turns them into xlsx files on request. Each cell is stored with
 * the kind decided when it was written, so saveAs only has to pick the matching writer call. Rows
 * and columns count from 1 here and from 0 in the writer, and saveAs does the conversion. Sheets
 * and workbooks refer to the settings held by the application object, which must therefore outlive
 * them.
 */
#include "platform/automation/Spreadsheet.h"

#include "platform/automation/AutomationError.h"
#include "platform/xls/Workbook.h"

#include <cmath>

namespace orvex::automation {

namespace {

void checkCell(int row, int column)
{
    if (row < 1 || column < 1)
        throw AutomationError(QStringLiteral("Célula inválida: linha %1, coluna %2").arg(row).arg(column));
}

// Dates show in the short date format, with the time when there is one.
QString cellDateFormat(const RegionalSettings& settings, bool withTime)
{
    QString f = settings.ShortDateFormat;
    if (withTime)
        f += QStringLiteral(" hh:mm:ss");
    return f;
}

} // namespace

void Worksheet::put(int row, int column, Cell cell)
{
    checkCell(row, column);
    // Writing a cell again replaces its kind and value together.
    m_rows[row].insert_or_assign(column, std::move(cell));
}

void Worksheet::setValue(int row, int column, const QString& text)
{
    // The order matters: a text that reads as a number is never tried as a date, and what fits
    // neither is kept untrimmed as text.
    if (const auto n = NumberFromText(text, m_settings))
        put(row, column, {Cell::Number, *n, {}});
    else if (const auto d = DateTimeFromText(text, m_settings))
        put(row, column, {Cell::DateTime, *d, {}});
    else
        put(row, column, {Cell::Text, 0, text});
}

void Worksheet::setNumber(int row, int column, double value) { put(row, column, {Cell::Number, value, {}}); }

void Worksheet::setText(int row, int column, const QString& text) { put(row, column, {Cell::Text, 0, text}); }

double Worksheet::columnWidth(int column) const
{
    checkCell(1, column);
    const auto it = m_widths.find(column);
    return it == m_widths.end() ? DefaultColumnWidth : it->second;
}

void Worksheet::setColumnWidth(int column, double width)
{
    checkCell(1, column);
    // Written as a negated range so that NaN, which fails both comparisons, is refused as well.
    if (!(width >= 0 && width <= 255))
        throw AutomationError(QStringLiteral("Largura de coluna inválida: %1").arg(width));
    m_widths[column] = width;
}

SpreadsheetWorkbook::SpreadsheetWorkbook(int sheets, const RegionalSettings& settings)
    : m_settings(settings)
{
    // The Worksheet constructor is private to its friend, which rules out make_unique. Holding
    // sheets by pointer keeps references from worksheet() valid.
    for (int i = 1; i <= sheets; ++i)
        m_sheets.push_back(std::unique_ptr<Worksheet>(new Worksheet(QStringLiteral("Sheet%1").arg(i), settings)));
}

Worksheet& SpreadsheetWorkbook::worksheet(int index)
{
    if (index < 1 || index > worksheetCount())
        throw AutomationError(QStringLiteral("A planilha %1 não existe").arg(index));
    return *m_sheets[std::size_t(index - 1)];
}

void SpreadsheetWorkbook::saveAs(const QString& fileName)
{
    try {
        xls::Workbook book;
        // Starts at 1 because a new book is taken to have its first sheet already; three
        // worksheets need two more.
        for (int i = 1; i < worksheetCount(); ++i)
            book.appendSheet();
        book.setFileName(fileName);
        for (int i = 0; i < worksheetCount(); ++i) {
            const Worksheet& sheet = *m_sheets[std::size_t(i)];
            for (const auto& [column, width] : sheet.m_widths)
                book.setColumnWidth(i, column - 1, width);
            // The maps are sorted, so cells reach the writer by ascending row and then column,
            // whatever order they were set in.
            for (const auto& [row, cells] : sheet.m_rows) {
                for (const auto& [column, cell] : cells) {
                    switch (cell.kind) {
                    case Worksheet::Cell::Number:
                        book.writeNumber(i, column - 1, row - 1, cell.number);
                        break;
                    case Worksheet::Cell::DateTime:
                        // The fraction is the time of day: 45000.5 is shown with its time, 45000
                        // as a date alone.
                        book.writeDateTime(i, column - 1, row - 1, cell.number,
                                           cellDateFormat(m_settings, cell.number != std::floor(cell.number)));
                        break;
                    case Worksheet::Cell::Text:
                        book.writeText(i, column - 1, row - 1, cell.text);
                        break;
                    }
                }
            }
        }
        book.save();
    } catch (const xls::XlsError& e) {
        // Callers see a single error type, with the writer's message kept.
        throw AutomationError(e.message());
    }
}

SpreadsheetApplication::SpreadsheetApplication(const RegionalSettings& settings)
    : m_settings(settings)
{
}

SpreadsheetApplication::~SpreadsheetApplication() = default;

SpreadsheetWorkbook& SpreadsheetApplication::addWorkbook(int templateKind)
{
    m_books.push_back(std::unique_ptr<SpreadsheetWorkbook>(
        new SpreadsheetWorkbook(templateKind == SingleWorksheet ? 1 : 3, m_settings)));
    return *m_books.back();
}

SpreadsheetWorkbook& SpreadsheetApplication::workbook(int index)
{
    if (index < 1 || index > workbookCount())
        throw AutomationError(QStringLiteral("A pasta de trabalho %1 não existe").arg(index));
    return *m_books[std::size_t(index - 1)];
}

// Destroys the workbooks, so references obtained from addWorkbook, workbook or worksheet are no
// longer valid.
void SpreadsheetApplication::quit() { m_books.clear(); }

} // namespace orvex::automation
