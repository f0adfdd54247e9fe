// The spreadsheet application's object model, its workbooks read back with
// openpyxl.

#include "platform/automation/Spreadsheet.h"
#include "platform/automation/AutomationError.h"
#include "support/QtPrinters.h"
#include "support/Xlsx.h"

#include <QTemporaryDir>

#include <gmock/gmock.h>

using namespace orvex::automation;
using orvex::test::ReadXlsx;
using ::testing::ElementsAre;

namespace {

TEST(Spreadsheet, CellsTypedFromTextInAnyOrderWithWidths)
{
    QTemporaryDir dir;
    SpreadsheetApplication app{RegionalSettings{}};
    SpreadsheetWorkbook& book = app.addWorkbook(SpreadsheetApplication::SingleWorksheet);
    EXPECT_EQ(book.worksheetCount(), 1);
    Worksheet& sheet = app.workbook(1).worksheet(1);
    EXPECT_EQ(sheet.columnWidth(2), Worksheet::DefaultColumnWidth);
    // A header written after the row below it, as the export writes them.
    sheet.setValue(2, 1, QStringLiteral("00123"));
    sheet.setText(1, 1, QStringLiteral("Código"));
    sheet.setValue(2, 2, QStringLiteral("31/01/2024"));
    sheet.setText(1, 2, QStringLiteral("Data"));
    sheet.setValue(2, 3, QStringLiteral("31/01/2024 18:00:00"));
    sheet.setValue(2, 4, QStringLiteral("Açougue São João"));
    sheet.setText(2, 5, QString());
    sheet.setNumber(3, 1, 2.5);
    sheet.setColumnWidth(4, 26);
    EXPECT_EQ(sheet.columnWidth(4), 26);
    EXPECT_THROW(sheet.setText(0, 1, QStringLiteral("x")), AutomationError);
    EXPECT_THROW(app.workbook(1).worksheet(2), AutomationError);
    book.saveAs(dir.filePath(QStringLiteral("app.xlsx")));
    app.quit();
    EXPECT_EQ(app.workbookCount(), 0);

    const auto sheets = ReadXlsx(dir.filePath(QStringLiteral("app.xlsx")));
    ASSERT_EQ(sheets.size(), 1u);
    EXPECT_THAT(
        sheets[0].lines(),
        ElementsAre(QStringLiteral("s:Código | s:Data | null | null"),
                    QStringLiteral("n:123 | d:2024-01-31T00:00:00 | d:2024-01-31T18:00:00 | s:Açougue São João"),
                    QStringLiteral("n:2.5 | null | null | null")));
    EXPECT_EQ(sheets[0].Rows[1][1].Format, QStringLiteral("dd/mm/yyyy"));
    EXPECT_EQ(sheets[0].Widths.keys(), QStringList{QStringLiteral("D")});
}

TEST(Spreadsheet, SavingWhereNothingCanBeWrittenRaises)
{
    SpreadsheetApplication app{RegionalSettings{}};
    SpreadsheetWorkbook& book = app.addWorkbook();
    EXPECT_EQ(book.worksheetCount(), 3);
    EXPECT_THROW(book.saveAs(QStringLiteral("/nonexistent-folder/x.xlsx")), AutomationError);
}

} // namespace
